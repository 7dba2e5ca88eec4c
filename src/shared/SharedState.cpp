/*
 * Holds the program-wide state as function-local statics, each built on its first call and kept
 * until the program ends. resetSharedState puts each shared module back to its default and clears
 * both main charts. resetProgramState goes further: it also resets the link, the units, the unit
 * names, the parameter tables and the exit hooks, then runs every reset other modules registered,
 * in the order they were added.
 */
#include "shared/SharedState.h"

#include <QHash>
#include <QString>
#include <vector>

#include "link/ComLog.h"
#include "link/Link.h"
#include "shared/ExitHooks.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/StripChartModel.h"
#include "shared/UnitNames.h"

namespace kestiva::shared {

MeterIdentity &meter() {
    // Built on first use, so callers in any translation unit get the same instance whatever the
    // static initialisation order.
    static MeterIdentity m;
    return m;
}

AccessState &access() {
    static AccessState a;
    return a;
}

WindowFlags &flags() {
    static WindowFlags f;
    return f;
}

ParamCache &paramCache() {
    static ParamCache c;
    return c;
}

std::array<ChartSettings, 2> &charts() {
    static std::array<ChartSettings, 2> c{};
    return c;
}

LogState &logState() {
    static LogState l;
    return l;
}

namespace {

struct Registered {
    QString key;
    std::function<void()> reset;
};

std::vector<Registered> &registered() {
    // A function-local static, so StateReset objects at namespace scope in other files can
    // register before main without depending on initialisation order.
    static std::vector<Registered> list;
    return list;
}

}  // namespace

void resetSharedState() {
    meter() = MeterIdentity();
    access() = AccessState();
    flags() = WindowFlags();
    paramCache() = ParamCache();
    charts() = std::array<ChartSettings, 2>{};
    logState() = LogState();
    for (int i = 0; i < 2; ++i) {
        // The chart models live in StripChartModel.cpp; clear() also tells their views to redraw.
        mainChart(i).clear();
    }
}

void resetProgramState() {
    // The link is reset first and the registered module resets run last, after the core state is
    // already at its defaults.
    link::resetLinkState();
    resetSharedState();
    currentUnits() = CurrentUnits();
    resetUnitNames();
    paramTables() = ParamTables();
    resetExitHooks();
    for (const Registered &r : registered()) {
        r.reset();
    }
}

void addStateReset(const char *key, std::function<void()> reset) {
    const QString name = QString::fromLatin1(key);
    // A linear search by key; a key that is already registered keeps its first reset, and the new
    // one is dropped.
    for (const Registered &r : registered()) {
        if (r.key == name) {
            return;
        }
    }
    registered().push_back({name, std::move(reset)});
}

}  // namespace kestiva::shared
