// The verification windows offscreen against the meter emulator: the routes
// that open them, their controls, a close during a procedure, a Stop at the
// end of a zero check, a meter that goes unanswered during one or gives one
// of its reads no number, a meter restarted and its password, the browse, a
// record that cannot be written, the log viewer and the certificate hooks.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSpontaneKeyEvent>
#include <QtTest>
#include <functional>
#include <memory>

#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "shared/TextHelpers.h"
#include "support/MainWindowStarter.h"
#include "support/MeterFixture.h"
#include "support/Waits.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"
#include "verify/SenQWindow.h"
#include "verify/VerifyBench.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyLogWindow.h"
#include "verify/ZeroCheckWindow.h"

using namespace kestiva;
using namespace kestiva::verify;
using test::Answer;
namespace WindowNames = ui::WindowNames;

namespace {

const QString kCheckPrompt = QStringLiteral("Sensor signal CSV is Stable");
const QString kProceed = QStringLiteral("stop the measurement for about 4 minutes");
const QString kNoFolder = QStringLiteral("Directory Does Dot Exist, Create a new one?");

ZeroCheckWindow *zeroWindow() {
    return qobject_cast<ZeroCheckWindow *>(ui::windows().loaded(WindowNames::ZeroCheck));
}

SenQWindow *senQWindow() {
    return qobject_cast<SenQWindow *>(ui::windows().loaded(WindowNames::SenQ));
}

// The four procedures of the two windows, each as a user runs it.
enum class Procedure { ZeroCheck, BaselineSet, SenQVerify, SenQSet };

// How the meter goes unanswered during a procedure.
enum class Silence {
    None,
    PollOnce,      // one poll, every attempt of it
    PollsSeveral,  // three polls, two of them in a row
    LostFor15s,    // the port lost 2.7 s after the start, a fresh meter back 15 s later
    LostInAWait,   // the port lost after a read, a fresh meter back before the next poll
    OthersRead,    // another window's read of a parameter the meter lacks, unanswered
};

// When the meter restarts (and comes back not logged in).
enum class Restart {
    BeforeACheck,   // a power blip, the port kept
    DuringACheck,   // the port lost during a check, the meter back before a second one
    BetweenChecks,  // the port lost and back while no check runs
};

struct ProcedurePlan {
    const char *name;
    QString action;     // the request that starts it on the meter
    int poll;           // the parameter it polls while the meter works
    int readInAWait;    // a read before one of its waits between polls
    int backInAWaitMs;  // a fresh meter back within that wait, unplugged 0.1 s into it
    QString answered;   // what its result box shows at the end of a run answered throughout
    int records;        // what such a run logs
};

ProcedurePlan planOf(Procedure p) {
    switch (p) {
        case Procedure::ZeroCheck:
            return {"zero check", "S 57 173", 268, 268, 200, "ZERO CHECK Pass", 1};
        case Procedure::BaselineSet:
            return {"baseline set", "S 57 172", 268, 268, 200, "ZERO SET COMPLETED: 0.1215", 1};
        case Procedure::SenQVerify:
            return {"SEN-Q verify", "S 57 161", 106, 239, 1000, kSenQPassText, 1};
        case Procedure::SenQSet:
            return {"SEN-Q set", "S 57 160", 106, 232, 1000, "SEN-Q Set: 3.13", 0};
    }
    return {};
}

// What a pass of the procedure's wait reads after its poll.
QStringList passReads(Procedure p) {
    switch (p) {
        case Procedure::ZeroCheck:
            return {"R 106", "R 266"};
        case Procedure::BaselineSet:
            return {"R 106", "R 261"};
        case Procedure::SenQVerify:
            return {"R 239"};
        case Procedure::SenQSet:
            return {"R 232"};
    }
    return {};
}

// The boxes that show the procedure's readings while it runs.
QStringList liveBoxes(Procedure p) {
    switch (p) {
        case Procedure::ZeroCheck:
        case Procedure::BaselineSet:
            return {"Text_Value", "Text_Time_Remaining"};
        case Procedure::SenQVerify:
            return {"Text_SEN_Q_Value"};
        case Procedure::SenQSet:
            break;  // its value box shows its result
    }
    return {};
}

// Whether a run whose wait went wrong ended with its wait: after its last
// poll (one request per transaction) at most the rest of that pass, and no
// read of a verdict or of a record.
bool endsWithItsWait(const QStringList &transactions, Procedure p) {
    const QString poll = QStringLiteral("R %1").arg(planOf(p).poll, 3, 10, QChar(u'0'));
    const QStringList after = transactions.mid(transactions.lastIndexOf(poll) + 1);
    return after.isEmpty() || after == passReads(p);
}

// Every box of a window by its name.
QMap<QString, QString> boxTexts(const QWidget *window) {
    QMap<QString, QString> texts;
    for (const QLineEdit *box : window->findChildren<QLineEdit *>()) {
        texts.insert(box->objectName(), box->text());
    }
    return texts;
}

// The close box of a window, as the user presses it.
void pressCloseBox(QWidget *window) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window->windowHandle(), &event);
}

// A procedure's window, opened by its route, and its controls.
struct ProcedureControls {
    QWidget *window = nullptr;
    ui::PushCheckButton *start = nullptr;
    ui::PushCheckButton *stop = nullptr;
    QLineEdit *result = nullptr;  // the box that shows its result
};

// What the user confirms before a procedure starts.
void expectStart(test::VerifyBench &bench, Procedure p) {
    if (p == Procedure::ZeroCheck) {
        bench.prompts().expectMessage(Answer::Ok, kCheckPrompt);
    } else if (p == Procedure::BaselineSet) {
        bench.prompts().expectMessage(Answer::Ok, QStringLiteral("zero flow and CSV is Stable"));
    } else {
        bench.prompts().expectMessage(Answer::Yes, kProceed);
    }
}

