#pragma once
// The tables of the field-bus settings window (Form_Serial_Com): its
// controls and their table, the bus type, baud rate and parity lists, the baud rate's list
// index to meter code table, the fields each bus type uses, the baud codes
// each bus takes, and the rows of its value boxes.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "config/ReadRows.h"
#include "config/Setters.h"
#include "ui/ControlTable.h"

namespace kestiva::config {

// The window's controls, named as in its layout.
namespace SerialCtl {
enum : int {
    Combo_bus_type,
    Text_Address,
    Combo_baud,
    Combo_parity,
    Text_bacnet_max_master,
    Text_bacnet_id,
    Text_bacnet_name,
    Frame_Serial_Communications,
    Count
};
}  // namespace SerialCtl

// Bus type codes (parameter 125); the list index is the code.
namespace BusType {
enum : int { None, Modbus, Profibus, Ethernet, Hart, BACnet, Devicenet };
}

// The window's controls as designed (its frame, the captions, lists and boxes).
const ui::ControlTable &serialComControls();

// The entries of a list in index order; empty for a control that is no list.
const QStringList &serialComListEntries(int ctl);
// The design text of a box ("01", "127", ...); empty for the lists.
QString serialComDesignText(int ctl);

// The meter's baud code of a list index (nine entries, ascending rates); -1
// outside the list.
int baudCodeAt(int index);
// The first list index from 0 to 7 that holds the code; any other code
// gives 8 ("115200").
int BaudCodeToIndex(int code);
// The code a baud choice sends on a bus: Modbus takes nothing above 19200
// (a faster code becomes 0), BACnet nothing below 9600 (codes 2 to 4 become
// 1); other buses take no baud rate (nothing is sent).
std::optional<int> busBaudCode(int busType, int code);

// Whether a field is in use on a bus type (EnableBusFields); the bus type
// list always is.
bool busFieldEnabled(int busType, int ctl);
// The fields EnableBusFields switches.
const std::vector<int> &busFields();

// The address box on a bus: its setter, whose parameter (039 Modbus, 280
// BACnet) the window also reads; nullptr on buses without an address.
struct BusAddress {
    SetterRow setter;
};
const BusAddress *busAddress(int busType);
// The three BACnet boxes: the load's reads and the boxes' setters.
const std::vector<ReadRow> &bacnetReadRows();
const SetterRow *bacnetSetter(int box);

}  // namespace kestiva::config
