// The factory window's service actions: the single actions with their
// confirmations, the sensor bridge toggle, the memory actions with their
// 30 s wait, the NV test and the SEN-Q set and verify.

#include <cmath>

#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "platform/Settings.h"
#include "shared/Formats.h"

namespace kestiva::factory {

namespace {

// Used by both memoryWait and InitializeEe, so all three memory actions wait the same length once
// the meter has accepted them.
constexpr int kMemoryWaitMs = 30000;
// Status word (parameter 106) bit that senQ polls: while it is set the meter is still busy with
// the SEN-Q action, and the loop keeps waiting.
constexpr quint32 kBusyBit = 0x1000;
// Status bit the NV test checks after each write: it may be seen set once, but if it is still set
// on the read 200 ms later the test fails.
constexpr quint32 kDatabaseBit = 0x4000;

const QString kNoResponse = QStringLiteral("No response detected");
const QString kSwitchHeld = QStringLiteral("Total KX4 switch needs to be held for that operation");

// Uppercase hex with no prefix or padding, so 0x4000 shows as "4000" and 0x5000 as "5000" in the
// NV test's captions and boxes.
QString hex(quint32 word) {
    return QString::number(word, 16).toUpper();
}

}  // namespace

// Returns true only when the meter gave a non-empty reply and the window is not closing. A close
// before or after the exchange returns false silently, so callers end without touching controls;
// an empty reply shows the no-response box first.
bool FactoryActions::sendSet(const QString &request) {
    if (closing()) {
        return false;
    }
    QString reply;
    link::SendSetCommand(request, reply);
    if (closing()) {
        return false;
    }
    if (reply.isEmpty()) {
        tell(kNoResponse);
        return false;
    }
    return true;
}

// Every single, memory and SEN-Q action goes through here, so each gets the same close and
// no-answer handling.
bool FactoryActions::sendAction(int action) {
    return sendSet(link::actionRequest(action));
}

// ---- Single actions ----

void FactoryActions::ResetTotal() {
    // The only single action sent without a confirmation.
    sendAction(2);
}

// A declined confirmation sends nothing; sendAction's result is not looked at because nothing
// follows it.
void FactoryActions::ResetDatabaseCrc() {
    if (confirm(QStringLiteral(
            "You are about to re-calculate and set the CRC for critical data.  OK to proceed ?"))) {
        sendAction(159);
    }
}

void FactoryActions::ClearMaxTemp() {
    if (confirm(kSwitchHeld + QStringLiteral(", press OK when switch is activated"))) {
        sendAction(158);
    }
}

void FactoryActions::ClearShutdownCount() {
    if (confirm(QStringLiteral("Reset Bridge Shutdown Counter? Press OK to proceed."))) {
        sendAction(165);
    }
}

void FactoryActions::InduceCrcError() {
    if (confirm(
            QStringLiteral("This will generate a CRC error in a KX4B by setting the filter to 0.01 "
                           "without") +
            QStringLiteral(" re-calculating the CRC. Make sure that the filter value is not "
                           "already set to 0.01. KX4B may take up to 30 seconds to detect "
                           "it."))) {
        sendAction(162);
    }
}

void FactoryActions::ToggleBridge() {
    // The caption names what the next click does; both change before the
    // request and stay when it gets no answer.
    ServiceState &state = serviceState();
    state.BridgeOff = !state.BridgeOff;
    core_.show(Ctl::Check_bridge_control,
               state.BridgeOff ? QStringLiteral("Bridge ON") : QStringLiteral("Bridge OFF"));
    // BridgeOff already holds the new state here, so turning the bridge off sends 163 and turning
    // it on sends 164.
    sendAction(state.BridgeOff ? 163 : 164);
}

// ---- Memory actions ----

void FactoryActions::memoryWait() {
    // The flashing message is taken down again whatever waitOnDelay returns, so it never stays up
    // after the wait.
    core_.EnableWaitFlashMessage(3000, 1000);
    const bool stayed = core_.waitOnDelay(kMemoryWaitMs);
    core_.DisableWaitFlashMessage();
    (void)stayed;
}

void FactoryActions::InitializeEe() {
    if (!confirm(kSwitchHeld + QStringLiteral(".") +
                 QStringLiteral("*******ALL PRESENT DATA WILL BE LOST ********. Press OK when "
                                "switch is activated") +
                 QString(63, u' '))) {
        return;
    }
    // The factory access code is set first and its reply is not looked at; only the answer to
    // action 140 decides whether the wait follows.
    QString reply;
    link::SendSetCommand(
        link::setRequest(24, link::Digits::Three, platform::accessCodes().factoryAccessCode),
        reply);
    // A refused or unanswered 140 returns before the pause, so the live refresh is left as it was.
    if (!sendAction(140)) {
        return;
    }
    core_.EnableWaitFlashMessage(3000, 1000);
    link::pauseRefresh();
    core_.waitOnDelay(kMemoryWaitMs);
    core_.DisableWaitFlashMessage();
    core_.UpdateCfgScreen();  // it clears PauseRefresh
}

void FactoryActions::SaveEe() {
    link::pauseRefresh();  // stays set after Cancel or no answer
    if (!confirm(kSwitchHeld + QStringLiteral(". EE database will saved to EE backup region of "
                                              "chip. Press OK when Total reset switch is "
                                              "activated")) ||
        !sendAction(141)) {
        return;
    }
    // Only an accepted 141 reaches the wait and the resume below.
    memoryWait();
    link::resumeRefresh();
}

void FactoryActions::RecallEe() {
    if (!confirm(kSwitchHeld + QStringLiteral(". EE database will be restored from EE backup "
                                              "region of chip. Current calibration data will be "
                                              "lost. Press OK when Total reset switch is "
                                              "activated")) ||
        !sendAction(152)) {
        return;
    }
    // Unlike SaveEe, refresh is paused only after the meter accepted 152, so a Cancel or no answer
    // leaves it untouched.
    link::pauseRefresh();
    memoryWait();
    link::resumeRefresh();
    core_.UpdateCfgScreen();
}

// ---- Reads ----

bool FactoryActions::readValue(const QString &request, double *value) {
    // Returns true only with a number in *value, which is untouched otherwise. A close before or
    // after the read returns false silently; no answer shows the no-response box, and an answer
    // without a number shows noNumberText for the request.
    if (closing()) {
        return false;
    }
    // A reply without a number ends the procedure as a failed read does:
    // no verdict, no result and nothing more sent on the strength of it.
    const link::ReplyValue read = readAfterSecondBlank(request);
    if (closing()) {
        return false;
    }
    if (!read.isNumber()) {
        tell(read.answered() ? noNumberText(request) : kNoResponse);
        return false;
    }
    *value = read.number();
    return true;
}

bool FactoryActions::readStatus(quint32 *status) {
    // The status arrives as a number and is rounded to the nearest integer, so a reply of 20480
    // gives 0x5000, with both the busy and the database bits set.
    double word = 0;
    if (!readValue(link::readRequest(106), &word)) {
        return false;
    }
    *status = quint32(std::lround(word));
    return true;
}

// ---- NV test ----

void FactoryActions::NV_Test() {
    ServiceState &state = serviceState();
    const int button = Ctl::Check_NV_test;
    // Every end clears the flag; the caption changes where one is given.
    const auto end = [&](const QString &caption) {
        state.NvTestRunning = false;
        if (!caption.isEmpty()) {
            core_.show(button, caption);
        }
        core_.setButtonFace(button, Face::None);
    };
    if (state.NvTestRunning) {
        return end(QStringLiteral("NV Test Aborted"));  // the running test stops at its next check
    }
    state.NvTestRunning = true;
    // passesLeft counts down from nvTestPasses and the "Cnt=" caption shows it, so with 3 passes
    // the first pass shows Cnt=3 and the last Cnt=1.
    for (int passesLeft = nvTestPasses; passesLeft > 0; --passesLeft) {
        for (double v = 0.1; v <= 0.9; v += 0.1) {
            const QString vText = shared::numberText(v);
            core_.setButtonFace(button, Face::Orange);
            core_.show(button, QStringLiteral("NV Testing") + vText);
            if (!sendSet(link::setRequest(40, link::Digits::Plain, vText))) {
                return end(QString());
            }
            double r = 0;
            // The read-back comes 100 ms after the write; a close during the wait or a failed read
            // ends the test with no caption change.
            if (!waitMs(100) || !readValue(link::readRequest(40, link::Digits::Plain), &r)) {
                return end(QString());
            }
            if (std::fabs(r - v) > std::fabs(r) / 0.01) {
                tell(QStringLiteral("Error Detected, value=") + shared::numberText(r) +
                     QStringLiteral(" Should be ") + vText);
            }
            quint32 status = 0;
            // A first sighting of the database bit turns the button yellow and rereads after 200
            // ms. If the bit is still set on that second read, the test fails, with the status
            // shown in a box and on the button; a clear bit on either read moves on.
            for (int sighting = 0;; ++sighting) {
                if (!readStatus(&status)) {
                    return end(QString());
                }
                if ((status & kDatabaseBit) == 0) {
                    break;
                }
                if (sighting == 1) {
                    tell(QStringLiteral("Error Detected, Stat=") + hex(status));
                    return end(QStringLiteral("NV Test Fail Stat=") + hex(status));
                }
                core_.setButtonFace(button, Face::Yellow);
                if (!waitMs(200)) {
                    return end(QString());
                }
            }
            core_.show(button, QStringLiteral("Stat=") + hex(status) + QStringLiteral(" Cnt=") +
                                   shared::numberText(passesLeft));
            core_.setButtonFace(button, Face::None);
            if (!waitMs(200)) {
                return end(QString());
            }
            if (!state.NvTestRunning) {
                return end(QStringLiteral("NV Test Aborted"));
            }
        }
    }
    // Also reached after value mismatch boxes, which only warn; only a status failure, a close, a
    // failed exchange or an abort ends the test sooner.
    end(QStringLiteral("NV Test Passed"));
}

// ---- SEN-Q set and verify ----

void FactoryActions::SetRtdRatio() {
    senQ(Ctl::Check_set_rtd_ratio, 160, 232, false);
}

void FactoryActions::VerifyRtdRatio() {
    senQ(Ctl::Check_verify_RTD_ratio, 161, 239, true);
}

// Sends the action, then polls every 500 ms until the status busy bit clears, showing the value as
// it changes. Set mode shows "Cal Set=" and the value. Verify mode shows "Diff=" and a percent
// while waiting and "Nul Trace=" and a percent at the end, with up to two decimals.
void FactoryActions::senQ(int button, int action, int valueParam, bool verify) {
    const auto caption = [verify](double value, bool final) {
        if (!verify) {
            return QStringLiteral("Cal Set=") + shared::numberText(value);
        }
        return (final ? QStringLiteral("Nul Trace=") : QStringLiteral("Diff=")) +
               shared::formatNumber(value, QStringLiteral("0.##")) + u'%';
    };
    const QString valueRequest = link::readRequest(valueParam, link::Digits::Three);
    // No answer: the caption keeps its last text (once closing nothing is written).
    const auto noAnswer = [&] { core_.setButtonFace(button, Face::None); };
    if (!sendAction(action)) {
        return;
    }
    // Starting with the busy bit set keeps the loop going until the first status read, so about
    // 5.5 s (11 passes) pass before the meter can end it.
    quint32 status = kBusyBit;
    double value = 0;
    int ticks = 0;
    while ((status & kBusyBit) != 0) {
        // ticks 4 to 7 show "Please Wait" with no colour and the other values show the orange
        // caption; until the first read the caption shows 0.
        if ((ticks & 4) != 0) {
            core_.show(button, QStringLiteral(" Please       Wait   "));
            core_.setButtonFace(button, Face::None);
        } else {
            core_.show(button, caption(value, false));
            core_.setButtonFace(button, Face::Orange);
        }
        // Status and value are reread once every 11 passes, when ticks passes 10 and starts over
        // at 0.
        if (++ticks > 10) {
            ticks = 0;
            if (!readStatus(&status) || !readValue(valueRequest, &value)) {
                return noAnswer();
            }
        }
        // A close during the wait ends silently, leaving the caption as it was.
        if (!waitMs(500)) {
            return;
        }
    }
    // One more read after the busy bit clears gives the final value shown.
    if (!readValue(valueRequest, &value)) {
        return noAnswer();
    }
    core_.show(button, caption(value, true));
    core_.setButtonFace(button, Face::None);
}

}  // namespace kestiva::factory
