#pragma once
// Keys reach the control the user chose, or none. When the program's work
// disables or hides the control that has the keyboard focus (a list that is
// off while its choice goes to the meter, a window disabled under another),
// Qt hands the focus on to the next control of the window, at once or when
// the window is next activated, and what the user types then would change a
// control they never clicked or tabbed into.
//
// In the program's windows (TopLevelWindow) the keeper knows, per window,
// the control its keys belong to: the one that has its focus. Once work
// takes that control away, the window's focus is kept for it: no other
// control of the window takes the focus that Qt hands on, nor the focus
// the window's activation gives, so keys typed meanwhile go nowhere, as Qt
// drops input to a disabled control (and the user action gate drops a held
// click on one). Only the user's own choice of another control (a click, Tab
// or Backtab, a shortcut) ends that. The control takes the focus back once
// it is enabled and shown again. Dialogs and boxes keep Qt's way.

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

    // The control window's focus is kept for while it is taken (nullptr:
    // none is taken).
    QWidget *keptFor(const QWidget *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A program window, and the control its keys belong to.
    struct WindowFocus {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        bool kept = false;  // control is taken: no other control takes the focus
    };

    explicit FocusKeeper(QObject *parent);
    void focusChanged(QWidget *old, QWidget *now);
    void controlChanged(QWidget *control);
    WindowFocus *entryOf(const QWidget *window);
    WindowFocus &entryFor(QWidget *window);

    std::vector<WindowFocus> windows_;
    QPointer<QWidget> lastFocusIn_;  // the widget of the last focus-in, and why
    int lastReason_ = 0;
    bool givingBack_ = false;
};

}  // namespace kestiva::ui
