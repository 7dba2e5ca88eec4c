// The held-action rule of the window kit against the meter emulator: a user
// action (button, box click, cell click, list choice) that comes while the
// main window's refresh or another exchange waits for the meter runs once
// that work has returned, exactly once and in the order the actions came; one
// whose window closed meanwhile, or whose click could no longer land (its
// button hidden, disabled or gone, or another window's modal box open), is
// dropped; one held in an exchange's wait runs as soon as that exchange has
// returned, also when the work that made it sends its next request at once;
// one that comes during a plain pause of a procedure runs there at once (a
// Stop re-enters the procedure), and so does one held behind the procedure's
// own start; an answer to a wait is never held. A box that waits for no work
// (a setting the store could not save) comes once all of it has returned.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "support/FileAccess.h"
#include "support/MainWindowStarter.h"
#include "support/MeterFixture.h"
#include "support/UserInput.h"
#include "support/Waits.h"
#include "ui/CellGrid.h"
#include "ui/ControlAccess.h"
#include "ui/PushCheckButton.h"
#include "ui/TopLevelWindow.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::ui;

namespace {

// What one action saw when it ran.
struct Run {
    QString what;
    bool gateBusy = false;
    bool inExchange = false;
    int linesBefore = 0;  // requests the meter had received by then
};

// A window with one control of each kind; every action is recorded.
class ProbeWindow : public TopLevelWindow {
public:
    enum class CloseBox { Unloads, OnlyHides };

    ProbeWindow(const QString &name, emu::MeterEmulator &meter, QList<Run> &runs)
        : TopLevelWindow(name), meter_(meter), runs_(runs) {
        auto *layout = new QVBoxLayout(this);
        buttonA = new PushCheckButton(QStringLiteral("A"), this);
        buttonB = new PushCheckButton(QStringLiteral("B"), this);
        box = new QLineEdit(this);
        box->setReadOnly(true);
        list = new QComboBox(this);
        list->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
        grid = new CellGrid(3, 2, 1, 0, this);
        for (QWidget *w : std::initializer_list<QWidget *>{buttonA, buttonB, box, list, grid}) {
            layout->addWidget(w);
        }
        connect(buttonA, &PushCheckButton::activated, this, [this] { record("A"); });
        connect(buttonB, &PushCheckButton::activated, this, [this] { record("B"); });
        auto *clicks = new ClickOnRelease([this](QWidget *) { record("box"); }, this);
        clicks->watch(box);
        connectListChoice(list, &QComboBox::activated, this, [this](int index) {
            record(QStringLiteral("list %1").arg(index));
            if (refuseChoices) {
                putBackChoice(list);
            }
        });
        connect(grid, &CellGrid::cellClicked, this, [this](int row, int column) {
            record(QStringLiteral("cell %1,%2").arg(row).arg(column));
        });
        windows().adopt(name, this);
        show();
    }

    CloseBox closeBoxKind = CloseBox::Unloads;
    // Sent by buttonA's action after it is recorded (empty: nothing).
    QString requestOfA;
    // The list's handler does not take a choice (a window still loading).
    bool refuseChoices = false;

    // The user's choice in the list: it shows the entry, and its handler is raised.
    void pick(int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    PushCheckButton *buttonA;
    PushCheckButton *buttonB;
    QLineEdit *box;
    QComboBox *list;
    CellGrid *grid;

protected:
    void closeBox(QCloseEvent *event) override {
        if (closeBoxKind == CloseBox::OnlyHides) {
            event->accept();  // hidden by the close, still loaded
            return;
        }
        TopLevelWindow::closeBox(event);
    }

private:
    void record(const QString &what) {
        runs_.append({what, UserActionGate::busy(), link::exchangeRunning(),
                      int(meter_.receivedLines().size())});
        if (what == QLatin1String("A") && !requestOfA.isEmpty()) {
            QString reply;
            link::MeterTransaction(requestOfA, reply);
        }
    }

    emu::MeterEmulator &meter_;
    QList<Run> &runs_;
};

// A procedure on a probe's buttons: A starts it (it polls "R 268" and
// pauses 30 ms until it is stopped, 50 polls at most), B stops it.
struct PollingProcedure {
    bool stop = false;
    int depth = 0;            // runs of it on the stack
    int stoppedAtDepth = -1;  // depth when B ran
    int polls = 0;

