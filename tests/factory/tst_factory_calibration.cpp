// The factory window's 4-20 mA calibration through its core against the
// meter emulator and the bench ammeter emulator, each on a pseudo-terminal
// of its own (COM1 and COM2), on the virtual clock: a full run,
// the port prompt's refusals, Cancel at either confirmation, a silent
// ammeter, outputs out of reach, the secant search's clamping, its twentieth
// step, a late reply, a port that cannot be opened, a close mid-run and a
// count read that gives no number.

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "link/Link.h"
#include "meter-emulator/AmmeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/SerialPort.h"
#include "support/Waits.h"

using namespace kestiva;
using namespace kestiva::factory;
using test::Answer;

namespace {

const QString kFlowQuestion = QStringLiteral("Ajust 4-20 for flow");
const QString kTempQuestion = QStringLiteral("Check 4-20 temperature");

}  // namespace

class FactoryCalibrationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullRun();
    void portAnswerRefused_data();
    void portAnswerRefused();
    void cancelAtConfirmation_data();
    void cancelAtConfirmation();
    void silentAmmeter();
    void outputOutOfReach_data();
    void outputOutOfReach();
    void clamping_data();
    void clamping();
    void twentySteps_data();
    void twentySteps();
    void lateReplyIsNotTheNextReading();
    void portCannotBeOpened();
    void closeMidRun();
    void countReadWithoutNumberEndsIt_data();
    void countReadWithoutNumberEndsIt();

private:
    FactoryActions &actions() { return *FactoryActions::of(*rig_.core); }
    test::ScriptedPrompts &prompts() { return rig_.meter->prompts(); }
    emu::MeterModel &model() { return rig_.meter->model(); }
    QStringList sent() const { return rig_.meter->sent(); }
    QStringList countSets(int prm) const {
        return test::linesStartingWith(sent(), QStringLiteral("S %1 ").arg(prm, 3, 10, QChar('0')));
    }
    // The ammeter port open as the calibration opens it (for one point alone).
    bool openAmmeter() {
        platform::SerialPort &port = actions().MSComm2();
        port.setSettings("9600,n,8,2");
        port.setPortNumber(2);
        return port.open();
    }
    // Answers the prompt and the first confirmation.
    void startRun() {
        prompts().expectInput("2", "Enter AmpMeter COM port (i.e 2)");
        prompts().expectMessage(Answer::Ok, kFlowQuestion);
    }
    // The end of every run: the ammeter local, the readout running, the wait box stopped.
    void expectAbortEnd();

    test::FactoryRig rig_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<emu::AmmeterEmulator> ammeter_;
    QList<QMetaObject::Connection> hooks_;
};

void FactoryCalibrationTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(rig_.start());
    model().setAccessLevel(emu::kLevelFactory);
    ammeter_ = std::make_unique<emu::AmmeterEmulator>(&model());
    QVERIFY(ammeter_->start(dir_->filePath("ammeter-tty")));
    ammeter_->setReplyDelay(2);
    QVERIFY(
        rig_.meter->mapPorts({{1, rig_.meter->meter().devicePath()}, {2, ammeter_->devicePath()}}));
}

void FactoryCalibrationTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
    ammeter_.reset();
}

void FactoryCalibrationTest::expectAbortEnd() {
    // The ammeter reads its line once the test's event loop runs.
    QVERIFY(test::waitFor(
        [&] {
            return ammeter_->receivedLines().value(ammeter_->receivedLines().size() - 1) ==
                   QStringLiteral("SYSTem:LOCal");
        },
        2000));
    QVERIFY(!ammeter_->isRemote());
    QVERIFY(!link::refreshPaused());
    QVERIFY(!rig_.core->Timer_msg_flash.isEnabled());
    QVERIFY(!rig_.view->controlShown(Ctl::Text_wait_msg));
}