ProcedureControls openFor(Procedure p) {
    const bool senQ = p == Procedure::SenQVerify || p == Procedure::SenQSet;
    mainwindow::OpenNextForm(senQ ? mainwindow::RouteCode::SenQ : mainwindow::RouteCode::ZeroCheck);
    if (senQ) {
        SenQWindow *w = senQWindow();
        if (w == nullptr) {
            return {};
        }
        if (p == Procedure::SenQSet) {
            return {w, w->Check_Start_SENQ_Set, w->Check_Stop_SENQ_Set, w->Text_SEN_Q_Value};
        }
        return {w, w->Check_Start_SENQ, w->Check_Stop_SENQ, w->Text_Result};
    }
    ZeroCheckWindow *w = zeroWindow();
    if (w == nullptr) {
        return {};
    }
    (p == Procedure::BaselineSet ? w->Option_Set_Field_Baseline : w->Option_In_Situ)->click();
    return {w, w->Check_Start_Zero_Cal, w->Check_Stop_Zero_Cal, w->Text_Result};
}

// The meter and the access every procedure needs (the factory code, the
// meter at its factory level, a zero signal 1.25 % off the field baseline),
// then the procedure's window opened by its route.
ProcedureControls setUpAndOpen(test::VerifyBench &bench, Procedure p) {
    emu::MeterModel &model = bench.model();
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    model.setAccessLevel(emu::kLevelFactory);
    model.setParam(261, QStringLiteral("0.1215"));
    model.setParam(265, QStringLiteral("0.12"));
    return openFor(p);
}

}  // namespace

Q_DECLARE_METATYPE(Procedure)
Q_DECLARE_METATYPE(Silence)
Q_DECLARE_METATYPE(Restart)

class TstVerifyWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void routesOpenTheWindows();
    void senQWindowControls();
    void testTypePicks_data();
    void testTypePicks();
    void closeDuringARun_data();
    void closeDuringARun();
    void stopThenCloseInTheMainLoopsTick_data();
    void stopThenCloseInTheMainLoopsTick();
    void stopHeldBehindTheLastReads_data();
    void stopHeldBehindTheLastReads();
    void meterUnansweredDuringAProcedure_data();
    void meterUnansweredDuringAProcedure();
    void replyWithoutNumberDuringAProcedure_data();
    void replyWithoutNumberDuringAProcedure();
    void restartedMeterAndItsPassword_data();
    void restartedMeterAndItsPassword();
    void procedureTheMeterDidNotRun_data();
    void procedureTheMeterDidNotRun();
    void browse_data();
    void browse();
    void recordThatCannotBeWritten();
    void logViewer();
    void logViewerKeepsTheMainLoopGoing();
    void certificateHooks();

private:
    std::unique_ptr<test::VerifyBench> bench_;
};

void TstVerifyWindows::init() {
    bench_ = std::make_unique<test::VerifyBench>();
    QVERIFY(bench_->fixture.isValid());
    shared::settings::verifyLogFileForSenQ().write(bench_->logPath);
    // As the program plugs them in.
    ui::windows().registerLoadedWindow<SenQWindow>(WindowNames::SenQ);
    ui::windows().registerLoadedWindow<ZeroCheckWindow>(WindowNames::ZeroCheck);
}

void TstVerifyWindows::cleanup() {
    for (const QString &name : {WindowNames::SenQ, WindowNames::ZeroCheck}) {
        ui::windows().unregisterWindow(name);
    }
    if (VerifyLogWindow *viewer = verifyLogViewer()) {
        viewer->close();
    }
    setSenQCertificateHook({});
    setZeroCheckCertificateHook({});
    platform::pumpPending();
    QCOMPARE(bench_->prompts().remaining(), 0);
    bench_.reset();
}

void TstVerifyWindows::routesOpenTheWindows() {
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    bench_->model().setParam(248, QStringLiteral("1"));
    mainwindow::OpenNextForm(mainwindow::RouteCode::SenQ);
    SenQWindow *senQ = senQWindow();
    QVERIFY(senQ != nullptr && senQ->isVisible());
    QCOMPARE(senQ->windowTitle(), shared::VersionCaption() + QStringLiteral(" SEN-Q"));
    QCOMPARE(senQ->Combo_flo_cfg->currentIndex(), 1);
    QCOMPARE(bench_->fixture.sent(), (QStringList{"R 248", "S 248 1"}));
    QVERIFY(!senQ->Check_Start_SENQ_Set->isHidden());
    QVERIFY(senQ->Check_Stop_SENQ_Set->isHidden() && !senQ->Check_Stop_SENQ_Set->isEnabled());
    QVERIFY(senQ->Check_Stop_SENQ->isHidden());
    QCOMPARE(senQ->Text_log_filename->text(), bench_->logPath);

    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    QPointer<ZeroCheckWindow> zero = zeroWindow();
    QVERIFY(zero != nullptr && zero->isVisible());
    QCOMPARE(zero->windowTitle(),
             shared::VersionCaption() + QStringLiteral(" Zero NUL-Trace\u00ae"));
    QVERIFY(zero->Option_In_Situ->isChecked());
    QVERIFY(!zero->Option_Set_Field_Baseline->isHidden());  // the factory code
    QVERIFY(!zero->Check_Start_Zero_Cal->isHidden() && zero->Check_Stop_Zero_Cal->isHidden());
    QVERIFY(zero->Check_in_bottle->isHidden());
    QCOMPARE(zero->Text_comments->text(), QStringLiteral(" "));
    QVERIFY(zero->Text_log_filename->isReadOnly());
    QCOMPARE(shared::flags().VerifyLogFilename, bench_->logPath);

    // Routed again while open: the same window, to the front.
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    QCOMPARE(zeroWindow(), zero.data());
    // Closed while idle it unloads; the next route loads a fresh one.
    zero->Option_Out_of_Pipe->click();
    QCOMPARE(zero->core().mode(), ZeroMode::OutOfPipe);
    zero->close();
    QCOMPARE(zeroWindow(), nullptr);
    platform::pumpPending();
    QVERIFY(zero.isNull());
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    QVERIFY(zeroWindow() != nullptr);
    QVERIFY(zeroWindow()->Option_In_Situ->isChecked());
}

