#include "shared/MeterAccess.h"

#include <cmath>
#include <limits>
#include <optional>

#include "link/Link.h"
#include "platform/Numbers.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/ExitHooks.h"
#include "shared/SharedState.h"

namespace kestiva::shared {

namespace {

using link::Digits;

int clampedInt(double v, int lo, int hi) {
    if (std::isnan(v)) {
        return 0;
    }
    const double r = std::nearbyint(v);
    return r < lo ? lo : (r > hi ? hi : static_cast<int>(r));
}

// A read whose reply value is taken where prm's value stands; 0 when it fails.
int readCode(int prm) {
    QString reply;
    link::MeterTransaction(link::readRequest(prm), reply);
    return link::replyInt(reply, link::valueColumn(prm));
}

// "S 024 " + password, then "R 017" into level; false when the meter did not
// answer the password or give its level as a number ("No Answer Detected"
// shown: a level not read is no refusal), or when stopped says so after the
// password's exchange (nothing more sent or shown).
bool sendPasswordAndReadLevel(const QString &password, int *level,
                              const std::function<bool()> &stopped = {}) {
    QString reply;
    link::SendSetCommand(link::setRequest(24, Digits::Three, password), reply);
    if (stopped && stopped()) {
        return false;
    }
    if (reply.isEmpty()) {
        platform::messageBox(QStringLiteral("No Answer Detected"));
        return false;
    }
    QString levelReply;
    const bool answered = link::MeterTransaction(link::readRequest(17), levelReply);
    if (stopped && stopped()) {
        return false;
    }
    if (!link::ReplyValue::ofParam(answered, levelReply, 17).isNumber()) {
        platform::messageBox(QStringLiteral("No Answer Detected"));
        return false;
    }
    *level = accessLevelFromReply(levelReply);
    return true;
}

// The port's losses from when the password was accepted on (none noted: no
// loss counts, as for a password taken for accepted without the dialog).
std::optional<link::PortLossWatch> &acceptedOnPort() {
    static std::optional<link::PortLossWatch> watch;
    return watch;
}

// Registered at start-up with the program's one reset.
const StateReset acceptedOnPortReset("shared.acceptedOnPort", [] { acceptedOnPort().reset(); });

}  // namespace

void notePasswordAccepted() {
    access().PasswordAccepted = true;
    acceptedOnPort().emplace();
}

bool passwordStillAccepted() {
    if (acceptedOnPort() && acceptedOnPort()->portLost()) {
        forgetAcceptedPassword();
    }
    return access().PasswordAccepted;
}

void forgetAcceptedPassword() {
    access().PasswordAccepted = false;
    acceptedOnPort().reset();
}

MeterIdentification IdentifyMeter() {
    MeterIdentity &m = meter();
    MeterIdentification id;
    QString reply;
    m.MeterVersion.clear();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (link::MeterTransaction(link::readRequest(23), reply)) {
            m.MeterVersion = link::replyFrom(reply, 5);
            break;
        }
    }
    id.hideZeroCheck = platform::LeadingNumber(QStringView(m.MeterVersion).mid(6)) < 3.03;
    if (m.MeterVersion.contains(QStringLiteral("KX4B V2"))) {
        id.showZeroCheck = readCode(277) > 0;
    }
    m.CurveType = readCode(216);
    m.CurveSelect = m.CurveType == 3 ? readCode(211) : 0;
    id.simulationLock = readCode(124);
    return id;
}

int accessLevelFromReply(const QString &reply) {
    return clampedInt(link::replyNumber(reply, link::valueColumn(17)),
                      std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

bool noPasswordKnown() {
    const QString &pw = access().EnteredPassword;
    return pw.isEmpty() || pw == QStringLiteral("-");
}

bool SendPassword(const QString &password, const std::function<bool()> &stopped) {
    access().EnteredPassword = password;
    int level = 0;
    if (!sendPasswordAndReadLevel(password, &level, stopped)) {
        return false;
    }
    // A 16-bit level: anything beyond that range is still not 0.
    return clampedInt(level, std::numeric_limits<qint16>::min(),
                      std::numeric_limits<qint16>::max()) != 0;
}

bool EnterAndCheckPassword() {
    AccessState &a = access();
    if (noPasswordKnown()) {
        // An empty answer, Cancel included, is tried as an empty password.
        a.EnteredPassword =
            platform::inputBox(QStringLiteral("Enter Password:"), QString(), QString(), true).text;
    }
    int level = 0;
    if (!sendPasswordAndReadLevel(a.EnteredPassword, &level)) {
        return false;
    }
    a.AccessLevel = level;
    if (a.AccessLevel != 0) {
        return true;
    }
    platform::messageBox(QStringLiteral("Wrong password"));
    a.EnteredPassword = QStringLiteral("-");
    return false;
}

void ResetTotalAndElapsedTime() {
    if (noPasswordKnown() && !EnterAndCheckPassword()) {
        return;
    }
    QString reply;
    link::SendSetCommand(link::actionRequest(2), reply);
    if (reply.isEmpty()) {
        platform::messageBox(QStringLiteral("No response detected"));
    }
}

void ResetTotalByRoute() {
    QString reply;
    link::SendSetCommand(link::actionRequest(2), reply);
    if (reply.isEmpty()) {
        platform::messageBox(QStringLiteral("Reset Total Failed - No Response"));
    }
}

void SendExitSequence() {
    link::BeginExit();
    // What must be finished first (the data logger's last save) runs now,
    // behind the closed gate: none of it reaches the meter.
    runExitHooks();
    QString reply;
    // Log in at the factory level so that the halt is accepted; without a
    // factory code on this computer only the other two requests go out.
    const QString factory = platform::accessCodes().factoryAccessCode;
    if (!factory.isEmpty()) {
        link::SendExitCommand(link::setRequest(24, Digits::Plain, factory), reply);
    }
    link::SendExitCommand(link::actionRequest(4), reply);
    // An invalid password drops the meter's access level.
    link::SendExitCommand(link::setRequest(24, Digits::Plain, QStringLiteral("?")), reply);
}

}  // namespace kestiva::shared