// The default output law (3.0 mA and 4.5 uA a count) gives the counts 223
// and 3778 on both channels; the requests come in the procedure's order,
// the verification starts from the count found plus one, the ammeter gets
// REMOTE, the readings and LOCal, its port is closed, simulation halted.
void FactoryCalibrationTest::fullRun() {
    startRun();
    prompts().expectMessage(Answer::Ok, kTempQuestion);
    double fontDuring = 0;
    hooks_ << test::onLine(rig_.meter->meter(), this, "S 048 0",
                           [&] { fontDuring = rig_.view->fonts.value(Ctl::Text_wait_msg); });
    // The leads go onto the temperature output at the second confirmation.
    hooks_ << test::onLine(rig_.meter->meter(), this, "S 051 4095",
                           [this] { ammeter_->setOutput(emu::MeterModel::kTempOutput); });
    rig_.core->clicked(Ctl::Check_420cal);
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.at(0).title, QStringLiteral("4-20 mA Calibration"));
    QCOMPARE(prompts().requests.at(0).defaultText, QStringLiteral("2"));
    QCOMPARE(prompts().requests.at(1).title, QStringLiteral("Calibrating 4-20 for Flow"));
    QCOMPARE(prompts().requests.at(1).text,
             QStringLiteral("Ajust 4-20 for flow, Connect Test Fixture to TS2 pin 1 thru 4 and "
                            "connect Ampmeter to Flow output. Make sure the Ampmeter is "
                            "connected on COM2 port and the test fixture is powered up"));
    QCOMPARE(prompts().requests.at(2).title, QStringLiteral("Calibrating 4-20 for Temperature"));
    QCOMPARE(fontDuring, 12.0);

    for (int prm : {48, 50}) {
        QCOMPARE(model().param(prm), QStringLiteral("223"));
    }
    for (int prm : {49, 51}) {
        QCOMPARE(model().param(prm), QStringLiteral("3778"));
    }
    const QStringList s = sent();
    const QStringList flowStart = {"S 048 0",  "S 049 4095",  "S 025 20",    "S 026 4",
                                   "S 57 3",   "S 045 4",     "S 048  100",  "S 048  223",
                                   "S 045 20", "S 049  3800", "S 049  3778", "S 045 4",
                                   "R 048",    "S 048  224",  "S 048  223"};
    QCOMPARE(s.mid(0, flowStart.size()), flowStart);
    const qsizetype tempAt = s.indexOf("S 051 4095");
    QVERIFY(tempAt > flowStart.size());  // the screen refresh between the channels
    const QStringList tempStart = {"S 051 4095", "S 027 20",    "S 028 4",     "S 046 4",
                                   "S 57 3",     "S 050 0",     "S 050  100",  "S 050  223",
                                   "S 046 20",   "S 051  3800", "S 051  3778", "S 046 4"};
    QCOMPARE(s.mid(tempAt, tempStart.size()), tempStart);
    QVERIFY(s.indexOf("R 050", tempAt) > 0);
    QCOMPARE(countSets(50).mid(3), (QStringList{"S 050  224", "S 050  223"}));
    QVERIFY(s.indexOf("S 57 4") > s.indexOf("S 050  223"));
    QVERIFY(!model().simulationRunning());
    for (int prm : {25, 27}) {
        QCOMPARE(model().param(prm), QStringLiteral("20"));
    }

    expectAbortEnd();
    // A first reading and two steps for each of the six passes.
    const QStringList lines =
        QStringList{"SYSTem:REMOTE"} + QStringList(18, "READ?") + QStringList{"SYSTem:LOCal"};
    QCOMPARE(ammeter_->receivedLines(), lines);
    QVERIFY(!actions().MSComm2().isOpen());
}

void FactoryCalibrationTest::portAnswerRefused_data() {
    QTest::addColumn<QString>("answer");  // "cancel": the box is cancelled
    QTest::newRow("0") << "0";
    QTest::newRow("16") << "16";
    QTest::newRow("empty") << "";
    QTest::newRow("Cancel") << "cancel";
}

// Nothing sent, no port opened, the readout running.
void FactoryCalibrationTest::portAnswerRefused() {
    QFETCH(QString, answer);
    if (answer == "cancel") {
        prompts().expectInputCancel("Enter AmpMeter COM port");
    } else {
        prompts().expectInput(answer, "Enter AmpMeter COM port");
    }
    rig_.core->clicked(Ctl::Check_420cal);
    QVERIFY(sent().isEmpty());
    QVERIFY(ammeter_->receivedLines().isEmpty());
    QVERIFY(!actions().MSComm2().isOpen());
    QVERIFY(!link::refreshPaused());
}

void FactoryCalibrationTest::cancelAtConfirmation_data() {
    QTest::addColumn<bool>("second");
    QTest::newRow("flow") << false;
    QTest::newRow("temperature") << true;
}