    explicit PollingProcedure(ProbeWindow *p) {
        QObject::connect(p->buttonA, &PushCheckButton::activated, p, [this] {
            ++depth;
            while (!stop && polls < 50) {
                QString reply;
                link::MeterTransaction(link::readRequest(268), reply);
                ++polls;
                link::Wait_ms(30);
            }
            --depth;
        });
        QObject::connect(p->buttonB, &PushCheckButton::activated, p, [this] {
            stop = true;
            stoppedAtDepth = depth;
        });
    }
};

// Boxes answered as scripted, each with what was on the stack when it came.
class BoxesSeen : public test::ScriptedPrompts {
public:
    struct Seen {
        bool gateBusy = false;
        bool inExchange = false;
        bool inWork = false;  // a window's work (a handler, an action, a tick)
        int procedures = 0;   // procedures running
    };
    QList<Seen> seen;
    const PollingProcedure *procedure = nullptr;
    const int *programEnds = nullptr;  // the main window's program ends so far
    int programEndsAtFirstBox = -1;

    test::Answer message(const QString &text, const QString &title, test::Buttons buttons,
                         test::Icon icon) override {
        seen.append({UserActionGate::busy(), link::exchangeRunning(),
                     platform::PromptOwnerScope::innermost() != nullptr,
                     procedure != nullptr ? procedure->depth : 0});
        if (seen.size() == 1 && programEnds != nullptr) {
            programEndsAtFirstBox = *programEnds;
        }
        return ScriptedPrompts::message(text, title, buttons, icon);
    }
};

// A window with two lists, as the user configuration window has them: a
// choice in "units" (a click opens its entries) sends its code and reads the
// units back with the list off meanwhile; a choice in "fault" (the next
// control in the focus chain, showing its name in an edit field, so that a
// click only gives it the focus) sends its code and reads twelve settings back.
class TwoListsWindow : public TopLevelWindow {
public:
    TwoListsWindow() : TopLevelWindow(QStringLiteral("Form_lists")) {
        auto *layout = new QVBoxLayout(this);
        units = new QComboBox(this);
        fault = new QComboBox(this);
        for (QComboBox *list : {units, fault}) {
            list->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                            QStringLiteral("three")});
            layout->addWidget(list);
        }
        fault->setEditable(true);
        fault->setInsertPolicy(QComboBox::NoInsert);
        connectUserAction(units, &QComboBox::currentIndexChanged, this, [this](int index) {
            units->setEnabled(false);
            send(22, index, {22, 38, 36});
            units->setEnabled(true);
        });
        connectUserAction(fault, &QComboBox::currentIndexChanged, this,
                          [this](int index) { send(249, index, kFaultReadBack); });
        windows().adopt(windowName(), this);
        show();
    }

    QComboBox *units;
    QComboBox *fault;

private:
    static constexpr std::initializer_list<int> kFaultReadBack = {29, 32,  35,  37,  40,  43,
                                                                  34, 102, 103, 104, 105, 127};

    static void send(int prm, int code, std::initializer_list<int> readBack) {
        QString reply;
        link::SendSetCommand(link::setRequest(prm, link::Digits::Plain, QString::number(code)),
                             reply);
        for (int read : readBack) {
            link::MeterTransaction(link::readRequest(read), reply);
        }
    }
};

}  // namespace

class HeldActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickDuringRefreshRunsAfterIt();
    void everyKindIsHeldAndKeepsItsOrder();
    void clickThatCanNoLongerLandIsDropped_data();
    void clickThatCanNoLongerLandIsDropped();
    void clickUnderModalBoxIsDropped();
    void listShowsNoChoiceThatWentNowhere_data();
    void listShowsNoChoiceThatWentNowhere();
    void clickDuringAnotherExchangeRunsAfterIt();
    void clickBetweenBackToBackExchangesRunsAfterTheFirst_data();
    void clickBetweenBackToBackExchangesRunsAfterTheFirst();
    void clickInProcedurePauseRunsThere();
    void stopHeldBehindItsStartRunsInTheProcedure();
    void answerToWaitIsNeverHeld();
    void keysAfterAHeldListChoiceStayWithIt_data();
    void keysAfterAHeldListChoiceStayWithIt();
    void settingNotSavedToldOnceTheWorkHasReturned_data();
    void settingNotSavedToldOnceTheWorkHasReturned();

private:
    void startMainLoop();
    // Runs act inside the reply wait of the next refresh's flow read.
    void duringRefreshWait(const std::function<void()> &act);
    // Runs act once inside the reply wait of the next request that is line.
    void duringReplyWait(const QString &line, const std::function<void()> &act);
    ProbeWindow *probe(const QString &name);
    QStringList sent() const { return fixture_->meter().receivedLines(); }
    static void runFor(int ms) {
        platform::pumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<test::MeterFixture> fixture_;
    std::unique_ptr<mainwindow::MainWindow> main_;
    QList<QPointer<ProbeWindow>> probes_;
    QList<Run> runs_;
};

void HeldActionsTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
    runs_.clear();
}

void HeldActionsTest::cleanup() {
    for (const QPointer<ProbeWindow> &p : probes_) {
        delete p.data();
    }
    probes_.clear();
    main_.reset();
    platform::pumpPending();
    fixture_.reset();
    QCOMPARE(UserActionGate::heldCount(), 0);
}

void HeldActionsTest::startMainLoop() {
    main_ = test::startMainWindow(*fixture_, test::MainTimer::Running);
    QVERIFY(main_ != nullptr);
    fixture_->meter().clearLog();
}

void HeldActionsTest::duringReplyWait(const QString &line, const std::function<void()> &act) {
    auto done = std::make_shared<bool>(false);
    emu::MeterEmulator *meter = &fixture_->meter();
    connect(meter, &emu::MeterEmulator::lineReceived, meter, [line, act, done](const QString &l) {
        if (!*done && l == line) {
            *done = true;
            QVERIFY(link::exchangeRunning());  // the request waits for its reply
            act();
        }
    });
}

void HeldActionsTest::duringRefreshWait(const std::function<void()> &act) {
    duringReplyWait(QStringLiteral("R 000"), act);
}

ProbeWindow *HeldActionsTest::probe(const QString &name) {
    auto *p = new ProbeWindow(name, fixture_->meter(), runs_);
    probes_.append(p);
    return p;
}

// The button's action comes during the refresh's flow read and talks to the
// meter itself: it runs once the refresh has ended (its last read, the alarm
// word, is on the wire before the action's own request), exactly once.
void HeldActionsTest::clickDuringRefreshRunsAfterIt() {
    startMainLoop();
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    p->requestOfA = link::readRequest(34);
    int heldThen = -1;
    duringRefreshWait([&] {
        p->buttonA->press();
        heldThen = UserActionGate::heldCount();
        QVERIFY(runs_.isEmpty());
    });
    QVERIFY(test::waitFor([&] { return runs_.size() == 1; }, 3000));
    runFor(1200);  // two more refreshes: it does not run again
    QCOMPARE(runs_.size(), 1);
    QCOMPARE(heldThen, 1);
    QVERIFY(!runs_[0].gateBusy);
    QVERIFY(!runs_[0].inExchange);

    const QStringList lines = sent();
    const qsizetype flow = lines.indexOf(QStringLiteral("R 000"));
    const qsizetype own = lines.indexOf(QStringLiteral("R 034"));
    QVERIFY(flow >= 0 && own > flow);
    const QStringList between = lines.mid(flow + 1, own - flow - 1);
    QVERIFY2(between.contains(QStringLiteral("R 106")), qPrintable(lines.join(u'|')));
    QCOMPARE(lines.count(QStringLiteral("R 034")), 1);
    QVERIFY(runs_[0].linesBefore > lines.indexOf(QStringLiteral("R 106"), flow));
}

