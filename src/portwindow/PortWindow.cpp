#include "portwindow/PortWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "link/Link.h"
#include "platform/SerialPort.h"
#include "portwindow/PortSearch.h"
#include "shared/SettingsKeys.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::portwindow {

namespace {

constexpr int kLastListedPort = 100;

}  // namespace

PortWindow::PortWindow(QWidget *parent) : ui::TopLevelWindow(ui::WindowNames::PortSelect, parent) {
    Label1 = new QLabel(QStringLiteral("Select Com Port"), this);
    Combo_com_select = new QComboBox(this);
    Combo_com_select->setEditable(false);
    Combo_com_select->addItem(QStringLiteral("NONE"));
    for (int n = 1; n <= kLastListedPort; ++n) {
        Combo_com_select->addItem(QStringLiteral("COM%1").arg(n));
    }
    Combo_com_select->setCurrentIndex(-1);
    Combo_com_select->setMaxVisibleItems(12);
    Check_Ok = new ui::PushCheckButton(QStringLiteral("OK"), this);
    Command_ok = new QPushButton(QStringLiteral("OK"), this);
    Command_ok->setEnabled(false);
    Command_ok->setVisible(false);
    Command_cancel = new QPushButton(QStringLiteral("Exit"), this);
    Command_cancel->setEnabled(false);
    Command_cancel->setVisible(false);
    Check_USB_checksum_disabled = new QCheckBox(QStringLiteral("USB checksum disabled"), this);
    Check_USB_checksum_disabled->setEnabled(false);
    Check_USB_checksum_disabled->setVisible(false);
    Check_USB_checksum_disabled->adjustSize();

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Combo_com_select, 1, 0);
    grid->addWidget(Check_Ok, 1, 1);
    setFixedBorder(false);
    ui::fitTexts(this);

    connect(Check_Ok, &ui::PushCheckButton::activated, this, [this] { okAction(); });
    ui::connectUserAction(Command_ok, &QPushButton::clicked, this, [this] { okAction(); });
    // Exit ends the program: a close, never held.
    connect(Command_cancel, &QPushButton::clicked, this, &PortWindow::requestExit);
}

void PortWindow::load() {
    setVersionCaption(QStringLiteral("Com Select"));
    adjustSize();
    centreOnScreen();
    // Each entry's tooltip names the device its number resolves to (the
    // entries' texts stay "COM1", "COM2", ...).
    const QStringList devices = platform::resolvePortDevices(kLastListedPort);
    for (int n = 1; n <= kLastListedPort; ++n) {
        Combo_com_select->setItemData(n, devices.at(n - 1), Qt::ToolTipRole);
    }
    show();

    // The port to search from when none is remembered: port 1 unless one of
    // the search is stored.
    const int start = shared::settings::commPort().readInt();
    // The search pumps events: keep OK and the list out of reach until it is
    // done, so OK cannot hide the window in the middle of it.
    searching_ = true;
    Check_Ok->setEnabled(false);
    Combo_com_select->setEnabled(false);
    // Closing the window ends the program at once, also in the middle of
    // the search: the ports not yet asked are left alone.
    found_ = FindUsbPort(start, [this] { return exitRequested_; });
    searching_ = false;
    if (exitRequested_) {
        return;
    }
    Check_Ok->setEnabled(true);
    Combo_com_select->setEnabled(true);
    if (found_ >= 0 && found_ <= kLastListedPort) {
        Combo_com_select->setCurrentIndex(found_);
    }
    // A port found beyond the list (COM101 to COM255) stays unselected; the
    // user picks one by hand.

    Check_USB_checksum_disabled->setChecked(shared::settings::checksumDisabled().readInt() != 0);
}

bool PortWindow::okAction() {
    if (searching_) {
        return false;
    }
    if (!OpenChosenPort(Combo_com_select->currentIndex(),
                        Check_USB_checksum_disabled->isChecked())) {
        return false;
    }
    hide();
    return true;
}

void PortWindow::requestExit() {
    exitRequested_ = true;
    hide();
    emit programEndRequested();
}

void PortWindow::closeBox(QCloseEvent *event) {
    event->accept();
    requestExit();
}

}  // namespace kestiva::portwindow
