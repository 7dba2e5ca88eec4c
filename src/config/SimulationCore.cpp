#include "config/SimulationCore.h"

#include <cmath>

#include "config/StillOpen.h"
#include "link/Link.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/MeterAccess.h"
#include "shared/SharedState.h"

namespace kestiva::config {

namespace {

using link::Digits;

const QString kNoResponseDetected = QStringLiteral("No response detected");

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
    const double v = std::nearbyint(link::replyNumber(reply, 6));
    return v >= -32768 && v <= 32767 ? static_cast<int>(v) : 0;
}

// The login the user had before the window's: the password entered, else
// the default user password, else an invalid one that drops the level.
QString userLoginRequest() {
    QString password = shared::access().EnteredPassword;
    if (shared::noPasswordKnown()) {
        password = platform::accessCodes().defaultUserPassword;
    }
    if (password.isEmpty() || password == QStringLiteral("-")) {
        return link::setRequest(24, Digits::Plain, QStringLiteral("?"));
    }
    return link::setRequest(24, Digits::Three, password);
}

}  // namespace

const std::vector<SimulationBox> &simulationBoxes() {
    static const std::vector<SimulationBox> rows = {
        {SimCtl::txtFlow, SimCtl::Check_flow_sim, 45, QStringLiteral("Flow Simulation"),
         QStringLiteral("Flow enable"), QStringLiteral("Enter Flow simulation value:"),
         QStringLiteral("Flow Simulation"), QStringLiteral("S 045 "), QStringLiteral("R 045")},
        {SimCtl::txtTemperature, SimCtl::Check_temp_sim, 46,
         QStringLiteral("Temperature Simulation"), QStringLiteral("Temp enable"),
         QStringLiteral("Enter Temperature simulation value:"),
         QStringLiteral("Temperature Simulation"), QStringLiteral("S 046 "),
         QStringLiteral("R 046")},
        {SimCtl::txtCSV, SimCtl::Check_csv_sim, 58, QStringLiteral("CSV Simulation"),
         QStringLiteral("CSV enable"), QStringLiteral("Enter CSV simulation value:"),
         QStringLiteral("CSV Simulation"), QStringLiteral("S 058 "), QStringLiteral("R 058")},
    };
    return rows;
}

SimulationCore::SimulationCore(ui::ControlView &view, MainTimer mainTimer, QObject *parent)
    : QObject(parent), view_(view), mainTimer_(std::move(mainTimer)) {}

void SimulationCore::setMainTimer(bool on) {
    if (platform::Poller *timer = mainTimer_ ? mainTimer_() : nullptr) {
        timer->setEnabled(on);
    }
}

void SimulationCore::readValue(const SimulationBox &row) {
    const StillOpen open(this, closed_);
    QString reply;
    const bool ok = link::MeterTransaction(row.readRequest + u'\r', reply);
    if (open) {
        // No reply leaves the box empty.
        view_.setControlText(row.box, ok ? link::replyFrom(reply, 6) : QString());
    }
}

// ---- Load ----

void SimulationCore::load() {
    const StillOpen open(this, closed_);
    setMainTimer(false);  // the hand-off stopped it; nothing of ours goes out beside it
    const QString factory = platform::accessCodes().factoryAccessCode;
    if (!factory.isEmpty()) {
        loggedIn_ = true;
        QString reply;
        link::SendSetCommand(link::setRequest(24, Digits::Three, factory), reply);
        if (!open) {
            return;
        }
    }
    for (int box : {SimCtl::txtFlow, SimCtl::txtCSV, SimCtl::txtTemperature}) {
        readValue(*boxRow(box));
        if (!open) {
            return;
        }
    }
    QString &reply = link::linkState().MeterReply;
    link::MeterTransaction(link::readRequest(100), reply);
    if (!open) {
        return;
    }
    const bool running = (simulationState(reply) & 0x80) != 0;
    view_.setControlText(SimCtl::Check_Start_Sim, running ? kHaltSimulation : kStartSimulation);
    loadEnded_ = true;
    setMainTimer(true);
}

// ---- Enable boxes ----

void SimulationCore::applyExclusion() {
    view_.enableControl(SimCtl::Check_flow_sim, !view_.isChecked(SimCtl::Check_csv_sim));
    view_.enableControl(SimCtl::Check_csv_sim, !view_.isChecked(SimCtl::Check_flow_sim));
}

void SimulationCore::exclusiveBoxClicked() {
    if (!closed_) {
        applyExclusion();
    }
}

// ---- Start and halt ----

void SimulationCore::startClicked() {
    if (closed_) {
        return;
    }
    QString caption = view_.controlText(SimCtl::Check_Start_Sim);
    caption.remove(u'&');
    if (caption == QStringLiteral("Start Simulation")) {
        start();
    } else {
        halt();
    }
}

void SimulationCore::start() {
    const StillOpen open(this, closed_);
    const int mode = (view_.isChecked(SimCtl::Check_csv_sim) ? 1 : 0) +
                     (view_.isChecked(SimCtl::Check_flow_sim) ? 2 : 0) +
                     (view_.isChecked(SimCtl::Check_temp_sim) ? 4 : 0);
    QString reply;
    link::MeterTransaction(QStringLiteral("S 100 %1\r").arg(mode), reply);
    if (!open) {
        return;
    }
    const bool started = link::MeterTransaction(link::actionRequest(3), reply);
    if (!open) {
        return;
    }
    if (!started) {
        platform::messageBox(kNoResponseDetected, platform::Buttons::Ok);
        return;  // the caption and the enable boxes stay
    }
    view_.setControlText(SimCtl::Check_Start_Sim, kHaltSimulation);
    for (int check : {SimCtl::Check_csv_sim, SimCtl::Check_flow_sim, SimCtl::Check_temp_sim}) {
        view_.enableControl(check, false);
    }
}

void SimulationCore::halt() {
    const StillOpen open(this, closed_);
    QString reply;
    link::SendSetCommand(link::actionRequest(4), reply);
    const bool halted = !reply.isEmpty();
    if (!open) {
        return;
    }
    link::SendSetCommand(link::readRequest(100), reply);  // its reply is not used
    if (!open) {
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
    const SimulationBox *row = boxRow(box);
    if (row == nullptr || closed_) {
        return;
    }
    const StillOpen open(this, closed_);
    const platform::InputAnswer answer = platform::inputBox(row->prompt, row->title, QString());
    if (!open || answer.cancelled || answer.text.isEmpty()) {
        return;
    }
    // The typed text goes as typed; the link refuses a line it would not send.
    QString reply;
    link::MeterTransaction(row->setPrefix + answer.text + u'\r', reply);
    if (open) {
        readValue(*row);
    }
}

// ---- Close ----

void SimulationCore::userClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (!loggedIn_) {
        return;
    }
    setMainTimer(false);
    QString reply;
    link::SendSetCommand(userLoginRequest(), reply);
}

void SimulationCore::unloaded() {
    closed_ = true;
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    shared::flags().SimulationOpen = false;
    setMainTimer(true);
}

}  // namespace kestiva::config