void TstVerifyWindows::senQWindowControls() {
    mainwindow::OpenNextForm(mainwindow::RouteCode::SenQ);
    SenQWindow *w = senQWindow();
    QVERIFY(w != nullptr);
    QVERIFY(w->Check_Start_SENQ_Set->isHidden());  // no factory code
    bench_->fixture.clearSent();
    QTest::keyClicks(w->Text_performed_by, QStringLiteral("Ann"));
    QTest::keyClicks(w->Text_log_filename, QStringLiteral("elsewhere"));  // read-only
    // The Test Type chosen by the user goes to the meter.
    w->Combo_flo_cfg->setFocus();
    QTest::keyClick(w->Combo_flo_cfg, Qt::Key_Down);
    QCOMPARE(bench_->fixture.sent(), QStringList{"S 248 1"});

    bool stopShown = false;
    bench_->duringWaitAfter(QStringLiteral("R 106"), [&] {
        stopShown = !w->Check_Stop_SENQ->isHidden() && w->Check_Start_SENQ->isHidden();
        w->Check_Stop_SENQ->press();  // it has no action
    });
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    w->Check_Start_SENQ->press();
    QVERIFY(stopShown);
    QVERIFY(!w->Check_Start_SENQ->isHidden() && w->Check_Stop_SENQ->isHidden());
    QCOMPARE(w->Text_Result->text(), kSenQPassText);
    QCOMPARE(w->Text_SEN_Q_Value->text(), QStringLiteral("1.25%"));
    QCOMPARE(w->Text_meter_tag->text(), QStringLiteral(" "));
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 161")), 1);
    const QStringList records = bench_->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().section(u'\t', 9, 9), QStringLiteral("Ann"));
}

void TstVerifyWindows::testTypePicks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("shown");
    // The pick goes out once the load's read has returned: the code read is
    // older than the pick and is not sent back over it.
    QTest::newRow("during the load's read") << "load" << QStringList{"R 248", "S 248 1"} << 1;
    // Held behind another read, the pick can no longer land: the list shows
    // the meter's code again, not a pick that went nowhere.
    QTest::newRow("held, the list off by then") << "off" << QStringList{"R 034"} << 0;
}

// The meter holds "Flow Goes to Zero"; the user picks "Flow Hold Value" in
// Test Type while a read waits for the meter.
void TstVerifyWindows::testTypePicks() {
    QFETCH(QString, how);
    QFETCH(QStringList, sent);
    QFETCH(int, shown);
    bench_->model().setParam(248, QStringLiteral("0"));
    QPointer<QComboBox> list;
    const QString during = how == QLatin1String("load") ? "R 248" : "R 034";
    const auto picker = connect(&bench_->fixture.meter(), &emu::MeterEmulator::lineReceived, this,
                                [&, during](const QString &line) {
                                    if (line != during || !list.isNull()) {
                                        return;
                                    }
                                    SenQWindow *w = senQWindow();
                                    QVERIFY(w);
                                    list = w->Combo_flo_cfg;
                                    list->setCurrentIndex(1);  // as the user picks it
                                    emit list->activated(1);
                                    QVERIFY(ui::UserActionGate::holdsFor(list));
                                    if (how == QLatin1String("off")) {
                                        list->setEnabled(false);
                                    }
                                });
    mainwindow::OpenNextForm(mainwindow::RouteCode::SenQ);
    SenQWindow *w = senQWindow();
    QVERIFY(w != nullptr && w->isVisible());
    if (how == QLatin1String("off")) {
        QCOMPARE(w->Combo_flo_cfg->currentIndex(), 0);
        bench_->fixture.clearSent();
        list = nullptr;
        QString reply;
        QVERIFY(link::MeterTransaction(link::readRequest(34), reply));  // another window's read
    }
    disconnect(picker);
    QVERIFY(platform::pumpUntil([] { return ui::UserActionGate::heldCount() == 0; }, 3000));
    platform::pumpUntil([] { return false; }, 500);
    QVERIFY(list);
    QCOMPARE(bench_->fixture.sent(), sent);
    QCOMPARE(bench_->model().param(248), QString::number(shown));
    QCOMPARE(w->Combo_flo_cfg->currentIndex(), shown);
}

void TstVerifyWindows::closeDuringARun_data() {
    QTest::addColumn<bool>("routedAgain");
    QTest::newRow("closed: gone after the run") << false;
    QTest::newRow("routed again meanwhile: stays") << true;
}

void TstVerifyWindows::closeDuringARun() {
    QFETCH(bool, routedAgain);
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    QPointer<ZeroCheckWindow> w = zeroWindow();
    QVERIFY(w != nullptr);
    bool hiddenDuring = false;
    bench_->duringWaitAfter(QStringLiteral("R 268"), [&] {
        w->close();
        hiddenDuring = !w->isVisible() && zeroWindow() == w;
        if (routedAgain) {
            mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
        }
    });
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    w->Check_Start_Zero_Cal->press();
    QVERIFY(hiddenDuring);
    QCOMPARE(bench_->records().size(), 1);  // the run went on to its record
    // Back in the main loop, what was left to delete goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (routedAgain) {
        QVERIFY(!w.isNull() && w->isVisible());
        QCOMPARE(zeroWindow(), w.data());
    } else {
        QVERIFY(w.isNull());
        QCOMPARE(zeroWindow(), nullptr);
    }
}

void TstVerifyWindows::stopThenCloseInTheMainLoopsTick_data() {
    QTest::addColumn<int>("closeAfterMs");  // after the Stop
    QTest::newRow("close in the same wait") << 0;
    QTest::newRow("close 0.3 s later") << 300;
}

