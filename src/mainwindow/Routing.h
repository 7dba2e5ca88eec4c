#pragma once
// The meter password and the routing codes by which the main window opens
// the other windows.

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
// requests the simulation window (16) or resets the total (18).
void OpenNextForm(int nextFormIndex);

// The access level in a reply to "R 017" (the number from its sixth
// character; 0 for an empty or non-numeric reply).
int accessLevelFromReply(const QString &reply);

// Tries one password with the meter ("S 024 " + password, then "R 017"); the
// password is stored as EnteredPassword first. "No Answer Detected" when the
// meter does not answer the password. True when the access level is not 0.
bool SendPassword(const QString &password);

// The main window's own prompt: asks "Enter Password:" (masked) when no
// password is known, sends it and reads the access level into AccessLevel.
// A refusal shows "Wrong password" and forgets the password ("-").
bool EnterAndCheckPassword();

// The "Reset Total and Elapsed Time" button's action.
void ResetTotalAndElapsedTime();

// True when EnteredPassword holds no known password ("" or "-").
bool noPasswordKnown();

}  // namespace kestiva::mainwindow
