// The field-bus settings window against the meter emulator: the load's
// reads and what they select and enable, the list choices (the baud rates
// each bus takes, the bus type's fields), the load guard, the address and
// BACnet boxes, failed read-backs, and the window itself (its layout, a
// silent meter, a close during a choice).

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <memory>

#include "ConfigTestSupport.h"
#include "config/FieldBusTables.h"
#include "config/SerialComCore.h"
#include "config/SerialComWindow.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::config;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

using Ctls = QList<int>;

// The fields in use, among those EnableBusFields switches.
Ctls enabledFields(const ui::ControlView &view) {
    // Collects the bus fields the view reports as enabled and sorts them, so the result compares
    // equal to sorted(...) lists whatever order busFields() yields.
    Ctls on;
    for (int ctl : busFields()) {
        if (view.controlEnabled(ctl)) {
            on << ctl;
        }
    }
    std::sort(on.begin(), on.end());
    return on;
}

// Takes the list by value and returns it sorted, so expected field lists can be written in any
// order and still match enabledFields.
Ctls sorted(Ctls ctls) {
    std::sort(ctls.begin(), ctls.end());
    return ctls;
}

// The fields enabled on a Modbus bus, as the Modbus rows expect: baud rate, parity and the
// address, but no BACnet box.
const Ctls kModbusFields = {SerialCtl::Combo_baud, SerialCtl::Combo_parity,
                            SerialCtl::Text_Address};
// The fields enabled on a BACnet bus: baud rate, the address and the three BACnet boxes, but no
// parity.
const Ctls kBacnetFields = {SerialCtl::Combo_baud, SerialCtl::Text_Address,
                            SerialCtl::Text_bacnet_max_master, SerialCtl::Text_bacnet_id,
                            SerialCtl::Text_bacnet_name};

}  // namespace

// Every slot runs between init and cleanup against a fresh emulator, a recording view and a core
// that drives it. The window slots go through the window registry instead of core_.
class FieldBusTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void baudTable();
    void load_data();
    void load();
    void choices_data();
    void choices();
    void choicesInsideTheGuard();
    void heldLoadSendsNothing();
    void boxes_data();
    void boxes();
    void boxClicksThatSendNothing();
    void failedReadBacks_data();
    void failedReadBacks();
    void codesWithoutANumber_data();
    void codesWithoutANumber();
    void choicesAfterAnUnconfirmedBusType_data();
    void choicesAfterAnUnconfirmedBusType();
    void window();
    void silentMeter();
    void closeDuringAChoice();

private:
    // A loaded core on the bus type given, its guard over, the log cleared.
    bool loadOn(const QString &busType);
    void choose(int list, int index);
    SerialComWindow *openWindow();

    // The started meter emulator; it is reset last in cleanup, after its prompt queue has been
    // checked.
    std::unique_ptr<test::MeterFixture> meter_;
    std::unique_ptr<test::FormRecorder> view_;
    // Holds a reference to *view_. cleanup resets it before the view, and the member order also
    // destroys it first.
    std::unique_ptr<SerialComCore> core_;
};

// If the emulator does not start, the slot fails at QVERIFY before any core is built.
void FieldBusTest::init() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    // The recorder answers list entries from serialComListEntries, so list indexes the core writes
    // line up with the real rate and bus-type lists.
    view_ = std::make_unique<test::FormRecorder>(&serialComListEntries);
    core_ = std::make_unique<SerialComCore>(*view_);
    // Lets windows().show create a SerialComWindow for the window, silentMeter and
    // closeDuringAChoice slots.
    windows().registerWindow<SerialComWindow>(WindowNames::SerialCom);
}

