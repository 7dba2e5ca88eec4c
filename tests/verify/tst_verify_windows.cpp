// The verification windows offscreen against the meter emulator: the routes
// that open them, their controls, a close during a procedure, a meter that
// goes unanswered during one, the browse, a record that cannot be written,
// the log viewer and the certificate hooks.
// One case runs on the real clock: logViewerKeepsTheMainLoopGoing shows an
// 18 MB log while the main loop refreshes, which the virtual clock, standing
// still while the viewer works, could not show going on meanwhile.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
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

// A procedure's window, opened by its route, and its controls.
struct ProcedureControls {
    QWidget *window = nullptr;
    ui::PushCheckButton *start = nullptr;
    ui::PushCheckButton *stop = nullptr;
    QLineEdit *result = nullptr;  // the box that shows its result
};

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

}  // namespace

Q_DECLARE_METATYPE(Procedure)
Q_DECLARE_METATYPE(Silence)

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
    void meterUnansweredDuringAProcedure_data();
    void meterUnansweredDuringAProcedure();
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
    const auto pressCloseBox = [&] {
        QCloseEvent event;
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(w->windowHandle(), &event);
        hiddenAtTheClose = w->isHidden();
    };
    // The main loop's flow read once the check polls.
    bench_->duringWaitAfter(QStringLiteral("R 268"), [&] {
        bench_->duringWaitAfter(QStringLiteral("R 000"), [&] {
            QVERIFY(!w->core().ZeroCheckIdle());
            w->Check_Stop_Zero_Cal->press();
            heldThen = ui::UserActionGate::heldCount();
            if (closeAfterMs == 0) {
                pressCloseBox();
            } else {
                platform::ClockTimer::singleShot(closeAfterMs, w, pressCloseBox);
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
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    model.setAccessLevel(emu::kLevelFactory);
    model.setParam(261, QStringLiteral("0.1215"));
    model.setParam(265, QStringLiteral("0.12"));
    model.setSenQBehaviour({60, 3.125, 1.25});  // 30 s on the program's clock: six status polls
    const ProcedureControls c = openFor(procedure);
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
    if (procedure == Procedure::ZeroCheck) {
        bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    } else if (procedure == Procedure::BaselineSet) {
        bench_->prompts().expectMessage(Answer::Ok, QStringLiteral("zero flow and CSV is Stable"));
    } else {
        bench_->prompts().expectMessage(Answer::Yes, kProceed);
    }
    c.start->press();

    const bool answered = silence == Silence::None || silence == Silence::OthersRead;
    QCOMPARE(c.result->text(), answered ? plan.answered : kNoResult);
    QCOMPARE(bench_->records().size(), answered ? plan.records : 0);
    QCOMPARE(QFile::exists(bench_->logPath), answered && plan.records > 0);
    if (procedure == Procedure::ZeroCheck) {
        QCOMPARE(bench_->sentCount(QStringLiteral("R 247")), answered ? 1 : 0);  // the verdict
    }
    // Stop showed while it ran (the baseline set keeps Start), and Start shows again.
    QCOMPARE(stopShownDuring, procedure != Procedure::BaselineSet);
    QVERIFY(!c.start->isHidden() && c.start->isEnabled() && c.stop->isHidden());
    const QList<ui::TextMisfit> misfits = ui::textMisfits(c.window);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.value(0).describe()));
    QVERIFY(meter.isPlugged());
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
    QVERIFY(QDir().mkpath(bench_->logPath));  // a folder where the log should be
    bench_->model().setParam(268, QStringLiteral("0"));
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

    bench_->model().setParam(268, QStringLiteral("0"));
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
    // A large log (18 MB), its records written as the windows write them:
    // shown in seconds, through several of the main loop's refreshes. This
    // case runs on the real clock: a virtual one stands still while the
    // viewer works, so it could not show the refreshes going on meanwhile.
    platform::setClockMode(platform::ClockMode::Real);
    const auto virtualAgain =
        qScopeGuard([] { platform::setClockMode(platform::ClockMode::Virtual); });
    constexpr int kRecords = 100000;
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
    QVERIFY(test::waitFor([&] { return !shownAtRead.isEmpty(); }, 5000));
    showVerifyLog();
    const VerifyLogWindow *viewer = verifyLogViewer();
    QVERIFY(viewer != nullptr);
    QVERIFY(test::waitFor([&] { return viewer->Text_log->blockCount() == rows; }, 60000));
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
