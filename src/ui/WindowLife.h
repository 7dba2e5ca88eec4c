#pragma once
// The one close rule of the program's windows, without widgets (a window's
// core holds it; the window binds its widget side to it):
//
//   A close while none of the window's handlers runs unloads the window at
//   once. A close while handlers run (they wait on the meter, a pause, a box,
//   the file window, a procedure, and every wait pumps events) hides the
//   window and releases its name in the registry at once, so a route
//   meanwhile makes a fresh window; the window is deleted only when its last
//   running handler has returned, so no handler returns into a deleted
//   window. Every handler checks after each wait that its window is still
//   open (StillOpen) and stops when it is not, touching nothing of it.
//
// A window whose handlers must run to their end (a verification logs its
// result) takes ClosePolicy::LetHandlersFinish instead: its close only hides
// it while handlers run, it keeps its name, so a route shows the same window
// again (and the close is off), and it unloads once the last handler has
// returned while it is still hidden.
//
// No handler takes the guard by hand to be safe: the window kit runs every
// user action of the window (ui/UserActionGate.h) and every tick of its
// timers (connectTick) as one of its handlers, and only while it is open, so
// a click or a tick that comes after the close runs nothing. Work a handler
// starts inside itself (a refresh a list choice runs) is inside that guard;
// a core's entry points that its tests call directly may take one of their
// own (it nests).
//
// The user actions that arrive while work is on the stack are held by the
// gate beside this rule (ui/UserActionGate.h); a held action whose window
// closed meanwhile is dropped there.
//
// A running handler names its window for the boxes it raises
// (platform::PromptOwnerScope): they stand over that window while it is
// shown, whichever window the user pressed last.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/Prompts.h"
#include "ui/UserActionHold.h"

namespace kestiva::ui {

class WindowLife : public QObject {
    Q_OBJECT
public:
    enum class ClosePolicy {
        EndHandlers,        // handlers end at their next check; hidden and released at once
        LetHandlersFinish,  // handlers run on; hidden at once, released when they end
    };

    explicit WindowLife(QObject *parent = nullptr);

    void setClosePolicy(ClosePolicy policy) { policy_ = policy; }
    ClosePolicy closePolicy() const { return policy_; }

    // What the window does at each step of its unload: hide it; take it out
    // of the registry (what must stop with the window stops here too); delete
    // it (later: deleteLater). A window without its widget side (a core in a
    // test) leaves them empty.
    struct Steps {
        std::function<void()> hide;
        std::function<void()> release;
        std::function<void()> destroy;
    };
    void setSteps(Steps steps) { steps_ = std::move(steps); }

    // The window the boxes of its handlers stand over, set by its widget side
    // (TopLevelWindow); a core without one (in a test) has none.
    void setWindow(QObject *window) { window_ = window; }
    QObject *window() const { return window_.data(); }

    // Held by every handler of the window while it runs; it names the
    // window for the boxes raised meanwhile.
    class Handler {
    public:
        explicit Handler(WindowLife &life);
        // Kept beyond the call that made it, for work queued to the event
        // loop (a box still to come): it keeps the window as a handler does
        // but names it for no box, since nothing of it is on the stack; the
        // queued work holds a Handler of its own while it runs.
        struct Queued {};
        Handler(WindowLife &life, Queued);
        ~Handler();
        Handler(const Handler &) = delete;
        Handler &operator=(const Handler &) = delete;

    private:
        QPointer<WindowLife> life_;
        std::optional<platform::PromptOwnerScope> owner_;
    };
    int runningHandlers() const { return running_; }
    // Runs handler under a Handler guard.
    template <typename F>
    void run(F &&handler) {
        const Handler running(*this);
        handler();
    }
    // Runs work as a handler of the window while it is open; once it is
    // closed the work is dropped. True when it ran. The window kit hands a
    // window its user actions this way (ui/UserActionGate.h), and its timer
    // ticks through connectTick.
    template <typename F>
    bool runWhileOpen(F &&work) {
        if (!isOpen()) {
            return false;
        }
        run(work);
        return true;
    }
    // Runs work as a handler of the window also once it is closed, as long
    // as the close has not ended (a LetHandlersFinish window hidden while a
    // procedure runs): the Stop of that procedure, clicked while the window
    // was open (ui/UserActionGate.h). True when it ran.
    template <typename F>
    bool runUntilGone(F &&work) {
        if (destroyed_) {
            return false;
        }
        run(work);
        return true;
    }
    // Connects a timer's tick (a platform::WindowTimer's or Poller's tick, a
    // ClockTimer's timeout) as work of the window: each tick runs as a
    // handler of it, and none once it is closed. A tick holds user actions
    // as the main loop's tick does (a UserActionHold), its pauses included:
    // its timer does not tick again until it has returned, so an action that
    // waited inside it (a box, the file window) would stop its work for as
    // long, the data logger's preview among it, whose readings every logged
    // row takes. The actions held meanwhile run once it has returned. The
    // connection ends with this rule or the timer.
    template <typename Timer, typename Signal, typename F>
    QMetaObject::Connection connectTick(Timer *timer, Signal signal, F work) {
        return QObject::connect(timer, signal, this, [this, work = std::move(work)] {
            const UserActionHold holdUserActions;
            runWhileOpen(work);
        });
    }

    // What a handler checks after each wait. It outlives the window: once
    // the window is gone it reads false.
    class StillOpen {
    public:
        explicit StillOpen(const WindowLife &life) : life_(&life) {}
        explicit operator bool() const { return !life_.isNull() && life_->isOpen(); }

    private:
        QPointer<const WindowLife> life_;
    };
    StillOpen stillOpen() const { return StillOpen(*this); }

    // Not closed (also not while a LetHandlersFinish window waits hidden for
    // its handlers).
    bool isOpen() const { return !closed_; }
    // The close has released the window or deleted it: it is on its way out.
    bool isLeaving() const { return released_; }

    // The close (the close box, a close from code, an unload). Once; a later
    // call does nothing until reopen().
    void close();
    // Shown again during a LetHandlersFinish close: the close is off. Under
    // EndHandlers it does nothing.
    void reopen();

signals:
    // Once, at the close: what runs with the window (its timers) stops.
    void closing();
    // Once, at the close's end: the window is closed and none of its handlers
    // runs any more; it is deleted right after. What must follow the window's
    // last work (the main timer back on) runs here.
    void finished();

private:
    void handlerEnded();
    void release();
    void destroyWhenIdle();

    ClosePolicy policy_ = ClosePolicy::EndHandlers;
    Steps steps_;
    QPointer<QObject> window_;
    int running_ = 0;
    bool closed_ = false;
    bool released_ = false;
    bool destroyed_ = false;
};

}  // namespace kestiva::ui