void FieldBusTest::cleanup() {
    // Unregisters first so that no SerialCom window outlives the slot. The always-false pump then
    // runs the event loop for the full 20 ms, so deferred deletes and late replies land before the
    // core goes.
    windows().unregisterWindow(WindowNames::SerialCom);
    platform::pumpUntil([] { return false; }, 20);
    core_.reset();
    view_.reset();
    // Every prompt a slot queued must have been used. One left over means the core never asked for
    // it.
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

// Parameter 125 is set before load() because the load reads the bus type and chooses its later
// reads by it. The returned loadEnded() lets callers wrap the call in QVERIFY.
bool FieldBusTest::loadOn(const QString &busType) {
    meter_->model().setParam(125, busType);
    core_->load();
    core_->Timer1.stop();  // as if its second had passed
    // Clears the log so that it holds only what the following choice or click sends.
    meter_->clearSent();
    return core_->loadEnded();
}

// Writes the index into the recorder before telling the core, as a widget changes before its
// signal arrives. The core may then overwrite it, as choicesInsideTheGuard checks.
void FieldBusTest::choose(int list, int index) {
    view_->choose(list, index);
    core_->listChosen(list, index);
}

// Returns nullptr when the show fails, the loaded window is not a SerialComWindow, or its load has
// not ended within 10 s, so QVERIFY(w) fails in each case.
SerialComWindow *FieldBusTest::openWindow() {
    meter_->clearSent();
    if (!windows().show(WindowNames::SerialCom)) {
        return nullptr;
    }
    // The window's load is asynchronous, unlike core_->load() in the other slots, so the helper
    // pumps until loadEnded.
    auto *w = qobject_cast<SerialComWindow *>(windows().loaded(WindowNames::SerialCom));
    if (w == nullptr || !platform::pumpUntil([w] { return w->core().loadEnded(); }, 10000)) {
        return nullptr;
    }
    return w;
}

void FieldBusTest::baudTable() {
    // Every list index maps to a code that leads back to it.
    const QStringList &rates = serialComListEntries(SerialCtl::Combo_baud);
    // The rate list has nine entries. The loop then checks that each index maps to a code and back
    // to the same index.
    QCOMPARE(rates.size(), 9);
    for (int index = 0; index < rates.size(); ++index) {
        QCOMPARE(BaudCodeToIndex(baudCodeAt(index)), index);
    }
    // Code 0 shows 19200 and code 4 shows 1200, so codes do not follow the list order.
    QCOMPARE(rates.at(BaudCodeToIndex(0)), "19200");
    QCOMPARE(rates.at(BaudCodeToIndex(4)), "1200");
    QCOMPARE(rates.at(BaudCodeToIndex(9)), "115200");
    // Codes 9 and -1 both land on the 115200 entry. An index past the end, 9, yields code -1.
    QCOMPARE(rates.at(BaudCodeToIndex(-1)), "115200");
    QCOMPARE(baudCodeAt(9), -1);
}

// Each row sets the bus type and baud code in the emulator, and may make one parameter fail. It
// then checks the lines sent, the three list indexes, the address box and the enabled fields.
void FieldBusTest::load_data() {
    QTest::addColumn<QString>("busType");
    QTest::addColumn<QString>("baudCode");
    QTest::addColumn<int>("silent");  // a parameter that does not answer (-1: none)
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<Ctls>("selected");  // baud rate, parity, bus type
    QTest::addColumn<QString>("address");
    QTest::addColumn<Ctls>("enabled");

    // Modbus reads baud (121), parity (122) and bus type (125), then its address from 039.
    const QStringList modbus = {"R 121", "R 122", "R 125", "R 039"};
    // Baud code 1 shows index 3, parity index 1, bus type index 1. The Modbus address reads back
    // as 17.
    QTest::newRow("Modbus") << "1"
                            << "1" << -1 << modbus << Ctls{3, 1, 1} << "17" << kModbusFields;
    // On BACnet the address comes from 280, followed by the boxes 281, 283 and 282, with no 039
    // read. The address shows 12.
    QTest::newRow("BACnet") << "5"
                            << "1" << -1 << QStringList{"R 121", "R 122", "R 125", "R 280",
                                                        "R 281", "R 283", "R 282"}
                            << Ctls{3, 1, 5} << "12" << kBacnetFields;
    // On Profibus nothing follows the bus type read. A null address means the box was never
    // written, and no field is enabled.
    QTest::newRow("Profibus: no address") << "2"
                                          << "1" << -1 << QStringList{"R 121", "R 122", "R 125"}
                                          << Ctls{3, 1, 2} << QString() << Ctls{};
    // Bus type 7 has no entry among the seven names window() checks, so its list shows -1 and no
    // field is enabled.
    QTest::newRow("a bus type the list lacks")
        << "7"
        << "1" << -1 << QStringList{"R 121", "R 122", "R 125"} << Ctls{3, 1, -1} << QString()
        << Ctls{};
    // Baud code 9 selects index 8, the 115200 entry, as in baudTable.
    QTest::newRow("baud code 9") << "1"
                                 << "9" << -1 << modbus << Ctls{8, 1, 1} << "17" << kModbusFields;
    // Baud code 0 selects index 4, the 19200 entry.
    QTest::newRow("baud code 0") << "1"
                                 << "0" << -1 << modbus << Ctls{4, 1, 1} << "17" << kModbusFields;
    // A reply of "12" is taken as code 1 and shows index 3, the same as "1".
    QTest::newRow("only the first digit")
        << "1"
        << "12" << -1 << modbus << Ctls{3, 1, 1} << "17" << kModbusFields;
    // A read without reply is no code: its list shows no entry (the first is
    // no code the meter gave), and the code stays as it was (a bus type of
    // None: no address, the fields off).
    QTest::newRow("silent parity read: no entry")
        << "1"
        << "1" << 122 << QStringList{"R 121", "R 122", "R 122", "R 122", "R 122", "R 125", "R 039"}
        << Ctls{3, -1, 1} << "17" << kModbusFields;
    // The bus type read goes out four times in all (one try and three more). Without a bus type
    // the load stops there: no address, and every field off.
    QTest::newRow("silent bus type read: no entry")
        << "5"
        << "1" << 125 << QStringList{"R 121", "R 122", "R 125", "R 125", "R 125", "R 125"}
        << Ctls{3, 1, -1} << QString() << Ctls{};
    // The address read fails four times. The box is written empty, unlike Profibus's unwritten
    // box, while the Modbus fields stay on.
    QTest::newRow("silent address read: an empty box")
        << "1"
        << "1" << 39 << QStringList{"R 121", "R 122", "R 125", "R 039", "R 039", "R 039", "R 039"}
        << Ctls{3, 1, 1} << "" << kModbusFields;
    // An address without a number is no address either (silent -2: 39 "*",
    // -3: 39 "NaN").
    QTest::newRow("address read as a star: an empty box")
        << "1"
        << "1" << -2 << QStringList{"R 121", "R 122", "R 125", "R 039"} << Ctls{3, 1, 1} << ""
        << kModbusFields;
    // An address reply of "*" or "NaN" also leaves an empty box and Address 0, with a single 039
    // read.
    QTest::newRow("address read as NaN: an empty box")
        << "1"
        << "1" << -3 << QStringList{"R 121", "R 122", "R 125", "R 039"} << Ctls{3, 1, 1} << ""
        << kModbusFields;
}

// silent >= 0 names the parameter that gets a no-reply fault. Values below -1 instead put "*" or
// "NaN" into parameter 39.
void FieldBusTest::load() {
    QFETCH(QString, busType);
    QFETCH(QString, baudCode);
    QFETCH(int, silent);
    QFETCH(QStringList, sent);
    QFETCH(Ctls, selected);
    QFETCH(QString, address);
    QFETCH(Ctls, enabled);
    meter_->model().setParam(125, busType);
    meter_->model().setParam(121, baudCode);
    // The fault is added before load() so that it is in force for the load's first request.
    if (silent >= 0) {
        meter_->meter().addFault({emu::Fault::NoReply, 1, silent});
    } else if (silent < -1) {
        shared::flags().NanDetectOff = true;  // no NaN question
        meter_->model().setParam(39, silent == -2 ? "*" : "NaN");
    }
    core_->load();
    // The load has ended by the time core_->load() returns here, so no pumping is needed.
    QVERIFY(core_->loadEnded());
    QCOMPARE(meter_->sent(), sent);
    QCOMPARE(view_->listIndex(SerialCtl::Combo_baud), selected.at(0));
    QCOMPARE(view_->listIndex(SerialCtl::Combo_parity), selected.at(1));
    QCOMPARE(view_->listIndex(SerialCtl::Combo_bus_type), selected.at(2));
    // Distinguishes a box never written (null expectation) from one written empty ("").
    QCOMPARE(view_->texts.contains(SerialCtl::Text_Address), !address.isNull());
    QCOMPARE(view_->controlText(SerialCtl::Text_Address), address);
    // Address follows the box: 0 when it is empty, else its number, for example 17 on Modbus and
    // 12 on BACnet.
    QCOMPARE(core_->Address, address.isEmpty() ? 0 : address.toInt());
    QCOMPARE(enabledFields(*view_), sorted(enabled));
    // The bus type list itself is enabled in every row, even when every other field is off.
    QVERIFY(view_->controlEnabled(SerialCtl::Combo_bus_type));
    // The BACnet boxes show their replies from the sixth character.
    const bool bacnet = busType == "5" && silent < 0;
    QCOMPARE(view_->controlText(SerialCtl::Text_bacnet_max_master), bacnet ? " 100" : "");
    QCOMPARE(view_->controlText(SerialCtl::Text_bacnet_id), bacnet ? " 654321" : "");
    QCOMPARE(view_->controlText(SerialCtl::Text_bacnet_name), bacnet ? " KX4B_METER" : "");
    // Nothing the load selected went back to the meter.
    QVERIFY(test::linesStartingWith(meter_->sent(), "S ").isEmpty());
}

// shown is the list's index after the choice. enabled and address are the fields and the address
// box text expected after it.
void FieldBusTest::choices_data() {
    QTest::addColumn<QString>("busType");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("shown");
    QTest::addColumn<Ctls>("enabled");
    QTest::addColumn<QString>("address");

    // Rows show list codes going out after two blanks ("S 121  0") and a read-back of the same
    // parameter after each set.
    const int baud = SerialCtl::Combo_baud;
    const int bus = SerialCtl::Combo_bus_type;
    // On Modbus the 115200 pick goes out as code 0. Code 0 reads back, and the list shows index 4
    // (19200) rather than the pick.
    QTest::newRow("Modbus, 115200 becomes 19200")
        << "1" << baud << 8 << QStringList{"S 121  0", "R 121"} << 4 << kModbusFields << "17";
    // Index 0 (1200) goes out as code 4, the 1200 code in baudTable, and stays shown.
    QTest::newRow("Modbus, 1200") << "1" << baud << 0 << QStringList{"S 121  4", "R 121"} << 0
                                  << kModbusFields << "17";
    // On BACnet index 1 (2400) goes out as code 1. Code 1 reads back as index 3 (9600), the same
    // as at the load.
    QTest::newRow("BACnet, 2400 becomes 9600")
        << "5" << baud << 1 << QStringList{"S 121  1", "R 121"} << 3 << kBacnetFields << "12";
    QTest::newRow("BACnet, 38400")
        << "5" << baud << 5 << QStringList{"S 121  5", "R 121"} << 5 << kBacnetFields << "12";
    // A baud pick on Profibus sends nothing. The list keeps the pick 6 and no field is on.
    QTest::newRow("Profibus: no baud rate sent")
        << "2" << baud << 6 << QStringList{} << 6 << Ctls{} << QString();
    // A parity pick sends its index as the code: index 2 goes out as 2.
    QTest::newRow("parity None") << "1" << int(SerialCtl::Combo_parity) << 2
                                 << QStringList{"S 122  2", "R 122"} << 2 << kModbusFields << "17";
    // Hart turns every field off, but the address box keeps the "17" the load wrote.
    QTest::newRow("Hart") << "1" << bus << 4 << QStringList{"S 125  4", "R 125"} << 4 << Ctls{}
                          << "17";
    // Switching to BACnet reads only its address (280), not 281 to 283. choices() checks that the
    // BACnet boxes keep their earlier texts.
    QTest::newRow("BACnet: its address, not its boxes")
        << "1" << bus << 5 << QStringList{"S 125  5", "R 125", "R 280"} << 5 << kBacnetFields
        << "12";
    QTest::newRow("Devicenet") << "1" << bus << 6 << QStringList{"S 125  6", "R 125"} << 6 << Ctls{}
                               << "17";
    // None turns the fields off, yet the BACnet address box still shows "12".
    QTest::newRow("None: the address box stays")
        << "5" << bus << 0 << QStringList{"S 125  0", "R 125"} << 0 << Ctls{} << "12";
    // Back to Modbus rereads 039, so the address box shows the Modbus 17 again.
    QTest::newRow("Modbus from BACnet")
        << "5" << bus << 1 << QStringList{"S 125  1", "R 125", "R 039"} << 1 << kModbusFields
        << "17";
}

void FieldBusTest::choices() {
    QFETCH(QString, busType);
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QStringList, sent);
    QFETCH(int, shown);
    QFETCH(Ctls, enabled);
    QFETCH(QString, address);
    QVERIFY(loadOn(busType));
    // Snapshot of every box text, so the loop below can prove that no choice rewrites a BACnet
    // box.
    const QMap<int, QString> boxesBefore = view_->texts;
    choose(list, index);
    QCOMPARE(meter_->sent(), sent);
    QCOMPARE(view_->listIndex(list), shown);
    QCOMPARE(enabledFields(*view_), sorted(enabled));
    QCOMPARE(view_->controlText(SerialCtl::Text_Address), address);
    for (int box : {SerialCtl::Text_bacnet_max_master, SerialCtl::Text_bacnet_id,
                    SerialCtl::Text_bacnet_name}) {
        QCOMPARE(view_->controlText(box), boxesBefore.value(box));
    }
    // Only a bus type pick that reads back reaches the meter's parameter 125 and the core's
    // BusTypeCode.
    if (list == SerialCtl::Combo_bus_type) {
        QCOMPARE(meter_->model().param(125), QString::number(index));
        QCOMPARE(core_->BusTypeCode, index);
    }
}

