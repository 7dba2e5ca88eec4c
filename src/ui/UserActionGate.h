#pragma once
// The held-action rule, in one place: a user action (a button's click, a
// box's click, a cell's click, a list choice, a routed window opening)
// never runs inside another piece of work's wait for the meter.
//
// Every wait pumps events, so a click arrives wherever the program happens
// to wait. When it arrives while the gate is busy (busy() below: the main
// loop's work or an exchange with the meter is on the stack), it is held and
// runs as soon as that work has returned, wherever no exchange and no hold
// is on the stack any more: right after the exchange under way has returned
// (before the work that made it goes on to its next one), unless a window's
// timer tick made it (a tick's timer waits for the tick's return, and an
// action that waits inside it would stop that work meanwhile: the actions
// held then run after the tick), at the end of the outermost hold (at the
// next pump), or at the base of the event loop. Held
// actions run once each, in the order they came. One whose window closed
// meanwhile is dropped, and so is one whose click could no longer land, as
// Qt discards such input: its control gone, disabled or hidden (a Stop
// button after its procedure ended), or its window under a modal box (the
// box the action before it opened). An action that arrives while nothing is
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
// until it returns. Its handler need not take the rule's guard itself.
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
    // Runs action now, or holds it (see above), as a handler of its window.
    // owner is the control (or the window) the action belongs to. An action
    // is dropped when its window is closed; a held one also when by the time
    // it would run its window has closed (deleted, unloading or marked dying,
    // its close box accepted since, or gone from the registry under its
    // name), its control is gone, disabled or hidden, or another window's
    // modal box is open. A null owner belongs to no window and is never
    // dropped.
    static void run(QWidget *owner, std::function<void()> action);

    // True while an action arriving now would be held: work that holds user
    // actions (a UserActionHold) is on the stack, or the link has an exchange
    // under way (link::exchangeRunning()).
    static bool busy();

    // Actions held now.
    static int heldCount();
};

// UserActionGate::run.
inline void runUserAction(QWidget *owner, std::function<void()> action) {
    UserActionGate::run(owner, std::move(action));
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