// A zero check runs with the main loop live against a meter that answers
// 50 ms late; the user clicks Stop while the main loop's tick waits for the
// meter (the click is held behind it) and presses the close box right after
// or 0.3 s later, while the tick still runs. The close only hides the
// window while the check runs, and it does not drop the Stop: the abort
// reaches the meter, the check polls on until the meter has ended it, then
// reads no status and logs no record, and the window goes.
void TstVerifyWindows::stopThenCloseInTheMainLoopsTick() {
    QFETCH(int, closeAfterMs);
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(bench_->fixture, test::MainTimer::Running);
    QVERIFY(main != nullptr);
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    QPointer<ZeroCheckWindow> w = zeroWindow();
    QVERIFY(w != nullptr);
    w->Option_In_Situ->click();
    const QStringList before = bench_->records();
    bench_->fixture.meter().setPacing(false, 50);

    int heldThen = -1;
    bool hiddenAtTheClose = false;
    const auto closeBox = [&] {
        pressCloseBox(w);
        hiddenAtTheClose = w->isHidden();
    };
    // The main loop's flow read once the check polls.
    bench_->duringWaitAfter(QStringLiteral("R 268"), [&] {
        bench_->duringWaitAfter(QStringLiteral("R 000"), [&] {
            QVERIFY(!w->core().ZeroCheckIdle());
            w->Check_Stop_Zero_Cal->press();
            heldThen = ui::UserActionGate::heldCount();
            if (closeAfterMs == 0) {
                closeBox();
            } else {
                platform::ClockTimer::singleShot(closeAfterMs, w, closeBox);
            }
        });
    });
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    const qsizetype from = bench_->fixture.sent().size();
    platform::ClockTimer::singleShot(0, w, [&] { w->Check_Start_Zero_Cal->press(); });
    QVERIFY(test::waitFor([&] { return w.isNull(); }, 60000));

    QCOMPARE(heldThen, 1);
    QVERIFY(hiddenAtTheClose);
    const QStringList sent = bench_->fixture.sent().mid(from);
    QVERIFY2(sent.contains(QStringLiteral("S 57 174")), qPrintable(sent.join(u'|')));
    QVERIFY2(!sent.contains(QStringLiteral("R 247")), qPrintable(sent.join(u'|')));
    QCOMPARE(bench_->records(), before);
}

void TstVerifyWindows::stopHeldBehindTheLastReads_data() {
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("closed");
    for (const char *read : {"R 247", "R 034", "R 261", "R 265", "R 012", "R 038"}) {
        QTest::addRow("%s", read) << QString::fromLatin1(read) << false;
        QTest::addRow("%s, then the close box", read) << QString::fromLatin1(read) << true;
    }
}

// Stop clicked while the verdict or one of the record's fields is being
// read: the click is held behind that exchange, then the abort goes out and
// the check is void: nothing more of it is read, no verdict shows, no
// record is written; the same when the close box follows the click.
void TstVerifyWindows::stopHeldBehindTheLastReads() {
    QFETCH(QString, read);
    QFETCH(bool, closed);
    const ProcedureControls c = setUpAndOpen(*bench_, Procedure::ZeroCheck);
    QPointer<ZeroCheckWindow> w = zeroWindow();
    QVERIFY(w != nullptr);
    int heldThen = -1;
    bench_->duringWaitAfter(read, [&] {
        w->Check_Stop_Zero_Cal->press();
        heldThen = ui::UserActionGate::heldCount();
        if (closed) {
            pressCloseBox(w);
        }
    });
    expectStart(*bench_, Procedure::ZeroCheck);
    const qsizetype from = bench_->fixture.sent().size();
    c.start->press();
    QCOMPARE(heldThen, 1);
    const QStringList sent = bench_->fixture.sent().mid(from);
    const qsizetype stop = sent.indexOf(QStringLiteral("S 57 174"));
    QVERIFY2(stop > 0 && sent.at(stop - 1) == read, qPrintable(sent.join(u'|')));
    QCOMPARE(sent.mid(stop), QStringList{"S 57 174"});  // nothing read after the Stop
    QVERIFY(!QFile::exists(bench_->logPath));
    if (closed) {
        QVERIFY(test::waitFor([&] { return w.isNull(); }, 5000));
    } else {
        QCOMPARE(w->Text_Result->text(), QString());  // a stopped check ends without a word
        QVERIFY(!c.start->isHidden() && c.stop->isHidden());
    }
}

void TstVerifyWindows::meterUnansweredDuringAProcedure_data() {
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<Silence>("silence");
    const std::pair<Silence, const char *> silences[] = {
        {Silence::None, "every poll answered"},
        {Silence::PollOnce, "a poll unanswered once"},
        {Silence::PollsSeveral, "polls unanswered several times"},
        {Silence::LostFor15s, "port lost, a fresh meter back 15 s later"},
        {Silence::LostInAWait, "port lost, a fresh meter back before the next poll"},
        {Silence::OthersRead, "another window's read unanswered"},
    };
    for (const Procedure p : {Procedure::ZeroCheck, Procedure::BaselineSet, Procedure::SenQVerify,
                              Procedure::SenQSet}) {
        for (const auto &[silence, name] : silences) {
            QTest::addRow("%s, %s", planOf(p).name, name) << p << silence;
        }
    }
}

