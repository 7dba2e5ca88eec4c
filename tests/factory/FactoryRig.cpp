/*
 * Builds the factory tests' rig: a plain view seeded from the control specs, helpers that script
 * the meter emulator, and a core created on a started meter. start resets everything, starts a
 * meter, enters the factory code and builds the core through makeCore; stop tears the rig down in
 * reverse.
 */
#include "FactoryRig.h"

#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"

namespace kestiva::test {

using factory::ControlKind;
using factory::ControlSpec;

PlainFactoryView::PlainFactoryView() {
    // The list sizes come from factory::listItems; lists get no text, so none starts with an entry
    // selected.
    countOf = [](int ctl) { return static_cast<int>(factory::listItems(ctl).size()); };
    for (const ControlSpec &spec : factory::controlSpecs()) {
        if (spec.kind != ControlKind::List) {
            texts[spec.ctl] = spec.text;
        }
        if (spec.hidden) {
            hidden.insert(spec.ctl);
        }
        faces[spec.ctl] = factory::Face(spec.face);
        if (spec.kind == ControlKind::WaitMessage) {
            // Only wait-message controls start with a font size; the others read back 0 from
            // fonts.
            fonts[spec.ctl] = factory::kWaitMessagePoints;
        }
    }
}

void PlainFactoryView::setFontSize(int ctl, double points) {
    // Font and face writes count as control writes, so tests can check that nothing was written
    // after a close.
    ++controlWrites;
    fonts[ctl] = points;
}

void PlainFactoryView::setButtonFace(int ctl, factory::Face face) {
    ++controlWrites;
    faces[ctl] = face;
}

QMetaObject::Connection afterLine(emu::MeterEmulator &meter, QObject *context, const QString &line,
                                  std::function<void()> action) {
    // A shared flag makes the action run once, even if the same line arrives again while the
    // connection stays open.
    auto done = std::make_shared<bool>(false);
    return QObject::connect(&meter, &emu::MeterEmulator::lineReceived, context,
                            [context, line, action, done](const QString &got) {
                                if (!*done && got == line) {
                                    *done = true;
                                    // A zero-delay timer runs the action from the event loop,
                                    // after the meter's handler returns.
                                    platform::ClockTimer::singleShot(0, context, action);
                                }
                            });
}

void silenceMeter(MeterFixture &meter) {
    emu::FaultRule rule;
    rule.fault = emu::Fault::NoReply;
    meter.meter().addFault(rule);
}

void setMeterVersion(MeterFixture &meter, const QString &version) {
    meter.model().setParam(23, version);
    shared::meter().MeterVersion = version;
}

bool FactoryRig::start(const QString &version) {
    core.reset();
    view.reset();
    meter = startedMeter();
    if (!meter) {
        return false;
    }
    if (!version.isEmpty()) {
        setMeterVersion(*meter, version);
    }
    // The factory code is entered before the core is built and told it was created.
    shared::access().EnteredPassword = MeterFixture::kFactoryCode;
    makeCore();
    core->created();
    // Later checks of sent() see only what the tests themselves cause.
    meter->clearSent();
    return true;
}

void FactoryRig::makeCore() {
    // The old core goes before its view, because the core is built with a reference to the view.
    core.reset();
    view = std::make_unique<PlainFactoryView>();
    core = std::make_unique<factory::FactoryCore>(*view);
    core->Timer1.setEnabled(false);
    view->countUnloads(core->life());
}

bool FactoryRig::load() {
    core->load();
    return core->loadEnded();
}

bool FactoryRig::stop() {
    // This is read before the meter goes; a rig that has no meter counts as having used every
    // answer.
    const bool allUsed = !meter || meter->prompts().remaining() == 0;
    core.reset();
    view.reset();
    meter.reset();
    return allUsed;
}

}  // namespace kestiva::test
