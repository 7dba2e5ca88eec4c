#pragma once
// Form_Simulation, the simulation window: three value boxes with their
// enable boxes, the start and halt button and the hidden Exit button, wired
// to SimulationCore. The main loop opens it (routing code 16). The close box
// and Exit are the user's close (the login goes back first); a close from
// code only unloads it.

#include "config/FormWindow.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kestiva::ui {
class PushCheckButton;
}

namespace kestiva::config {

class SimulationCore;

class SimulationWindow : public FormWindow {
    Q_OBJECT
public:
    SimulationWindow();

    SimulationCore &core() { return *core_; }

    ui::PushCheckButton *Check_Start_Sim;
    QCheckBox *Check_flow_sim;
    QCheckBox *Check_temp_sim;
    QCheckBox *Check_csv_sim;
    QPushButton *Command_exit;  // hidden: the user's close

protected:
    void load() override;
    void boxClicked(int ctl) override;
    void closeBox(QCloseEvent *event) override;
    void aboutToUnload() override;

private:
    void userClose();

    SimulationCore *core_;
    bool closing_ = false;
};

}  // namespace kestiva::config