// Runs the load without stopping Timer1, so picks fall inside the guard. They send nothing and are
// undone, until the guard ends by itself.
void FieldBusTest::choicesInsideTheGuard() {
    core_->load();
    // The guard starts with the load and is still running when load() returns.
    QVERIFY(core_->guardRunning());
    meter_->clearSent();
    choose(SerialCtl::Combo_bus_type, 4);
    choose(SerialCtl::Combo_parity, 2);
    QVERIFY(meter_->sent().isEmpty());
    // Ignored: the lists show the meter's codes again.
    QCOMPARE(view_->listIndex(SerialCtl::Combo_bus_type), 1);
    QCOMPARE(view_->listIndex(SerialCtl::Combo_parity), 1);
    // The guard ends on its own within 3 s. After that a pick sends its set and read-back.
    QVERIFY(platform::pumpUntil([this] { return !core_->guardRunning(); }, 3000));
    choose(SerialCtl::Combo_parity, 2);
    QCOMPARE(meter_->sent(), (QStringList{"S 122  2", "R 122"}));
}

// Each reply to "R 121" pumps the event loop for 1100 ms. The guard therefore runs out during the
// load, and the test shows the load still completes and writes back no set.
void FieldBusTest::heldLoadSendsNothing() {
    // The first read takes longer than the guard.
    const auto hold = test::onLine(meter_->meter(), this, "R 121",
                                   [] { platform::pumpUntil([] { return false; }, 1100); });
    meter_->model().setParam(125, "5");
    core_->load();
    // Disconnects so that later "R 121" lines are not delayed.
    disconnect(hold);
    QVERIFY(core_->loadEnded());
    QVERIFY(!core_->guardRunning());
    // The BACnet load still finishes: bus index 5, baud index 3, and its last read, 282, was sent.
    QCOMPARE(view_->listIndex(SerialCtl::Combo_bus_type), 5);
    QCOMPARE(view_->listIndex(SerialCtl::Combo_baud), 3);
    QVERIFY(meter_->sent().contains("R 282"));
    QVERIFY(test::linesStartingWith(meter_->sent(), "S ").isEmpty());
}