// A button, a list choice, a box click, a cell click and another button, all
// in one refresh's wait: none runs inside it, each runs once after it, in
// the order they came.
void HeldActionsTest::everyKindIsHeldAndKeepsItsOrder() {
    startMainLoop();
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    duringRefreshWait([&] {
        p->buttonA->press();
        emit p->list->activated(1);
        QTest::mouseClick(p->box, Qt::LeftButton);
        emit p->grid->table()->cellClicked(0, 1);
        p->buttonB->press();
        QCOMPARE(UserActionGate::heldCount(), 5);
        QVERIFY(runs_.isEmpty());
    });
    QVERIFY(test::waitFor([&] { return runs_.size() == 5; }, 3000));
    runFor(600);
    QStringList order;
    for (const Run &r : std::as_const(runs_)) {
        order << r.what;
        QVERIFY(!r.gateBusy);
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("A"), QStringLiteral("list 1"), QStringLiteral("box"),
                          QStringLiteral("cell 1,1"), QStringLiteral("B")}));
}

void HeldActionsTest::clickThatCanNoLongerLandIsDropped_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("window unloaded by its close box") << QStringLiteral("unload");
    QTest::newRow("window hidden by its close box") << QStringLiteral("hide");
    QTest::newRow("window released from the registry") << QStringLiteral("release");
    QTest::newRow("window deleted") << QStringLiteral("delete");
    QTest::newRow("button hidden") << QStringLiteral("hide button");
    QTest::newRow("button disabled") << QStringLiteral("disable button");
    QTest::newRow("button deleted") << QStringLiteral("delete button");
}

// Two windows' clicks held in one refresh's wait; in that wait one window
// closes, or the button clicked in it goes. That click is dropped, the other
// window's runs.
void HeldActionsTest::clickThatCanNoLongerLandIsDropped() {
    QFETCH(QString, how);
    startMainLoop();
    ProbeWindow *closing = probe(QStringLiteral("Form_closing"));
    ProbeWindow *open = probe(QStringLiteral("Form_open"));
    if (how == QLatin1String("hide")) {
        closing->closeBoxKind = ProbeWindow::CloseBox::OnlyHides;
    }
    duringRefreshWait([&] {
        closing->buttonA->press();
        open->buttonB->press();
        if (how == QLatin1String("release")) {
            windows().release(closing->windowName(), closing);
        } else if (how == QLatin1String("delete")) {
            delete closing;
        } else if (how == QLatin1String("hide button")) {
            closing->buttonA->hide();
        } else if (how == QLatin1String("disable button")) {
            closing->buttonA->setEnabled(false);
        } else if (how == QLatin1String("delete button")) {
            delete closing->buttonA;
        } else {
            closing->close();
        }
        QCOMPARE(UserActionGate::heldCount(), 2);
    });
    QVERIFY(test::waitFor([&] { return runs_.size() == 1; }, 3000));
    runFor(600);
    QCOMPARE(runs_.size(), 1);
    QCOMPARE(runs_[0].what, QStringLiteral("B"));
    QCOMPARE(UserActionGate::heldCount(), 0);
}

// Two clicks held in one exchange's wait (no main loop); the first opens a
// modal box, under which the second could not have been clicked: it is
// dropped, as Qt drops input to a window under a modal box.
void HeldActionsTest::clickUnderModalBoxIsDropped() {
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    bool boxShown = false;
    connect(p->buttonA, &PushCheckButton::activated, this, [&] {
        QDialog box(p);
        box.setModal(true);
        platform::ClockTimer::singleShot(300, &box, &QDialog::accept);
        boxShown = true;
        box.exec();
    });
    duringReplyWait(QStringLiteral("R 034"), [&] {
        p->buttonA->press();
        p->buttonB->press();
    });
    QString reply;
    QVERIFY(link::MeterTransaction(link::readRequest(34), reply));
    QVERIFY(test::waitFor([&] { return boxShown; }, 3000));
    QVERIFY(test::waitFor([&] { return UserActionGate::heldCount() == 0; }, 3000));
    runFor(300);
    QCOMPARE(runs_.size(), 1);
    QCOMPARE(runs_[0].what, QStringLiteral("A"));
    // Once the box is answered a click runs again.
    p->buttonB->press();
    QCOMPARE(runs_.size(), 2);
}

