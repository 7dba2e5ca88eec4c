// The factory window's service actions through its core against the meter
// emulator: the single actions with their confirmations, the bridge toggle
// and its flag across windows, the memory actions (order, the readout flag,
// the 30 s wait, no wait after an unanswered action, a close meanwhile),
// the NV test (its values, read-backs, the database bit, abort, a full run)
// and the SEN-Q set and verify (idle, busy, a nested second click), and
// both ended by a read whose reply holds no number.

#include <QtTest>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "support/Waits.h"

using namespace kestiva;
using namespace kestiva::factory;
using test::Answer;

namespace {

const QString kNoResponse = QStringLiteral("No response detected");
const QString kSwitch = QStringLiteral("Total KX4 switch needs to be held for that operation");
const QStringList kNvValues = {"S 40  .1", "S 40  .2", "S 40  .3", "S 40  .4", "S 40  .5",
                               "S 40  .6", "S 40  .7", "S 40  .8", "S 40  .9"};

}  // namespace

class FactoryActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void singleActions_data();
    void singleActions();
    void unansweredAction();
    void bridgeToggle();

    void memoryActions_data();
    void memoryActions();
    void memoryActionCancelled_data();
    void memoryActionCancelled();
    void memoryActionUnanswered_data();
    void memoryActionUnanswered();
    void closeDuringMemoryWait();
    void memoryBackupRoundTrip();

    void nvTestFullRun();
    void nvTestReadBacks_data();
    void nvTestReadBacks();
    void nvTestDatabaseBit_data();
    void nvTestDatabaseBit();
    void nvTestAbort();
    void nvTestNoResponse();

    void senQ_data();
    void senQ();
    void senQNestedClick();
    void closeEndsTheProcedure_data();
    void closeEndsTheProcedure();
    void readWithoutNumberEndsTheProcedure_data();
    void readWithoutNumberEndsTheProcedure();

private:
    FactoryActions &actions() { return *FactoryActions::of(*rig_.core); }
    test::ScriptedPrompts &prompts() { return rig_.meter->prompts(); }
    emu::MeterModel &model() { return rig_.meter->model(); }
    QStringList sent() const { return rig_.meter->sent(); }
    QString caption(int ctl) const { return rig_.view->controlText(ctl); }
    void silence() { test::silenceMeter(*rig_.meter); }
    // Calls action for every line the meter receives, before its reply.
    void onEveryLine(std::function<void(const QString &)> action) {
        hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                          std::move(action));
    }

    test::FactoryRig rig_;
    QList<QMetaObject::Connection> hooks_;
};

void FactoryActionsTest::init() {
    QVERIFY(rig_.start());
    model().setAccessLevel(emu::kLevelFactory);
}

void FactoryActionsTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    rig_.meter->meter().clearFaults();
    QVERIFY(rig_.stop());
}

void FactoryActionsTest::singleActions_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("confirmation");  // empty: none
    QTest::addColumn<QString>("request");
    QTest::newRow("Reset Total") << int(Ctl::Check_reset_total) << QString() << "S 57 2";
    QTest::newRow("Reset CRC")
        << int(Ctl::Check_Set_Database_CRC)
        << "You are about to re-calculate and set the CRC for critical data.  OK to proceed ?"
        << "S 57 159";
    QTest::newRow("Clear Max Temp")
        << int(Ctl::Check_clear_maxtemp) << kSwitch + ", press OK when switch is activated"
        << "S 57 158";
    QTest::newRow("Clear Shutdown count") << int(Ctl::Check_clear_brgshtdn_cnt)
                                          << "Reset Bridge Shutdown Counter? Press OK to proceed."
                                          << "S 57 165";
    QTest::newRow("Induce CRC error")
        << int(Ctl::Check_generate_crc_error)
        << "This will generate a CRC error in a KX4B by setting the filter to 0.01 without "
           "re-calculating the CRC. Make sure that the filter value is not already set to "
           "0.01. KX4B may take up to 30 seconds to detect it."
        << "S 57 162";
}