// The address column holds core Address after the click. BACnet boxes other than the address leave
// the load's 12 in place.
void FieldBusTest::boxes_data() {
    QTest::addColumn<QString>("busType");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("address");  // the current address after it

    QTest::newRow("Modbus address")
        << "1" << int(SerialCtl::Text_Address) << "25"
        << "Enter Meter address"
        << "Meter Address" << QStringList{"S 039 25", "R 039"} << "25" << 25;
    // "25.6" goes out as typed. The box and Address then show 26.
    QTest::newRow("Modbus address, rounded")
        << "1" << int(SerialCtl::Text_Address) << "25.6"
        << "Enter Meter address"
        << "Meter Address" << QStringList{"S 039 25.6", "R 039"} << "26" << 26;
    // On BACnet the address prompt asks for a MAC address and writes to 280 instead of 039.
    QTest::newRow("BACnet address")
        << "5" << int(SerialCtl::Text_Address) << "7"
        << "Enter MAC address"
        << "BACnet Meter Address" << QStringList{"S 280 7", "R 280"} << "7" << 7;
    QTest::newRow("max master") << "5" << int(SerialCtl::Text_bacnet_max_master) << "99"
                                << "Enter Max Master"
                                << "BACnet Max Master" << QStringList{"S 281 99", "R 281"} << "99"
                                << 12;
    QTest::newRow("device id") << "5" << int(SerialCtl::Text_bacnet_id) << "1234"
                               << "Enter MAC Address"
                               << "BACnet MAC Address" << QStringList{"S 283 1234", "R 283"}
                               << "1234" << 12;
    // The name reads back with one leading blank, as at the load.
    QTest::newRow("name, one blank before it")
        << "5" << int(SerialCtl::Text_bacnet_name) << "MY METER"
        << "Enter BACnet Name"
        << "BACnet Name" << QStringList{"S 282 MY METER", "R 282"} << " MY METER" << 12;
    // The device id box on Modbus is still asked for and sent. It is not in busFields, and Address
    // stays 17.
    QTest::newRow("a box is no bus field")
        << "1" << int(SerialCtl::Text_bacnet_id) << "55"
        << "Enter MAC Address"
        << "BACnet MAC Address" << QStringList{"S 283 55", "R 283"} << "55" << 17;
    // This name sends no set. Only the read of 282 goes out, and the box keeps the load's name.
    QTest::newRow("a name too long for a request")
        << "5" << int(SerialCtl::Text_bacnet_name) << "A-NAME-THAT-IS-FAR-TOO-LONG"
        << "Enter BACnet Name"
        << "BACnet Name" << QStringList{"R 282"} << " KX4B_METER" << 12;
}

