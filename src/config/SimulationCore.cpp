/*
 * Runs the simulation window's meter traffic and lays out its controls. On load it logs in at
 * factory level when a factory code exists, then reads the three simulation values and the
 * simulation state. The start and halt button sends the mode bits taken from the enable boxes and
 * then a start or halt action. A value box sends the typed text and reads the value back. Every
 * handler holds a WindowLife::Handler and checks stillOpen() after each exchange. loggedIn_ and
 * userClosing_ link load to userClose, which hands the login back.
 */
#include "config/SimulationCore.h"

#include <cmath>

#include "link/Link.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/MeterAccess.h"
#include "shared/SharedState.h"

namespace kestiva::config {

namespace {

using link::Digits;

// Shown when start or halt gets no answer from the meter.
const QString kNoResponseDetected = QStringLiteral("No response detected");

// The simulation's state: what it simulates, 0x80 while it runs.
constexpr int kSimulationParam = 100;

// Linear search by control id. It returns nullptr for any control that is not one of the three
// value boxes, such as an enable box, a frame or a button.
const SimulationBox *boxRow(int box) {
    for (const SimulationBox &row : simulationBoxes()) {
        if (row.box == box) {
            return &row;
        }
    }
    return nullptr;
}

// The simulation mode in a reply to "R 100" as a 16-bit number (0 when
// there is none, or when it lies beyond 16 bits).
int simulationState(const QString &reply) {
    // nearbyint rounds the parsed reply to a whole number: a reply of 129 gives 129, which has bit
    // 0x80 set. A value outside the 16-bit range, such as 40000, gives 0, which load then reads as
    // not simulating.
    const double v = std::nearbyint(link::replyNumber(reply, link::valueColumn(kSimulationParam)));
    return v >= -32768 && v <= 32767 ? static_cast<int>(v) : 0;
}

// The login the user had before the window's: the password entered, else
// the default user password, else an invalid one that drops the level.
QString userLoginRequest() {
    // The entered password is the starting point. When no password is known, the default user
    // password replaces it.
    QString password = shared::access().EnteredPassword;
    if (shared::noPasswordKnown()) {
        password = platform::accessCodes().defaultUserPassword;
    }
    // An empty or "-" password cannot be sent back, so a deliberately invalid login goes out
    // instead.
    if (password.isEmpty() || password == QStringLiteral("-")) {
        return link::setRequest(24, Digits::Plain, QStringLiteral("?"));
    }
    return link::setRequest(24, Digits::Three, password);
}

}  // namespace

// Built once on first call, so the returned reference stays valid for the program's life.
// simulationControls relies on this row order to match its index-aligned frame, place and name
// arrays.
const std::vector<SimulationBox> &simulationBoxes() {
    static const std::vector<SimulationBox> rows = {
        {SimCtl::txtFlow, SimCtl::Check_flow_sim, 45, QStringLiteral("Flow Simulation"),
         QStringLiteral("Flow enable"), QStringLiteral("Enter Flow simulation value:"),
         QStringLiteral("Flow Simulation")},
        {SimCtl::txtTemperature, SimCtl::Check_temp_sim, 46,
         QStringLiteral("Temperature Simulation"), QStringLiteral("Temp enable"),
         QStringLiteral("Enter Temperature simulation value:"),
         QStringLiteral("Temperature Simulation")},
        {SimCtl::txtCSV, SimCtl::Check_csv_sim, 58, QStringLiteral("CSV Simulation"),
         QStringLiteral("CSV enable"), QStringLiteral("Enter CSV simulation value:"),
         QStringLiteral("CSV Simulation")},
    };
    return rows;
}

const ui::ControlTable &simulationControls() {
    using K = ui::ControlKind;
    // The immediately invoked lambda runs once, on the first call.
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        // The three frames side by side, each with its caption, box and enable box.
        const int frames[] = {SimCtl::Frame1_0, SimCtl::Frame1_1, SimCtl::Frame1_2};
        // Each frame's first field is its left edge and its third is its width. The first frame
        // starts at 165 and is 1890 wide, so its children start at 165+135=300 and are
        // 1890-270=1620 wide, leaving 135 on each side.
        const ui::TwipsRect places[] = {
            {165, 165, 1890, 1260}, {2145, 165, 2145, 1260}, {4380, 165, 1890, 1260}};
        // These names, frames and places are indexed by k, in the same order as simulationBoxes().
        // Reordering the rows means reordering all of these arrays as well.
        const char *const boxNames[] = {"txtFlow", "txtTemperature", "txtCSV"};
        const char *const checkNames[] = {"Check_flow_sim", "Check_temp_sim", "Check_csv_sim"};
        // frames, places and the name arrays have three entries each, so simulationBoxes() must
        // not grow beyond three rows.
        for (size_t k = 0; k < simulationBoxes().size(); ++k) {
            const SimulationBox &row = simulationBoxes()[k];
            const ui::TwipsRect f = places[k];
            const int inner = f.width - 270;
            t.add(frames[k], QStringLiteral("Frame1_%1").arg(k), K::Frame, -1, QString(), f);
            // The caption label has no control id (-1), so no code can address it later.
            t.add(-1, QString(), K::Label, frames[k], row.frame, {f.left + 135, 300, inner, 195})
                .font.bold = true;
            // Each box shows "0" until load reads the meter's value.
            t.add(row.box, QString::fromLatin1(boxNames[k]), K::ValueBox, frames[k],
                  QStringLiteral("0"), {f.left + 135, 585, inner, 330});
            t.add(row.enable, QString::fromLatin1(checkNames[k]), K::CheckBox, frames[k], row.check,
                  {f.left + 135, 1005, inner, 285});
        }
        // The button sits under the middle frame and the hidden Exit button under the third. The
        // button's caption is what startClicked reads to choose between start and halt.
        t.add(SimCtl::Check_Start_Sim, QStringLiteral("Check_Start_Sim"), K::Button, -1,
              QStringLiteral("Start Simulation"), {2145, 1515, 2145, 315});
        t.add(SimCtl::Command_exit, QStringLiteral("Command_exit"), K::CloseCommand, -1,
              QStringLiteral("E&xit"), {4380, 1515, 1890, 315})
            .hidden = true;
        return t;
    }();
    return table;
}

