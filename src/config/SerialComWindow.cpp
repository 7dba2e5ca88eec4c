/*
 * Builds the serial settings window from its control table at a fixed size, binds the core's close
 * rule, and forwards load, clicks and list choices to SerialComCore unchanged.
 */
#include "config/SerialComWindow.h"

#include "config/SerialComCore.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

SerialComWindow::SerialComWindow()
    : ui::ControlTableWindow(ui::WindowNames::SerialCom), core_(new SerialComCore(*this, this)) {
    bindLife(core_->life());
    setProductCaption(QStringLiteral("Configure Serial Com"));
    setFixedBorder(false);
    setFixedSizeTwips(6525, 2340);
    buildControls(serialComControls(), [](int ctl) { return serialComListEntries(ctl); });
    ui::fitTexts(this);
    centreOnScreen();
}

void SerialComWindow::load() {
    core_->load();
}

void SerialComWindow::controlClicked(int ctl) {
    core_->boxClicked(ctl);
}

void SerialComWindow::listChosen(int ctl, int index) {
    core_->listChosen(ctl, index);
}

}  // namespace kestiva::config