// OK sends the action alone; Cancel sends nothing; the readout flag stays.
void FactoryActionsTest::singleActions() {
    QFETCH(int, button);
    QFETCH(QString, confirmation);
    QFETCH(QString, request);
    for (const Answer answer : {Answer::Ok, Answer::Cancel}) {
        if (confirmation.isEmpty() && answer == Answer::Cancel) {
            continue;
        }
        rig_.meter->clearSent();
        prompts().clear();
        if (!confirmation.isEmpty()) {
            prompts().expectMessage(answer, confirmation);
        }
        rig_.core->clicked(button);
        QCOMPARE(prompts().remaining(), 0);
        if (!confirmation.isEmpty()) {
            QCOMPARE(prompts().requests.at(0).text, confirmation);
            QCOMPARE(prompts().requests.at(0).buttons, test::Buttons::OkCancel);
        }
        QCOMPARE(sent(), answer == Answer::Ok ? QStringList{request} : QStringList{});
        QVERIFY(!link::refreshPaused());
    }
}

void FactoryActionsTest::unansweredAction() {
    silence();
    prompts().expectMessage(Answer::Ok, kNoResponse);
    rig_.core->clicked(Ctl::Check_reset_total);
    QCOMPARE(prompts().remaining(), 0);
}

// The caption names the next click's action; the flag outlives the window,
// which opens with "Bridge OFF" whatever it holds.
void FactoryActionsTest::bridgeToggle() {
    rig_.core->clicked(Ctl::Check_bridge_control);
    QCOMPARE(sent(), QStringList{"S 57 163"});
    QCOMPARE(caption(Ctl::Check_bridge_control), QStringLiteral("Bridge ON"));
    QVERIFY(!model().bridgeOn());
    rig_.core->clicked(Ctl::Check_bridge_control);
    QCOMPARE(sent().last(), QStringLiteral("S 57 164"));
    QCOMPARE(caption(Ctl::Check_bridge_control), QStringLiteral("Bridge OFF"));
    QVERIFY(model().bridgeOn());

    rig_.core->clicked(Ctl::Check_bridge_control);  // off again, then a new window
    QVERIFY(serviceState().BridgeOff);
    rig_.makeCore();
    QCOMPARE(caption(Ctl::Check_bridge_control), QStringLiteral("Bridge OFF"));
    rig_.meter->clearSent();
    rig_.core->clicked(Ctl::Check_bridge_control);
    QCOMPARE(sent(), QStringList{"S 57 164"});
    QCOMPARE(caption(Ctl::Check_bridge_control), QStringLiteral("Bridge OFF"));

    // A click without an answer keeps the new caption and flag.
    silence();
    prompts().expectMessage(Answer::Ok, kNoResponse);
    rig_.core->clicked(Ctl::Check_bridge_control);
    QCOMPARE(caption(Ctl::Check_bridge_control), QStringLiteral("Bridge ON"));
    QVERIFY(serviceState().BridgeOff);
}

void FactoryActionsTest::memoryActions_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QStringList>("requests");  // before the wait
    QTest::addColumn<bool>("refresh");          // a screen refresh after the wait
    QTest::newRow("Initialize EE")
        << int(Ctl::Command_ee_init)
        << kSwitch +
               ".*******ALL PRESENT DATA WILL BE LOST ********. Press OK when switch is "
               "activated" +
               QString(63, u' ')
        << QStringList{"S 024 F4CT0RY", "S 57 140"} << true;
    QTest::newRow("Save EE to EE backup")
        << int(Ctl::Command_sav_ee)
        << kSwitch +
               ". EE database will saved to EE backup region of chip. Press OK when "
               "Total reset switch is activated"
        << QStringList{"S 57 141"} << false;
    QTest::newRow("Recall EE from EE backup")
        << int(Ctl::Command_recall_ee)
        << kSwitch +
               ". EE database will be restored from EE backup region of chip. Current "
               "calibration data will be lost. Press OK when Total reset switch is "
               "activated"
        << QStringList{"S 57 152"} << true;
}

