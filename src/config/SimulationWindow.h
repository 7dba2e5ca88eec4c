#pragma once
// Form_Simulation, the simulation window: three value boxes with their
// enable boxes, the start and halt button and the hidden Exit button, built
// from its control table (simulationControls) and wired to SimulationCore,
// whose close rule it binds. The main loop opens it (routing code 16). The
// close box and Exit are the user's close (the login goes back first); a
// close from code only unloads it.

#include "ui/ControlTableWindow.h"

namespace kestiva::config {

class SimulationCore;

class SimulationWindow : public ui::ControlTableWindow {
    Q_OBJECT
public:
    SimulationWindow();

    SimulationCore &core() { return *core_; }

protected:
    void load() override;
    void controlClicked(int ctl) override;
    void closeBox(QCloseEvent *event) override;

private:
    void userClose();

    SimulationCore *core_;
};

}  // namespace kestiva::config