// A procedure during which the meter went unanswered cannot vouch for its
// result: a meter that was silent for a moment may have lost its procedure,
// and one that powered up afresh reports no time remaining and the status
// of a check it never ran. The run polls on while the meter is silent, then
// its result box says there is no result, and nothing is logged; Start
// shows again. A run answered throughout ends as ever.
void TstVerifyWindows::meterUnansweredDuringAProcedure() {
    QFETCH(Procedure, procedure);
    QFETCH(Silence, silence);
    const ProcedurePlan plan = planOf(procedure);
    emu::MeterModel &model = bench_->model();
    emu::MeterEmulator &meter = bench_->fixture.meter();
    model.setSenQBehaviour({60, 3.125, 1.25});  // 30 s on the program's clock: six status polls
    const ProcedureControls c = setUpAndOpen(*bench_, procedure);
    QVERIFY(c.window != nullptr && !c.start->isHidden());

    // A meter back from a lost port has powered up afresh.
    connect(&meter, &emu::MeterEmulator::pluggedChanged, this, [&model](bool plugged) {
        if (plugged) {
            model.powerUp();
        }
    });
    const auto unplugAfterTheReplyTo = [&](const QString &request, int afterMs, int backAfterMs) {
        auto done = std::make_shared<bool>(false);
        connect(&meter, &emu::MeterEmulator::replySent, this, [=, &meter](const QString &reply) {
            if (!*done && reply.startsWith(request)) {
                *done = true;
                platform::ClockTimer::singleShot(
                    afterMs, &meter, [&meter, backAfterMs] { meter.unplug(backAfterMs); });
            }
        });
    };
    const QString readInAWait = QStringLiteral("R %1 ").arg(plan.readInAWait);
    switch (silence) {
        case Silence::None:
            break;
        case Silence::PollOnce:
            bench_->leaveUnanswered(plan.poll, {2});
            break;
        case Silence::PollsSeveral:
            bench_->leaveUnanswered(plan.poll, {2, 3, 5});
            break;
        case Silence::LostFor15s:
            unplugAfterTheReplyTo(plan.action, 2700, 15000);
            break;
        case Silence::LostInAWait:
            unplugAfterTheReplyTo(readInAWait, 100, plan.backInAWaitMs);
            break;
        case Silence::OthersRead:
            // It says nothing of the procedure, which the meter answered throughout.
            bench_->silence(20);
            bench_->duringWaitAfter(QStringLiteral("R %1").arg(plan.poll), [] {
                QString reply;
                QVERIFY(!link::MeterTransaction(link::readRequest(20), reply));
            });
            break;
    }
    bool stopShownDuring = false;
    bench_->duringWaitAfter(QStringLiteral("R %1").arg(plan.poll),
                            [&] { stopShownDuring = !c.stop->isHidden() && c.start->isHidden(); });
    expectStart(*bench_, procedure);
    const QMap<QString, QString> boxesBefore = boxTexts(c.window);
    const qsizetype from = bench_->transactions().size();
    c.start->press();

    const bool answered = silence == Silence::None || silence == Silence::OthersRead;
    QCOMPARE(c.result->text(), answered ? plan.answered : kNoResult);
    QCOMPARE(bench_->records().size(), answered ? plan.records : 0);
    QCOMPARE(QFile::exists(bench_->logPath), answered && plan.records > 0);
    if (!answered) {
        // It ended with its wait: no verdict read, no record read.
        const QStringList sent = bench_->transactions().mid(from);
        QVERIFY2(endsWithItsWait(sent, procedure), qPrintable(sent.join(u'|')));
        // Every box but the result and the live readings is as it was.
        const QMap<QString, QString> boxes = boxTexts(c.window);
        for (auto box = boxes.cbegin(); box != boxes.cend(); ++box) {
            if (box.key() != c.result->objectName() && !liveBoxes(procedure).contains(box.key())) {
                QVERIFY2(box.value() == boxesBefore.value(box.key()), qPrintable(box.key()));
            }
        }
    }
    // Stop showed while it ran (the baseline set keeps Start), and Start shows again.
    QCOMPARE(stopShownDuring, procedure != Procedure::BaselineSet);
    QVERIFY(!c.start->isHidden() && c.start->isEnabled() && c.stop->isHidden());
    const QList<ui::TextMisfit> misfits = ui::textMisfits(c.window);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.value(0).describe()));
    QVERIFY(meter.isPlugged());
}

void TstVerifyWindows::replyWithoutNumberDuringAProcedure_data() {
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<int>("param");          // -1: every reply as the meter holds it
    QTest::addColumn<QString>("answer");     // where the value stands
    QTest::addColumn<QList<int>>("reads");   // which of its reads (1 the first); none: every one
    QTest::addColumn<bool>("afterTheWait");  // the read comes once the wait is over
    QTest::addColumn<QString>("result");     // the result box (the SEN-Q set's value box)
    QTest::addColumn<QString>("verdict");    // the record's verdict field; "" no record
    const QList<int> every;
    const QList<int> first{1};
    const QList<int> second{2};
    const auto noNumber = [&](Procedure p, const char *what, int param, const QList<int> &reads,
                              bool afterTheWait) {
        for (const char *answer : {"*", "NaN"}) {
            QTest::addRow("%s: %s answered %s", planOf(p).name, what, answer)
                << p << param << QString::fromLatin1(answer) << reads << afterTheWait << kNoResult
                << "";
        }
    };
    const Procedure zero = Procedure::ZeroCheck;
    noNumber(zero, "the verdict R 247", 247, every, true);
    noNumber(zero, "the second countdown poll R 268", 268, second, false);
    noNumber(zero, "the zero signal R 261", 261, every, true);
    noNumber(zero, "the field baseline R 265", 265, every, true);
    QTest::newRow("zero check: the verdict R 247 with the fail bit")
        << zero << 247 << "32" << every << true << "ZERO CHECK Fail"
        << "ZRO CHK FAIL ";
    QTest::newRow("zero check: the verdict R 247 clear")
        << zero << 247 << "0" << every << true << "ZERO CHECK Pass"
        << "ZRO CHK PASS ";
    const Procedure baseline = Procedure::BaselineSet;
    noNumber(baseline, "the zero signal's first poll R 261", 261, first, false);
    noNumber(baseline, "the field baseline R 265", 265, every, true);
    QTest::newRow("baseline set: answered with numbers")
        << baseline << -1 << "" << every << true << "ZERO SET COMPLETED: 0.1215"
        << "------";
    const Procedure verify = Procedure::SenQVerify;
    noNumber(verify, "the first busy word R 106", 106, first, false);
    noNumber(verify, "the deviation R 239", 239, every, false);
    noNumber(verify, "the deviation's last read R 239", 239, {3}, true);
    QTest::newRow("SEN-Q verify: a deviation of 1.25 %")
        << verify << -1 << "" << every << true << kSenQPassText << "SEN-Q CHK PASS";
    QTest::newRow("SEN-Q verify: a deviation of 7.5 %")
        << verify << 239 << "7.5" << every << true << kSenQFailText << "SEN-Q CHK FAIL";
    const Procedure set = Procedure::SenQSet;
    noNumber(set, "the first busy word R 106", 106, first, false);
    noNumber(set, "the reference R 232", 232, every, false);
    QTest::newRow("SEN-Q set: answered with numbers")
        << set << -1 << "" << every << true << "SEN-Q Set: 3.13"
        << "";
}

