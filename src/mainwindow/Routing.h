#pragma once
// The routing codes by which the main window opens the other windows (the
// password exchange itself is shared/MeterAccess.h).

#include <QString>

namespace kestiva::mainwindow {

namespace RouteCode {
inline constexpr int SenQ = 3;
inline constexpr int Configure = 8;
inline constexpr int DataLogger = 10;
inline constexpr int Simulation = 16;
inline constexpr int ZeroCheck = 17;
inline constexpr int ResetTotal = 18;
}  // namespace RouteCode

// The caller code of the main window (the only caller there is).
inline constexpr int kMainWindowCaller = 14;

// The window a routing code shows: for 8 the factory window when the entered
// password is the factory access code (a non-empty code, compared exactly),
// else the user configuration window. Empty for 16, 18 and unknown codes.
QString routeWindowName(int code, const QString &enteredPassword, const QString &factoryCode);

// Acts on a routing code (OpenNextForm): shows its window (when plugged in),
// requests the simulation window (16) or resets the total (18); a user action
// of the main window (ui::UserActionGate).
void OpenNextForm(int nextFormIndex);

}  // namespace kestiva::mainwindow