// The requests, then 30 s with the readout stopped and the wait
// message blinking 3000/1000, then the refresh where the button has one;
// the readout runs again at the end.
void FactoryActionsTest::memoryActions() {
    QFETCH(int, button);
    QFETCH(QString, confirmation);
    QFETCH(QStringList, requests);
    QFETCH(bool, refresh);
    prompts().expectMessage(Answer::Ok, confirmation);
    bool pausedInWait = false;
    bool blinking = false;
    test::Stopwatch clock;
    qint64 waitStarted = -1;
    qint64 waitEnded = -1;
    hooks_ << connect(&rig_.core->Timer_delay, &platform::WindowTimer::tick, this, [&] {
        pausedInWait = link::refreshPaused();
        blinking = rig_.core->Timer_msg_flash.isEnabled() && rig_.core->OnTime == 3000 &&
                   rig_.core->OffTime == 1000;
        waitEnded = clock.elapsed();
    });
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::replySent, this,
                      [&](const QString &reply) {
                          if (reply == requests.last()) {
                              waitStarted = clock.elapsed();
                          }
                      });
    const int passes = rig_.core->refreshPassCount();
    clock.start();
    rig_.core->clicked(button);
    QCOMPARE(prompts().requests.at(0).text, confirmation);
    QCOMPARE(sent().mid(0, requests.size()), requests);
    QVERIFY(pausedInWait);
    QVERIFY(blinking);
    QVERIFY2(waitEnded - waitStarted >= 30000,
             qPrintable(QString::number(waitEnded - waitStarted)));
    QCOMPARE(rig_.core->refreshPassCount(), passes + (refresh ? 1 : 0));
    QCOMPARE(sent().size() > requests.size(), refresh);
    QVERIFY(!link::refreshPaused());
    QVERIFY(!rig_.view->controlShown(Ctl::Text_wait_msg));
    QCOMPARE(rig_.view->controlText(Ctl::Text_wait_msg), QStringLiteral("Please Wait..."));
}

void FactoryActionsTest::memoryActionCancelled_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("pausedAfter");
    QTest::newRow("Initialize EE") << int(Ctl::Command_ee_init) << false;
    QTest::newRow("Save EE to EE backup") << int(Ctl::Command_sav_ee) << true;
    QTest::newRow("Recall EE from EE backup") << int(Ctl::Command_recall_ee) << false;
}

// Cancel sends nothing; after "Save EE" the readout stays stopped until a refresh.
void FactoryActionsTest::memoryActionCancelled() {
    QFETCH(int, button);
    QFETCH(bool, pausedAfter);
    prompts().expectMessage(Answer::Cancel, kSwitch);
    rig_.core->clicked(button);
    QVERIFY(sent().isEmpty());
    QCOMPARE(link::refreshPaused(), pausedAfter);
    rig_.core->clicked(Ctl::Check_refresh);
    QVERIFY(!link::refreshPaused());
}

void FactoryActionsTest::memoryActionUnanswered_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("action");
    QTest::newRow("Initialize EE") << int(Ctl::Command_ee_init) << "S 57 140";
    QTest::newRow("Save EE to EE backup") << int(Ctl::Command_sav_ee) << "S 57 141";
    QTest::newRow("Recall EE from EE backup") << int(Ctl::Command_recall_ee) << "S 57 152";
}

