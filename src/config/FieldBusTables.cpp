/*
 * Holds the field-bus window's fixed tables: the control layout, list entries and design texts,
 * the baud list's index-to-code map, and each bus type's baud, field and setter rules. The local
 * helpers build SetterRow and ReadRow values for the three BACnet boxes and the per-bus address
 * box. busAddress, bacnetSetter and bacnetReadRows keep these in function statics, so the pointers
 * and references they return stay valid for the program's life.
 */
#include "config/FieldBusTables.h"

#include <QHash>
#include <array>

namespace kestiva::config {

namespace {

// List index -> the meter's code: codes 0 to 4 run downwards in rate, 5 to 8 upwards.
constexpr std::array<int, 9> kBaudCodes = {4, 3, 2, 1, 0, 5, 6, 7, 8};

BoxRecipe wholeNumber() {
    BoxRecipe r;
    r.form = ValueForm::Pattern;
    r.pattern = QStringLiteral("0");
    return r;
}

BoxRecipe asText() {
    BoxRecipe r;
    r.form = ValueForm::Text;
    return r;
}

// A box that sends the typed text unchanged and shows the read-back; a
// read-back without reply empties it (the setters' default box rules).
SetterRow typedSetter(int box, const QString &prompt, const QString &title, int prm,
                      const BoxRecipe &shown) {
    SetterRow r;
    r.box = box;
    r.prompt = prompt;
    r.title = title;
    r.prm = prm;
    r.kind = ValueKind::RawText;
    r.shown = shown;
    return r;
}

// A BACnet box: its text is the value with the blank before it, read and
// read back alike.
SetterRow bacnetBox(int box, const QString &prompt, const QString &title, int prm,
                    const BoxRecipe &shown) {
    SetterRow r = typedSetter(box, prompt, title, prm, shown);
    r.withBlank = true;
    return r;
}

ReadRow boxRead(int box, int prm) {
    ReadRow r;
    r.box = box;
    r.prm = prm;
    r.withBlank = true;
    r.shown = asText();
    return r;
}

// The address box: its text is the window's current address, which the
// window writes itself from the read-back.
SetterRow addressRow(const QString &prompt, const QString &title, int prm) {
    SetterRow r = typedSetter(SerialCtl::Text_Address, prompt, title, prm, wholeNumber());
    r.writesBox = false;
    return r;
}

}  // namespace

const ui::ControlTable &serialComControls() {
    using K = ui::ControlKind;
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        const int frame = SerialCtl::Frame_Serial_Communications;
        t.add(frame, QStringLiteral("Frame_Serial_Communications"), K::Frame, -1, QString(),
              {120, 60, 6285, 2220});
        // The title label spans the frame's full width and is 780 twips tall, so it sits above the
        // first row at 870.
        t.add(-1, QString(), K::Label, frame, QStringLiteral("Serial Communications"),
              {120, 60, 6285, 780})
            .font.bold = true;
        // Two columns of caption and field, 360 twips a row.
        struct Row {
            const char *caption;
            int ctl;
            const char *name;
            int row;
            int column;
        };
        const Row rows[] = {
            {"Bus Type", SerialCtl::Combo_bus_type, "Combo_bus_type", 0, 0},
            {"Address", SerialCtl::Text_Address, "Text_Address", 1, 0},
            {"Baud Rate", SerialCtl::Combo_baud, "Combo_baud", 2, 0},
            {"Parity", SerialCtl::Combo_parity, "Combo_parity", 3, 0},
            {"Max Master", SerialCtl::Text_bacnet_max_master, "Text_bacnet_max_master", 0, 1},
            {"BACnet ID", SerialCtl::Text_bacnet_id, "Text_bacnet_id", 1, 1},
            {"Name", SerialCtl::Text_bacnet_name, "Text_bacnet_name", 2, 1},
        };
        const ui::TwipsRect captions[] = {{120, 0, 780, 330}, {3270, 0, 870, 330}};
        const ui::TwipsRect fields[] = {{990, 0, 2190, 330}, {4230, 0, 2175, 330}};
        for (const Row &r : rows) {
            // Row 0 lies at 870 twips and row 3 at 1950; column 0 puts its caption at 120 and its
            // field at 990, column 1 at 3270 and 4230.
            const int top = 870 + 360 * r.row;
            ui::TwipsRect caption = captions[r.column];
            ui::TwipsRect field = fields[r.column];
            caption.top = field.top = top;
            t.add(-1, QString(), K::Label, frame, QString::fromLatin1(r.caption), caption);
            // A control with list entries (bus type, baud, parity) becomes a list; the four others
            // become value boxes showing their design text.
            const bool list = !serialComListEntries(r.ctl).isEmpty();
            t.add(r.ctl, QString::fromLatin1(r.name), list ? K::List : K::ValueBox, frame,
                  serialComDesignText(r.ctl), field);
        }
        return t;
    }();
    return table;
}

