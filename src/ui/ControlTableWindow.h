#pragma once
// The base of the windows built from a control table (ui/ControlTable.h):
// a top-level window whose controls are made by ui::ControlBuilder and kept
// by id, and which is its core's ui::ControlView over them. What the user
// does with a control reaches the window's controlClicked and listChosen as
// a user action (held while other work waits on the meter), run as a handler
// of the window and only while it is open (ui/UserActionGate.h); a selection
// the core makes raises nothing. The constructor only builds widgets; the
// load runs once, queued after the first show, so that the registry already
// holds the window, as a handler of it, and not when the window was closed
// meanwhile.
//
// A window whose core has a view of its own, extending ui::ControlView,
// derives from this class and that view; ui::ControlView is a virtual base of
// both, so this class's implementation serves the core's view too.

#include <vector>

#include "ui/ControlBuilder.h"
#include "ui/ControlView.h"
#include "ui/TopLevelWindow.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace kestiva::ui {

class ControlTableWindow : public TopLevelWindow, public virtual ControlView {
    Q_OBJECT
public:
    explicit ControlTableWindow(const QString &name);

    // The control of an id (nullptr for an id the table lacks), and the
    // control as a widget type (nullptr when it is none).
    QWidget *control(int ctl) const;
    template <typename W>
    W *controlAs(int ctl) const {
        return qobject_cast<W *>(control(ctl));
    }
    QLineEdit *box(int ctl) const;
    QComboBox *list(int ctl) const;
    QAbstractButton *button(int ctl) const;

    // ui::ControlView.
    void setControlText(int ctl, const QString &text) override;
    QString controlText(int ctl) const override;
    void showControl(int ctl, bool shown) override;
    bool controlShown(int ctl) const override;
    void enableControl(int ctl, bool enabled) override;
    bool controlEnabled(int ctl) const override;
    int listIndex(int ctl) const override;
    int listCount(int ctl) const override;
    void setListIndex(int ctl, int index) override;
    bool choiceHeld(int ctl) const override;
    void keepBehindHeldChoice(int ctl, int index) override;
    void putBackChoice(int ctl) override;
    bool choiceTakenSince(int ctl, const ChoiceMark &read) const override;
    bool isChecked(int ctl) const override;

protected:
    // Makes the window's controls from its table; entries gives a list's
    // entries.
    void buildControls(
        const ControlTable &table, std::function<QStringList(int ctl)> entries = nullptr,
        ControlBuilder::ListDesignText designText = ControlBuilder::ListDesignText::Placeholder,
        ControlBuilder::ListChoice choice = ControlBuilder::ListChoice::Activated);

    // A box's, button's, command's or check box's click; a user's choice in
    // a list.
    virtual void controlClicked(int /*ctl*/) {}
    virtual void listChosen(int /*ctl*/, int /*index*/) {}
    // The window's own faces and colours of a control, once it is made.
    virtual void dressControl(QWidget * /*control*/, const ControlSpec & /*spec*/) {}

    // At the first show, before it is drawn.
    virtual void firstShown() {}
    // The load (once, queued after the first show).
    virtual void load() {}

    void showEvent(QShowEvent *event) override;

private:
    std::vector<QWidget *> controls_;
    bool loadQueued_ = false;
};

}  // namespace kestiva::ui