void FieldBusTest::boxes() {
    QFETCH(QString, busType);
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    QFETCH(QStringList, sent);
    QFETCH(QString, shown);
    QFETCH(int, address);
    QVERIFY(loadOn(busType));
    // Queued before the click, since boxClicked asks for its value inside the call.
    meter_->prompts().expectInput(answer);
    core_->boxClicked(box);
    // The prompt's text and title depend on the box and the bus type, as the rows list.
    QCOMPARE(meter_->prompts().requests.last().text, prompt);
    QCOMPARE(meter_->prompts().requests.last().title, title);
    QCOMPARE(meter_->sent(), sent);
    QCOMPARE(view_->controlText(box), shown);
    QCOMPARE(core_->Address, address);
}

void FieldBusTest::boxClicksThatSendNothing() {
    // On Profibus, which the load leaves with no box written.
    QVERIFY(loadOn("2"));
    core_->boxClicked(SerialCtl::Text_Address);  // no address on Profibus: nothing asked
    QCOMPARE(meter_->prompts().requests.size(), 0);
    // A cancelled name prompt sends nothing.
    meter_->prompts().expectInputCancel("Enter BACnet Name");
    core_->boxClicked(SerialCtl::Text_bacnet_name);
    // An empty answer sends nothing either, the same as a cancel.
    meter_->prompts().expectInput("", "Enter Max Master");
    core_->boxClicked(SerialCtl::Text_bacnet_max_master);
    QVERIFY(meter_->sent().isEmpty());
    // No box was written by the load or by the three clicks.
    QVERIFY(view_->texts.isEmpty());
}

