/*
 * Helpers for the configuration tests. startedMeter brings up a meter emulator at user access,
 * identifies the meter, builds the shared tables and units, and marks the user password as
 * accepted. CoreRig holds that meter, a RecordingView and a ConfigureCore built on the view, and
 * tears them down in reverse. fromEventLoop and onLine run test code from inside the event loop or
 * on one line the meter receives.
 */
#include "ConfigTestSupport.h"

#include <QTimer>

#include "config/ConfigureControls.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/MeterAccess.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"

namespace kestiva::test {

std::unique_ptr<MeterFixture> startedMeter(emu::Preset preset, MeterFixture::Time time) {
    auto fixture = std::make_unique<MeterFixture>(preset, time);
    // A null return means the fixture failed; CoreRig::start turns that into false.
    if (!fixture->isValid()) {
        return nullptr;
    }
    fixture->model().setAccessLevel(emu::kLevelUser);
    shared::IdentifyMeter();
    // Uses the meter version as it stands after IdentifyMeter, so these two calls keep this order.
    shared::initSharedTables(shared::meter().MeterVersion);
    shared::UpdateUnits();
    shared::access().EnteredPassword = MeterFixture::kUserPassword;
    shared::access().PasswordAccepted = true;
    // Clears the log so a test sees only the requests it causes.
    fixture->clearSent();
    return fixture;
}

bool CoreRig::start(emu::Preset preset) {
    // The core goes before the view because it was built on a reference to *view; stop keeps the
    // same order.
    core.reset();
    view.reset();
    meter.reset();
    meter = startedMeter(preset);
    if (!meter) {
        return false;
    }
    view = std::make_unique<RecordingView>();
    core = std::make_unique<config::ConfigureCore>(*view);
    view->countUnloads(core->life());
    return true;
}

bool CoreRig::open() {
    core->load();
    core->activate();
    return core->loaded() && !core->ConfigLoading;
}

bool CoreRig::stop() {
    // Read before the resets: true when there is no meter or every queued prompt answer was used.
    const bool allUsed = !meter || meter->prompts().remaining() == 0;
    core.reset();
    view.reset();
    meter.reset();
    return allUsed;
}

RecordingView::RecordingView() {
    using namespace config;
    countOf = [](int ctl) { return static_cast<int>(listEntries(ctl).size()); };
    for (const ui::ControlSpec &spec : configureControls().specs()) {
        // Controls with a negative number never go into hidden.
        if (spec.ctl >= 0 && spec.hidden) {
            hidden.insert(spec.ctl);
        }
        if (spec.face == ConfigFace::Alarm) {
            red.insert(spec.ctl);
        }
    }
}

FormRecorder::FormRecorder(const QStringList &(*entries)(int ctl)) {
    countOf = [entries](int ctl) { return static_cast<int>(entries(ctl).size()); };
}

void fromEventLoop(const std::function<void()> &action) {
    bool done = false;
    QTimer::singleShot(0, [&] {
        action();
        done = true;
    });
    // done is set only after action returns, so pumping stops once the action has finished.
    platform::pumpUntil([&] { return done; });
}

QStringList linesStartingWith(const QStringList &lines, const QString &prefix) {
    QStringList out;
    for (const QString &line : lines) {
        if (line.startsWith(prefix)) {
            out << line;
        }
    }
    return out;
}

QMetaObject::Connection onLine(emu::MeterEmulator &meter, QObject *context, const QString &line,
                               std::function<void()> action) {
    // The shared flag fires the action on the first matching line only; the connection stays in
    // place.
    auto done = std::make_shared<bool>(false);
    return QObject::connect(&meter, &emu::MeterEmulator::lineReceived, context,
                            [line, action = std::move(action), done](const QString &got) {
                                if (!*done && got == line) {
                                    *done = true;
                                    action();
                                }
                            });
}

}  // namespace kestiva::test