// No answer to the action: the box, no wait, no refresh ("Initialize EE"
// has sent its login all the same).
void FactoryActionsTest::memoryActionUnanswered() {
    QFETCH(int, button);
    QFETCH(QString, action);
    prompts().expectMessage(Answer::Ok, kSwitch);
    prompts().expectMessage(Answer::Ok, kNoResponse);
    onEveryLine([this, action](const QString &line) {
        if (line == action) {
            silence();
        }
    });
    const int passes = rig_.core->refreshPassCount();
    rig_.core->clicked(button);
    QCOMPARE(sent().last(), action);
    QCOMPARE(sent().first(),
             button == Ctl::Command_ee_init ? QStringLiteral("S 024 F4CT0RY") : action);
    QVERIFY(!rig_.core->Timer_delay.isEnabled());
    QVERIFY(!rig_.core->Timer_msg_flash.isEnabled());
    QCOMPARE(rig_.core->refreshPassCount(), passes);
}

// A close during the 30 s wait ends the action there: no refresh, no more
// writes to the controls, and the window goes once it has ended.
void FactoryActionsTest::closeDuringMemoryWait() {
    prompts().expectMessage(Answer::Ok, kSwitch);
    // The action's exchange and its 200 ms, then the close 100 ms into the wait.
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::replySent, this,
                      [this](const QString &reply) {
                          if (reply == "S 57 152") {
                              platform::ClockTimer::singleShot(300, rig_.core.get(),
                                                               [this] { rig_.core->closeBox(); });
                          }
                      });
    test::Stopwatch clock;
    clock.start();
    rig_.core->clicked(Ctl::Command_recall_ee);
    QVERIFY2(clock.elapsed() < 200 + 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(test::linesStartingWith(sent(), "R "), QStringList{});
    QVERIFY(!rig_.core->Timer_delay.isEnabled());
    QCOMPARE(rig_.view->unloads, 1);
    QCOMPARE(rig_.core->life().runningHandlers(), 0);
}

// Through the emulator: 141 keeps the meter's database, 152 brings it back.
void FactoryActionsTest::memoryBackupRoundTrip() {
    model().setParam(29, "0.75");
    prompts().expectMessage(Answer::Ok, "EE backup region");
    rig_.core->clicked(Ctl::Command_sav_ee);
    model().setParam(29, "0.1");
    prompts().expectMessage(Answer::Ok, "restored from EE backup");
    rig_.core->clicked(Ctl::Command_recall_ee);
    QCOMPARE(model().param(29), QStringLiteral("0.75"));
}

// Two passes (a short test): nine values from .1 to .9 each, each written,
// read back and followed by the status; the caption counts the passes; at
// the end "NV Test Passed" on the button face and the filter at .9.
void FactoryActionsTest::nvTestFullRun() {
    actions().nvTestPasses = 2;
    QStringList captions;
    onEveryLine([&](const QString &line) {
        if (line == "R 106") {
            captions << caption(Ctl::Check_NV_test);
        }
    });
    rig_.core->clicked(Ctl::Check_NV_test);
    QCOMPARE(test::linesStartingWith(sent(), "S "), kNvValues + kNvValues);
    QCOMPARE(sent().mid(0, 4), (QStringList{"S 40  .1", "R 40", "R 106", "S 40  .2"}));
    QCOMPARE(captions.first(), QStringLiteral("NV Testing .1"));
    QCOMPARE(captions.at(8), QStringLiteral("NV Testing .9"));
    QCOMPARE(caption(Ctl::Check_NV_test), QStringLiteral("NV Test Passed"));
    QCOMPARE(rig_.view->faces.value(Ctl::Check_NV_test), Face::None);
    QCOMPARE(model().param(40), QStringLiteral("0.9"));
    QVERIFY(!serviceState().NvTestRunning);
    QCOMPARE(prompts().requests.size(), 0);
}

void FactoryActionsTest::nvTestReadBacks_data() {
    QTest::addColumn<QString>("readBack");  // kept for .1
    QTest::addColumn<QString>("box");       // empty: none
    QTest::newRow("0 raises the box") << "0"
                                      << "Error Detected, value= 0 Should be  .1";
    QTest::newRow("0.5 passes") << "0.5" << QString();
    QTest::newRow("a small one of the other sign raises it")
        << "-0.001"
        << "Error Detected, value=-.001 Should be  .1";
    QTest::newRow("-0.1 passes") << "-0.1" << QString();
}

