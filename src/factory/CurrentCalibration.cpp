// The 4-20 mA calibration of the meter's two current outputs against a
// bench ammeter on a second serial port: each output is driven to 4 mA and
// 20 mA through the meter's simulation, read with the ammeter, and its count
// stepped with a secant search until the reading lies within 5 uA.

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "platform/Numbers.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "shared/Formats.h"

namespace kestiva::factory {

namespace {

// The settling time between setting a new count and reading the ammeter.
constexpr int kStepWaitMs = 1500;
constexpr int kPointEndWaitMs = 2000;
// Each ReadAmpMeter waits this long and then kReplyWaitMs for the answer, so one reading takes at
// least 1.5 s.
constexpr int kBeforeReadMs = 1000;
constexpr int kReplyWaitMs = 500;
// At most 20 set-and-read rounds per point; after that the point is reported as not calibrated.
constexpr int kSteps = 20;
constexpr double kWaitMessagePointsCal = 12;
// 9600 baud, no parity, 8 data bits, 2 stop bits.
const QString kAmmeterSettings = QStringLiteral("9600,n,8,2");
const QString kNoMeterResponse = QStringLiteral("No Response from KX4/KX5");

// One row for each selection 0 to 3, in the order CH1 4 mA, CH1 20 mA, CH2 4 mA, CH2 20 mA; the
// fields are read by name in Adjust_4_20mA.
const OutputCalPoint kPoints[] = {
    {0.004, 0.000005, 48, 100, 1000, 0, 0.008, 0, QStringLiteral("CH1 4 mA")},
    {0.020, 0.000005, 49, 3800, 4095, 3000, 0.028, 0.012, QStringLiteral("CH1 20 mA")},
    {0.004, 0.000005, 50, 100, 1000, 0, 0.008, 0, QStringLiteral("CH2 4 mA")},
    {0.020, 0.000005, 51, 3800, 4095, 3000, 0.028, 0.012, QStringLiteral("CH2 20 mA")},
};

QString setText(int prm, const QString &value) {
    return link::setRequest(prm, link::Digits::Three, value);
}

}  // namespace

const OutputCalPoint &outputCalPoint(int selection) {
    // Clamps the selection, so -1 gives the CH1 4 mA row and 7 the CH2 20 mA row.
    return kPoints[qBound(0, selection, 3)];
}

// ---- The ammeter ----

bool FactoryActions::portFailed() {
    return ammeterFailed_;
}

bool FactoryActions::ammeterCommand(const QString &command) {
    // Sticky: after one failed write, every later command returns false without writing and
    // without a second message, until Calibrate_4_20mA clears the flag for a new run.
    if (ammeterFailed_) {
        return false;
    }
    if (!ammeter_->writeText(command + u'\n')) {
        ammeterFailed_ = true;
        tell(QStringLiteral("mA Meter port COM%1 cannot be used").arg(ammeter_->portNumber()));
        return false;
    }
    return true;
}

void FactoryActions::AmpMeter_Remote() {
    ammeterCommand(QStringLiteral("SYSTem:REMOTE"));
}

void FactoryActions::AmpMeter_Local() {
    ammeterCommand(QStringLiteral("SYSTem:LOCal"));
    // Besides releasing the ammeter, this restarts the readout and stops the flashing wait
    // message, so an early end that passes through here leaves all three restored.
    link::resumeRefresh();
    core_.DisableWaitFlashMessage();
}

bool FactoryActions::CalDelay(int ms) {
    return core_.waitOnCal(ms);
}

QString FactoryActions::ReadAmpMeter(double minAmps, double maxAmps) {
    if (!waitMs(kBeforeReadMs)) {
        return QString();
    }
    // What a late reply to an earlier READ? left is no reading of this one.
    ammeter_->discardInput();
    if (!ammeterCommand(QStringLiteral("READ?")) || !CalDelay(kReplyWaitMs)) {
        return QString();
    }
    // Whatever has arrived by the end of the wait is the reply; nothing waiting counts as no
    // response.
    const QString reply = ammeter_->bytesWaiting() > 0 ? ammeter_->readAllText() : QString();
    if (reply.isEmpty()) {
        tell(QStringLiteral("No Response from mA Meter"));
        return QString();
    }
    // Inclusive range, so a reading equal to minAmps or maxAmps passes; the raw reply goes back
    // and the caller takes its leading number again.
    const double amps = platform::LeadingNumber(reply);
    if (amps < minAmps || amps > maxAmps) {
        tell(QStringLiteral("Ma reading is out of range"));
        return QString();
    }
    return reply;
}

// ---- One point ----

bool FactoryActions::Adjust_4_20mA(int selection, int countLoaded, int initialCount, int settleTime,
                                   const QString &msg) {
    const OutputCalPoint &r = outputCalPoint(selection);
    // A full ammeter read with its waits; each call below is followed at once by checks on closing
    // and portFailed.
    const auto reading = [&] {
        return platform::LeadingNumber(ReadAmpMeter(r.MinReading, r.MaxReading));
    };
    // initialCount 0 means start from StartCount. prev is the count taken to be in the output when
    // a is read, so the first secant step runs from countLoaded to count.
    qint64 count = initialCount != 0 ? initialCount : r.StartCount;
    qint64 prev = countLoaded;
    core_.show(Ctl::Text_wait_msg, msg.isEmpty() ? QStringLiteral("Please Wait for ") + r.Name +
                                                       QStringLiteral(" to settle...")
                                                 : msg);
    if (!CalDelay(settleTime)) {
        return false;
    }
    double a = reading();
    if (closing() || portFailed()) {
        return false;
    }
    // A zero reading ends the point, and so does a 4 mA output already above its window or a 20 mA
    // output already below it; with a 4 mA target and a 5 uA tolerance, a first reading of 4.01 mA
    // ends it.
    if (a == 0 || (r.isFourMilliamp() && a > r.Target + r.Tolerance) ||
        (!r.isFourMilliamp() && a < r.Target - r.Tolerance)) {
        tell(QStringLiteral("Output ") + r.Name +
             QStringLiteral(" cannot be adjusted, you may need to change") +
             QStringLiteral(" a resistor"));
        return false;
    }
    bool reached = false;
    double v = 0;
    for (int step = 1; step <= kSteps; ++step) {
        // Keeps the count within 0 to MaxCount, so an estimate past either end is tried at that
        // end.
        count = std::max<qint64>(0, std::min<qint64>(count, r.MaxCount));
        QString reply;
        link::SendSetCommand(setText(r.PrmNum, shared::numberText(double(count))), reply);
        if (closing() || !CalDelay(kStepWaitMs)) {
            return false;
        }
        v = reading();
        if (closing() || portFailed()) {
            return false;
        }
        core_.show(Ctl::Text_wait_msg, QStringLiteral("Please Wait,") + r.Name +
                                           QStringLiteral("=") + shared::numberText(v));
        // An unchanged reading would make v - a zero in the estimate below.
        if (v == a) {
            tell(QStringLiteral("Not Able to Adjust ") + r.Name + QStringLiteral("mA=") +
                 shared::numberText(v));
            return false;
        }
        // Ties to even, as the rounding of the current mode does.
        const double estimate =
            std::nearbyint((r.Target - v) * double(count - prev) / (v - a) + double(count) + 0.5);
        if (std::fabs(v - r.Target) < r.Tolerance) {
            reached = true;
            break;
        }
        // The negated test also stops on a NaN or infinite estimate, leaving reached false.
        if (!(std::fabs(estimate) <= double(std::numeric_limits<qint32>::max()))) {
            break;  // no count of 32 bits: the point cannot be calibrated
        }
        prev = count;
        a = v;
        count = qint64(estimate);
    }
    if (reached) {
        core_.show(Ctl::Text_wait_msg,
                   QStringLiteral("Done: ") + r.Name + QStringLiteral("=") + shared::numberText(v));
    } else {
        tell(QStringLiteral(" Could Not Calibrate ") + r.Name);
    }
    // The closing wait runs on success and on failure; the point counts only if the target was
    // reached and the wait was not cut short.
    return CalDelay(kPointEndWaitMs) && reached;
}

// ---- The whole calibration ----

void FactoryActions::Calibrate_4_20mA() {
    link::pauseRefresh();
    const platform::InputAnswer answer =
        platform::inputBox(QStringLiteral("Enter AmpMeter COM port (i.e 2)"),
                           QStringLiteral("4-20 mA Calibration"), QStringLiteral("2"));
    const int port = int(std::lround(platform::LeadingNumber(answer.text)));
    if (answer.cancelled || port < 1 || port > 15 || closing()) {
        link::resumeRefresh();
        return;
    }
    // Closed before its settings change; the failure flag is cleared below, so an earlier run's
    // failure does not block this one.
    if (ammeter_->isOpen()) {
        ammeter_->close();
    }
    ammeter_->setSettings(kAmmeterSettings);
    ammeter_->setPortNumber(port);
    ammeterFailed_ = false;

    // Every early end: the ammeter back to local, the readout running, the
    // wait box stopped; a close also closes the port.
    const auto abort = [this] {
        // Through AmpMeter_Local, so every early end also resumes the readout paused above and
        // stops the wait message; the port stays open unless the window is closing.
        AmpMeter_Local();
        if (closing()) {
            ammeter_->close();
        }
    };
    const auto send = [this](const QString &request) {
        QString reply;
        const bool ok = link::SendSetCommand(request, reply);
        return ok && !closing();
    };
    const auto sendAll = [&](std::initializer_list<QString> requests) {
        for (const QString &request : requests) {
            // A failed send does not stop the list; only a close does.
            send(request);
            if (closing()) {
                return false;
            }
        }
        return true;
    };
    // A channel's adjustment and its verification from the count found plus one.
    const auto channel = [&](int four, int twenty, int simParam) {
        // The 4 mA point from its start count, the simulation set to 20, the 20 mA point with 4095
        // taken as the loaded count, the simulation back to 4, then the 4 mA point verified.
        if (!Adjust_4_20mA(four, 0, 0, 15000, QString()) ||
            !sendAll({setText(simParam, QStringLiteral("20"))}) ||
            !Adjust_4_20mA(twenty, 4095, 0, 15000, QString()) ||
            !sendAll({setText(simParam, QStringLiteral("4"))})) {
            return false;
        }
        // The count the meter holds now; the verification starts from it,
        // so a read that fails or holds no number ends the calibration.
        const QString countRead = link::readRequest(outputCalPoint(four).PrmNum);
        const link::ReplyValue held = readAfterSecondBlank(countRead);
        if (closing()) {
            return false;
        }
        const std::optional<int> c = held.whole();
        if (!c) {
            tell(held.answered() ? noNumberText(countRead) : kNoMeterResponse);
            return false;
        }
        const QString verifying =
            four == 0 ? QStringLiteral("Verifying CH1 4ma") : QStringLiteral("Verifying CH2 4ma");
        // The held count c is taken as already loaded and c + 1 is set first, so the
        // verification's first secant step is one count wide.
        return Adjust_4_20mA(four, *c, *c + 1, 2000, verifying);
    };

    if (!ammeter_->open()) {
        ammeterFailed_ = true;
        tell(QStringLiteral("mA Meter port COM%1 cannot be used").arg(port));
        return abort();
    }
    AmpMeter_Remote();
    if (portFailed()) {
        return abort();
    }
    core_.show(Ctl::Text_wait_msg, QStringLiteral("PLEASE WAIT..Setting KX4 flow simulation..."));
    core_.setFontSize(Ctl::Text_wait_msg, kWaitMessagePointsCal);
    core_.EnableWaitFlashMessage(3000, 200);
    if (!confirm(QStringLiteral("Ajust 4-20 for flow, Connect Test Fixture to TS2 pin 1 thru 4 "
                                "and connect ") +
                     QStringLiteral("Ampmeter to Flow output. Make sure the Ampmeter is "
                                    "connected on COM2 port") +
                     QStringLiteral(" and the test fixture is powered up"),
                 QStringLiteral("Calibrating 4-20 for Flow"))) {
        return abort();
    }
    // This first set also shows whether the meter answers at all; a failure that is not a close is
    // reported.
    if (!send(setText(48, QStringLiteral("0")))) {
        if (!closing()) {
            tell(kNoMeterResponse);
        }
        return abort();
    }
    // Channel 1 runs with selections 0 and 1 and simulation parameter 45; channel 2, below, uses
    // 2, 3 and 46.
    if (!sendAll({setText(49, QStringLiteral("4095")), setText(25, QStringLiteral("20")),
                  setText(26, QStringLiteral("4")), link::actionRequest(3),
                  setText(45, QStringLiteral("4"))}) ||
        !channel(0, 1, 45)) {
        return abort();
    }
    core_.UpdateCfgScreen();
    if (!confirm(QStringLiteral("Check 4-20 temperature, Connect Test Fixture to TS2 pin 1 thru "
                                "4 and connect ") +
                     QStringLiteral("ampmeter to Temperature output. Make sure the ampmeter is "
                                    "connected on COM2 port") +
                     QStringLiteral(" and the test fixture is powered up"),
                 QStringLiteral("Calibrating 4-20 for Temperature"))) {
        return abort();
    }
    core_.show(Ctl::Text_wait_msg,
               QStringLiteral("PLEASE WAIT, Setting simulation for temperature"));
    if (!sendAll({setText(51, QStringLiteral("4095")), setText(27, QStringLiteral("20")),
                  setText(28, QStringLiteral("4")), setText(46, QStringLiteral("4")),
                  link::actionRequest(3), setText(50, QStringLiteral("0"))}) ||
        !channel(2, 3, 46)) {
        return abort();
    }
    // The result of this send is not checked; the ammeter goes back to local and the port closes
    // either way.
    send(link::actionRequest(4));
    AmpMeter_Local();
    ammeter_->close();
    core_.UpdateCfgScreen();
    link::resumeRefresh();
    core_.DisableWaitFlashMessage();
}

}  // namespace kestiva::factory