const QStringList &serialComListEntries(int ctl) {
    static const QHash<int, QStringList> lists = {
        {SerialCtl::Combo_bus_type,
         {"None", "Modbus", "Profibus", "Ethernet", "Hart", "BACnet", "Devicenet"}},
        {SerialCtl::Combo_baud,
         {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "76800", "115200"}},
        {SerialCtl::Combo_parity, {"Odd", "Even", "None"}},
    };
    static const QStringList none;
    const auto it = lists.constFind(ctl);
    // Unknown ids, the boxes and the frame among them, share one empty static list, so the
    // returned reference is always valid.
    return it == lists.constEnd() ? none : *it;
}

QString serialComDesignText(int ctl) {
    switch (ctl) {
        case SerialCtl::Text_Address:
            return QStringLiteral("01");
        case SerialCtl::Text_bacnet_max_master:
            return QStringLiteral("127");
        case SerialCtl::Text_bacnet_id:
            return QStringLiteral("123456");
        case SerialCtl::Text_bacnet_name:
            return QStringLiteral("KX4B_FLOW");
        default:
            return QString();
    }
}

int baudCodeAt(int index) {
    // Nine indices, 0 to 8, are valid: for example, index 5 ("38400") gives code 5 and index 9
    // gives -1.
    return index >= 0 && index < int(kBaudCodes.size()) ? kBaudCodes[size_t(index)] : -1;
}

int BaudCodeToIndex(int code) {
    // Index 8 is never tested: code 8 and any unknown code such as 12 fall through to 8, and code
    // 0 gives index 4.
    for (int index = 0; index < 8; ++index) {
        if (kBaudCodes[size_t(index)] == code) {
            return index;
        }
    }
    return 8;
}

// Codes 0 to 4 are 19200 down to 1200 baud (list indices 4 down to 0) and codes 5 to 8 are 38400
// up to 115200. So on Modbus code 7 (76800) becomes 0 (19200), and on BACnet code 3 (2400) becomes
// 1 (9600); codes already in range pass through.
std::optional<int> busBaudCode(int busType, int code) {
    switch (busType) {
        case BusType::Modbus:
            return code > 4 ? 0 : code;
        case BusType::BACnet:
            return code >= 2 && code <= 4 ? 1 : code;
        default:
            return std::nullopt;
    }
}

const std::vector<int> &busFields() {
    static const std::vector<int> fields = {
        SerialCtl::Combo_baud,     SerialCtl::Combo_parity,           SerialCtl::Text_Address,
        SerialCtl::Text_bacnet_id, SerialCtl::Text_bacnet_max_master, SerialCtl::Text_bacnet_name};
    return fields;
}

bool busFieldEnabled(int busType, int ctl) {
    // The bus type list stays enabled whatever the bus, so another bus can always be chosen.
    if (ctl == SerialCtl::Combo_bus_type) {
        return true;
    }
    switch (busType) {
        case BusType::Modbus:
            // Modbus uses only baud, parity and address; BACnet uses all fields but parity, and
            // every other bus uses none of the busFields.
            return ctl == SerialCtl::Combo_baud || ctl == SerialCtl::Combo_parity ||
                   ctl == SerialCtl::Text_Address;
        case BusType::BACnet:
            return ctl != SerialCtl::Combo_parity;
        default:
            return false;
    }
}

const BusAddress *busAddress(int busType) {
    // Built once; Modbus sets its address through parameter 39 and BACnet through 280, both shown
    // as whole numbers.
    static const BusAddress modbus{
        addressRow(QStringLiteral("Enter Meter address"), QStringLiteral("Meter Address"), 39)};
    static const BusAddress bacnet{addressRow(QStringLiteral("Enter MAC address"),
                                              QStringLiteral("BACnet Meter Address"), 280)};
    return busType == BusType::Modbus ? &modbus : busType == BusType::BACnet ? &bacnet : nullptr;
}

const std::vector<ReadRow> &bacnetReadRows() {
    // Read in this order: max master (281), ID (283), then name (282), each keeping the blank
    // before its value.
    static const std::vector<ReadRow> rows = {
        boxRead(SerialCtl::Text_bacnet_max_master, 281),
        boxRead(SerialCtl::Text_bacnet_id, 283),
        boxRead(SerialCtl::Text_bacnet_name, 282),
    };
    return rows;
}

const SetterRow *bacnetSetter(int box) {
    static const std::vector<SetterRow> rows = {
        bacnetBox(SerialCtl::Text_bacnet_max_master, QStringLiteral("Enter Max Master"),
                  QStringLiteral("BACnet Max Master"), 281, wholeNumber()),
        bacnetBox(SerialCtl::Text_bacnet_id, QStringLiteral("Enter MAC Address"),
                  QStringLiteral("BACnet MAC Address"), 283, wholeNumber()),
        bacnetBox(SerialCtl::Text_bacnet_name, QStringLiteral("Enter BACnet Name"),
                  QStringLiteral("BACnet Name"), 282, asText()),
    };
    // A linear search over three rows; any box other than the three BACnet ones gives nullptr.
    for (const SetterRow &row : rows) {
        if (row.box == box) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace kestiva::config
