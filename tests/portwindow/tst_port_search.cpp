// The port window's core alone (no widgets): the search order, the search
// against the meter emulator (remembered port, a miss on it, the start port,
// no meter), and the opening of the port the user chose.

#include <QtTest>
#include <memory>

#include "link/Link.h"
#include "link/LinkTesting.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "portwindow/PortSearch.h"
#include "shared/SharedState.h"
#include "support/MeterFixture.h"
#include "support/ScriptedPrompts.h"

using namespace kestiva;
using test::Answer;

class PortSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchOrder_data();
    void searchOrder();
    void searchFindsRememberedPort();
    void searchRestartsAfterMissOnRememberedPort();
    void searchStartsAtPortSetting();
    void searchWithoutMeter();
    void searchStopped();
    void chosenPortOpens_data();
    void chosenPortOpens();
    void noPortChosen_data();
    void noPortChosen();

private:
    void mapPorts(const QMap<int, QString> &ports) { QVERIFY(fixture_->mapPorts(ports)); }
    QStringList sentLines() const { return fixture_->sent(); }

    std::unique_ptr<test::MeterFixture> fixture_;
};

void PortSearchTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
}

void PortSearchTest::cleanup() {
    if (fixture_) {
        QCOMPARE(fixture_->prompts().remaining(), 0);
    }
    fixture_.reset();
}

void PortSearchTest::searchOrder_data() {
    QTest::addColumn<int>("remembered");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("meterOn");
    QTest::addColumn<QList<int>>("tried");
    QTest::addColumn<int>("found");
    QTest::newRow("remembered and there") << 7 << 1 << 7 << QList<int>{7} << 7;
    QTest::newRow("remembered, meter moved") << 7 << 1 << 3 << QList<int>{7, 1, 2, 3} << 3;
    QTest::newRow("none remembered, start at Port") << 0 << 5 << 6 << QList<int>{5, 6} << 6;
    QTest::newRow("256 remembered") << 256 << 5 << 6 << QList<int>{5, 6} << 6;
    QTest::newRow("Port out of range") << 0 << 300 << 2 << QList<int>{1, 2} << 2;
    QTest::newRow("255 stored restarts at 1")
        << 255 << 254 << 3 << QList<int>{254, 255, 1, 2, 3} << 3;
}

void PortSearchTest::searchOrder() {
    QFETCH(int, remembered);
    QFETCH(int, start);
    QFETCH(int, meterOn);
    QFETCH(QList<int>, tried);
    QFETCH(int, found);
    QList<int> asked;
    const int result = portwindow::searchMeterPort(remembered, start, [&](int p) {
        asked << p;
        return p == meterOn;
    });
    QCOMPARE(result, found);
    QCOMPARE(asked, tried);

    // Without a meter every port up to 255 is asked once after the restart.
    asked.clear();
    QCOMPARE(portwindow::searchMeterPort(7, 1,
                                         [&](int p) {
                                             asked << p;
                                             return false;
                                         }),
             portwindow::kPortNotFound);
    QCOMPARE(asked.size(), 256);  // 7, then 1 to 255
    QCOMPARE(asked.last(), 255);
}

void PortSearchTest::searchFindsRememberedPort() {
    mapPorts({{7, fixture_->meter().devicePath()}});
    platform::Settings::set("Comm Settings", "USBPort", "7");
    QCOMPARE(portwindow::FindUsbPort(1), 7);
    QCOMPARE(sentLines(), QStringList{"R 059"});
    QVERIFY(!link::portOpen());
    QCOMPARE(platform::Settings::get("Comm Settings", "USBPort"), "7");
}

void PortSearchTest::searchRestartsAfterMissOnRememberedPort() {
    // Port 7 is some other device that never answers; the meter is on 3.
    emu::MeterEmulator silent;
    QVERIFY(silent.start());
    silent.addFault({emu::Fault::NoReply});
    mapPorts({{3, fixture_->meter().devicePath()}, {7, silent.devicePath()}});
    platform::Settings::set("Comm Settings", "USBPort", "7");
    QCOMPARE(portwindow::FindUsbPort(5), 3);
    QCOMPARE(silent.receivedLines().size(), 4);  // four attempts on port 7
    QCOMPARE(platform::Settings::get("Comm Settings", "USBPort"), "3");
}