// A read of the procedure's own whose value holds no number ("*": a
// parameter the meter does not have; "NaN": a value it cannot give) tells
// nothing: the run counts it as a read that failed, reads no verdict and no
// more of its record, writes no record and says there is no result. With
// numbers the same runs end as ever.
void TstVerifyWindows::replyWithoutNumberDuringAProcedure() {
    QFETCH(Procedure, procedure);
    QFETCH(int, param);
    QFETCH(QString, answer);
    QFETCH(QList<int>, reads);
    QFETCH(bool, afterTheWait);
    QFETCH(QString, result);
    QFETCH(QString, verdict);
    const ProcedureControls c = setUpAndOpen(*bench_, procedure);
    QVERIFY(c.window != nullptr && !c.start->isHidden());
    if (param >= 0) {
        bench_->answerWith(param, answer, reads);
    }
    expectStart(*bench_, procedure);
    const QMap<QString, QString> boxesBefore = boxTexts(c.window);
    const qsizetype from = bench_->transactions().size();
    c.start->press();

    QCOMPARE(c.result->text(), result);
    const QStringList records = bench_->records();
    QCOMPARE(records.size(), verdict.isEmpty() ? 0 : 1);
    if (!verdict.isEmpty()) {
        QCOMPARE(records.first().section(u'\t', 7, 7), verdict);
    }
    QVERIFY(!c.start->isHidden() && c.stop->isHidden());
    if (result != kNoResult) {
        return;
    }
    QVERIFY(!QFile::exists(bench_->logPath));
    // Nothing of a verdict or a record read after it.
    const QStringList sent = bench_->transactions().mid(from);
    if (afterTheWait) {
        QCOMPARE(sent.last(), QStringLiteral("R %1").arg(param, 3, 10, QChar(u'0')));
    } else {
        QVERIFY2(endsWithItsWait(sent, procedure), qPrintable(sent.join(u'|')));
    }
    const QMap<QString, QString> boxes = boxTexts(c.window);
    for (auto box = boxes.cbegin(); box != boxes.cend(); ++box) {
        if (liveBoxes(procedure).contains(box.key())) {
            QVERIFY2(!box.value().contains(answer), qPrintable(box.key() + u' ' + box.value()));
        } else if (box.key() != c.result->objectName()) {
            QVERIFY2(box.value() == boxesBefore.value(box.key()), qPrintable(box.key()));
        }
    }
}

void TstVerifyWindows::restartedMeterAndItsPassword_data() {
    QTest::addColumn<Restart>("restart");
    QTest::newRow("restarted before a check") << Restart::BeforeACheck;
    QTest::newRow("restarted during a check, then a second check") << Restart::DuringACheck;
    QTest::newRow("unplugged and back between two checks") << Restart::BetweenChecks;
}

// A meter that restarted comes back not logged in: it takes the check's
// action but starts nothing. Such a check did not run and writes no
// record; the main window asks for the password again when the zero window
// is opened from it next, and the check after that runs and is recorded.
void TstVerifyWindows::restartedMeterAndItsPassword() {
    QFETCH(Restart, restart);
    emu::MeterModel &model = bench_->model();
    emu::MeterEmulator &meter = bench_->fixture.meter();
    model.setParam(261, QStringLiteral("0.1215"));
    model.setParam(265, QStringLiteral("0.12"));
    model.setAccessLevel(emu::kLevelNone);
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(bench_->fixture, test::MainTimer::Off);
    QVERIFY(main != nullptr);
    const auto closeMain = qScopeGuard([&main] { main.reset(); });
    // A meter back on its port has powered up afresh.
    connect(&meter, &emu::MeterEmulator::pluggedChanged, this, [&model](bool plugged) {
        if (plugged) {
            model.powerUp();
        }
    });
    int asked = 0;
    // The zero window from the main window's button, the password given
    // when the dialog asks for it.
    const auto open = [&]() -> ZeroCheckWindow * {
        main->Check_Zero_Nul_Trace->press();
        if (mainwindow::PasswordDialog *dialog = mainwindow::PasswordDialog::current()) {
            ++asked;
            dialog->Text_Password->setText(test::MeterFixture::kUserPassword);
            dialog->Check_Enter->press();
        }
        return zeroWindow();
    };
    const auto check = [&](ZeroCheckWindow *w, bool started) {
        bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
        if (!started) {
            bench_->prompts().expectMessage(Answer::Ok, QStringLiteral("password again"));
        }
        w->Check_Start_Zero_Cal->press();
    };
    const auto unplugFor = [&meter](int ms) {
        meter.unplug(ms);
        return test::waitFor([&meter] { return meter.isPlugged(); }, ms + 5000);
    };

    ZeroCheckWindow *w = open();
    QVERIFY(w != nullptr);
    QCOMPARE(asked, 1);
    switch (restart) {
        case Restart::BeforeACheck:
            model.powerUp();
            check(w, false);
            QCOMPARE(w->Text_Result->text(), kNotStarted);
            QVERIFY(ui::textMisfits(w).isEmpty());
            break;
        case Restart::DuringACheck:
            // Lost 2.7 s into the check, the meter back 1 s later: no result.
            bench_->duringWaitAfter(QStringLiteral("S 57 173"), [&meter] {
                platform::ClockTimer::singleShot(2700, &meter, [&meter] { meter.unplug(1000); });
            });
            check(w, true);
            QCOMPARE(w->Text_Result->text(), kNoResult);
            check(w, false);
            QCOMPARE(w->Text_Result->text(), kNotStarted);
            break;
        case Restart::BetweenChecks:
            QVERIFY(unplugFor(1000));
            break;
    }
    QCOMPARE(bench_->records(), QStringList());
    QVERIFY(!QFile::exists(bench_->logPath));

    QCOMPARE(open(), w);
    QCOMPARE(asked, 2);  // the password asked for again
    QCOMPARE(model.accessLevel(), int(emu::kLevelUser));
    check(w, true);
    QCOMPARE(w->Text_Result->text(), QStringLiteral("ZERO CHECK Pass"));
    const QStringList records = bench_->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().section(u'\t', 3, 3), QStringLiteral("ZERO IN-PIPE CHK"));
}