// prm is the parameter behind the box. address is the core's Address expected afterwards, which is
// unchanged in each row.
void FieldBusTest::failedReadBacks_data() {
    QTest::addColumn<QString>("busType");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("prm");
    QTest::addColumn<int>("address");
    QTest::newRow("address") << "1" << int(SerialCtl::Text_Address) << 39 << 17;
    QTest::newRow("max master") << "5" << int(SerialCtl::Text_bacnet_max_master) << 281 << 12;
    QTest::newRow("device id") << "5" << int(SerialCtl::Text_bacnet_id) << 283 << 12;
    QTest::newRow("name") << "5" << int(SerialCtl::Text_bacnet_name) << 282 << 12;
}

void FieldBusTest::failedReadBacks() {
    QFETCH(QString, busType);
    QFETCH(int, box);
    QFETCH(int, prm);
    QFETCH(int, address);
    QVERIFY(loadOn(busType));
    // The meter takes the set, then goes silent on the parameter.
    const auto silence =
        test::onLine(meter_->meter(), this,
                     QStringLiteral("R %1").arg(prm, 3, 10, QLatin1Char('0')), [this, prm] {
                         meter_->meter().addFault({emu::Fault::NoReply, 1, prm});
                     });
    meter_->prompts().expectInput("42");
    core_->boxClicked(box);
    disconnect(silence);
    // The set reached the meter, yet the failed read-back empties the box and leaves Address as it
    // was.
    QCOMPARE(meter_->model().param(prm), "42");
    QCOMPARE(view_->controlText(box), "");
    QCOMPARE(core_->Address, address);
}

void FieldBusTest::codesWithoutANumber_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("answer");  // "": no reply
    QTest::addColumn<int>("pick");        // -1: the load's read; else the read-back of a pick
    const int baud = SerialCtl::Combo_baud;
    const int parity = SerialCtl::Combo_parity;
    const int bus = SerialCtl::Combo_bus_type;
    QTest::newRow("load: baud rate *") << baud << 121 << "*" << -1;
    QTest::newRow("load: baud rate NaN") << baud << 121 << "NaN" << -1;
    QTest::newRow("load: parity *") << parity << 122 << "*" << -1;
    QTest::newRow("load: parity NaN") << parity << 122 << "NaN" << -1;
    QTest::newRow("load: bus type *") << bus << 125 << "*" << -1;
    QTest::newRow("load: bus type NaN") << bus << 125 << "NaN" << -1;
    QTest::newRow("read-back: baud rate *") << baud << 121 << "*" << 0;
    QTest::newRow("read-back: parity *") << parity << 122 << "*" << 2;
    QTest::newRow("read-back: parity NaN") << parity << 122 << "NaN" << 2;
    QTest::newRow("read-back: parity unanswered") << parity << 122 << "" << 0;
    QTest::newRow("read-back: bus type *") << bus << 125 << "*" << 2;
    QTest::newRow("read-back: bus type NaN") << bus << 125 << "NaN" << 4;
    QTest::newRow("read-back: bus type unanswered") << bus << 125 << "" << 0;
}

// A code read that holds no number ("*": a parameter the meter lacks, "NaN")
// or got no reply is not the meter's code: its list keeps what it showed
// (at the load) or the user's pick, which the meter got (at a read-back),
// the code the window keeps stays as it was, and nothing more goes to the
// meter on its strength.
void FieldBusTest::codesWithoutANumber() {
    QFETCH(int, list);
    QFETCH(int, prm);
    QFETCH(QString, answer);
    QFETCH(int, pick);
    // An empty answer becomes a no-reply fault, "NaN" a NaN fault, and anything else is written as
    // the parameter's text.
    const auto answerWithout = [this, prm, answer] {
        if (answer.isEmpty()) {
            meter_->meter().addFault({emu::Fault::NoReply, 1, prm});
        } else if (answer == "NaN") {
            meter_->meter().addFault({emu::Fault::NaN, 1, prm});
        } else {
            meter_->model().setParam(prm, answer);
        }
    };
    // Points at the core field that this list's code read fills, so both paths can check it stays
    // untouched.
    int *code = list == SerialCtl::Combo_baud     ? &core_->BaudCode
                : list == SerialCtl::Combo_parity ? &core_->ParityCode
                                                  : &core_->BusTypeCode;
    // Load path: list index 2 and code 7 are preset so that any overwrite by the failed read
    // shows.
    if (pick < 0) {
        meter_->model().setParam(125, "1");
        view_->selected[list] = 2;  // what the list shows before the load
        *code = 7;
        answerWithout();
        core_->load();
        QVERIFY(core_->loadEnded());
        QCOMPARE(view_->listIndex(list), 2);
        QCOMPARE(*code, 7);
        QVERIFY(test::linesStartingWith(meter_->sent(), "S ").isEmpty());
        return;
    }
    // Read-back path: the load runs cleanly first, then only the read after the pick misbehaves.
    QVERIFY(loadOn("1"));
    const int before = *code;
    const Ctls enabled = enabledFields(*view_);
    // No padding is needed here, since 121, 122 and 125 already have three digits.
    const auto readBack =
        test::onLine(meter_->meter(), this, QStringLiteral("R %1").arg(prm), answerWithout);
    choose(list, pick);
    disconnect(readBack);
    // A baud pick goes out as baudCodeAt(pick), any other list's pick as its index, after two
    // blanks.
    const QString set = QStringLiteral("S %1  %2")
                            .arg(prm)
                            .arg(list == SerialCtl::Combo_baud ? baudCodeAt(pick) : pick);
    const QString read = QStringLiteral("R %1").arg(prm);
    QStringList sent{set, read};
    // An unanswered read is retried three more times. No other line follows.
    if (answer.isEmpty()) {
        sent << read << read << read;
    }
    QCOMPARE(meter_->sent(), sent);  // nothing more on the strength of a code not read
    QCOMPARE(view_->listIndex(list), pick);
    QCOMPARE(*code, before);
    QCOMPARE(enabledFields(*view_), enabled);
}

