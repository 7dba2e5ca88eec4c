// The bench ammeter stand-in on its own pseudo-terminal, reached as the
// program reaches it: platform::SerialPort at "9600,n,8,2" on COM2, mapped to
// the ammeter's link through the "Port Map" settings. Readings come from a
// meter model driven by the requests a calibration sends. The ammeter's
// delays and the waits here run on the program's one clock, virtual: the
// ammeter's timing is judged exactly, whatever the machine's load.

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include "meter-emulator/AmmeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "support/TempSettings.h"

using kestiva::emu::AmmeterEmulator;
using kestiva::emu::MeterModel;
using kestiva::platform::pumpUntil;
using kestiva::platform::SerialPort;

namespace {

constexpr int kPort = 2;

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

}  // namespace

class TstAmmeterEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<kestiva::test::TempSettings> settings_;
    std::unique_ptr<MeterModel> meter_;
    std::unique_ptr<AmmeterEmulator> ammeter_;
    std::unique_ptr<SerialPort> port_;

    // The meter as a calibration leaves it on channel 1 at the 4 mA point:
    // simulation running, span 4 to 20, counts 223 and 3778 (channel 2: 100
    // and 4000, its simulated temperature 20).
    void calibratedMeter() {
        for (const char *request :
             {"S 024 fac-1", "S 048 223", "S 049 3778", "S 025 20", "S 026 4", "S 045 4",
              "S 050 100", "S 051 4000", "S 027 20", "S 028 4", "S 046 20", "S 57 3"}) {
            QVERIFY2(!meter_->handleRequest(QLatin1String(request)).isEmpty(), request);
        }
    }

    bool send(const QString &text) { return port_->writeText(text); }

    // Sends command and LF, waits waitMs (pumping), and returns what came.
    QString ask(const QString &command, int waitMs = 250) {
        if (!send(command + QLatin1Char('\n'))) {
            return QStringLiteral("<write failed>");
        }
        pumpFor(waitMs);
        return port_->readAllText();
    }

