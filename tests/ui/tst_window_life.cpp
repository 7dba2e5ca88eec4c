// The one close rule (ui::WindowLife) on its own, and bound to a top-level
// window: what a close does at once and what waits for the last handler; and
// the window a running handler's boxes stand over.

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <optional>

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "ui/TopLevelWindow.h"
#include "ui/UserActionGate.h"
#include "ui/WindowLife.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using ui::WindowLife;

namespace {

// A life whose steps write down what they did; its end is counted, and
// whether it came before the window's deletion.
struct Recorded {
    WindowLife life;
    QStringList steps;
    int finished = 0;
    bool finishedBeforeDestroy = false;
    Recorded() {
        life.setSteps({[this] { steps << "hide"; }, [this] { steps << "release"; },
                       [this] { steps << "destroy"; }});
        QObject::connect(&life, &WindowLife::closing, [this] { steps << "closing"; });
        QObject::connect(&life, &WindowLife::finished, [this] {
            ++finished;
            finishedBeforeDestroy = !steps.contains(QStringLiteral("destroy"));
        });
    }
};

}  // namespace

class TstWindowLife : public QObject {
    Q_OBJECT
private slots:
    void closeSteps_data();
    void closeSteps();
    void stillOpenOutlivesTheWindow();
    void reopenDuringALetFinishClose();
    void topLevelWindowWaitsForItsHandlers();
    void topLevelWindowBoundToACore();
    void kitRunsWorkAsHandlers_data();
    void kitRunsWorkAsHandlers();
    void boxesStandOverTheWindowAtWork_data();
    void boxesStandOverTheWindowAtWork();
};

void TstWindowLife::closeSteps_data() {
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("handlers");  // running when the close comes
    QTest::addColumn<QStringList>("atClose");
    QTest::addColumn<QStringList>("atEnd");  // after the last handler returned
    const int end = int(WindowLife::ClosePolicy::EndHandlers);
    const int finish = int(WindowLife::ClosePolicy::LetHandlersFinish);
    const QStringList all{"closing", "hide", "release", "destroy"};
    QTest::newRow("idle") << end << 0 << all << all;
    QTest::newRow("idle, let finish") << finish << 0 << all << all;
    QTest::newRow("one handler") << end << 1 << QStringList{"closing", "hide", "release"} << all;
    QTest::newRow("nested handlers")
        << end << 3 << QStringList{"closing", "hide", "release"} << all;
    QTest::newRow("let finish") << finish << 2 << QStringList{"closing", "hide"} << all;
}

void TstWindowLife::closeSteps() {
    QFETCH(int, policy);
    QFETCH(int, handlers);
    QFETCH(QStringList, atClose);
    QFETCH(QStringList, atEnd);
    Recorded r;
    r.life.setClosePolicy(WindowLife::ClosePolicy(policy));
    std::vector<std::unique_ptr<WindowLife::Handler>> running;
    for (int i = 0; i < handlers; ++i) {
        running.push_back(std::make_unique<WindowLife::Handler>(r.life));
    }
    const WindowLife::StillOpen open = r.life.stillOpen();
    QVERIFY(open);
    r.life.close();
    r.life.close();  // a second close changes nothing
    QCOMPARE(r.steps, atClose);
    QCOMPARE(r.finished, handlers == 0 ? 1 : 0);
    QVERIFY(!open);
    QVERIFY(!r.life.isOpen());
    // Handlers end innermost first; only the last one lets the window go.
    while (running.size() > 1) {
        running.pop_back();
        QCOMPARE(r.steps, atClose);
        QCOMPARE(r.finished, 0);
    }
    running.clear();
    QCOMPARE(r.steps, atEnd);
    // The end, once, just before the window is deleted.
    QCOMPARE(r.finished, 1);
    QVERIFY(r.finishedBeforeDestroy);
    // A handler started after the end changes nothing more.
    r.life.run([] {});
    QCOMPARE(r.steps, atEnd);
    QCOMPARE(r.finished, 1);
}

void TstWindowLife::stillOpenOutlivesTheWindow() {
    auto *life = new WindowLife;
    const WindowLife::StillOpen open = life->stillOpen();
    QVERIFY(open);
    {
        // A handler whose window is deleted under it (by a close from
        // elsewhere) ends without touching it.
        WindowLife::Handler running(*life);
        delete life;
    }
    QVERIFY(!open);
}

