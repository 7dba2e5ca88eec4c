#pragma once
// Keys reach the control the user chose, or none. When the program's work
// disables or hides the control that has the keyboard focus (a list that is
// off while its choice goes to the meter, a window disabled under another),
// Qt hands the focus on to the next control of the window, and what the user
// types meanwhile would change a control they never clicked or tabbed into.
// In the program's windows the focus stays with no control instead: keys
// typed then go nowhere, as Qt drops input to a disabled control (and the
// user action gate drops a held click on one), and the control takes the
// focus back once it is enabled and shown again, unless the user has given
// the focus to another control meanwhile. Dialogs and boxes keep Qt's way.

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace kestiva::ui {

class FocusKeeper : public QObject {
    Q_OBJECT
public:
    // The one keeper of the application, made on the first call (every
    // TopLevelWindow calls it); nullptr before the application exists.
    static FocusKeeper *install();

    // The control the focus is kept for in window (nullptr: none).
    QWidget *keptFor(const QWidget *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusKeeper(QObject *parent);
    void focusChanged(QWidget *old, QWidget *now);
    void giveBack(QWidget *control);

    // A window whose focus is kept for a control that was taken from it.
    struct Kept {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
    };
    std::vector<Kept> kept_;
    bool givingBack_ = false;
};

}  // namespace kestiva::ui
