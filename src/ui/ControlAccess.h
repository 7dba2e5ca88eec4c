#pragma once
// What the windows' views do to their controls by type, in one place: the
// text of a box, label, button or list, a list's quiet selection, and a click
// that counts on the mouse button's release over a control (the setting
// boxes' "Click").

#include <QObject>
#include <QString>
#include <functional>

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
void selectQuietly(QComboBox *list, int index);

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
