/*
 * Builds the configuration window's controls from the control table and passes their clicks and
 * list choices to a ConfigureCore, which reaches back through this window as its ConfigView. The
 * window's close is bound to the core's life rule. Loading runs the core's load and then its
 * activation, and each later gain of focus activates it again. Buttons for the calibration table,
 * serial port and display open those windows through the window registry.
 */
#include "config/ConfigureWindow.h"

#include <QGuiApplication>

#include "config/ConfigureControls.h"
#include "config/ConfigureCore.h"
#include "config/UserTables.h"
#include "filewindow/FileSelectWindow.h"
#include "platform/Clock.h"
#include "platform/Printing.h"
#include "ui/ControlAccess.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

// isRed compares a caption's text colour with this exact value, so paintRed must use it for a
// caption to count as red.
const QColor kAlarmRed(255, 0, 0);
const QColor kWindowBackground(250, 250, 250);

// A caption's text in red, or in black.
void paintRed(QWidget *control, bool red) {
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, red ? kAlarmRed : QColor(Qt::black));
    control->setPalette(p);
}

}  // namespace

ConfigureWindow::ConfigureWindow()
    : ui::ControlTableWindow(WindowNames::UserConfigure), core_(new ConfigureCore(*this, this)) {
    bindLife(core_->life());
    setVersionCaption(QStringLiteral("Configure"));
    setFixedBorder(false);
    setFixedSizeTwips(17325, 10320);
    ui::setBackground(this, kWindowBackground);
    buildControls(
        configureControls(), [](int ctl) { return listEntries(ctl); },
        ui::ControlBuilder::ListDesignText::EditText, ui::ControlBuilder::ListChoice::IndexChanged);
    enableControl(Ctl::Check_Print_Form, false);
    ui::fitTexts(this);
}

// Undoes each wait cursor still set. For example, two setBusy(true) calls without their
// setBusy(false) give two restoreOverrideCursor calls here, so the application is not left with a
// wait pointer.
ConfigureWindow::~ConfigureWindow() {
    while (busyPointers_ > 0) {
        setBusy(false);
    }
}

void ConfigureWindow::dressControl(QWidget *control, const ui::ControlSpec &spec) {
    // Plain controls keep their default look. Only Shaded and Alarm faces are changed here.
    if (spec.face == ConfigFace::Shaded) {
        ui::setBackground(control, ui::kShadedBackground);
    } else if (spec.face == ConfigFace::Alarm) {
        paintRed(control, true);
    }
}

// ---- The controls' actions ----

void ConfigureWindow::controlClicked(int ctl) {
    switch (ctl) {
        case Ctl::Check_reset_total:
            core_->resetTotal();
            break;
        case Ctl::Check_Set_Database_CRC:
            core_->resetCrc();
            break;
        case Ctl::Check_kfactor_table:
            openWindow(WindowNames::CalCurve1);
            break;
        case Ctl::Check_rs485:
            openWindow(WindowNames::SerialCom);
            break;
        case Ctl::Check_display:
            openDisplayWindow();
            break;
        case Ctl::Check_Print_Form:
            platform::printWindowImage(*this);
            break;
        case Ctl::Command_exit:  // the close box's close: never held
            unload();
            break;
        case Ctl::Command_save_cfg:
            core_->saveConfig(&filewindow::SelectFilename);
            break;
        case Ctl::Command_recall_cfg:
            core_->recallConfig(&filewindow::SelectFilename);
            break;
        default:
            // Any other control goes to the setters. setterClicked returns at once for a box that
            // has no user setter row.
            core_->setterClicked(ctl);
            break;
    }
}

void ConfigureWindow::listChosen(int ctl, int index) {
    core_->listChosen(ctl, index);
}

// ---- ConfigView ----

void ConfigureWindow::setRed(int ctl, bool red) {
    paintRed(control(ctl), red);
}

bool ConfigureWindow::isRed(int ctl) const {
    return control(ctl)->palette().color(QPalette::WindowText) == kAlarmRed;
}

// Qt stacks override cursors, so the counter keeps restores matched one for one with sets. A
// setBusy(false) with none pending does nothing.
void ConfigureWindow::setBusy(bool busy) {
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyPointers_;
    } else if (busyPointers_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyPointers_;
    }
}

// ---- Events ----

void ConfigureWindow::firstShown() {
    centreOnScreen();
}

void ConfigureWindow::load() {
    // Load must come first, because activate returns at once until the core is loaded.
    core_->load();
    core_->activate();
}

void ConfigureWindow::changeEvent(QEvent *event) {
    // Acts only when the window gains activation, not when it loses it. activate itself skips
    // nested calls and calls after a close.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        life().runWhileOpen([this] { core_->activate(); });
    }
    ui::ControlTableWindow::changeEvent(event);
}

// ---- Buttons that open windows ----

void ConfigureWindow::openWindow(const QString &name) {
    windows().show(name);  // nothing happens while that window is not plugged in
}

void ConfigureWindow::openDisplayWindow() {
    QWidget *display = windows().window(WindowNames::Display);
    if (display == nullptr) {
        return;  // not plugged in
    }
    if (!display->isVisible()) {
        // On top before it first shows (a flag set on a shown window hides
        // it), centred on this window.
        display->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Takes the larger of the frame size and the widget size in each dimension, so that a
        // window not yet shown is still centred on a sensible size.
        const QSize its = display->frameGeometry().size().expandedTo(display->size());
        // The top-left corner is this window's centre minus half the display's size. For example,
        // a 400×300 display with this window centred at (800, 500) is placed at (600, 350).
        display->move(frameGeometry().center() - QPoint(its.width() / 2, its.height() / 2));
    }
    // The display window enables this window again when it closes.
    setEnabled(false);
    display->show();
    display->raise();
    display->activateWindow();
}

}  // namespace kestiva::config