// Cancel: the ammeter back to local, the wait box stopped; after the second
// one the meter stays in simulation with the flow at 4.
void FactoryCalibrationTest::cancelAtConfirmation() {
    QFETCH(bool, second);
    prompts().expectInput("2");
    prompts().expectMessage(second ? Answer::Ok : Answer::Cancel, kFlowQuestion);
    if (second) {
        prompts().expectMessage(Answer::Cancel, kTempQuestion);
    }
    rig_.core->clicked(Ctl::Check_420cal);
    QCOMPARE(prompts().remaining(), 0);
    expectAbortEnd();
    if (second) {
        QVERIFY(model().simulationRunning());
        QCOMPARE(model().param(45), QStringLiteral("4"));
        QVERIFY(!sent().contains("S 051 4095"));
    } else {
        QVERIFY(sent().isEmpty());
        QCOMPARE(ammeter_->receivedLines(), (QStringList{"SYSTem:REMOTE", "SYSTem:LOCal"}));
    }
}

// No reply within 500 ms: "No Response from mA Meter", then the point
// cannot be adjusted, and the calibration ends.
void FactoryCalibrationTest::silentAmmeter() {
    ammeter_->setSilent(true);
    startRun();
    prompts().expectMessage(Answer::Ok, "No Response from mA Meter");
    prompts().expectMessage(
        Answer::Ok, "Output CH1 4 mA cannot be adjusted, you may need to change a resistor");
    rig_.core->clicked(Ctl::Check_420cal);
    QCOMPARE(prompts().remaining(), 0);
    QVERIFY(countSets(48) == QStringList{"S 048 0"});
    expectAbortEnd();
    QVERIFY(actions().MSComm2().isOpen());  // until the next calibration reopens it
}

void FactoryCalibrationTest::outputOutOfReach_data() {
    QTest::addColumn<double>("ampsAtZero");
    QTest::addColumn<double>("ampsPerCount");
    QTest::addColumn<QString>("box");
    QTest::newRow("4 mA already above 4.005 at count 0")
        << 0.00401 << 4.5e-6 << "Output CH1 4 mA cannot be adjusted";
    QTest::newRow("20 mA below 19.995 at count 4095")
        << 0.003 << 4.0e-6 << "Output CH1 20 mA cannot be adjusted";
    QTest::newRow("out of the plausible range") << 0.009 << 4.5e-6 << "Ma reading is out of range";
}

void FactoryCalibrationTest::outputOutOfReach() {
    QFETCH(double, ampsAtZero);
    QFETCH(double, ampsPerCount);
    QFETCH(QString, box);
    model().setOutputLaw(emu::MeterModel::kFlowOutput, {ampsAtZero, ampsPerCount});
    startRun();
    prompts().expectMessage(Answer::Ok, box);
    if (box.startsWith("Ma reading")) {
        prompts().expectMessage(Answer::Ok, "Output CH1 4 mA cannot be adjusted");
    }
    rig_.core->clicked(Ctl::Check_420cal);
    QCOMPARE(prompts().remaining(), 0);
    expectAbortEnd();
}

void FactoryCalibrationTest::clamping_data() {
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<QStringList>("counts");
    // A flat response sends the estimate far above the maximum, a falling
    // one below 0; the clamped count is the one the next step uses.
    QTest::newRow("above the maximum")
        << QList<double>{0.003, 0.003001, 0.0040001} << QStringList{"S 048  100", "S 048  1000"};
    QTest::newRow("below 0") << QList<double>{0.0035, 0.0030, 0.0040001}
                             << QStringList{"S 048  100", "S 048  0"};
}

void FactoryCalibrationTest::clamping() {
    QFETCH(QList<double>, readings);
    QFETCH(QStringList, counts);
    QVERIFY(openAmmeter());
    ammeter_->setScriptedReadings(readings);
    QVERIFY(actions().Adjust_4_20mA(0, 0, 0, 100, QString()));
    QCOMPARE(countSets(48), counts);
    QCOMPARE(rig_.view->controlText(Ctl::Text_wait_msg).left(16),
             QStringLiteral("Done: CH1 4 mA= "));
}

void FactoryCalibrationTest::twentySteps_data() {
    QTest::addColumn<bool>("reachedAtLast");
    QTest::newRow("reached at the twentieth step") << true;
    QTest::newRow("not reached in twenty") << false;
}

