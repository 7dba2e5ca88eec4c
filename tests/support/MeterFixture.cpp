/*
 * Sets up and tears down the test environment for the meter. The constructor resets program state,
 * creates the settings folder, prompts and emulator, writes the access codes and port map, and
 * points the link at COM1. Any failed step returns early, leaving valid_ false. The destructor
 * undoes this in reverse order. A count shared by all fixtures keeps the virtual clock on while
 * any virtual fixture lives.
 */
#include "support/MeterFixture.h"

#include <QRegularExpression>
#include <QTest>

#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/SharedState.h"

namespace kestiva::test {

namespace {

// The first virtual fixture switches the clock to virtual, and the last one to end switches it
// back, so an inner fixture never ends the mode for an outer one.
int virtualFixtures = 0;  // fixtures alive that run the clock virtual

}  // namespace

MeterFixture::MeterFixture(emu::Preset preset, Time time) {
    if (time == Time::Virtual) {
        virtualTime_ = true;
        if (virtualFixtures++ == 0) {
            platform::setClockMode(platform::ClockMode::Virtual);
        }
        // Bytes on the wire that the clock waited for in vain are a fault of
        // the test's set-up or of the clock's view of the line.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^virtual clock: ")));
    }
    shared::resetProgramState();
    platform::setApplicationTitle(QStringLiteral("Kestiva"));
    settings_ = std::make_unique<TempSettings>();
    prompts_ = std::make_unique<ScriptedPrompts>();
    emulator_ = std::make_unique<emu::MeterEmulator>(preset);
    if (!settings_->isValid() ||
        !emulator_->start(settings_->folder() + QStringLiteral("/meter-tty"))) {
        return;
    }
    if (!writeAccessCodes(kFactoryCode, kUserPassword, kFieldServiceCode, kSheetPassword) ||
        !mapPorts({{1, emulator_->devicePath()}})) {
        return;
    }
    link::usePort(1);
    valid_ = true;
}

MeterFixture::~MeterFixture() {
    link::closePort();
    // The port is closed and queued events run while the emulator, the far side of that port,
    // still exists.
    platform::pumpPending();
    emulator_.reset();
    prompts_.reset();
    settings_.reset();
    shared::resetProgramState();
    if (virtualTime_ && --virtualFixtures == 0) {
        platform::setClockMode(platform::ClockMode::Real);
    }
}

emu::MeterModel &MeterFixture::model() {
    return emulator_->model();
}

QStringList MeterFixture::sent() const {
    return emulator_->receivedLines();
}

void MeterFixture::clearSent() {
    emulator_->clearLog();
}

bool MeterFixture::mapPorts(const QMap<int, QString> &ports) {
    QString ini = QStringLiteral("[Port Map]\n");
    // All 255 ports are written. For example, {{1, dev}} yields COM1=dev and
    // COM2=/nonexistent/tty2.
    for (int n = 1; n <= 255; ++n) {
        ini += QStringLiteral("COM%1=%2\n")
                   .arg(n)
                   .arg(ports.value(n, QStringLiteral("/nonexistent/tty%1").arg(n)));
    }
    return settings_->writeIni(ini);
}

bool MeterFixture::writeAccessCodes(const QString &factory, const QString &user,
                                    const QString &field, const QString &sheet) {
    platform::AccessCodes mine;
    mine.factoryAccessCode = factory;
    mine.defaultUserPassword = user;
    mine.fieldServiceCode = field;
    mine.certificateSheetPassword = sheet;
    emu::AccessCodes meterCodes;
    meterCodes.factoryAccessCode = factory;
    meterCodes.defaultUserPassword = user;
    meterCodes.fieldServiceCode = field;
    meterCodes.certificateSheetPassword = sheet;
    emulator_->model().setAccessCodes(meterCodes);
    // The meter model gets the same codes, but only the file write decides the result.
    return platform::writeAccessCodes(mine);
}

void MeterFixture::enableComm() {
    shared::flags().CommEnabled = true;
}

}  // namespace kestiva::test
