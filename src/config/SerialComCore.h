#pragma once
// The field-bus settings window's logic without widgets (Form_Serial_Com):
// the load with its 1000 ms guard, the choices in the bus type, baud rate
// and parity lists, the address and BACnet boxes, ReadBusAddress and
// EnableBusFields. Every setting is one meter parameter, set and read back
// at once; the window keeps no setting of its own.
//
// Selections the core makes (the load's, a read-back's) never send: the view
// selects without raising a handler, and only a user's choice reaches
// listChosen. The core holds the window's close rule (ui/WindowLife.h): its
// handlers run under it, and after each exchange a handler checks that the
// window is still open and stops when it is not.

#include <QObject>
#include <optional>

#include "config/FieldBusTables.h"
#include "platform/Clock.h"
#include "ui/ControlView.h"
#include "ui/WindowLife.h"

namespace kestiva::config {

class SerialComCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoadGuardMs = 1000;

    explicit SerialComCore(ui::ControlView &view, QObject *parent = nullptr);

    // Form_Load: the guard, then "R 121", "R 122", "R 125" (the address, the
    // BACnet boxes on BACnet) and EnableBusFields. A silent "R 121" ends it
    // with nothing selected, enabled or disabled; another read that gives no
    // code (no reply, no number) leaves its list and its code as they were.
    void load();
    bool loadEnded() const { return loadEnded_; }

    // A user's choice in one of the three lists (ignored while the guard
    // runs: the list shows again what it showed before it).
    void listChosen(int ctl, int index);
    // A click into the address box or a BACnet box.
    void boxClicked(int box);

    // The address of the current bus type into the address box.
    void ReadBusAddress();
    // Enables the fields the bus type uses and disables the others.
    void EnableBusFields(int busType);

    // The window's close rule. Its close: nothing more is touched or sent.
    ui::WindowLife &life() { return life_; }
    void close() { life_.close(); }
    bool closed() const { return !life_.isOpen(); }

    // The load guard (Timer1): runs from the load until its first tick.
    bool guardRunning() const { return Timer1.isActive(); }

    // Window state: the current codes and address.
    int BusTypeCode = 0;
    int BaudCode = 0;
    int ParityCode = 0;
    int Address = 0;

    platform::ClockTimer Timer1;

private:
    void busTypeChosen(int index);
    void baudChosen(int index);
    void parityChosen(int index);
    // Sends a list's code (two blanks before it) and reads the parameter
    // back: the list shows the code the meter holds now, which goes to store
    // (showCode). False when the read-back gave no code (the list keeps the
    // user's choice, the code stored stays), or when the window closed
    // meanwhile.
    bool sendCode(int ctl, int prm, int code, int *store, int (*toIndex)(int) = nullptr);
    // A code read at load or after a choice (none: the read gave none), by a
    // read marked read: the list shows its entry (toIndex, when given, maps
    // the code to it; none for a code the list lacks) by the list rule
    // (ui::ControlView::showListCode). True when the list took the code,
    // which then goes to store.
    bool showCode(int ctl, const ui::ChoiceMark &read, std::optional<int> code, int *store,
                  int (*toIndex)(int) = nullptr);
    void showAddress(bool replied, double value);
    // The bus type, read again when a set of it could not be read back (the
    // meter may hold the new one or the old): true when BusTypeCode is the
    // meter's. A baud rate or an address depends on it, so neither goes out
    // while it is not known.
    bool busTypeKnown();

    ui::WindowLife life_;
    ui::ControlView &view_;
    bool busTypeRead_ = true;  // BusTypeCode is the meter's (false after a failed read-back)
    bool loadEnded_ = false;
};

}  // namespace kestiva::config
