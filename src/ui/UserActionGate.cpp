#include "ui/UserActionGate.h"

#include <QApplication>
#include <algorithm>
#include <deque>

#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "shared/SharedState.h"
#include "ui/TopLevelWindow.h"
#include "ui/WindowRegistry.h"

namespace kestiva::ui {

namespace {

// How often the gate looks again while actions are held and it is busy.
constexpr int kRecheckMs = 10;

// A held action and what it knew of its control and window when it came.
struct HeldAction {
    std::function<void()> action;
    std::function<void()> dropped;  // runs instead when it is dropped
    bool owned = false;             // it belongs to a control (or a window)
    QPointer<QWidget> control;      // that control
    QPointer<QWidget> window;       // its window
    QString name;                   // the window's registry name, when the registry held it then
    int closes = 0;                 // the window's close count then (TopLevelWindow)
    bool keptThroughClose = false;
};

struct GateState {
    std::deque<HeldAction> held;
    qint64 checkDue = -1;  // when the soonest look at the held actions queued is due (-1: none)
};

GateState &gate() {
    static GateState state;
    return state;
}

// Registered at start-up with the program's one reset.
const shared::StateReset gateReset("user action gate", [] {
    gate().held.clear();
    gate().checkDue = -1;
});

HeldAction holdFor(QWidget *owner, std::function<void()> action, UserActionGate::OnClose onClose,
                   std::function<void()> dropped) {
    HeldAction h;
    h.action = std::move(action);
    h.dropped = std::move(dropped);
    h.keptThroughClose = onClose == UserActionGate::OnClose::Keep;
    if (owner == nullptr) {
        return h;
    }
    QWidget *window = owner->window();
    h.owned = true;
    h.control = owner;
    h.window = window;
    if (auto *top = qobject_cast<TopLevelWindow *>(window)) {
        h.closes = top->closeCount();
        if (!top->windowName().isEmpty() && windows().loaded(top->windowName()) == window) {
            h.name = top->windowName();
        }
    }
    return h;
}

// Whether a held action may still run now: its window is still open, and
// its control could still take the click it stands for (the input Qt would
// discard is dropped: a control gone, disabled or hidden, or a window under
// another window's modal box, such as the box the action before it opened).
bool stillWanted(const HeldAction &h) {
    if (!h.owned) {
        return true;
    }
    QWidget *window = h.window.data();
    QWidget *control = h.control.data();
    if (window == nullptr || control == nullptr || isDying(window)) {
        return false;
    }
    if (!h.keptThroughClose) {
        if (auto *top = qobject_cast<TopLevelWindow *>(window)) {
            if (top->unloading() || top->closeCount() != h.closes) {
                return false;
            }
        }
        if (!h.name.isEmpty() && windows().loaded(h.name) != window) {
            return false;
        }
    }
    if (!control->isEnabled() || !control->isVisibleTo(window)) {
        return false;
    }
    const QWidget *modal = QApplication::activeModalWidget();
    return modal == nullptr || modal == window;
}

// Runs an action of window (null: of no window) naming that window for its
// boxes. A program window's action runs as a handler of the window, by its
// close rule, and not at all once the window is closed (a Stop kept through
// the close: once the close has ended): no action has to take the rule's
// guard or check the close on its own.
void runFor(QWidget *window, const std::function<void()> &action, bool keptThroughClose) {
    const platform::PromptOwnerScope boxesOver(window);
    if (auto *top = qobject_cast<TopLevelWindow *>(window)) {
        if (keptThroughClose) {
            top->life().runUntilGone(action);
        } else {
            top->life().runWhileOpen(action);
        }
        return;
    }
    action();
}

void queueCheck(int ms);

// Runs the held actions, oldest first, for as long as nothing is busy. The
// ones after an action that waits are looked at again from its waits, as
// their clicks would have come there: right after its exchange or in its
// pause one runs inside it (a Stop), under its box one is dropped; a nested
// run takes the next one.
void runHeld() {
    GateState &g = gate();
    while (!g.held.empty() && !UserActionGate::busy()) {
        HeldAction next = std::move(g.held.front());
        g.held.pop_front();
        if (!stillWanted(next)) {
            if (next.dropped && (!next.owned || next.control != nullptr)) {
                next.dropped();
            }
            continue;
        }
        queueCheck(0);
        runFor(next.window.data(), next.action, next.keptThroughClose);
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
    const qint64 due = platform::monotonicMs() + ms;
    if ((g.checkDue >= 0 && g.checkDue <= due) || g.held.empty() || app == nullptr) {
        return;  // one as soon is queued (a later one, the re-check, does not wait it out)
    }
    g.checkDue = due;
    platform::ClockTimer::singleShot(ms, app, [due] {
        if (gate().checkDue == due) {
            gate().checkDue = -1;  // the soonest: the next may be queued
        }
        runHeld();
    });
}

// The gate is busy until the outermost hold has ended and the last exchange
// has returned; whichever ends last lets the held actions run. The end of a
// hold looks at the next pump, outside the work that held them (a tick's
// timer could not tick again while an action that waits ran inside it); the
// return of an exchange at once, before the work that made it goes on, since
// that work may start its next exchange without a pump in between (a full
// read asks one parameter after another). Besides, the gate looks again
// every kRecheckMs while it holds actions.
const bool busyEndLooks = [] {
    UserActionHold::setOutermostEnded([] { queueCheck(0); });
    // A box that waits for no work on the stack waits for this too.
    platform::setWorkRunning(&UserActionGate::busy);
    link::setExchangesEnded([] {
        if (!gate().held.empty()) {
            runHeld();
        }
    });
    return true;
}();

}  // namespace

void UserActionGate::run(QWidget *owner, std::function<void()> action, OnClose onClose,
                         std::function<void()> dropped) {
    GateState &g = gate();
    QWidget *window = owner != nullptr ? owner->window() : nullptr;
    if (auto *top = qobject_cast<TopLevelWindow *>(window); top != nullptr && top->unloading()) {
        return;  // a click on a window already closed (from code: the user cannot)
    }
    if ((g.held.empty() && !busy()) || QCoreApplication::instance() == nullptr) {
        runFor(window, action, false);
        return;
    }
    g.held.push_back(holdFor(owner, std::move(action), onClose, std::move(dropped)));
    if (busy()) {
        queueCheck(kRecheckMs);
        return;
    }
    runHeld();  // those held before it go first
}

bool UserActionGate::busy() {
    return UserActionHold::active() || link::exchangeRunning();
}

int UserActionGate::heldCount() {
    return int(gate().held.size());
}

bool UserActionGate::holdsFor(const QWidget *control) {
    const std::deque<HeldAction> &held = gate().held;
    return control != nullptr &&
           std::any_of(held.begin(), held.end(),
                       [control](const HeldAction &h) { return h.owned && h.control == control; });
}

}  // namespace kestiva::ui
