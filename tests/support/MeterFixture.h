#pragma once
// Everything a test against the meter needs, in one object: a fresh program
// state, a temporary settings folder with the access file, a scripted prompt
// service, and the meter emulator on a pseudo-terminal of its own (behind a
// link path, so an unplugged meter comes back at the same place) mapped as
// COM1 (every other COM port leads nowhere). The link's port is set to COM1
// and opens at its first request, through the same serial code as a real meter.
//
// With Time::Virtual (the default) the program's one clock, and with it the
// emulator's pacing, delays and procedures, runs virtual while the fixture
// lives: the test waits no real time for a deadline (see platform/Clock.h),
// and a test in which the clock had to give up waiting for bytes on the wire
// fails. The test's waits must be on the one clock too: platform::pumpUntil,
// test::waitFor (support/Waits.h), ClockTimer::singleShot, monotonicMs() or
// test::Stopwatch for durations.
//
//     test::MeterFixture meter;             // in init(), or one per test case
//     meter.prompts().expectInput("12.5");
//     ... run the code under test ...
//     QCOMPARE(meter.sent(), QStringList{"S 102  12.5", "R 102"});
//
// The destructor stops the emulator and resets the program state again.

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "meter-emulator/MeterEmulator.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"

namespace kestiva::emu {
class MeterModel;
}

namespace kestiva::test {

class MeterFixture {
public:
    // The codes the fixture writes into access.ini and gives the meter.
    // (Inline, so that a test's own constants made from them at namespace
    // scope are initialised after them.)
    static inline const QString kFactoryCode = QStringLiteral("F4CT0RY");
    static inline const QString kUserPassword = QStringLiteral("1234");
    static inline const QString kFieldServiceCode = QStringLiteral("5678");
    static inline const QString kSheetPassword = QStringLiteral("sheet");

    enum class Time {
        Virtual,  // the one clock runs virtual
        Real,     // the monotonic clock: for what measures real time
    };

    explicit MeterFixture(emu::Preset preset = emu::Preset::KX4B_V2, Time time = Time::Virtual);
    explicit MeterFixture(Time time) : MeterFixture(emu::Preset::KX4B_V2, time) {}
    ~MeterFixture();
    MeterFixture(const MeterFixture &) = delete;
    MeterFixture &operator=(const MeterFixture &) = delete;

    bool isValid() const { return valid_; }

    TempSettings &settings() { return *settings_; }
    ScriptedPrompts &prompts() { return *prompts_; }
    emu::MeterEmulator &meter() { return *emulator_; }
    emu::MeterModel &model();

    // The request lines the meter received (without CR and checksum).
    QStringList sent() const;
    void clearSent();

    // Maps exactly these COM ports to devices in the settings file; every other
    // port up to COM255 leads nowhere, so nothing ever meets the machine's own
    // devices. The fixture starts with {{1, meter().devicePath()}}.
    bool mapPorts(const QMap<int, QString> &ports);

    // Writes access.ini with the given codes (empty ones left out of the file's values).
    bool writeAccessCodes(const QString &factory, const QString &user, const QString &field,
                          const QString &sheet);

    // Sets CommEnabled as the port window's OK does (the link opens COM1 by itself).
    void enableComm();

private:
    bool virtualTime_ = false;
    std::unique_ptr<TempSettings> settings_;
    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<emu::MeterEmulator> emulator_;
    bool valid_ = false;
};

}  // namespace kestiva::test
