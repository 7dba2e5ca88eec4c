/*
 * Builds the display-line window at a fixed size from displayControls and passes its load and list
 * choices to DisplayCore, whose close rule it binds. On unload it re-enables the user
 * configuration window if that is still loaded, and whenever it shows or activates it takes the
 * keyboard focus itself.
 */
#include "config/DisplayWindow.h"

#include <QEvent>
#include "config/DisplayCore.h"
#include "platform/Clock.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

DisplayWindow::DisplayWindow()
    : ui::ControlTableWindow(ui::WindowNames::Display), core_(new DisplayCore(*this, this)) {
    bindLife(core_->life());
    setWindowTitle(QStringLiteral("Display"));
    setFixedBorder(false);
    setFixedSizeTwips(4245, 2685);
    buildControls(displayControls(), [](int ctl) { return displayListEntries(ctl); });
    ui::fitTexts(this);
}

void DisplayWindow::load() {
    core_->load();
}

void DisplayWindow::listChosen(int ctl, int index) {
    core_->listChosen(ctl, index);
}

void DisplayWindow::aboutToUnload() {
    if (QWidget *configure = ui::windows().loaded(ui::WindowNames::UserConfigure)) {
        configure->setEnabled(true);
    }
}

void DisplayWindow::showEvent(QShowEvent *event) {
    ui::ControlTableWindow::showEvent(event);
    // The window takes the focus when it shows (its opener is disabled).
    platform::ClockTimer::singleShot(0, this, [this] {
        if (!unloading()) {
            activateWindow();
            setFocus(Qt::ActiveWindowFocusReason);
        }
    });
}

void DisplayWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        setFocus(Qt::ActiveWindowFocusReason);
    }
    ui::ControlTableWindow::changeEvent(event);
}

}  // namespace kestiva::config
