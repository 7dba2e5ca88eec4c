#pragma once
// What a window's core needs of its controls, by id: texts, visibility,
// enabled state, list selections and check boxes. Each window names its
// controls in an enum of its own; the window implements the view with
// widgets, tests with plain values. A window's own view extends this one
// with what only it has, as a virtual base (`public virtual ui::ControlView`),
// so that ui::ControlTableWindow's implementation of it serves that view.

#include <QString>

namespace kestiva::ui {

class ControlView {
public:
    virtual ~ControlView() = default;

    virtual void setControlText(int ctl, const QString &text) = 0;
    virtual QString controlText(int ctl) const = 0;
    // A control's own shown state (a shown control inside a hidden frame
    // still cannot be seen).
    virtual void showControl(int ctl, bool shown) = 0;
    virtual bool controlShown(int ctl) const = 0;
    virtual void enableControl(int ctl, bool enabled) = 0;
    virtual bool controlEnabled(int ctl) const = 0;

    // A list's selection (-1: no entry). setListIndex changes it without
    // raising the list's handler; the core raises it when it should.
    virtual int listIndex(int ctl) const = 0;
    virtual int listCount(int ctl) const = 0;
    virtual void setListIndex(int ctl, int index) = 0;
    // The user has chosen an entry of the list, and the choice is still held
    // behind work under way (ui/UserActionGate.h). A refresh that selects the
    // meter's code leaves such a list as the user set it (the choice goes to
    // the meter in its turn), telling it that code instead with
    // keepBehindHeldChoice: should the choice be dropped, the list shows it.
    virtual bool choiceHeld(int /*ctl*/) const { return false; }
    virtual void keepBehindHeldChoice(int /*ctl*/, int /*index*/) {}
    // From the handler of the user's choice in a list that does not take it
    // (a window still loading): the list shows again what it showed before
    // that choice. A list never shows a choice the meter did not get.
    virtual void putBackChoice(int ctl) = 0;
    // The user's choice in the list was taken after mark (listChoicesTaken()
    // read before a read of the list's code went out): the code read is older
    // than that choice, which the list and the meter keep.
    virtual bool choiceTakenSince(int /*ctl*/, quint64 /*mark*/) const { return false; }

    // A check box's state (false for a control that is none).
    virtual bool isChecked(int ctl) const = 0;
};

// The user's list choices taken so far in the program, each counted as its
// handler starts (countListChoiceTaken, by the window kit's lists). A held
// choice goes to the meter as soon as the exchange under way has returned,
// so a refresh's read of a list's code that went out before then comes back
// older than that choice: a mark read before the read tells
// (ControlView::choiceTakenSince).
quint64 listChoicesTaken();
// One more choice taken; returns the new count.
quint64 countListChoiceTaken();

}  // namespace kestiva::ui