void HeldActionsTest::listShowsNoChoiceThatWentNowhere_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("ran");  // what the list's handler and button A ran
    QTest::addColumn<int>("shown");        // what the list shows at the end
    QTest::newRow("held, then runs: taken") << "runs" << QStringList{"list 1"} << 1;
    QTest::newRow("held, the list off by then") << "off" << QStringList{} << 0;
    QTest::newRow("held, under another window's modal box") << "box" << QStringList{"A"} << 0;
    QTest::newRow("held, the window's own selection meanwhile")
        << "selected meanwhile" << QStringList{} << 2;
    QTest::newRow("held behind a choice that ran")
        << "after a choice" << QStringList{"list 2"} << 2;
    QTest::newRow("not taken by its handler") << "refused" << QStringList{"list 1"} << 0;
}

// The list shows "zero" (the window's own selection); the user picks "one"
// during an exchange's wait (no main loop), so that the choice is held. What
// the row says happens. A choice that went nowhere (dropped, or not taken by
// its handler) is not left on the list: it shows again what it showed
// before, by the window's own selection since, or the last choice whose
// handler ran.
void HeldActionsTest::listShowsNoChoiceThatWentNowhere() {
    QFETCH(QString, how);
    QFETCH(QStringList, ran);
    QFETCH(int, shown);
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    ProbeWindow *other = probe(QStringLiteral("Form_other"));
    selectQuietly(p->list, 0);
    p->refuseChoices = how == QLatin1String("refused");
    if (how == QLatin1String("after a choice")) {
        p->pick(2);  // nothing busy: it runs at once
    }
    if (how == QLatin1String("box")) {
        connect(other->buttonA, &PushCheckButton::activated, this, [&] {
            QDialog box(other);
            box.setModal(true);
            platform::ClockTimer::singleShot(300, &box, &QDialog::accept);
            box.exec();
        });
    }
    duringReplyWait(QStringLiteral("R 034"), [&] {
        if (how == QLatin1String("box")) {
            other->buttonA->press();  // its box opens before the list's choice would run
        }
        p->pick(1);
        QVERIFY(UserActionGate::holdsFor(p->list));
        if (how == QLatin1String("off")) {
            p->list->setEnabled(false);
        } else if (how == QLatin1String("selected meanwhile")) {
            keepBehindHeldChoice(p->list, 2);  // a refresh read the meter's code 2
            p->list->setEnabled(false);
        } else if (how == QLatin1String("after a choice")) {
            p->list->setEnabled(false);
        }
        QCOMPARE(p->list->currentIndex(), 1);  // the user's choice, while it may still go
    });
    QString reply;
    QVERIFY(link::MeterTransaction(link::readRequest(34), reply));
    QVERIFY(test::waitFor([&] { return UserActionGate::heldCount() == 0; }, 3000));
    runFor(400);  // any box answered
    QStringList order;
    for (const Run &r : std::as_const(runs_)) {
        order << r.what;
    }
    QCOMPARE(order, ran);
    QCOMPARE(p->list->currentIndex(), shown);
}

// No main loop: a click during a transaction of another handler is held in
// its reply wait and runs as soon as the transaction has returned, before its
// caller goes on.
void HeldActionsTest::clickDuringAnotherExchangeRunsAfterIt() {
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    duringReplyWait(QStringLiteral("R 034"), [&] {
        p->buttonA->press();
        QVERIFY(runs_.isEmpty());
        QCOMPARE(UserActionGate::heldCount(), 1);
    });
    QString reply;
    QVERIFY(link::MeterTransaction(link::readRequest(34), reply));
    QCOMPARE(runs_.size(), 1);
    QCOMPARE(UserActionGate::heldCount(), 0);
    QVERIFY(!runs_[0].inExchange);
}

