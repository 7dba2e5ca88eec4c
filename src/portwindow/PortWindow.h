#pragma once
// The port window (Form_com_select): shown once at start-up. Its load
// searches the COM ports for the meter and preselects the port found; OK
// opens the chosen port for the link, stores the port and checksum settings
// and sets CommEnabled. Closing it (or its hidden Exit button) ends the program.

#include "ui/TopLevelWindow.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QPushButton;

namespace kestiva::ui {
class PushCheckButton;
}

namespace kestiva::portwindow {

class PortWindow : public ui::TopLevelWindow {
    Q_OBJECT
public:
    explicit PortWindow(QWidget *parent = nullptr);

    // Form_Load: caption, show, meter search, preselection, checksum box.
    void load();

    // The OK action (after the push-button convention). False when the port
    // could not be opened ("Invalid Port !"); the window then stays.
    bool okAction();

    // True once the user asked to end the program (close box or Exit).
    bool exitRequested() const { return exitRequested_; }
    int foundPort() const { return found_; }
    bool searching() const { return searching_; }

    QComboBox *Combo_com_select;
    ui::PushCheckButton *Check_Ok;
    QPushButton *Command_ok;                 // hidden duplicate of OK
    QPushButton *Command_cancel;             // hidden "Exit"
    QCheckBox *Check_USB_checksum_disabled;  // hidden: set only through the setting
    QLabel *Label1;

signals:
    void programEndRequested();

protected:
    void closeBox(QCloseEvent *event) override;

private:
    void requestExit();

    bool exitRequested_ = false;
    bool searching_ = false;
    int found_ = 0;
};

}  // namespace kestiva::portwindow
