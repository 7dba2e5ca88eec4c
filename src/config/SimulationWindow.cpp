/*
 * Hosts SimulationCore as a Qt window. It builds the controls from simulationControls(), fixes the
 * size and border, and binds the core's close rule. It then routes clicks and close events to the
 * core. The core is parented to the window, so it is deleted with it.
 */
#include "config/SimulationWindow.h"

#include <QCloseEvent>

#include "config/SimulationCore.h"
#include "ui/MainWindowControl.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

SimulationWindow::SimulationWindow()
    : ui::ControlTableWindow(ui::WindowNames::Simulation),
      core_(new SimulationCore(
          *this,
          [] {
              // The main window is looked up on each call. If no main window exists, the timer
              // pointer is nullptr and the core leaves the timer alone.
              ui::MainWindowControl *main = ui::mainWindowControl();
              return main != nullptr ? &main->mainTimer() : nullptr;
          },
          this)) {
    // Ties the window's close and deletion to the core's WindowLife, so handlers still running
    // delay the deletion.
    bindLife(core_->life());
    setProductCaption(QStringLiteral("Simulation"));
    buildControls(simulationControls());
    setFixedSizeTwips(6435, 1995);
    setFixedBorder(true);
    ui::fitTexts(this);
}

void SimulationWindow::load() {
    core_->load();
}

void SimulationWindow::controlClicked(int ctl) {
    switch (ctl) {
        case SimCtl::Check_csv_sim:
        case SimCtl::Check_flow_sim:
            core_->exclusiveBoxClicked();
            break;
        case SimCtl::Check_Start_Sim:
            core_->startClicked();
            break;
        case SimCtl::Command_exit:  // the window's close: never held
            userClose();
            break;
        // Every other id lands here, value boxes and Check_temp_sim alike. valueBoxClicked ignores
        // the ids that are not value boxes.
        default:
            core_->valueBoxClicked(ctl);
            break;
    }
}

void SimulationWindow::closeBox(QCloseEvent *event) {
    // A spontaneous close comes from the window system, such as the close box, and counts as the
    // user's close. A close from code goes to the base class and sends no login.
    if (event->spontaneous()) {
        event->accept();
        userClose();
    } else {
        ui::ControlTableWindow::closeBox(event);  // from code: no login goes out
    }
}

void SimulationWindow::userClose() {
    core_->userClose();  // closes the window by its rule, then waits on the meter
}

}  // namespace kestiva::config
