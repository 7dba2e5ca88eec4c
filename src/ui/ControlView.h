#pragma once
// What a window's core needs of its controls, by id: texts, visibility,
// enabled state, list selections and check boxes. Each window names its
// controls in an enum of its own; the window implements the view with
// widgets, tests with plain values. A window's own view extends this one
// with what only it has, as a virtual base (`public virtual ui::ControlView`),
// so that ui::ControlTableWindow's implementation of it serves that view.

#include <QString>
#include <optional>

#include "ui/ListCodes.h"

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
    // behind work under way (ui/UserActionGate.h); while it is: what the
    // window's own selection would show now (the list shows it should that
    // choice be dropped). The list rule uses both (showListCode below).
    virtual bool choiceHeld(int /*ctl*/) const { return false; }
    virtual void keepBehindHeldChoice(int /*ctl*/, int /*index*/) {}
    // From the handler of the user's choice in a list that does not take it
    // (a window still loading): the list shows again what it showed before
    // that choice, and the choice no longer counts as taken. A list never
    // shows a choice the meter did not get.
    virtual void putBackChoice(int ctl) = 0;
    // The user's last choice in the list taken (and not put back) lies after
    // read (ui::ChoiceMark::now() taken before a read of the list's code).
    virtual bool choiceTakenSince(int /*ctl*/, const ChoiceMark & /*read*/) const { return false; }

    // The list rule for list ctl (ui/ListCodes.h): shows the code the read
    // marked read gave (none: no reply, or no number), unless a choice held
    // or taken since keeps the list; a code outside its entries as outside
    // says. What the list did tells whether it took the code.
    ListCodeShown showListCode(int ctl, const ChoiceMark &read, std::optional<int> code,
                               OutsideCode outside = OutsideCode::NoEntry);

    // A check box's state (false for a control that is none).
    virtual bool isChecked(int ctl) const = 0;
};

}  // namespace kestiva::ui