void FieldBusTest::choicesAfterAnUnconfirmedBusType_data() {
    QTest::addColumn<bool>("reread");   // the bus type's read before the choice is answered
    QTest::addColumn<bool>("address");  // the address box clicked, else a baud rate chosen
    QTest::newRow("baud rate, bus type read again") << true << false;
    QTest::newRow("baud rate, bus type still unanswered") << false << false;
    QTest::newRow("address, bus type read again") << true << true;
    QTest::newRow("address, bus type still unanswered") << false << true;
}

// A bus type set whose read-back got no reply leaves the meter's bus type
// unknown (it may hold the new one or the old): the list keeps the pick, and
// a baud rate or an address, whose request depends on the bus, is sent only
// once the bus type has been read again, by the bus the meter holds.
void FieldBusTest::choicesAfterAnUnconfirmedBusType() {
    // The load runs on Modbus, then a pick of BACnet gets its set through while its read-back goes
    // unanswered.
    QFETCH(bool, reread);
    QFETCH(bool, address);
    QVERIFY(loadOn("1"));  // Modbus
    // A no-reply fault on parameter 125 that stays in force for the later reads of that parameter
    // unless clearFaults removes it.
    meter_->meter().addFault({emu::Fault::NoReply, 1, 125, 150, 65536, 0, -1, 'R'});
    choose(SerialCtl::Combo_bus_type, BusType::BACnet);
    QCOMPARE(view_->listIndex(SerialCtl::Combo_bus_type), int(BusType::BACnet));
    // The pick is shown, but the core still holds Modbus as the bus type.
    QCOMPARE(core_->BusTypeCode, int(BusType::Modbus));
    if (reread) {
        meter_->meter().clearFaults();
    }
    meter_->clearSent();
    const int baudBefore = view_->listIndex(SerialCtl::Combo_baud);
    if (address) {
        // Only with the bus type read again is the address prompt reached, so only then is an
        // answer queued.
        if (reread) {
            meter_->prompts().expectInput("7");
        }
        core_->boxClicked(SerialCtl::Text_Address);
    } else {
        choose(SerialCtl::Combo_baud, 6);  // code 6: 0 on Modbus, 6 on BACnet
    }
    // Each case starts with a fresh read of 125. Left unanswered, it is retried three times and
    // nothing else goes out.
    QStringList sent{"R 125"};
    if (!reread) {
        sent << "R 125"
             << "R 125"
             << "R 125";
    } else if (address) {
        // With BACnet confirmed, the address goes to 280.
        sent << "S 280 7"
             << "R 280";  // the BACnet meter address
    } else {
        // With BACnet confirmed, pick 6 goes out as code 6.
        sent << "S 121  6"
             << "R 121";
    }
    QCOMPARE(meter_->sent(), sent);
    QCOMPARE(core_->BusTypeCode, reread ? int(BusType::BACnet) : int(BusType::Modbus));
    if (!address) {
        // The baud list follows the pick only once it is sent. Otherwise it keeps its earlier
        // index.
        QCOMPARE(view_->listIndex(SerialCtl::Combo_baud), reread ? 6 : baudBefore);
    }
    // In the unanswered address case no prompt was queued, and none may have been shown.
    QCOMPARE(meter_->prompts().remaining(), 0);
}

