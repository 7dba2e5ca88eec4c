#pragma once
// The meter exchanges that several windows share, without widgets: the
// identification at start-up, the password exchange and the access level,
// the total reset, and the exit sequence. The windows only show and hide
// their controls by the results.

#include <QString>
#include <functional>

namespace kestiva::shared {

// What the start-up learns beyond meter(): the gates of the main window's
// buttons.
struct MeterIdentification {
    bool hideZeroCheck =
        false;  // firmware below 3.03 (the number from the version's 7th character)
    bool showZeroCheck = false;  // "KX4B V2" with parameter 277 above 0 (wins over the hiding)
    int simulationLock = 0;      // parameter 124; above 0 hides the simulation button
};

// "R 023" up to three times into meter().MeterVersion (empty when no meter
// answers), then the gate reads ("R 277" on "KX4B V2" meters, "R 216", "R 211"
// at curve type 3, "R 124"). CurveType and CurveSelect go into meter(); a
// failed read counts as 0.
MeterIdentification IdentifyMeter();

// The access level in a reply to "R 017" (the number where parameter 17's
// value stands; 0 for an empty or non-numeric reply).
int accessLevelFromReply(const QString &reply);

// True when EnteredPassword holds no known password ("" or "-").
bool noPasswordKnown();

// Tries one password with the meter ("S 024 " + password, then "R 017"); the
// password is stored as EnteredPassword first. "No Answer Detected" when the
// meter does not answer the password, or gives no level as a number (a
// level not read is neither a grant nor a refusal). True when the access
// level is not 0.
// When stopped says so after the password's exchange (the asking window
// closed meanwhile), it ends there: no level read, no box, false.
bool SendPassword(const QString &password, const std::function<bool()> &stopped = {});

// The password the password dialog accepted (AccessState::PasswordAccepted)
// lets the routed windows open without asking again, until the meter may
// have forgotten it: once its port was lost (a meter back on it may have
// powered up afresh, not logged in), or once a procedure found that the
// meter did not start what it was asked for. Then the next route asks for
// the password again.
void notePasswordAccepted();
// PasswordAccepted, cleared first when the port was lost since it was noted.
bool passwordStillAccepted();
// PasswordAccepted cleared: the meter did not take an action it should have.
void forgetAcceptedPassword();

// The main window's own prompt: asks "Enter Password:" (masked) when no
// password is known, sends it and reads the access level into AccessLevel.
// A refusal shows "Wrong password" and forgets the password ("-"); a
// password or level the meter did not answer shows "No Answer Detected" and
// keeps it.
bool EnterAndCheckPassword();

// The "Reset Total and Elapsed Time" button's action: the password when none
// is known, then "S 57 2" ("No response detected" on an empty reply).
void ResetTotalAndElapsedTime();

// Routing code 18: "S 57 2" without a password ("Reset Total Failed - No
// Response" on an empty reply).
void ResetTotalByRoute();

// The exit sequence: closes the link's gate (nothing else goes out from now
// on), runs the exit hooks (shared/ExitHooks.h), then the factory login ("S 24 " and
// FactoryAccessCode, left out when no such code is configured), the halt of the simulation ("S 57
// 4") and an invalid password ("S 24 ?") that drops the meter's access level.
void SendExitSequence();

}  // namespace kestiva::shared