// The check compares with a hundred times the read-back: only 0, or a
// small value of the other sign, shows the box, and the test goes on.
void FactoryActionsTest::nvTestReadBacks() {
    QFETCH(QString, readBack);
    QFETCH(QString, box);
    actions().nvTestPasses = 1;
    model().setStoreRule(
        40, [readBack](const QString &v) { return v.trimmed() == ".1" ? readBack : v.trimmed(); });
    if (!box.isEmpty()) {
        prompts().expectMessage(Answer::Ok, box);
    }
    rig_.core->clicked(Ctl::Check_NV_test);
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(prompts().requests.at(0).text, box);
    }
    QCOMPARE(test::linesStartingWith(sent(), "S ").size(), 9);
    QCOMPARE(caption(Ctl::Check_NV_test), QStringLiteral("NV Test Passed"));
}

void FactoryActionsTest::nvTestDatabaseBit_data() {
    QTest::addColumn<int>("sightings");
    QTest::newRow("once: the value passes") << 1;
    QTest::newRow("twice: the test fails") << 2;
}

// Bit 14 of the status: set once, the status is read again after 200 ms and
// the value passes; set on both reads, the box and "NV Test Fail Stat=4000".
void FactoryActionsTest::nvTestDatabaseBit() {
    QFETCH(int, sightings);
    actions().nvTestPasses = 1;
    int statusReads = 0;
    onEveryLine([&](const QString &line) {
        if (line != "R 106") {
            return;
        }
        ++statusReads;
        model().setParam(106, statusReads <= sightings ? "16384" : "0");
    });
    if (sightings == 2) {
        prompts().expectMessage(Answer::Ok, "Error Detected, Stat=4000");
    }
    rig_.core->clicked(Ctl::Check_NV_test);
    QCOMPARE(prompts().remaining(), 0);
    if (sightings == 1) {
        QCOMPARE(sent().mid(0, 5), (QStringList{"S 40  .1", "R 40", "R 106", "R 106", "S 40  .2"}));
        QCOMPARE(caption(Ctl::Check_NV_test), QStringLiteral("NV Test Passed"));
    } else {
        QCOMPARE(sent(), (QStringList{"S 40  .1", "R 40", "R 106", "R 106"}));
        QCOMPARE(caption(Ctl::Check_NV_test), QStringLiteral("NV Test Fail Stat=4000"));
        QCOMPARE(rig_.view->faces.value(Ctl::Check_NV_test), Face::None);
    }
    QVERIFY(!serviceState().NvTestRunning);
}

// A second click shows "NV Test Aborted" at once; the running test finishes
// the value in progress and stops.
void FactoryActionsTest::nvTestAbort() {
    QString captionAtClick;
    hooks_ << test::afterLine(rig_.meter->meter(), this, "S 40  .3", [&] {
        rig_.core->clicked(Ctl::Check_NV_test);
        captionAtClick = caption(Ctl::Check_NV_test);
    });
    rig_.core->clicked(Ctl::Check_NV_test);
    QCOMPARE(captionAtClick, QStringLiteral("NV Test Aborted"));
    QCOMPARE(test::linesStartingWith(sent(), "S "), kNvValues.mid(0, 3));
    QCOMPARE(sent().last(), QStringLiteral("R 106"));
    QCOMPARE(caption(Ctl::Check_NV_test), QStringLiteral("NV Test Aborted"));
    QVERIFY(!serviceState().NvTestRunning);
}

void FactoryActionsTest::nvTestNoResponse() {
    onEveryLine([this](const QString &line) {
        if (line == "R 40") {
            silence();
        }
    });
    prompts().expectMessage(Answer::Ok, kNoResponse);
    rig_.core->clicked(Ctl::Check_NV_test);
    QCOMPARE(test::linesStartingWith(sent(), "S "), kNvValues.mid(0, 1));
    QCOMPARE(caption(Ctl::Check_NV_test), QStringLiteral("NV Testing .1"));
    QCOMPARE(rig_.view->faces.value(Ctl::Check_NV_test), Face::None);
    QVERIFY(!serviceState().NvTestRunning);
}

