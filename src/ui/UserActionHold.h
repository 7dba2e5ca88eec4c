#pragma once
// Work inside whose waits user actions are held (ui/UserActionGate.h), though
// it is not an exchange with the meter: the main loop's tick work, whose
// pause before the unit reads counts with it, every window's timer tick
// (WindowLife::connectTick), and a search of the verification log, which
// lets the event loop take turns. Without widgets,
// so a window's core can hold them too. Actions are held while at least one
// hold lives; the end of the outermost lets the gate run what it held at the
// next pump.

namespace kestiva::ui {

class UserActionHold {
public:
    UserActionHold();
    ~UserActionHold();
    UserActionHold(const UserActionHold &) = delete;
    UserActionHold &operator=(const UserActionHold &) = delete;

    // At least one hold lives.
    static bool active();
    // What runs when the outermost hold ends (the gate's next look at the
    // actions it held); set once by the gate.
    static void setOutermostEnded(void (*ended)());
};

}  // namespace kestiva::ui
