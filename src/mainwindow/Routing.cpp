#include "mainwindow/Routing.h"

#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/MeterAccess.h"
#include "shared/SharedState.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::mainwindow {

using ui::windows;
namespace WindowNames = ui::WindowNames;

QString routeWindowName(int code, const QString &enteredPassword, const QString &factoryCode) {
    switch (code) {
        case RouteCode::SenQ:
            return WindowNames::SenQ;
        case RouteCode::Configure:
            return platform::codeMatches(enteredPassword, factoryCode) &&
                           enteredPassword == factoryCode
                       ? WindowNames::FactoryConfigure
                       : WindowNames::UserConfigure;
        case RouteCode::DataLogger:
            return WindowNames::DataLogger;
        case RouteCode::ZeroCheck:
            return WindowNames::ZeroCheck;
        default:
            return QString();
    }
}

void OpenNextForm(int nextFormIndex) {
    // A user action of the main window: the window's load talks to the meter.
    ui::runUserAction(windows().loaded(WindowNames::Main), [nextFormIndex] {
        if (nextFormIndex == RouteCode::Simulation) {
            shared::flags().SimulationRequested = true;  // the main loop opens it on its next tick
            return;
        }
        if (nextFormIndex == RouteCode::ResetTotal) {
            shared::ResetTotalByRoute();
            return;
        }
        const QString name = routeWindowName(nextFormIndex, shared::access().EnteredPassword,
                                             platform::accessCodes().factoryAccessCode);
        if (!name.isEmpty()) {
            windows().show(name);  // nothing happens while that window is not plugged in
        }
    });
}

}  // namespace kestiva::mainwindow