void FactoryCalibrationTest::twentySteps() {
    QFETCH(bool, reachedAtLast);
    QVERIFY(openAmmeter());
    QList<double> readings{0.003};
    for (int i = 1; i < 20; ++i) {
        readings << 0.003 + i * 0.00001;  // each step's reading apart from the last
    }
    readings << (reachedAtLast ? 0.004002 : 0.0035);
    ammeter_->setScriptedReadings(readings);
    if (!reachedAtLast) {
        prompts().expectMessage(Answer::Ok, " Could Not Calibrate CH1 4 mA");
    }
    QCOMPARE(actions().Adjust_4_20mA(0, 0, 0, 10, QString()), reachedAtLast);
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(countSets(48).size(), 20);
    QCOMPARE(ammeter_->readRequests(), 21);
}

// A reply that comes after the 500 ms is dropped before the next READ?, so
// the next step reads its own reading.
void FactoryCalibrationTest::lateReplyIsNotTheNextReading() {
    QVERIFY(openAmmeter());
    ammeter_->setScriptedReadings({0.003, 0.0035, 0.0040001});
    ammeter_->setLateReplies(2, 1500);
    prompts().expectMessage(Answer::Ok, "No Response from mA Meter");
    QVERIFY(actions().Adjust_4_20mA(0, 0, 0, 10, QString()));
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(countSets(48), (QStringList{"S 048  100", "S 048  0"}));
}

// An unmapped port: the box names it and the calibration ends as an abort.
void FactoryCalibrationTest::portCannotBeOpened() {
    prompts().expectInput("3");
    prompts().expectMessage(Answer::Ok, "mA Meter port COM3 cannot be used");
    rig_.core->clicked(Ctl::Check_420cal);
    QCOMPARE(prompts().remaining(), 0);
    QVERIFY(sent().isEmpty());
    QVERIFY(!link::refreshPaused());
    QVERIFY(!rig_.core->Timer_msg_flash.isEnabled());
}

// A close ends the run at its next wait: nothing more goes to the meter but
// the close's own login, the ammeter port is closed, the window goes.
void FactoryCalibrationTest::closeMidRun() {
    startRun();
    hooks_ << test::afterLine(rig_.meter->meter(), this, "S 048  100",
                              [this] { rig_.core->closeBox(); });
    rig_.core->clicked(Ctl::Check_420cal);
    const QStringList s = sent();
    const QStringList after = s.mid(s.indexOf("S 048  100") + 1);
    QCOMPARE(test::linesStartingWith(after, "S 024 "), after);
    QVERIFY(!s.contains("S 048  223"));
    QVERIFY(!actions().MSComm2().isOpen());
    QCOMPARE(rig_.view->unloads, 1);
    QCOMPARE(rig_.core->life().runningHandlers(), 0);
}

void FactoryCalibrationTest::countReadWithoutNumberEndsIt_data() {
    QTest::addColumn<QString>("value");  // what "R 048" answers; empty: nothing
    QTest::addColumn<QString>("box");
    QTest::newRow("*") << "*"
                       << "The meter's reply to R 048 holds no number";
    QTest::newRow("NaN") << "NaN"
                         << "The meter's reply to R 048 holds no number";
    QTest::newRow("no reply") << ""
                              << "No Response from KX4/KX5";
}

// The verification of a channel starts from the count the meter holds: a
// read of it that fails or holds no number ends the calibration there, as
// an abort, without a count worked out from it going to the meter.
void FactoryCalibrationTest::countReadWithoutNumberEndsIt() {
    QFETCH(QString, value);
    QFETCH(QString, box);
    startRun();
    prompts().expectMessage(Answer::Ok, box);
    hooks_ << test::onLine(rig_.meter->meter(), this, "R 048", [&] {
        if (value.isEmpty()) {
            rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 48});
        } else {
            model().setParam(48, value);
        }
    });
    rig_.core->clicked(Ctl::Check_420cal);
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().texts().last(), box);
    const QStringList flowStart = {"S 048 0",  "S 049 4095",  "S 025 20",    "S 026 4",
                                   "S 57 3",   "S 045 4",     "S 048  100",  "S 048  223",
                                   "S 045 20", "S 049  3800", "S 049  3778", "S 045 4"};
    QCOMPARE(sent(), flowStart + QStringList(value.isEmpty() ? 4 : 1, "R 048"));
    expectAbortEnd();
}

QTEST_MAIN(FactoryCalibrationTest)
#include "tst_factory_calibration.moc"
