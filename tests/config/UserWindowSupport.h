#pragma once
// For the suites that open the user configuration window itself (they link
// the window library): the window shown through the registry, its load and
// first activation done.

#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "platform/EventLoop.h"
#include "support/MeterFixture.h"
#include "ui/WindowRegistry.h"

namespace kestiva::test {

// Clears the meter's log, shows Form_Configure and waits until it has loaded;
// nullptr when it is not plugged in or did not load.
inline config::ConfigureWindow *openUserWindow(MeterFixture &meter) {
    meter.clearSent();
    if (!ui::windows().show(ui::WindowNames::UserConfigure)) {
        return nullptr;
    }
    auto *w = qobject_cast<config::ConfigureWindow *>(
        ui::windows().loaded(ui::WindowNames::UserConfigure));
    if (w == nullptr ||
        !platform::pumpUntil([w] { return w->core().loaded() && !w->core().ConfigLoading; },
                             20000)) {
        return nullptr;
    }
    return w;
}

}  // namespace kestiva::test