SimulationCore::SimulationCore(ui::ControlView &view, MainTimer mainTimer, QObject *parent)
    : QObject(parent), view_(view), mainTimer_(std::move(mainTimer)) {
    // closing clears SimulationOpen, and finished turns the main timer back on once the window is
    // done.
    connect(&life_, &ui::WindowLife::closing, this, &SimulationCore::windowClosed);
    connect(&life_, &ui::WindowLife::finished, this, &SimulationCore::windowFinished);
}

std::function<bool()> SimulationCore::stillOpen() const {
    // The lambda keeps its own copy of life_'s check. Because bool(open) is tested first,
    // userClosing_ is only read while that check holds.
    return [open = life_.stillOpen(), this] { return bool(open) && !userClosing_; };
}

void SimulationCore::setMainTimer(bool on) {
    // Both an empty MainTimer and one that returns nullptr leave the timer untouched.
    if (platform::Poller *timer = mainTimer_ ? mainTimer_() : nullptr) {
        timer->setEnabled(on);
    }
}

void SimulationCore::readValue(const SimulationBox &row) {
    const auto open = stillOpen();
    QString reply;
    // A failed read (ok false) empties the box instead of leaving the previous value.
    const bool ok = link::MeterTransaction(link::readRequest(row.prm), reply);
    if (open()) {
        // No reply leaves the box empty.
        view_.setControlText(row.box,
                             ok ? link::replyFrom(reply, link::valueColumn(row.prm)) : QString());
    }
}

// ---- Load ----

void SimulationCore::load() {
    // Held for the whole load, so the window's close rule waits for it to return before finishing.
    const ui::WindowLife::Handler running(life_);
    const auto open = stillOpen();
    setMainTimer(false);  // the hand-off stopped it; nothing of ours goes out beside it
    // Without a factory code no login is made and loggedIn_ stays false, so userClose later sends
    // nothing.
    const QString factory = platform::accessCodes().factoryAccessCode;
    if (!factory.isEmpty()) {
        // loggedIn_ is set before the login goes out. A user close that arrives during this wait
        // therefore still hands the login back.
        loggedIn_ = true;
        QString reply;
        link::SendSetCommand(link::setRequest(24, Digits::Three, factory), reply);
        if (!open()) {
            return;
        }
    }
    // Read in the order flow, CSV, temperature (parameters 45, 58, 46), not in the window's order.
    for (int box : {SimCtl::txtFlow, SimCtl::txtCSV, SimCtl::txtTemperature}) {
        readValue(*boxRow(box));
        if (!open()) {
            return;
        }
    }
    const link::Reply state = link::transaction(link::readRequest(kSimulationParam));
    if (!open()) {
        return;
    }
    // Example: a state of 0x81 has bit 0x80 set, so the caption becomes "&Halt Simulation". A
    // state of 0x01 gives "&Start Simulation".
    const bool simulating = (simulationState(state.text) & 0x80) != 0;
    view_.setControlText(SimCtl::Check_Start_Sim, simulating ? kHaltSimulation : kStartSimulation);
    // This is reached only when every read finished with the window still open. An early return
    // leaves loadEnded_ false and the timer off until windowFinished turns it on.
    loadEnded_ = true;
    setMainTimer(true);
}

// ---- Enable boxes ----