void TstVerifyWindows::procedureTheMeterDidNotRun_data() {
    QTest::addColumn<Procedure>("procedure");
    for (const Procedure p : {Procedure::ZeroCheck, Procedure::BaselineSet, Procedure::SenQVerify,
                              Procedure::SenQSet}) {
        QTest::addRow("%s", planOf(p).name) << p;
    }
}

// A meter not logged in takes each procedure's action and runs nothing: its
// first reading of the procedure's progress already says it is over. The
// window says that the meter did not start it, in the box its result would
// be in and in a box that names the password; it reads nothing after its
// wait, logs nothing, and every other box is as it was.
void TstVerifyWindows::procedureTheMeterDidNotRun() {
    QFETCH(Procedure, procedure);
    const ProcedureControls c = setUpAndOpen(*bench_, procedure);
    QVERIFY(c.window != nullptr && !c.start->isHidden());
    bench_->model().setAccessLevel(emu::kLevelNone);
    expectStart(*bench_, procedure);
    bench_->prompts().expectMessage(Answer::Ok, QStringLiteral("password again"));
    const QMap<QString, QString> boxesBefore = boxTexts(c.window);
    const qsizetype from = bench_->transactions().size();
    c.start->press();

    QCOMPARE(c.result->text(), kNotStarted);
    QVERIFY(!QFile::exists(bench_->logPath));
    const QStringList sent = bench_->transactions().mid(from);
    QVERIFY2(endsWithItsWait(sent, procedure), qPrintable(sent.join(u'|')));
    const QMap<QString, QString> boxes = boxTexts(c.window);
    for (auto box = boxes.cbegin(); box != boxes.cend(); ++box) {
        if (box.key() != c.result->objectName() && !liveBoxes(procedure).contains(box.key())) {
            QVERIFY2(box.value() == boxesBefore.value(box.key()), qPrintable(box.key()));
        }
    }
    QVERIFY(!c.start->isHidden() && c.start->isEnabled() && c.stop->isHidden());
    const QList<ui::TextMisfit> misfits = ui::textMisfits(c.window);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.value(0).describe()));
}

void TstVerifyWindows::browse_data() {
    QTest::addColumn<QString>("chosen");     // under the test folder; "" Exit
    QTest::addColumn<int>("folderAnswer");   // -1 not asked, else the Answer
    QTest::addColumn<QString>("errorText");  // a further box, or ""
    QTest::addColumn<bool>("pathTaken");
    QTest::addColumn<bool>("folderMade");
    QTest::newRow("existing folder") << "other log.txt" << -1 << "" << true << true;
    QTest::newRow("missing folder, made")
        << "new/deeper/log.txt" << int(Answer::Yes) << "" << true << true;
    QTest::newRow("missing folder, No") << "new/log.txt" << int(Answer::No) << "" << true << false;
    QTest::newRow("folder cannot be made")
        << "a file/sub/log.txt" << int(Answer::Yes) << "Error in Creating Folder, Err =0003" << true
        << false;
    QTest::newRow("Exit") << "" << -1 << "Invalid or Write Protected Path Selected, Try Again"
                          << false << true;
}