void TstWindowLife::reopenDuringALetFinishClose() {
    Recorded r;
    r.life.setClosePolicy(WindowLife::ClosePolicy::LetHandlersFinish);
    {
        const WindowLife::Handler running(r.life);
        r.life.close();
        QCOMPARE(r.steps, (QStringList{"closing", "hide"}));
        r.life.reopen();  // a route showed it again
        QVERIFY(r.life.isOpen());
    }
    QCOMPARE(r.steps, (QStringList{"closing", "hide"}));  // it stays
    // Closed again later, it goes as any idle window does.
    r.life.close();
    QCOMPARE(r.steps, (QStringList{"closing", "hide", "closing", "hide", "release", "destroy"}));
    // An EndHandlers close that has released the window is never undone.
    Recorded e;
    {
        const WindowLife::Handler running(e.life);
        e.life.close();
        e.life.reopen();
        QVERIFY(!e.life.isOpen());
    }
    QCOMPARE(e.steps.last(), QStringLiteral("destroy"));
    // Nor is one while its closing signal runs, before the window is hidden
    // and released (a route that shows it then), with or without a handler.
    for (const bool handler : {false, true}) {
        Recorded c;
        QObject::connect(&c.life, &WindowLife::closing, [&c] { c.life.reopen(); });
        {
            std::optional<WindowLife::Handler> running;
            if (handler) {
                running.emplace(c.life);
            }
            c.life.close();
            QVERIFY(!c.life.isOpen());
        }
        QCOMPARE(c.steps, (QStringList{"closing", "hide", "release", "destroy"}));
        QCOMPARE(c.finished, 1);
    }
}

