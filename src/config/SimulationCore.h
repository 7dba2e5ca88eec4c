#pragma once
// The simulation window's logic without widgets (Form_Simulation): the load
// (a factory-level login for as long as the window is open, the three
// simulation values, the simulation state), the start and halt button, the
// CSV and flow exclusion, the three value boxes, and the main timer around
// the load and the user's close.
//
// The main timer (tmrCharts) is off while the load's and the close's
// requests go out: a main-loop tick nests inside every wait while it runs and
// could starve them. The load turns it on after its last request; the
// window's close clears SimulationOpen and turns it on.
//
// The core holds the window's close rule (ui/WindowLife.h). The user's close
// comes first as this window's own step: from its start every other handler
// stops at its next check, the login goes back, and then the window closes by
// the rule.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "ui/ControlTable.h"
#include "ui/ControlView.h"
#include "ui/WindowLife.h"

namespace kestiva::platform {
class Poller;
}

namespace kestiva::config {

// The window's controls, named as in its layout.
namespace SimCtl {
enum : int {
    txtFlow,
    Check_flow_sim,
    txtTemperature,
    Check_temp_sim,
    txtCSV,
    Check_csv_sim,
    Check_Start_Sim,
    Command_exit,  // hidden: the user's close
    Frame1_0,      // the frames of the three boxes
    Frame1_1,
    Frame1_2,
    Count
};
}  // namespace SimCtl

// A value box: its parameter (set as "S 045 " and the typed text, read as
// "R 045"), the input box's prompt and title.
struct SimulationBox {
    int box;
    int enable;  // its enable box
    int prm;
    QString frame;  // the caption of the box's frame
    QString check;  // its enable box's caption
    QString prompt;
    QString title;
};
// Flow, temperature, CSV: the window's order.
const std::vector<SimulationBox> &simulationBoxes();
// The window's controls as designed: a frame for each box with its caption,
// box and enable box, the start and halt button and the hidden Exit button.
const ui::ControlTable &simulationControls();

inline const QString kStartSimulation = QStringLiteral("&Start Simulation");
inline const QString kHaltSimulation = QStringLiteral("&Halt Simulation");

class SimulationCore : public QObject {
    Q_OBJECT
public:
    // The main window's timer, or nullptr when there is none.
    using MainTimer = std::function<platform::Poller *()>;

    SimulationCore(ui::ControlView &view, MainTimer mainTimer, QObject *parent = nullptr);

    // Form_Load: "S 024 " and FactoryAccessCode (none without a code), "R 045",
    // "R 058", "R 046" into their boxes, "R 100" into the button's caption;
    // then the main timer goes on.
    void load();
    bool loadEnded() const { return loadEnded_; }
    bool loggedIn() const { return loggedIn_; }

    // A click of "CSV enable" or "Flow enable": each is enabled exactly
    // when the other is not checked ("Temp enable" goes with either).
    void exclusiveBoxClicked();
    // Check_Start_Sim: starts or halts by its caption.
    void startClicked();
    void valueBoxClicked(int box);

    // The user's close (close box, Command_exit): with the main timer off,
    // the login the load made goes back to the user's ("S 024 " and the
    // password, "S 24 ?" when none is known). The window closes by its rule
    // first: hidden and released at once, deleted once the login has
    // returned.
    void userClose();
    // The window's close rule. Its close (the user's, or from code): nothing
    // more is touched or sent but the user's close's login; SimulationOpen is
    // cleared, and the main timer goes on once the last handler (that login
    // among them) has returned.
    ui::WindowLife &life() { return life_; }
    // The user's close has begun, or the window is closed.
    bool closed() const { return userClosing_ || !life_.isOpen(); }

private:
    // What a handler checks after each exchange: the window still open and
    // the user's close not begun (the check outlives the window).
    std::function<bool()> stillOpen() const;
    void windowClosed();
    void windowFinished();
    void start();
    void halt();
    void readValue(const SimulationBox &row);
    void setMainTimer(bool on);
    void applyExclusion();

    ui::WindowLife life_;
    ui::ControlView &view_;
    MainTimer mainTimer_;
    bool loadEnded_ = false;
    bool loggedIn_ = false;
    bool userClosing_ = false;
};

}  // namespace kestiva::config