void HeldActionsTest::clickBetweenBackToBackExchangesRunsAfterTheFirst_data() {
    QTest::addColumn<bool>("inTick");
    QTest::addColumn<int>("pauseMs");  // a pause after the first read
    QTest::newRow("a handler's work") << false << 0;
    QTest::newRow("a window's timer tick") << true << 0;
    QTest::newRow("a window's timer tick that pauses") << true << 100;
}

// Work that sends one request right after another, with no turn of the event
// loop between them (a full read): a click during the first one's reply wait
// runs once that exchange has returned, before the next request goes out.
// In a window's timer tick (a scan pass, the data logger's preview, the
// factory readout, whose unit update opens with a pause) it runs once the
// tick has returned, pauses included: the tick's timer could not tick again
// while the click's work waited inside it.
void HeldActionsTest::clickBetweenBackToBackExchangesRunsAfterTheFirst() {
    QFETCH(bool, inTick);
    QFETCH(int, pauseMs);
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    int heldThen = -1;
    duringReplyWait(QStringLiteral("R 034"), [&] {
        p->buttonA->press();
        heldThen = UserActionGate::heldCount();
    });
    fixture_->meter().clearLog();
    bool workDone = false;
    const auto work = [&] {
        for (int prm : {34, 35, 36}) {
            QString reply;
            QVERIFY(link::MeterTransaction(link::readRequest(prm), reply));
            if (prm == 34 && pauseMs > 0) {
                link::Wait_ms(pauseMs);
            }
        }
        workDone = true;
    };
    platform::ClockTimer tick;
    if (inTick) {
        tick.setSingleShot(true);
        p->life().connectTick(&tick, &platform::ClockTimer::timeout, work);
        tick.start(0);
        QVERIFY(platform::pumpUntil([&] { return workDone && !runs_.isEmpty(); }, 5000));
    } else {
        work();
    }
    QVERIFY(workDone);
    QCOMPARE(heldThen, 1);
    QCOMPARE(runs_.size(), 1);
    QVERIFY(!runs_[0].gateBusy);
    QVERIFY(!runs_[0].inExchange);
    // After "R 034", before "R 035"; after the whole tick.
    QCOMPARE(runs_[0].linesBefore, inTick ? 3 : 1);
    QCOMPARE(sent(), (QStringList{"R 034", "R 035", "R 036"}));
}

// A procedure that polls and pauses until stopped: its Stop, clicked during
// one of its polls, is held until that poll has returned and then runs in
// the procedure's next pause, inside the procedure, which stops there.
void HeldActionsTest::clickInProcedurePauseRunsThere() {
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    PollingProcedure procedure(p);
    duringReplyWait(QStringLiteral("R 268"), [&] { p->buttonB->press(); });
    p->buttonA->press();  // nothing runs: the procedure starts at once
    QCOMPARE(procedure.stoppedAtDepth, 1);
    QCOMPARE(procedure.polls, 1);
    QVERIFY(runs_.size() >= 2);
    QVERIFY(!runs_.last().inExchange);  // B ran in the pause
}

// A start and its stop, both clicked in one exchange's wait (no main loop):
// the start runs once the exchange has returned, and the stop in the
// procedure's first pause, inside the procedure, as a stop clicked then would.
void HeldActionsTest::stopHeldBehindItsStartRunsInTheProcedure() {
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    PollingProcedure procedure(p);
    duringReplyWait(QStringLiteral("R 034"), [&] {
        p->buttonA->press();
        p->buttonB->press();
    });
    QString reply;
    QVERIFY(link::MeterTransaction(link::readRequest(34), reply));
    QVERIFY(test::waitFor([&] { return procedure.stop; }, 3000));
    QVERIFY(test::waitFor([&] { return procedure.depth == 0; }, 3000));
    QCOMPARE(procedure.stoppedAtDepth, 1);
    QCOMPARE(procedure.polls, 1);
}