void TstWindowLife::topLevelWindowWaitsForItsHandlers() {
    ui::windows().reset();
    const QString name = QStringLiteral("Form_life_test");
    QPointer<ui::TopLevelWindow> w = new ui::TopLevelWindow(name);
    ui::windows().adopt(name, w);
    w->show();
    {
        const WindowLife::Handler running(w->life());
        w->unload();
        // Hidden and out of the registry at once, so a route makes a fresh one...
        QVERIFY(!w->isVisible());
        QVERIFY(w->unloading());
        QVERIFY(ui::windows().loaded(name) == nullptr);
        // ...but not deleted while its handler runs, whatever the events do.
        platform::pumpUntil([] { return false; }, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w.isNull());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

void TstWindowLife::topLevelWindowBoundToACore() {
    // A window whose core holds the rule: the core's handlers keep the
    // window, the core's closing signal comes once.
    auto *w = new ui::TopLevelWindow(QString());
    QPointer<ui::TopLevelWindow> guarded = w;
    auto *core = new QObject(w);
    auto *life = new WindowLife(core);
    w->bindLife(*life);
    int closings = 0;
    connect(life, &WindowLife::closing, [&closings] { ++closings; });
    {
        const WindowLife::Handler running(*life);
        w->close();  // the close box: unloads by default
        w->close();
        QCOMPARE(closings, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guarded.isNull());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guarded.isNull());
}

void TstWindowLife::kitRunsWorkAsHandlers_data() {
    QTest::addColumn<bool>("tick");
    QTest::newRow("user action") << false;
    QTest::newRow("timer tick") << true;
}

// What the kit hands a window, a user action or a tick of one of its timers,
// runs as a handler of the window: a close from inside it hides the window
// but keeps it until the work has returned, and what comes once it is closed
// runs nothing. No work takes the rule's guard itself.
void TstWindowLife::kitRunsWorkAsHandlers() {
    QFETCH(bool, tick);
    QPointer<ui::TopLevelWindow> w = new ui::TopLevelWindow(QString());
    QPointer<QPushButton> button = new QPushButton(QStringLiteral("Go"), w);
    platform::WindowTimer timer;
    const auto fire = [&] {
        if (tick) {
            emit timer.tick();
        } else if (button != nullptr) {
            button->click();
        }
    };
    int runs = 0;
    int runsOnceClosed = 0;  // entered while its window was closed: returns at once
    int handlers = 0;
    bool keptAfterClose = false;
    const auto work = [&] {
        ++runs;
        if (w.isNull()) {
            return;
        }
        if (w->unloading()) {
            // Counted, not run on: its fire() below would enter it again.
            ++runsOnceClosed;
            return;
        }
        handlers = w->life().runningHandlers();
        w->unload();
        QVERIFY(!w->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptAfterClose = !w.isNull();
        if (keptAfterClose) {
            fire();  // the window is closed: nothing runs
        }
    };
    if (tick) {
        w->life().connectTick(&timer, &platform::WindowTimer::tick, work);
    } else {
        ui::connectUserAction(button.data(), &QPushButton::clicked, w.data(), work);
    }
    w->show();
    fire();
    QVERIFY2(runsOnceClosed == 0,
             tick ? "a tick that came after the close ran the window's work"
                  : "a user action that came after the close ran the window's work");
    QCOMPARE(runs, 1);
    QCOMPARE(handlers, 1);
    QVERIFY(keptAfterClose);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

namespace {

// How the box of a case comes.
enum class Work {
    TickOfA,              // a tick of A's timer runs A's handler, which raises it
    TickOfAInBsPause,     // likewise, while B's handler waits in a pause
    ClickOnBInAsPause,    // a click on B's button (through the gate) while A's handler waits
    AClosedInItsHandler,  // A's handler runs on after A's close hid it, then raises it
    TickWithoutHandler,   // a tick that runs no window's handler
};

// Where the next message box stood once shown and placed; it is answered
// with Escape.
struct ShownBox {
    QWidget *parent = nullptr;
    QRect frame;
};

void recordNextBox(ShownBox &shown) {
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &shown] {
        QWidget *box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        // After the box's own placement and the service's.
        QTimer::singleShot(20, box, [box, &shown] {
            shown.parent = box->parentWidget();
            shown.frame = box->frameGeometry();
            QTest::keyClick(box, Qt::Key_Escape);
        });
    });
    poll->start();
}

}  // namespace

void TstWindowLife::boxesStandOverTheWindowAtWork_data() {
    QTest::addColumn<QString>("pressed");  // the window the user pressed last
    QTest::addColumn<int>("work");
    QTest::addColumn<QString>("over");  // the window the box stands over
    QTest::newRow("A's tick, B pressed last") << "B" << int(Work::TickOfA) << "A";
    QTest::newRow("A's tick in B's pause") << "B" << int(Work::TickOfAInBsPause) << "A";
    QTest::newRow("click on B in A's pause") << "A" << int(Work::ClickOnBInAsPause) << "B";
    QTest::newRow("A hidden: the window pressed last")
        << "B" << int(Work::AClosedInItsHandler) << "B";
    QTest::newRow("no handler: the window pressed last")
        << "B" << int(Work::TickWithoutHandler) << "B";
}

// Real boxes of the Qt prompt service: a box stands over the window whose
// handler (or user action) raises it while that window is shown, whichever
// window the user pressed last; without one, over the window pressed last.
void TstWindowLife::boxesStandOverTheWindowAtWork() {
    QFETCH(QString, pressed);
    QFETCH(int, work);
    QFETCH(QString, over);
    platform::installQtPromptService();
    const auto restore = qScopeGuard([] { platform::setDefaultPromptService(nullptr); });

    QPointer<ui::TopLevelWindow> a = new ui::TopLevelWindow(QString());
    a->setGeometry(0, 0, 400, 300);  // both on the offscreen screen (800 x 600)
    a->life().setClosePolicy(WindowLife::ClosePolicy::LetHandlersFinish);
    QPointer<ui::TopLevelWindow> b = new ui::TopLevelWindow(QString());
    b->setGeometry(420, 300, 360, 280);
    auto *stop = new QPushButton(QStringLiteral("Stop"), b);
    stop->setGeometry(10, 10, 80, 24);
    a->show();
    b->show();
    QVERIFY(QTest::qWaitForWindowExposed(a));
    QVERIFY(QTest::qWaitForWindowExposed(b));
    const auto cleanup = qScopeGuard([&a, &b] {
        delete a.data();
        delete b.data();
    });
    QTest::mouseClick(pressed == "A" ? a.data() : b.data(), Qt::LeftButton, {}, QPoint(200, 150));

    ShownBox shown;
    bool done = false;
    const auto raiseBox = [&shown, &done] {
        recordNextBox(shown);
        platform::messageBox(QStringLiteral("The data log workbook could not be saved"));
        done = true;
    };
    ui::connectUserAction(stop, &QPushButton::clicked, b, raiseBox);
    const auto tickOfA = [&a, &raiseBox] {
        platform::ClockTimer::singleShot(0, a, [&a, &raiseBox] {
            const WindowLife::Handler running(a->life());
            raiseBox();
        });
    };
    const auto pauseOf = [&done](ui::TopLevelWindow *window,
                                 const std::function<void()> &meanwhile) {
        platform::ClockTimer::singleShot(0, window, [window, meanwhile, &done] {
            const WindowLife::Handler running(window->life());
            platform::ClockTimer::singleShot(0, window, meanwhile);
            platform::pumpUntil([&done] { return done; }, 5000);
        });
    };
    switch (Work(work)) {
        case Work::TickOfA:
            tickOfA();
            break;
        case Work::TickOfAInBsPause:
            pauseOf(b, tickOfA);
            break;
        case Work::ClickOnBInAsPause:
            pauseOf(a, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
            break;
        case Work::AClosedInItsHandler:
            platform::ClockTimer::singleShot(0, a, [&a, &raiseBox] {
                const WindowLife::Handler running(a->life());
                a->unload();  // hidden; the window stays until its handler returns
                QVERIFY(!a->isVisible());
                raiseBox();
            });
            break;
        case Work::TickWithoutHandler:
            platform::ClockTimer::singleShot(0, a, raiseBox);
            break;
    }
    QVERIFY(platform::pumpUntil([&done] { return done; }, 5000));
    QWidget *expected = over == "A" ? a.data() : b.data();
    QVERIFY(expected != nullptr);
    QCOMPARE(shown.parent, expected);
    const QPoint centre = shown.frame.center();
    QVERIFY2((centre - expected->frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TstWindowLife)
#include "tst_window_life.moc"