void PortSearchTest::searchStartsAtPortSetting() {
    // The meter on port 2 is never asked: the search starts at port 5.
    emu::MeterEmulator early;
    QVERIFY(early.start());
    mapPorts({{2, early.devicePath()}, {6, fixture_->meter().devicePath()}});
    QCOMPARE(portwindow::FindUsbPort(5), 6);
    QVERIFY(early.receivedLines().isEmpty());
    platform::Settings::set("Comm Settings", "USBPort", "256");
    QCOMPARE(portwindow::FindUsbPort(5), 6);
    QVERIFY(early.receivedLines().isEmpty());
}

void PortSearchTest::searchWithoutMeter() {
    // A meter whose checksum is off is not found either.
    fixture_->meter().setChecksumEnabled(false);
    fixture_->meter().addFault({emu::Fault::NoReply});
    mapPorts({});
    fixture_->prompts().expectMessage(Answer::Ok, "KX4B USB Port was not found");
    QCOMPARE(portwindow::FindUsbPort(1), portwindow::kPortNotFound);
    QCOMPARE(platform::Settings::get("Comm Settings", "USBPort"), "256");
    QCOMPARE(fixture_->prompts().requests.at(0).title, platform::applicationTitle());
}

// A search given up (the port window closed) stops before the next port,
// stores nothing and shows nothing.
void PortSearchTest::searchStopped() {
    emu::MeterEmulator silent;
    QVERIFY(silent.start());
    silent.addFault({emu::Fault::NoReply});
    mapPorts({{1, silent.devicePath()}, {2, fixture_->meter().devicePath()}});
    int asked = 0;
    const int found = portwindow::FindUsbPort(1, [&] { return ++asked > 1; });
    QCOMPARE(found, portwindow::kSearchAbandoned);
    QVERIFY(!silent.receivedLines().isEmpty());
    QVERIFY(sentLines().isEmpty());
    QVERIFY(!link::portOpen());
    QCOMPARE(platform::Settings::get("Comm Settings", "USBPort"), QString());
}

// OK on a port that opens: the port is stored, the checksum choice is
// stored and given to the link, the link's port stays open and the main
// loop may run.
void PortSearchTest::chosenPortOpens_data() {
    QTest::addColumn<bool>("checksumOff");
    QTest::addColumn<QString>("stored");
    QTest::newRow("checksum on") << false << "0";
    QTest::newRow("checksum off") << true << "1";
}

void PortSearchTest::chosenPortOpens() {
    QFETCH(bool, checksumOff);
    QFETCH(QString, stored);
    mapPorts({{3, fixture_->meter().devicePath()}});
    QVERIFY(portwindow::OpenChosenPort(3, checksumOff));
    QVERIFY(link::portOpen());
    QCOMPARE(link::testing::portNumber(), 3);
    QCOMPARE(platform::Settings::get("Comm Settings", "Port"), "3");
    QCOMPARE(platform::Settings::get("Comm Settings", "checksum_disabled"), stored);
    QCOMPARE(link::checksumDisabled(), checksumOff);
    QVERIFY(shared::flags().CommEnabled);
    QVERIFY(sentLines().isEmpty());  // nothing is asked of the meter
}

// No port chosen, or one that does not open: "Invalid Port !", nothing
// stored, the main loop stays off.
void PortSearchTest::noPortChosen_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("NONE") << 0;
    QTest::newRow("nothing chosen") << -1;
    QTest::newRow("a port with no device") << 9;
}

void PortSearchTest::noPortChosen() {
    QFETCH(int, number);
    fixture_->prompts().expectMessage(Answer::Ok, "Invalid Port !");
    QVERIFY(!portwindow::OpenChosenPort(number, true));
    const test::PromptRequest &box = fixture_->prompts().requests.at(0);
    QCOMPARE(box.title, "Com Port Error");
    QCOMPARE(box.icon, test::Icon::Critical);
    QCOMPARE(platform::Settings::get("Comm Settings", "Port"), QString());
    QCOMPARE(platform::Settings::get("Comm Settings", "checksum_disabled"), QString());
    QVERIFY(!link::checksumDisabled());
    QVERIFY(!shared::flags().CommEnabled);
}

QTEST_MAIN(PortSearchTest)
#include "tst_port_search.moc"
