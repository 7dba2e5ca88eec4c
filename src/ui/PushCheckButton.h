#pragma once
// The program's buttons: a check box drawn as a push button. A click that
// finds the box checked unchecks it and does nothing else; the uncheck raises
// the click that runs the action. So one user click runs the action once and
// the button pops back up before the action starts.
//
// The action is a user action (ui/UserActionGate.h): a click that comes
// while other work waits on the meter is held until that work has returned.
// A button that answers a wait (the file window's OK and Exit), or that only
// switches repeating work on or off, is never held (setNeverHeld).

#include <QPushButton>

namespace kestiva::ui {

class PushCheckButton : public QPushButton {
    Q_OBJECT
public:
    explicit PushCheckButton(const QString &caption = QString(), QWidget *parent = nullptr);

    // Runs one user click from code (what a test or a hidden duplicate does).
    void press();

    // The button's action runs at once, never held: it answers the wait it
    // belongs to (the file window's OK and Exit), or it only switches
    // repeating work on or off and never talks to the meter itself (the
    // parameter table's scan), so it may run inside another's wait.
    void setNeverHeld(bool on) { neverHeld_ = on; }
    bool neverHeld() const { return neverHeld_; }

    // The button stops work that goes on after its window's close (the zero
    // window's Stop): a click held while the window was open is not dropped
    // by the close (ui/UserActionGate.h, OnClose::Keep).
    void setKeptThroughClose(bool on) { keptThroughClose_ = on; }
    bool keptThroughClose() const { return keptThroughClose_; }

signals:
    // The action: once per user click, with the button already up again.
    void activated();

private:
    void onToggled(bool checked);
    bool neverHeld_ = false;
    bool keptThroughClose_ = false;
};

}  // namespace kestiva::ui