private slots:
    void initTestCase() { kestiva::platform::setClockMode(kestiva::platform::ClockMode::Virtual); }
    void cleanupTestCase() { kestiva::platform::setClockMode(kestiva::platform::ClockMode::Real); }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^virtual clock: ")));
        settings_ = std::make_unique<kestiva::test::TempSettings>();
        QVERIFY(settings_->isValid());
        meter_ = std::make_unique<MeterModel>();
        kestiva::emu::AccessCodes codes;
        codes.factoryAccessCode = QStringLiteral("fac-1");
        meter_->setAccessCodes(codes);
        ammeter_ = std::make_unique<AmmeterEmulator>(meter_.get());
        const QString link = settings_->folder() + QStringLiteral("/ammeter-tty");
        QVERIFY(ammeter_->start(link));
        QCOMPARE(ammeter_->devicePath(), link);
        kestiva::platform::Settings::set(QStringLiteral("Port Map"),
                                         QStringLiteral("COM%1").arg(kPort), link);
        port_ = std::make_unique<SerialPort>();
        QVERIFY(port_->setSettings(QStringLiteral("9600,n,8,2")));
        port_->setPortNumber(kPort);
        QVERIFY2(port_->open(), qPrintable(port_->lastError()));
        calibratedMeter();
    }

    void cleanup() {
        port_.reset();
        ammeter_.reset();
        meter_.reset();
        settings_.reset();
    }

    // Long and short forms in any case; a CR before the LF; other text is no command.
    void commands_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("remote");  // after the lines
        QTest::addColumn<int>("replies");
        QTest::newRow("SYSTem:REMOTE") << QStringList{"SYSTem:REMOTE"} << true << 0;
        QTest::newRow("short, lower case") << QStringList{"syst:rem"} << true << 0;
        QTest::newRow("long, upper case") << QStringList{"SYSTEM:REMOTE"} << true << 0;
        QTest::newRow("leading colon") << QStringList{":SYST:REM"} << true << 0;
        QTest::newRow("SYSTem:LOCal") << QStringList{"SYSTem:REMOTE", "SYSTem:LOCal"} << false << 0;
        QTest::newRow("local, short") << QStringList{"SYST:REM", "syst:loc"} << false << 0;
        QTest::newRow("READ?") << QStringList{"READ?"} << false << 1;
        QTest::newRow("read?, CR LF") << QStringList{"read?\r"} << false << 1;
        QTest::newRow("remote, two reads")
            << QStringList{"SYSTem:REMOTE", "READ?", "READ?"} << true << 2;
        QTest::newRow("not a keyword") << QStringList{"SYSTem:REMOTELY"} << false << 0;
        QTest::newRow("READ without ?") << QStringList{"READ"} << false << 0;
        QTest::newRow("MEASure? is not served") << QStringList{"MEAS:CURR:DC?"} << false << 0;
    }
    void commands() {
        QFETCH(QStringList, lines);
        QFETCH(bool, remote);
        QFETCH(int, replies);
        QString received;
        for (const QString &line : lines) {
            received += ask(line, 150);
        }
        QCOMPARE(received.count(QStringLiteral("\r\n")), replies);
        QCOMPARE(ammeter_->isRemote(), remote);
        QStringList expected;
        for (QString line : lines) {
            expected << line.remove(QLatin1Char('\r'));
        }
        QCOMPARE(ammeter_->receivedLines(), expected);
    }

    // The reading is the current of the output the leads are on, as the meter
    // drives it now; exponent form, CR LF.
    void readings_data() {
        QTest::addColumn<int>("output");
        QTest::addColumn<QStringList>("meterRequests");  // after calibratedMeter()
        QTest::addColumn<QString>("reply");
        QTest::newRow("flow at 4 mA, count 223")
            << MeterModel::kFlowOutput << QStringList{} << "+4.00350000E-03\r\n";
        QTest::newRow("flow at 20 mA, count 3778")
            << MeterModel::kFlowOutput << QStringList{"S 045 20"} << "+2.00010000E-02\r\n";
        QTest::newRow("flow count 100")
            << MeterModel::kFlowOutput << QStringList{"S 048 100"} << "+3.45000000E-03\r\n";
        QTest::newRow("temperature at 20 mA, count 4000")
            << MeterModel::kTempOutput << QStringList{} << "+2.10000000E-02\r\n";
        QTest::newRow("temperature at 4 mA, count 100")
            << MeterModel::kTempOutput << QStringList{"S 046 4"} << "+3.45000000E-03\r\n";
        QTest::newRow("simulation halted: live flow 500 of 0..1000")
            << MeterModel::kFlowOutput
            << QStringList{"S 025 1000", "S 026 0", "S 048 0", "S 049 4000", "S 57 4"}
            << "+1.20000000E-02\r\n";
    }
    void readings() {
        QFETCH(int, output);
        QFETCH(QStringList, meterRequests);
        QFETCH(QString, reply);
        meter_->setParam(0, QStringLiteral("500"));
        for (const QString &request : meterRequests) {
            QVERIFY(!meter_->handleRequest(request).isEmpty());
        }
        ammeter_->setOutput(output);
        QCOMPARE(ask(QStringLiteral("READ?")), reply);
    }

    // The leads moved to the other output between two readings.
    void outputChangedBetweenReadings() {
        QCOMPARE(ask(QStringLiteral("READ?")), QStringLiteral("+4.00350000E-03\r\n"));
        ammeter_->setOutput(MeterModel::kTempOutput);
        QCOMPARE(ask(QStringLiteral("READ?")), QStringLiteral("+2.10000000E-02\r\n"));
    }

    // The switches: what each READ? of a row brings, in order ("" for nothing).
    void switches_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("silent") << "silent" << QStringList{"", ""};
        QTest::newRow("out of range")
            << "out of range" << QStringList{"+9.90000000E+37", "+9.90000000E+37"};
        QTest::newRow("fixed") << "fixed" << QStringList{"+1.99950000E-02", "+1.99950000E-02"};
        QTest::newRow("scripted, then measured")
            << "scripted" << QStringList{"+0.00000000E+00", "-1.50000000E-06", "+4.00350000E-03"};
        QTest::newRow("scripted before fixed")
            << "scripted and fixed"
            << QStringList{"+0.00000000E+00", "-1.50000000E-06", "+1.99950000E-02"};
        QTest::newRow("silent over scripted") << "silent and scripted" << QStringList{"", ""};
    }
    void switches() {
        QFETCH(QString, setting);
        QFETCH(QStringList, replies);
        if (setting.contains(QLatin1String("silent"))) {
            ammeter_->setSilent(true);
        }
        if (setting == QLatin1String("out of range")) {
            ammeter_->setOutOfRange(true);
        }
        if (setting.contains(QLatin1String("fixed"))) {
            ammeter_->setFixedReading(0.019995);
        }
        if (setting.contains(QLatin1String("scripted"))) {
            ammeter_->setScriptedReadings({0.0, -1.5e-6});
        }
        QStringList got;
        for (int i = 0; i < replies.size(); ++i) {
            got << ask(QStringLiteral("READ?")).remove(QStringLiteral("\r\n"));
        }
        QCOMPARE(got, replies);
        QCOMPARE(ammeter_->readRequests(), int(replies.size()));
        if (setting.contains(QLatin1String("silent"))) {
            QCOMPARE(ammeter_->scriptedReadingsLeft(), setting.contains("scripted") ? 2 : 0);
            ammeter_->setSilent(false);
            QVERIFY(!ask(QStringLiteral("READ?")).isEmpty());
        }
    }

    // Noise stays within its bound around the measured current and moves.
    void noise() {
        ammeter_->setNoise(2e-6, 7);
        QSet<QString> seen;
        for (int i = 0; i < 6; ++i) {
            const QString reply = ask(QStringLiteral("READ?"), 120);
            QVERIFY2(reply.endsWith(QLatin1String("\r\n")), qPrintable(reply));
            const double amps = reply.trimmed().toDouble();
            QVERIFY2(qAbs(amps - 0.0040035) <= 2e-6, qPrintable(reply));
            seen << reply;
        }
        QVERIFY(seen.size() >= 4);
    }

    // The reply comes after the set delay, not before.
    void replyDelay() {
        ammeter_->setReplyDelay(400);
        const qint64 start = kestiva::platform::monotonicMs();
        QVERIFY(send(QStringLiteral("READ?\n")));
        pumpFor(150);
        QCOMPARE(port_->bytesWaiting(), 0);
        QVERIFY(pumpUntil([this] { return port_->bytesWaiting() >= 17; }, 3000));
        // Held for the delay, not the default 50 ms.
        const qint64 took = kestiva::platform::monotonicMs() - start;
        QVERIFY2(took >= 400, qPrintable(QString::number(took)));
        QCOMPARE(port_->readAllText(), QStringLiteral("+4.00350000E-03\r\n"));
    }

    // Every second reply comes late: a look after 300 ms finds nothing, and
    // the late reply then stands in front of the next one.
    void everySecondReplyLate() {
        ammeter_->setLateReplies(2, 600);
        QCOMPARE(ask(QStringLiteral("READ?"), 300), QStringLiteral("+4.00350000E-03\r\n"));
        QVERIFY(!meter_->handleRequest(QStringLiteral("S 048 100")).isEmpty());
        QCOMPARE(ask(QStringLiteral("READ?"), 300), QString());
        QVERIFY(!meter_->handleRequest(QStringLiteral("S 048 223")).isEmpty());
        QCOMPARE(ask(QStringLiteral("READ?"), 700),
                 QStringLiteral("+3.45000000E-03\r\n+4.00350000E-03\r\n"));
        QCOMPARE(ask(QStringLiteral("READ?"), 300), QString());  // the fourth is late too
    }

    // The log holds both directions in order; stop() drops a reply still due
    // and removes the link, and a new start serves the same path.
    void logStopAndRestart() {
        ammeter_->setReplyDelay(300);
        QVERIFY(send(QStringLiteral("SYSTem:REMOTE\nREAD?\n")));
        QVERIFY(pumpUntil([this] { return ammeter_->readRequests() == 1; }, 2000));
        const QString link = ammeter_->devicePath();
        ammeter_->stop();
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
        pumpFor(500);
        QVERIFY(ammeter_->requestLog().size() == 2);
        QVERIFY(ammeter_->requestLog()[0].endsWith(QLatin1String(" RX SYSTem:REMOTE<LF>")));
        QVERIFY(ammeter_->requestLog()[1].endsWith(QLatin1String(" RX READ?<LF>")));
        QVERIFY(!ammeter_->isRemote());

        port_->close();
        QVERIFY(ammeter_->start(link));
        ammeter_->setReplyDelay(0);
        QVERIFY2(port_->open(), qPrintable(port_->lastError()));
        QCOMPARE(ask(QStringLiteral("READ?")), QStringLiteral("+4.00350000E-03\r\n"));
        QVERIFY(
            ammeter_->requestLog().last().endsWith(QLatin1String(" TX +4.00350000E-03<CR><LF>")));
    }
};

QTEST_GUILESS_MAIN(TstAmmeterEmulator)
#include "tst_ammeter_emulator.moc"