void FactoryActionsTest::senQ_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("busyPolls");  // status reads that find the meter busy
    QTest::addColumn<QString>("final");
    QTest::newRow("Set, idle") << int(Ctl::Check_set_rtd_ratio) << "S 57 160"
                               << "R 232" << 0 << "Cal Set= 2.5";
    QTest::newRow("Verify, idle") << int(Ctl::Check_verify_RTD_ratio) << "S 57 161"
                                  << "R 239" << 0 << "Nul Trace=1.25%";
    QTest::newRow("Set, busy for one poll") << int(Ctl::Check_set_rtd_ratio) << "S 57 160"
                                            << "R 232" << 1 << "Cal Set= 2.5";
}

// The status and value are polled once every 11 ticks of 500 ms,
// so even an idle meter blinks the caption 11 ticks; then one more read of
// the value and the final caption.
void FactoryActionsTest::senQ() {
    QFETCH(int, button);
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(int, busyPolls);
    QFETCH(QString, final);
    model().setSenQBehaviour({0, 2.5, 1.25});
    int statusReads = 0;
    QStringList captions;
    onEveryLine([&](const QString &line) {
        if (line == "R 106") {
            model().setParam(106, statusReads++ < busyPolls ? "4096" : "0");
            captions << caption(button);
        }
    });
    test::Stopwatch clock;
    clock.start();
    rig_.core->clicked(button);
    QStringList expected{action};
    for (int i = 0; i <= busyPolls; ++i) {
        expected << "R 106" << value;
    }
    expected << value;
    QCOMPARE(sent(), expected);
    QVERIFY2(clock.elapsed() >= 11 * (busyPolls + 1) * 500,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(caption(button), final);
    QCOMPARE(rig_.view->faces.value(button), Face::None);
    // The eleventh tick shows the progress caption (ticks 8 to 10).
    QVERIFY(captions.first().startsWith(button == Ctl::Check_set_rtd_ratio ? "Cal Set=" : "Diff="));
}

// A second click while Set polls runs a whole procedure inside the first
// one's wait; then the first goes on to its end.
void FactoryActionsTest::senQNestedClick() {
    model().setSenQBehaviour({0, 2.5, 1.25});
    hooks_ << test::afterLine(rig_.meter->meter(), this, "S 57 160",
                              [this] { rig_.core->clicked(Ctl::Check_set_rtd_ratio); });
    rig_.core->clicked(Ctl::Check_set_rtd_ratio);
    QCOMPARE(sent(), (QStringList{"S 57 160", "S 57 160", "R 106", "R 232", "R 232", "R 106",
                                  "R 232", "R 232"}));
    QCOMPARE(caption(Ctl::Check_set_rtd_ratio), QStringLiteral("Cal Set= 2.5"));
}

void FactoryActionsTest::closeEndsTheProcedure_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("closeAfter");  // the request after which the window closes
    QTest::newRow("NV test") << int(Ctl::Check_NV_test) << "S 40  .2";
    QTest::newRow("SEN-Q set while it polls") << int(Ctl::Check_set_rtd_ratio) << "S 57 160";
    QTest::newRow("SEN-Q verify at its status read") << int(Ctl::Check_verify_RTD_ratio) << "R 106";
}