// The file window's OK answers the wait it belongs to: pressed during an
// exchange it runs at once, inside that exchange's wait.
void HeldActionsTest::answerToWaitIsNeverHeld() {
    ProbeWindow *p = probe(QStringLiteral("Form_probe"));
    p->buttonA->setNeverHeld(true);
    duringReplyWait(QStringLiteral("R 034"), [&] {
        p->buttonA->press();
        QCOMPARE(runs_.size(), 1);
    });
    QString reply;
    QVERIFY(link::MeterTransaction(link::readRequest(34), reply));
    QCOMPARE(runs_.size(), 1);
    QVERIFY(runs_[0].inExchange);
    QCOMPARE(UserActionGate::heldCount(), 0);
}

void HeldActionsTest::keysAfterAHeldListChoiceStayWithIt_data() {
    QTest::addColumn<int>("picks");
    QTest::addColumn<QStringList>("sets");  // what the meter receives
    QTest::newRow("one pick") << 1 << QStringList{"S 249 1", "S 22 1"};
    QTest::newRow("two picks in succession") << 2 << QStringList{"S 249 1", "S 22 1"};
}

// A meter that answers 50 ms late. The user chooses a "fault" entry by
// keyboard, whose read-back then runs, and picks a "units" entry by click,
// Down and Return, 0.2 s apart: the pick is held behind the read-back and
// then runs with the list off. A second pick right after it comes while the
// list is still off: its click and keys go nowhere, not to "fault", and the
// list has the focus back once it is on again. The meter gets the "fault"
// choice once and then the first units pick alone, which the list shows.
void HeldActionsTest::keysAfterAHeldListChoiceStayWithIt() {
    QFETCH(int, picks);
    QFETCH(QStringList, sets);
    auto lists = std::make_unique<TwoListsWindow>();
    lists->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(lists.get()));
    fixture_->meter().setPacing(false, 50);
    fixture_->meter().clearLog();

    test::InputScript user(lists.get());
    user.click(0, lists->fault).key(200, Qt::Key_Down);
    int heldByThePick = -1;
    user.click(200, lists->units).key(200, Qt::Key_Down).key(200, Qt::Key_Return);
    user.then(0, [&] { heldByThePick = UserActionGate::heldCount(); });
    if (picks == 2) {  // right after the first, while it goes out
        user.click(100, lists->units).key(150, Qt::Key_Down).key(100, Qt::Key_Return);
    }
    QVERIFY(test::waitFor([&] { return user.done() && UserActionGate::heldCount() == 0; }, 20000));
    runFor(1000);

    QStringList setsSent;
    for (const QString &line : sent()) {
        if (line.startsWith(u'S')) {
            setsSent << line;
        }
    }
    QCOMPARE(heldByThePick, 1);  // the first pick waited for the read-back
    QCOMPARE(setsSent, sets);
    QCOMPARE(lists->fault->currentIndex(), 1);
    QCOMPARE(lists->units->currentIndex(), 1);  // the entry the meter got
    QCOMPARE(QApplication::focusWidget(), lists->units);
}

void HeldActionsTest::settingNotSavedToldOnceTheWorkHasReturned_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>(
        "fifo");  // the settings file a FIFO; else its folder path through a file
    QTest::newRow("a FIFO, in a refresh's reply wait") << "refresh" << true;
    QTest::newRow("a path through a file, in a refresh's reply wait") << "refresh" << false;
    QTest::newRow("a FIFO, in a procedure") << "procedure" << true;
    QTest::newRow("a path through a file, in a procedure") << "procedure" << false;
    QTest::newRow("a path through a file, in an exchange of no window") << "exchange" << false;
    QTest::newRow("a path through a file, the program closed in the same wait") << "exit" << false;
}

