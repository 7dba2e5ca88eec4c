#include "factory/OutputTest.h"

#include <initializer_list>

#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"

namespace kestiva::factory {

namespace {

constexpr int kCycles = 11;
constexpr int kHalfCycleMs = 1000;

const QString kIntroduction = QStringLiteral(
    "This test enter simulation mode and fluctuate the"
    " flowrate between 0 and 5000 and the temperature between"
    "200 and zero every second or so. Make sure that the 4-20 ma setting are set"
    "correctly to have the output change as expected."
    "This test is use mostly to test and troubleshoot 4-20 ma circuitry");

// The simulated flow and temperature, set with plain digits ("S 45 0").
constexpr int kFlowSimulation = 45;
constexpr int kTemperatureSimulation = 46;

QString simulated(int prm, const char *value) {
    return link::setRequest(prm, link::Digits::Plain, QString::fromLatin1(value));
}

void sendAll(std::initializer_list<QString> requests) {
    for (const QString &request : requests) {
        QString reply;  // not looked at: a silent meter only makes the test slower
        link::SendSetCommand(request, reply);
    }
}

void sendZeroValues() {
    sendAll({simulated(kFlowSimulation, "0"), simulated(kTemperatureSimulation, "0")});
}

// The end of every run: out of simulation, the readout free again.
void finish(FactoryCore &core) {
    sendAll({link::actionRequest(4)});
    core.OutputTestRunning = false;
    link::resumeRefresh();
}

// A half-cycle's wait; false when the window closed meanwhile, after the
// values were put back at 0 and the simulation halted.
bool halfCycleWait(FactoryCore &core) {
    link::ProcedureWait_ms(kHalfCycleMs);
    if (!core.closing()) {
        return true;
    }
    sendZeroValues();
    finish(core);
    return false;
}

}  // namespace

void Test_4_20mA(FactoryCore &core) {
    if (core.OutputTestRunning) {
        core.OutputTestRunning = false;  // the running test stops after its cycle
        return;
    }
    platform::messageBox(kIntroduction);
    if (core.closing()) {
        return;
    }
    core.OutputTestRunning = true;
    link::pauseRefresh();
    const int button = Ctl::Check_420_test;
    for (int i = 0; i < kCycles; ++i) {
        core.show(button, QStringLiteral("Testing   ") + shared::numberText(kCycles - 1 - i));
        core.setButtonFace(button, Face::Orange);
        sendAll({link::actionRequest(3), simulated(kFlowSimulation, "5000"),
                 simulated(kTemperatureSimulation, "200")});
        if (!halfCycleWait(core)) {
            return;
        }
        core.show(button, QString());
        core.setButtonFace(button, Face::None);
        sendZeroValues();
        if (!halfCycleWait(core)) {
            return;
        }
        if (!core.OutputTestRunning) {
            break;
        }
    }
    core.show(button, QStringLiteral("4-20 Test"));
    core.setButtonFace(button, Face::None);
    finish(core);
}

void installOutputTest(FactoryCore &core) {
    core.setClickHandler(Ctl::Check_420_test, [&core] { Test_4_20mA(core); });
}

}  // namespace kestiva::factory
