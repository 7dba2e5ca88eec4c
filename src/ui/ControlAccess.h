#pragma once
// What the windows' views do to their controls by type, in one place: the
// text of a box, label, button or list, a list's quiet selection, and a click
// that counts on the mouse button's release over a control (the setting
// boxes' "Click").

#include <QObject>
#include <QString>
#include <functional>

#include "ui/ListCodes.h"

class QColor;
class QComboBox;
class QWidget;

namespace kestiva::ui {

// A box's text (shown from its start), a label's or a button's caption;
// other controls are left as they are.
void setControlText(QWidget *control, const QString &text);
// The same texts; for a list what it shows: its selected entry, or while
// none is selected its edit text when it is editable, else its placeholder
// (the design text either way).
QString controlText(const QWidget *control);
// Selects a list's entry (-1: none) without raising any of its handlers.
// It is what the list shows apart from a choice of the user's not yet taken
// (below).
void selectQuietly(QComboBox *list, int index);

// A user's choice in a list (the signal: activated or currentIndexChanged)
// as a user action of the list (ui/UserActionGate.h), chosen taking the
// entry's index. A list shows a choice of the user's only while it may still
// go to the meter, or once its handler has taken it; otherwise it shows
// again what it showed before: the window's own last selection
// (selectQuietly), or the last choice whose handler ran. So a held choice
// that is dropped (its window under another window's modal box, the list off
// by then) puts the list back, unless a later choice of the same list is
// still held; and a handler that does not take its choice (a window still
// loading) puts it back with putBackChoice. The list's context is the
// window the connection ends with.
QMetaObject::Connection connectListChoice(QComboBox *list, void (QComboBox::*signal)(int),
                                          QWidget *context, std::function<void(int)> chosen);
// From the handler of a choice in list: the choice is not taken, and the
// list shows again what it showed before it; its taken mark is the one
// before that choice again.
void putBackChoice(QComboBox *list);
// Whether the user's last choice in list taken (and not put back) lies after
// read, a ChoiceMark::now() (ui/ListCodes.h) taken before a read of the
// list's code. A held choice goes to the meter as soon as the exchange under
// way has returned, so a refresh's read of the list's code that went out
// before then comes back older than that choice.
bool choiceTakenSince(const QComboBox *list, const ChoiceMark &read);
// While a choice in list is held: index is what the window's own selection
// would show now (a refresh read the meter's code). The list keeps showing
// the user's choice, and shows index should that choice be dropped.
void keepBehindHeldChoice(QComboBox *list, int index);

// A list of a window's own (one not built from a control table) as the list
// rule sees it (ui/ListCodes.h): its entries, its quiet selection, a choice
// of the user's held, the choices taken. A core shows a code read in it with
// ui::showListCode.
class ComboCodeList : public CodeList {
public:
    explicit ComboCodeList(QComboBox *list) : list_(list) {}

    int entryCount() const override;
    int shownIndex() const override;
    void selectQuietly(int index) override;
    bool choiceHeld() const override;
    void keepBehindHeldChoice(int index) override;
    bool choiceTakenSince(const ChoiceMark &read) const override;

private:
    QComboBox *list_;
};

// The property that carries a control's id in the windows built from a
// control table.
inline constexpr char kControlIdProperty[] = "kestivaControl";

// Fills a control's background (its base and window roles) with colour.
void setBackground(QWidget *control, const QColor &colour);

// Calls clicked(control) when the left mouse button is released over an
// enabled control it watches, as a user action of the control's window
// (ui/UserActionGate.h: held while other work waits on the meter).
class ClickOnRelease : public QObject {
    Q_OBJECT
public:
    ClickOnRelease(std::function<void(QWidget *)> clicked, QObject *parent);
    void watch(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> clicked_;
};

}  // namespace kestiva::ui