// A setting that the store cannot save, dropped inside the main loop's
// refresh, in a procedure (a click held in its poll that runs in its pause)
// or in an exchange that no window's work made: no box opens there. The one
// box that tells of it, naming the file (and the system's cause), comes
// once that work has returned: no exchange, no hold, no window's work and no
// procedure on the stack. Later settings dropped say nothing. When the
// program's close comes in that same wait, the exit shows the box before the
// program ends (it ends before that work returns).
void HeldActionsTest::settingNotSavedToldOnceTheWorkHasReturned() {
    QFETCH(QString, where);
    QFETCH(bool, fifo);
    const QString ownFolder = platform::Settings::folderOverride();
    const auto restoreFolder = qScopeGuard([&] { platform::Settings::setFolder(ownFolder); });
    std::unique_ptr<test::WatchedFifo> pipe;
    BoxesSeen boxes;
    boxes.expectMessage(test::Answer::Ok, QStringLiteral("The settings file "));
    int boxesInside = -1;
    const auto dropSettings = [&] {
        if (fifo) {
            const QString path = platform::Settings::filePath();
            QFile::remove(path);
            pipe = std::make_unique<test::WatchedFifo>(path);
        } else {
            const QString plain = fixture_->settings().folder() + QStringLiteral("/plain");
            test::writeFile(plain, "a file");
            platform::Settings::setFolder(plain + QStringLiteral("/settings"));
        }
        platform::Settings::set(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                                QStringLiteral("7"));
        platform::Settings::set(QStringLiteral("Chart Settings"), QStringLiteral("NumPoints0"),
                                QStringLiteral("30"));
        boxesInside = int(boxes.requests.size());
    };
    std::unique_ptr<PollingProcedure> procedure;
    int programEnds = 0;
    if (where == QLatin1String("refresh")) {
        startMainLoop();
        duringRefreshWait(dropSettings);
    } else if (where == QLatin1String("exit")) {
        main_ = test::startMainWindow(*fixture_, test::MainTimer::Running, &programEnds);
        QVERIFY(main_ != nullptr);
        boxes.programEnds = &programEnds;
        duringRefreshWait([&] {
            dropSettings();
            main_->close();  // the close box: the exit sequence, in this wait
        });
        QVERIFY(test::waitFor([&] { return programEnds == 1; }, 3000));
    } else if (where == QLatin1String("procedure")) {
        ProbeWindow *p = probe(QStringLiteral("Form_probe"));
        procedure = std::make_unique<PollingProcedure>(p);
        boxes.procedure = procedure.get();
        QObject::connect(p->buttonB, &PushCheckButton::activated, p, dropSettings);
        duringReplyWait(QStringLiteral("R 268"), [&] { p->buttonB->press(); });
        p->buttonA->press();  // the procedure; B runs in its first pause
        QCOMPARE(procedure->stoppedAtDepth, 1);
    } else {
        duringReplyWait(QStringLiteral("R 034"), dropSettings);
        QString reply;
        QVERIFY(link::MeterTransaction(link::readRequest(34), reply));
    }
    QVERIFY(test::waitFor([&] { return !boxes.requests.isEmpty(); }, 3000));
    // Dropped again: nothing more is said.
    platform::Settings::set(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                            QStringLiteral("8"));
    runFor(1200);
    QCOMPARE(boxesInside, 0);
    QCOMPARE(boxes.requests.size(), 1);
    QCOMPARE(boxes.remaining(), 0);
    const QString told = boxes.requests[0].text;
    const QString path = QDir::toNativeSeparators(platform::Settings::filePath());
    QVERIFY2(told.contains(path + (fifo ? QStringLiteral(" is not a regular file")
                                        : QStringLiteral(" cannot be written (%1)")
                                              .arg(QString::fromLocal8Bit(strerror(ENOTDIR))))),
             qPrintable(told));
    if (where == QLatin1String("exit")) {
        QCOMPARE(boxes.programEndsAtFirstBox, 0);  // told before the program ended
        QCOMPARE(programEnds, 1);
    } else {
        const BoxesSeen::Seen &seen = boxes.seen.first();
        QVERIFY(!seen.gateBusy);
        QVERIFY(!seen.inExchange);
        QVERIFY(!seen.inWork);
        QCOMPARE(seen.procedures, 0);
    }
    if (pipe) {
        QCOMPARE(pipe->openings(), 0);
    }
}

QTEST_MAIN(HeldActionsTest)
#include "tst_held_actions.moc"