void TstVerifyWindows::browse() {
    QFETCH(QString, chosen);
    QFETCH(int, folderAnswer);
    QFETCH(QString, errorText);
    QFETCH(bool, pathTaken);
    QFETCH(bool, folderMade);
    const QString root = bench_->fixture.settings().folder();
    QFile file(root + QStringLiteral("/a file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    ZeroCheckWindow *w = zeroWindow();
    QVERIFY(w != nullptr);
    bench_->fixture.clearSent();
    const QString path = root + u'/' + chosen;
    if (chosen.isEmpty()) {
        bench_->prompts().expectFileExit();
    } else {
        bench_->prompts().expectFile(path);
    }
    if (folderAnswer >= 0) {
        bench_->prompts().expectMessage(Answer(folderAnswer), kNoFolder);
    }
    if (!errorText.isEmpty()) {
        bench_->prompts().expectMessage(Answer::Ok, errorText);
    }
    w->Check_Browse->press();
    QCOMPARE(bench_->prompts().requests.first().text, bench_->logPath);  // the default
    const QString expected = pathTaken ? path : bench_->logPath;
    QCOMPARE(shared::flags().VerifyLogFilename, expected);
    QCOMPARE(w->Text_log_filename->text(), expected);
    QCOMPARE(QFileInfo(expected).absoluteDir().exists(), folderMade);
    if (!folderMade) {
        // The next check offers the folder again and stops when it is not made.
        bench_->prompts().expectMessage(Answer::No, kNoFolder);
        w->Check_Start_Zero_Cal->press();
        QCOMPARE(bench_->fixture.sent(), QStringList());
    }
}

void TstVerifyWindows::recordThatCannotBeWritten() {
    QVERIFY(QDir().mkpath(bench_->logPath));             // a folder where the log should be
    bench_->model().setParam(263, QStringLiteral("1"));  // a short check
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    ZeroCheckWindow *w = zeroWindow();
    QVERIFY(w != nullptr);
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    bench_->prompts().expectMessage(Answer::Ok, notWrittenText(bench_->logPath));
    w->Check_Start_Zero_Cal->press();
    QCOMPARE(w->Text_Result->text(), QStringLiteral("ZERO CHECK Pass"));
    QVERIFY(QFileInfo(bench_->logPath).isDir());
}

void TstVerifyWindows::logViewer() {
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    ZeroCheckWindow *w = zeroWindow();
    QVERIFY(w != nullptr);
    w->Check_log->press();
    QPointer<VerifyLogWindow> viewer = verifyLogViewer();
    QVERIFY(viewer != nullptr && viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), shared::VersionCaption() + QStringLiteral(" Zero Check Log"));
    QCOMPARE(viewer->Text_log->toPlainText(), QStringLiteral("No SEN-Q/Zero Check Log File Found"));
    // The design's "Courier New" 9 as Liberation Mono, a face whose columns
    // line up whatever other fonts are installed.
    const QFont logFont = viewer->Text_log->font();
    QVERIFY(QFontInfo(logFont).fixedPitch());
    QCOMPARE(QFontInfo(logFont).family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(logFont.pointSize(), 9);
    const QFontMetrics metrics(logFont);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii.1111")),
             metrics.horizontalAdvance(QStringLiteral("WWWW MMMM")));

    bench_->model().setParam(263, QStringLiteral("1"));  // a short check
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    w->Check_Start_Zero_Cal->press();
    // Shown again while open: the same window, the log not read again.
    w->Check_log->press();
    QCOMPARE(verifyLogViewer(), viewer.data());
    QCOMPARE(viewer->Text_log->toPlainText(), QStringLiteral("No SEN-Q/Zero Check Log File Found"));
    // Closed, it goes; the next one reads the log afresh.
    viewer->close();
    platform::pumpPending();
    QVERIFY(viewer.isNull());
    mainwindow::OpenNextForm(mainwindow::RouteCode::SenQ);
    senQWindow()->Check_sen_q_log->press();
    QVERIFY(verifyLogViewer() != nullptr);
    const QStringList rows = verifyLogViewer()->Text_log->toPlainText().split(u'\n');
    QCOMPARE(rows.size(), 5);  // header, two empty lines, the record, the end of the last line
    QVERIFY(rows.at(0).startsWith(QStringLiteral("Ser.Nb   Date")));
    QVERIFY(rows.at(3).startsWith(QStringLiteral("100234   January 05 2025  09:07:03  ")));
}

void TstVerifyWindows::logViewerKeepsTheMainLoopGoing() {
    // A large log (3.6 MB), its records written as the windows write them,
    // shown while the main loop refreshes its values. The viewer shows it a
    // piece at a time with a turn of the event loop between pieces, so the
    // main loop's exchanges go on meanwhile. The one clock stands still
    // while the viewer works, so the viewer opens inside the wait for a
    // reply of the main loop's refresh, whose reads follow one another
    // without a pause; each read is judged by the rows shown when it came.
    constexpr int kRecords = 20000;
    {
        QFile log(bench_->logPath);
        QVERIFY(log.open(QIODevice::WriteOnly));
        QByteArray bytes =
            shared::ScrambleText(headerLine(kZeroHeaderName)).toUtf8() + "\r\n\r\n\r\n";
        for (int i = 0; i < kRecords; ++i) {
            bytes += shared::ScrambleText(
                         test::fields({"100234", "January 05 2025",
                                       QStringLiteral("09:07:%1").arg(i % 60), "ZERO IN-PIPE CHK",
                                       "0.12150", "0.12000", "1.25%", "ZRO CHK PASS ", " 70.2 F",
                                       "Ann", "FT-101", QStringLiteral("check %1").arg(i)}))
                         .toUtf8() +
                     "\r\n";
        }
        QCOMPARE(log.write(bytes), bytes.size());
    }
    const int rows = kRecords + 4;  // the header, two empty rows, the records, the end of the last
    auto main = test::startMainWindow(bench_->fixture, test::MainTimer::Running);
    QVERIFY(main);
    // The viewer's rows so far at each request the main loop sends.
    QList<int> shownAtRead;
    const QMetaObject::Connection seen =
        connect(&bench_->fixture.meter(), &emu::MeterEmulator::lineReceived, this, [&] {
            const VerifyLogWindow *viewer = verifyLogViewer();
            shownAtRead << (viewer != nullptr ? viewer->Text_log->blockCount() : 0);
        });
    const auto end = qScopeGuard([&] {
        disconnect(seen);
        main.reset();
    });
    // The refresh's first read of the unit codes, then its values.
    bench_->duringWaitAfter(QStringLiteral("R 022"), [] { showVerifyLog(); });
    QVERIFY(test::waitFor(
        [&] {
            const VerifyLogWindow *viewer = verifyLogViewer();
            return viewer != nullptr && viewer->Text_log->blockCount() == rows;
        },
        60000));
    // The reads went on while the log was being shown, at several points of it.
    QSet<int> during;
    for (const int shown : shownAtRead) {
        if (shown > 1 && shown < rows) {
            during << shown;
        }
    }
    QVERIFY2(during.size() >= 2, qPrintable(QString::number(during.size())));
}

void TstVerifyWindows::certificateHooks() {
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    mainwindow::OpenNextForm(mainwindow::RouteCode::SenQ);
    ZeroCheckWindow *zero = zeroWindow();
    SenQWindow *senQ = senQWindow();
    QVERIFY(zero != nullptr && senQ != nullptr);
    bench_->prompts().expectMessage(Answer::Ok, kZeroCertificateMissing);
    zero->Check_certificate->press();
    bench_->prompts().expectMessage(Answer::Ok, kSenQCertificateMissing);
    senQ->Check_view_sen_q_cert->press();
    QStringList made;
    setZeroCheckCertificateHook([&] { made << QStringLiteral("zero"); });
    setSenQCertificateHook([&] { made << QStringLiteral("SEN-Q"); });
    zero->Check_certificate->press();
    senQ->Check_view_sen_q_cert->press();
    QCOMPARE(made, (QStringList{"zero", "SEN-Q"}));
}

QTEST_MAIN(TstVerifyWindows)
#include "tst_verify_windows.moc"