void SimulationCore::applyExclusion() {
    // Each box is enabled only when the other is unchecked. With both unchecked, both stay
    // enabled, so a click can never leave both checked.
    view_.enableControl(SimCtl::Check_flow_sim, !view_.isChecked(SimCtl::Check_csv_sim));
    view_.enableControl(SimCtl::Check_csv_sim, !view_.isChecked(SimCtl::Check_flow_sim));
}

void SimulationCore::exclusiveBoxClicked() {
    if (!closed()) {
        applyExclusion();
    }
}

// ---- Start and halt ----

void SimulationCore::startClicked() {
    if (closed()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    QString caption = view_.controlText(SimCtl::Check_Start_Sim);
    // The access-key marker is removed before comparing, so "&Start Simulation" matches. Any other
    // caption, "&Halt Simulation" included, leads to halt.
    caption.remove(u'&');
    if (caption == QStringLiteral("Start Simulation")) {
        start();
    } else {
        halt();
    }
}

void SimulationCore::start() {
    const auto open = stillOpen();
    // Mode bits are CSV=1, flow=2, temperature=4. For example, flow plus temperature gives 6,
    // which is sent as parameter 100 in three-digit form.
    const int mode = (view_.isChecked(SimCtl::Check_csv_sim) ? 1 : 0) +
                     (view_.isChecked(SimCtl::Check_flow_sim) ? 2 : 0) +
                     (view_.isChecked(SimCtl::Check_temp_sim) ? 4 : 0);
    QString reply;
    // The outcome of setting the mode is not checked. Only action 3 decides whether the start
    // succeeded.
    link::MeterTransaction(link::setRequest(kSimulationParam, Digits::Three, QString::number(mode)),
                           reply);
    if (!open()) {
        return;
    }
    const bool started = link::MeterTransaction(link::actionRequest(3), reply);
    if (!open()) {
        return;
    }
    if (!started) {
        platform::messageBox(kNoResponseDetected, platform::Buttons::Ok);
        return;  // the caption and the enable boxes stay
    }
    view_.setControlText(SimCtl::Check_Start_Sim, kHaltSimulation);
    // While simulating, all three enable boxes are disabled, so the mode cannot change until halt
    // re-enables them.
    for (int check : {SimCtl::Check_csv_sim, SimCtl::Check_flow_sim, SimCtl::Check_temp_sim}) {
        view_.enableControl(check, false);
    }
}

void SimulationCore::halt() {
    const auto open = stillOpen();
    QString reply;
    link::SendSetCommand(link::actionRequest(4), reply);
    // Success is judged by a non-empty reply, not by a return value. It is taken before the next
    // exchange reuses reply.
    const bool halted = !reply.isEmpty();
    if (!open()) {
        return;
    }
    link::SendSetCommand(link::readRequest(kSimulationParam), reply);  // its reply is not used
    if (!open()) {
        return;
    }
    if (!halted) {
        platform::messageBox(kNoResponseDetected, platform::Buttons::Ok);
        return;
    }
    view_.setControlText(SimCtl::Check_Start_Sim, kStartSimulation);
    // The enable boxes come back, CSV and flow still excluding each other.
    view_.enableControl(SimCtl::Check_temp_sim, true);
    applyExclusion();
}

// ---- Value boxes ----

void SimulationCore::valueBoxClicked(int box) {
    // Any click the window routes here for a control that is not a value box, such as
    // Check_temp_sim, finds no row and is ignored.
    const SimulationBox *row = boxRow(box);
    if (row == nullptr || closed()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    const auto open = stillOpen();
    const platform::InputAnswer answer = platform::inputBox(row->prompt, row->title, QString());
    // A cancelled or empty answer sends nothing.
    if (!open() || answer.cancelled || answer.text.isEmpty()) {
        return;
    }
    // The typed text goes as typed; the link refuses a line it would not send.
    QString reply;
    link::MeterTransaction(link::setRequest(row->prm, Digits::Three, answer.text), reply);
    if (open()) {
        // The box is refreshed from the meter, so it shows what the meter holds rather than the
        // typed text.
        readValue(*row);
    }
}

// ---- Close ----

void SimulationCore::userClose() {
    if (closed()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    // Set before life_.close(). Every other running handler's stillOpen() then fails at its next
    // check, and a second userClose returns at once through closed().
    userClosing_ = true;
    // Hidden and released now, so nothing of the window runs any more (a
    // click held meanwhile is dropped); deleted once the login below has
    // returned.
    life_.close();
    // Without the factory login there is nothing to hand back, and the timer is left to
    // windowFinished.
    if (!loggedIn_) {
        return;
    }
    // The timer stays off during the login exchange and is turned back on by windowFinished once
    // this handler has returned.
    setMainTimer(false);
    QString reply;
    link::SendSetCommand(userLoginRequest(), reply);
}

void SimulationCore::windowClosed() {
    // This runs on every close, whether by the user or from code.
    shared::flags().SimulationOpen = false;
}

void SimulationCore::windowFinished() {
    setMainTimer(true);
}

}  // namespace kestiva::config
