#include "ui/UserActionGate.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>

#include "link/Link.h"
#include "shared/SharedState.h"
#include "ui/TopLevelWindow.h"
#include "ui/WindowRegistry.h"

namespace kestiva::ui {

namespace {

// How often the gate looks again while actions are held and it is busy.
constexpr int kRecheckMs = 10;

// A held action and what it knew of its window when it came.
struct HeldAction {
    std::function<void()> action;
    bool owned = false;        // it belongs to a window
    QPointer<QWidget> window;  // that window
    QString name;              // its registry name, when the registry held it then
    int closes = 0;            // its close count then (TopLevelWindow)
};

struct GateState {
    std::deque<HeldAction> held;
    int work = 0;              // WorkScopes alive
    bool checkQueued = false;  // a look at the held actions is queued
};

GateState &gate() {
    static GateState state;
    static const bool registered = [] {
        shared::addStateReset("user action gate", [] {
            gate().held.clear();
            gate().checkQueued = false;
        });
        return true;
    }();
    (void)registered;
    return state;
}

HeldAction holdFor(QWidget *owner, std::function<void()> action) {
    HeldAction h;
    h.action = std::move(action);
    if (owner == nullptr) {
        return h;
    }
    QWidget *window = owner->window();
    h.owned = true;
    h.window = window;
    if (auto *top = qobject_cast<TopLevelWindow *>(window)) {
        h.closes = top->closeCount();
        if (!top->windowName().isEmpty() && windows().loaded(top->windowName()) == window) {
            h.name = top->windowName();
        }
    }
    return h;
}

// Whether the window of a held action is still open now.
bool stillOpen(const HeldAction &h) {
    if (!h.owned) {
        return true;
    }
    QWidget *window = h.window.data();
    if (window == nullptr || isDying(window)) {
        return false;
    }
    if (auto *top = qobject_cast<TopLevelWindow *>(window)) {
        if (top->unloading() || top->closeCount() != h.closes) {
            return false;
        }
    }
    return h.name.isEmpty() || windows().loaded(h.name) == window;
}

void queueCheck(int ms);

// Runs the held actions, oldest first, for as long as nothing is busy. An
// action that waits may come back here from its own pause (a nested run),
// which then takes the next one.
void runHeld() {
    GateState &g = gate();
    while (!g.held.empty() && !UserActionGate::busy()) {
        HeldAction next = std::move(g.held.front());
        g.held.pop_front();
        if (stillOpen(next)) {
            next.action();
        }
    }
    if (!gate().held.empty()) {
        queueCheck(kRecheckMs);
    }
}

// A look at the held actions from the event loop. Each is a timer of its own,
// so one can run while an action started by an earlier one waits.
void queueCheck(int ms) {
    GateState &g = gate();
    QCoreApplication *app = QCoreApplication::instance();
    if (g.checkQueued || g.held.empty() || app == nullptr) {
        return;
    }
    g.checkQueued = true;
    QTimer::singleShot(ms, Qt::PreciseTimer, app, [] {
        gate().checkQueued = false;
        runHeld();
    });
}

}  // namespace

void UserActionGate::run(QWidget *owner, std::function<void()> action) {
    GateState &g = gate();
    if ((g.held.empty() && !busy()) || QCoreApplication::instance() == nullptr) {
        action();
        return;
    }
    g.held.push_back(holdFor(owner, std::move(action)));
    if (busy()) {
        queueCheck(kRecheckMs);
        return;
    }
    runHeld();  // those held before it go first
}

bool UserActionGate::busy() {
    return gate().work > 0 || link::exchangeRunning();
}

int UserActionGate::heldCount() {
    return int(gate().held.size());
}

UserActionGate::WorkScope::WorkScope() {
    ++gate().work;
}

UserActionGate::WorkScope::~WorkScope() {
    if (--gate().work == 0) {
        queueCheck(0);
    }
}

}  // namespace kestiva::ui