// A close ends the procedure at its next wait or exchange: nothing more is
// sent but the close's own login, no control is written, no box shown, and
// the window goes once it has ended.
void FactoryActionsTest::closeEndsTheProcedure() {
    QFETCH(int, button);
    QFETCH(QString, closeAfter);
    model().setSenQBehaviour({0, 2.5, 1.25});
    int writesAtClose = -1;
    qsizetype sentAtClose = -1;
    hooks_ << test::afterLine(rig_.meter->meter(), this, closeAfter, [&] {
        rig_.core->closeBox();
        writesAtClose = rig_.view->controlWrites;
        sentAtClose = sent().size();
    });
    rig_.core->clicked(button);
    QVERIFY(writesAtClose >= 0);
    QCOMPARE(rig_.view->controlWrites, writesAtClose);
    const QStringList after = sent().mid(sentAtClose);
    QCOMPARE(test::linesStartingWith(after, "S 024 "), after);
    QVERIFY(prompts().requests.isEmpty());
    QCOMPARE(rig_.core->life().runningHandlers(), 0);
    QCOMPARE(rig_.view->unloads, 1);
    QVERIFY(!serviceState().NvTestRunning);
}

void FactoryActionsTest::readWithoutNumberEndsTheProcedure_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("prm");        // the parameter answered without a number
    QTest::addColumn<int>("nth");        // at its nth read
    QTest::addColumn<QString>("value");  // what the meter answers for it
    QTest::addColumn<QStringList>("sent");
    const int nv = Ctl::Check_NV_test;
    const int set = Ctl::Check_set_rtd_ratio;
    const int verify = Ctl::Check_verify_RTD_ratio;
    for (const char *value : {"*", "NaN"}) {
        const QString v = QString::fromLatin1(value);
        const auto row = [&v](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", name, qPrintable(v));
        };
        row("NV test: the read-back") << nv << 40 << 1 << v << QStringList{"S 40  .1", "R 40"};
        row("NV test: the status")
            << nv << 106 << 1 << v << QStringList{"S 40  .1", "R 40", "R 106"};
        row("SEN-Q set: the polled status")
            << set << 106 << 1 << v << QStringList{"S 57 160", "R 106"};
        row("SEN-Q verify: the polled status")
            << verify << 106 << 1 << v << QStringList{"S 57 161", "R 106"};
        row("SEN-Q set: the polled value")
            << set << 232 << 1 << v << QStringList{"S 57 160", "R 106", "R 232"};
        row("SEN-Q verify: the polled value")
            << verify << 239 << 1 << v << QStringList{"S 57 161", "R 106", "R 239"};
        row("SEN-Q set: the final value")
            << set << 232 << 2 << v << QStringList{"S 57 160", "R 106", "R 232", "R 232"};
        row("SEN-Q verify: the final value")
            << verify << 239 << 2 << v << QStringList{"S 57 161", "R 106", "R 239", "R 239"};
    }
}

// A read of the NV test or the SEN-Q procedure whose reply holds no number
// ends it as a failed read does, with a box that says so: nothing more is
// sent, no verdict and no value shown, the caption keeps its last text.
void FactoryActionsTest::readWithoutNumberEndsTheProcedure() {
    QFETCH(int, button);
    QFETCH(int, prm);
    QFETCH(int, nth);
    QFETCH(QString, value);
    QFETCH(QStringList, sent);
    actions().nvTestPasses = 1;
    model().setSenQBehaviour({0, 2.5, 1.25});
    const QString line = sent.last();
    int reads = 0;
    QString captionAtRead;
    onEveryLine([&](const QString &received) {
        if (received == line && ++reads == nth) {
            model().setParam(prm, value);
            captionAtRead = caption(button);
        }
    });
    const QString box = "The meter's reply to " + line + " holds no number";
    prompts().expectMessage(Answer::Ok, box);
    rig_.core->clicked(button);
    QCOMPARE(this->sent(), sent);
    QCOMPARE(prompts().texts(), QStringList{box});
    QCOMPARE(caption(button), captionAtRead);
    QCOMPARE(rig_.view->faces.value(button), Face::None);
    QVERIFY(!serviceState().NvTestRunning);
}

QTEST_MAIN(FactoryActionsTest)
#include "tst_factory_actions.moc"
