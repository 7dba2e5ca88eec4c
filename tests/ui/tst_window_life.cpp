// The one close rule (ui::WindowLife) on its own, and bound to a top-level
// window: what a close does at once and what waits for the last handler.

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <optional>

#include "platform/EventLoop.h"
#include "ui/TopLevelWindow.h"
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

QTEST_MAIN(TstWindowLife)
#include "tst_window_life.moc"
