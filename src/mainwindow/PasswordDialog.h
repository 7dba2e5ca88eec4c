#pragma once
// The password dialog (Dialog_Password_Entry): asks for the meter password
// until one is accepted, and again once the meter may have forgotten it
// (shared::passwordStillAccepted), then opens the window of the routing
// code. It exists only between Start_Dialog and the end of CheckPassword (or
// its close box).

#include <QPointer>

#include "ui/TopLevelWindow.h"

class QLabel;
class QLineEdit;

namespace kestiva::ui {
class PushCheckButton;
}

namespace kestiva::mainwindow {

class PasswordDialog : public ui::TopLevelWindow {
    Q_OBJECT
public:
    // The only way in. While the password accepted still holds it routes at
    // once and shows nothing; otherwise it shows a fresh dialog on top of all
    // windows, centred on the main window, and disables the main window when
    // the caller is the main window.
    static void Start_Dialog(int callerFormIndex, int nextFormIndex);

    // The dialog now up, if any.
    static PasswordDialog *current();

    // Tries the typed text and routes or reports; the dialog unloads after.
    void CheckPassword();

    QLabel *Label_Password_Entry;
    QLineEdit *Text_Password;
    ui::PushCheckButton *Check_Enter;

    int callerFormIndex() const { return caller_; }
    int nextFormIndex() const { return next_; }

protected:
    void aboutToUnload() override;
    void showEvent(QShowEvent *event) override;

private:
    PasswordDialog();

    int caller_ = 0;
    int next_ = 0;
    bool checking_ = false;  // CheckPassword waits for the meter
};

}  // namespace kestiva::mainwindow
