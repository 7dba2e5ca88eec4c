#pragma once
// The held-action rule, in one place: a user action (a button's click, a
// box's click, a cell's click, a list choice, a routed window opening)
// never runs inside another piece of work's wait for the meter.
//
// Every wait pumps events, so a click arrives wherever the program happens
// to wait. When it arrives while the gate is busy (busy() below: work that
// holds user actions, or an exchange with the meter, is on the stack), it is
// held and runs as soon as that work has returned, wherever no exchange and
// no hold is on the stack any more: right after the exchange under way has
// returned (before the work that made it goes on to its next one), at the
// next pump after the outermost hold has ended, or at the base of the event
// loop. The main loop's tick work and every window's timer tick hold user
// actions throughout, pauses included (ui/WindowLife.h, connectTick): the
// actions held in a tick run once it has returned. Held
// actions run once each, in the order they came. One whose window closed
// meanwhile is dropped, and so is one whose click could no longer land, as
// Qt discards such input: its control gone, disabled or hidden (a Stop
// button after its procedure ended), or its window under a modal box (the
// box the action before it opened); a list whose held choice is dropped
// shows again what it showed before that choice (ui/ControlAccess.h,
// connectListChoice), so no list shows a choice that went nowhere. An
// action that arrives while nothing is
// busy and nothing is held runs at once, so a click during a procedure's
// pause still re-enters the procedure (the zero check's Stop), held at most
// until the exchange under way has returned. A click that only switches
// repeating work on or off and never talks to the meter itself (the
// parameter table's scan) need not be held at all: it takes effect during
// the exchange under way.
//
// An action of a program window (a TopLevelWindow) runs as a handler of that
// window by its close rule (ui/WindowLife.h), and only while the window is
// open: an action that comes, or would run, after the window's close runs
// nothing, and one that is running when the close comes keeps the window
// until it returns. Its handler need not take the rule's guard itself. The
// one exception is a Stop of work that goes on after the close (the zero
// window's Stop: its check runs on hidden to its end): clicked while the
// window was open and held, it is not dropped by the close, so the stop
// reaches the meter and the check ends as a stopped one.
//
// An action runs naming its control's window for the boxes it raises
// (platform::PromptOwnerScope), also inside another window's work: a click
// on one window during a pause of another's procedure raises its box over
// its own window.
//
// Not held: the answers to an open box or input (its buttons, Enter) and the
// file window's OK and Exit, which end the wait they belong to, a switch of
// repeating work (above), and every close, which keeps the window's own
// close rule.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ui/UserActionHold.h"

namespace kestiva::ui {

class UserActionGate {
public:
    // What a close of the action's window does to it while it is held.
    enum class OnClose {
        Drop,  // the action is dropped (every action but those below)
        // Kept: a Stop of work that goes on after the close (a verification
        // window's procedure). Clicked while the window was open, it runs as
        // long as its window has not gone and its button still shows.
        Keep,
    };

    // Runs action now, or holds it (see above), as a handler of its window.
    // owner is the control (or the window) the action belongs to. An action
    // is dropped when its window is closed; a held one also when by the time
    // it would run its window has closed (deleted, unloading or marked dying,
    // its close box accepted since, or gone from the registry under its
    // name), its control is gone, disabled or hidden, or another window's
    // modal box is open. A null owner belongs to no window and is never
    // dropped. dropped, when given, runs in the place of a held action that
    // is dropped while its control is still there (a list's choice puts the
    // list back: ui/ControlAccess.h, connectListChoice).
    static void run(QWidget *owner, std::function<void()> action, OnClose onClose = OnClose::Drop,
                    std::function<void()> dropped = nullptr);

    // True while an action arriving now would be held: work that holds user
    // actions (a UserActionHold) is on the stack, or the link has an exchange
    // under way (link::exchangeRunning()).
    static bool busy();

    // Actions held now.
    static int heldCount();
    // An action of control (a list's choice, a button's click) is held now.
    static bool holdsFor(const QWidget *control);
};

// UserActionGate::run.
inline void runUserAction(QWidget *owner, std::function<void()> action,
                          UserActionGate::OnClose onClose = UserActionGate::OnClose::Drop,
                          std::function<void()> dropped = nullptr) {
    UserActionGate::run(owner, std::move(action), onClose, std::move(dropped));
}

// Connects a control's signal as a user action: every emission goes through
// the gate, with the signal's arguments kept for the time the action is
// held. The action belongs to the sender when it is a widget, else to
// context (a window), which also ends the connection. slot takes the
// signal's arguments or none.
template <typename Sender, typename Object, typename... Args, typename Slot>
QMetaObject::Connection connectUserAction(Sender *sender, void (Object::*signal)(Args...),
                                          QWidget *context, Slot slot) {
    QWidget *control = qobject_cast<QWidget *>(sender);
    QWidget *owner = control != nullptr ? control : context;
    return QObject::connect(sender, signal, context, [owner, slot](Args... args) {
        runUserAction(owner, [slot, kept = std::make_tuple(std::decay_t<Args>(args)...)]() {
            if constexpr (std::is_invocable_v<const Slot &, const std::decay_t<Args> &...>) {
                std::apply(slot, kept);
            } else {
                slot();
            }
        });
    });
}

}  // namespace kestiva::ui