void FieldBusTest::window() {
    link::pauseRefresh();  // as the factory window sets it before the show
    SerialComWindow *w = openWindow();
    QVERIFY(w);
    QVERIFY(link::refreshPaused());  // the window leaves it alone
    QCOMPARE(w->windowTitle(), shared::productVersionCaption() + " Configure Serial Com");
    // A fixed client size with no maximize or minimize button.
    QCOMPARE(w->size(), QSize(435, 156));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    QStringList buses;
    for (int i = 0; i < w->list(SerialCtl::Combo_bus_type)->count(); ++i) {
        buses << w->list(SerialCtl::Combo_bus_type)->itemText(i);
    }
    // The seven bus type names in list order, so the index is the bus type code (Modbus 1, BACnet
    // 5).
    QCOMPARE(buses, (QStringList{"None", "Modbus", "Profibus", "Ethernet", "Hart", "BACnet",
                                 "Devicenet"}));
    // After the load on the emulator's Modbus setup: 9600, Even and address 17.
    QCOMPARE(w->list(SerialCtl::Combo_baud)->currentText(), "9600");
    QCOMPARE(w->list(SerialCtl::Combo_parity)->currentText(), "Even");
    QCOMPARE(w->box(SerialCtl::Text_Address)->text(), "17");
    QCOMPARE(w->box(SerialCtl::Text_bacnet_max_master)->text(), "127");  // not read on Modbus
    // The name box is off on Modbus, as it is in kModbusFields.
    QVERIFY(!w->box(SerialCtl::Text_bacnet_name)->isEnabled());

    // Shown again while open: raised, not loaded again.
    meter_->clearSent();
    // A second show succeeds and returns the same instance without a new load. The 100 ms pump
    // leaves time for any request to show up.
    QVERIFY(windows().show(WindowNames::SerialCom));
    QCOMPARE(windows().loaded(WindowNames::SerialCom), w);
    platform::pumpUntil([] { return false; }, 100);
    QVERIFY(meter_->sent().isEmpty());

    // A click into a box asks for its value.
    meter_->prompts().expectInput("33", "Enter Meter address");
    // A real click on the QLineEdit reaches the core through the window and fills the box with the
    // read-back.
    QTest::mouseClick(w->box(SerialCtl::Text_Address), Qt::LeftButton);
    QCOMPARE(w->box(SerialCtl::Text_Address)->text(), "33");

    // The close box unloads it; a later show reads the meter again.
    QPointer<SerialComWindow> first(w);
    // close() unloads the window at once, but deletion waits for the event loop, so a QPointer
    // watches for it.
    w->close();
    QVERIFY(windows().loaded(WindowNames::SerialCom) == nullptr);
    QVERIFY(platform::pumpUntil([&] { return first.isNull(); }, 2000));
    QVERIFY(openWindow());
    // The next show loads again, starting with the baud rate read.
    QCOMPARE(meter_->sent().value(0), "R 121");
}

void FieldBusTest::silentMeter() {
    // Parameter -1 makes every read go unanswered.
    meter_->meter().addFault({emu::Fault::NoReply, 1, -1});
    SerialComWindow *w = openWindow();
    QVERIFY(w);
    // The load stops after the first read and its three retries.
    QCOMPARE(meter_->sent(), QStringList(4, "R 121"));
    for (int list : {SerialCtl::Combo_bus_type, SerialCtl::Combo_baud, SerialCtl::Combo_parity}) {
        // No list gets an entry when no code was read.
        QCOMPARE(w->list(list)->currentIndex(), -1);
    }
    for (int ctl : busFields()) {
        // With no bus type read, every bus field stays enabled, and the boxes keep their design
        // texts.
        QVERIFY(w->control(ctl)->isEnabled());
    }
    for (int box : {SerialCtl::Text_Address, SerialCtl::Text_bacnet_max_master,
                    SerialCtl::Text_bacnet_id, SerialCtl::Text_bacnet_name}) {
        QCOMPARE(w->box(box)->text(), serialComDesignText(box));
    }
    // Once the guard has run out a choice goes out.
    meter_->meter().clearFaults();
    // The fault is cleared first, so the pick after the guard gets replies.
    QVERIFY(platform::pumpUntil([w] { return !w->core().guardRunning(); }, 3000));
    meter_->clearSent();
    QComboBox *bus = w->list(SerialCtl::Combo_bus_type);
    // setCurrentIndex does not emit activated, so the test emits it itself as the user's pick.
    bus->setCurrentIndex(4);
    emit bus->activated(4);  // as the user chooses it
    QCOMPARE(meter_->sent(), (QStringList{"S 125  4", "R 125"}));
    QCOMPARE(bus->currentText(), "Hart");
    // Hart turns the address box off, as in the choices rows.
    QVERIFY(!w->control(SerialCtl::Text_Address)->isEnabled());
}

void FieldBusTest::closeDuringAChoice() {
    SerialComWindow *w = openWindow();
    QVERIFY(w);
    QVERIFY(platform::pumpUntil([w] { return !w->core().guardRunning(); }, 3000));
    QPointer<SerialComWindow> window(w);
    // Closes the window from inside the bus type set, before any read-back.
    const auto closer =
        test::onLine(meter_->meter(), this, "S 125  2", [window] { window->close(); });
    meter_->clearSent();
    // The user steps from "Modbus" to "Profibus" with the keyboard.
    QTest::keyClick(w->list(SerialCtl::Combo_bus_type), Qt::Key_Down);
    disconnect(closer);
    QCOMPARE(meter_->sent(), QStringList{"S 125  2"});  // nothing read back, nothing more
    // The window is hidden and unregistered from loaded(), but the QPointer still holds it until
    // the deferred delete is run.
    QVERIFY(window->isHidden());
    QVERIFY(windows().loaded(WindowNames::SerialCom) == nullptr);
    // Deleted once the event loop runs (QTest's key events come outside any).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

QTEST_MAIN(FieldBusTest)
#include "tst_fieldbus.moc"
