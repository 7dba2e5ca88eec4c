#include "Routing.h"

#include <cmath>
#include <limits>

#include "WindowRegistry.h"
#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/Formats.h"
#include "shared/SharedState.h"

namespace kestiva::mainwindow {

namespace {

int clampedInt(double v, int lo, int hi) {
    if (std::isnan(v)) {
        return 0;
    }
    const double r = std::nearbyint(v);
    return r < lo ? lo : (r > hi ? hi : static_cast<int>(r));
}

}  // namespace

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
    shared::SharedState &st = shared::state();
    if (nextFormIndex == RouteCode::Simulation) {
        st.SimulationRequested = true;  // the main loop opens it on its next tick
        return;
    }
    if (nextFormIndex == RouteCode::ResetTotal) {
        QString reply;
        link::SendSetCommand(QStringLiteral("S 57 2\r"), reply);
        if (reply.isEmpty()) {
            platform::messageBox(QStringLiteral("Reset Total Failed - No Response"));
        }
        return;
    }
    const QString name = routeWindowName(nextFormIndex, st.EnteredPassword,
                                         platform::accessCodes().factoryAccessCode);
    if (!name.isEmpty()) {
        windows().show(name);  // nothing happens while that window is not plugged in
    }
}

int accessLevelFromReply(const QString &reply) {
    return clampedInt(shared::leadingNumber(reply.mid(5)), std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max());
}

bool SendPassword(const QString &password) {
    shared::state().EnteredPassword = password;
    QString reply;
    link::SendSetCommand(QStringLiteral("S 024 ") + password + QStringLiteral("\r"), reply);
    if (reply.isEmpty()) {
        platform::messageBox(QStringLiteral("No Answer Detected"));
        return false;
    }
    QString level;
    link::MeterTransaction(QStringLiteral("R 017\r"), level);
    // A 16-bit level: anything beyond that range is still not 0.
    return clampedInt(shared::leadingNumber(level.mid(5)), std::numeric_limits<qint16>::min(),
                      std::numeric_limits<qint16>::max()) != 0;
}

bool noPasswordKnown() {
    const QString &pw = shared::state().EnteredPassword;
    return pw.isEmpty() || pw == QStringLiteral("-");
}

bool EnterAndCheckPassword() {
    shared::SharedState &st = shared::state();
    if (noPasswordKnown()) {
        // An empty answer, Cancel included, is tried as an empty password.
        st.EnteredPassword =
            platform::inputBox(QStringLiteral("Enter Password:"), QString(), QString(), true).text;
    }
    QString reply;
    link::SendSetCommand(QStringLiteral("S 024 ") + st.EnteredPassword + QStringLiteral("\r"),
                         reply);
    if (reply.isEmpty()) {
        platform::messageBox(QStringLiteral("No Answer Detected"));
        return false;
    }
    QString level;
    link::MeterTransaction(QStringLiteral("R 017\r"), level);
    st.AccessLevel = accessLevelFromReply(level);
    if (st.AccessLevel != 0) {
        return true;
    }
    platform::messageBox(QStringLiteral("Wrong password"));
    st.EnteredPassword = QStringLiteral("-");
    return false;
}

void ResetTotalAndElapsedTime() {
    if (noPasswordKnown() && !EnterAndCheckPassword()) {
        return;
    }
    QString reply;
    link::SendSetCommand(QStringLiteral("S 57 2\r"), reply);
    if (reply.isEmpty()) {
        platform::messageBox(QStringLiteral("No response detected"));
    }
}

}  // namespace kestiva::mainwindow
