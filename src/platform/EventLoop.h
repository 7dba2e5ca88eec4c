#pragma once
// Waits that keep the program live: every wait pumps events (timers, serial
// notifications, other windows) until its condition holds, blocking in the
// event dispatcher rather than spinning a core. Waits may nest. Time-outs and
// timer periods are on the one clock (Clock.h).

#include <QObject>
#include <QtGlobal>
#include <functional>

#include "platform/Clock.h"

namespace kestiva::platform {

// Pumps events until pred() holds or timeoutMs has passed (a negative timeout
// waits for the condition alone). Returns pred() at the end. The caller must
// make sure some event will eventually change pred() or end the timeout.
bool pumpUntil(const std::function<bool()> &pred, int timeoutMs = -1);

// Processes the events already pending, without blocking.
void pumpPending();

// A periodic timer whose tick may run again while an earlier tick of the same
// timer is still inside a wait (a plain periodic timer does not re-fire while
// its slot runs). The timer is re-armed before each tick is handled.
class Poller : public QObject {
    Q_OBJECT
public:
    explicit Poller(int intervalMs = 100, QObject *parent = nullptr);
    void setInterval(int ms);
    int interval() const;
    void setEnabled(bool on);  // on: starts counting a full interval from now
    bool isEnabled() const;
    int activeTicks() const;     // ticks currently running (nested)
    int maxActiveTicks() const;  // the deepest nesting since the last reset
    void resetMaxActiveTicks();

signals:
    void tick();

private:
    void fire();
    ClockTimer *timer_;
    bool enabled_ = false;
    int active_ = 0;
    int maxActive_ = 0;
};

// A window's timer as the windows use it: Interval and Enabled. It ticks every
// interval while it is enabled and its interval is above 0; an interval of 0
// (or below) leaves it idle, it never runs as a 0 ms timer. Setting the
// interval restarts the count from now; enabling a timer that is already
// enabled changes nothing. A periodic ClockTimer underneath: a tick falling due
// while this timer's own tick is still inside a wait is skipped (the timer is
// not re-entered, also when the tick restarted it), while other timers go on
// ticking in that wait.
class WindowTimer : public QObject {
    Q_OBJECT
public:
    explicit WindowTimer(QObject *parent = nullptr);
    WindowTimer(int intervalMs, bool enabled, QObject *parent = nullptr);
    void setInterval(int ms);
    int interval() const;
    void setEnabled(bool on);
    bool isEnabled() const;
    bool isRunning() const;  // enabled with an interval above 0
    bool inTick() const;     // a tick of this timer is running

signals:
    void tick();

private:
    void apply();
    void fire();
    ClockTimer *timer_;
    int interval_ = 0;
    bool enabled_ = false;
    bool inTick_ = false;
};

}  // namespace kestiva::platform
