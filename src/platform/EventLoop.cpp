#include "platform/EventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <optional>

namespace kestiva::platform {

bool pumpUntil(const std::function<bool()> &pred, int timeoutMs) {
    if (pred()) {
        return true;
    }
    if (timeoutMs == 0) {
        pumpPending();
        return pred();
    }
    if (QCoreApplication::instance() == nullptr) {
        // Without an application object there is no dispatcher to block in;
        // sleep in short steps so the wait still leaves the core alone.
        const qint64 deadline = monotonicMs() + timeoutMs;
        while (!pred() && (timeoutMs < 0 || monotonicMs() < deadline)) {
            QThread::msleep(1);
        }
        return pred();
    }
    bool timedOut = false;
    // The timer is what wakes the blocking dispatcher when nothing else happens.
    std::optional<ClockTimer> timer;
    if (timeoutMs > 0) {
        timer.emplace();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(&*timer, &ClockTimer::timeout, [&timedOut] { timedOut = true; });
        timer->start(timeoutMs);
    }
    while (!timedOut && !pred()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

void pumpPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

Poller::Poller(int intervalMs, QObject *parent) : QObject(parent), timer_(new ClockTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(intervalMs);
    connect(timer_, &ClockTimer::timeout, this, &Poller::fire);
}

void Poller::setInterval(int ms) {
    timer_->setInterval(ms);  // an armed timer restarts with the new interval
}

int Poller::interval() const {
    return timer_->interval();
}

void Poller::setEnabled(bool on) {
    enabled_ = on;
    if (on) {
        timer_->start();
    } else {
        timer_->stop();
    }
}

bool Poller::isEnabled() const {
    return enabled_;
}

int Poller::activeTicks() const {
    return active_;
}

int Poller::maxActiveTicks() const {
    return maxActive_;
}

void Poller::resetMaxActiveTicks() {
    maxActive_ = active_;
}

void Poller::fire() {
    if (!enabled_) {
        return;
    }
    // Re-arm first: a single-shot timer started again may fire during a wait
    // inside the tick below.
    timer_->start();
    QPointer<Poller> self(this);
    ++active_;
    maxActive_ = std::max(maxActive_, active_);
    emit tick();
    if (self) {
        --active_;
    }
}

WindowTimer::WindowTimer(QObject *parent) : WindowTimer(0, false, parent) {}

WindowTimer::WindowTimer(int intervalMs, bool enabled, QObject *parent)
    : QObject(parent),
      timer_(new ClockTimer(this)),
      interval_(std::max(0, intervalMs)),
      enabled_(enabled) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &ClockTimer::timeout, this, &WindowTimer::fire);
    apply();
}

void WindowTimer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    apply();
}

int WindowTimer::interval() const {
    return interval_;
}

void WindowTimer::setEnabled(bool on) {
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    apply();
}

bool WindowTimer::isEnabled() const {
    return enabled_;
}

bool WindowTimer::isRunning() const {
    return timer_->isActive();
}

bool WindowTimer::inTick() const {
    return inTick_;
}

void WindowTimer::fire() {
    // A periodic timer does not fire again while its tick runs, but a restart
    // inside the tick makes it due again, and it would fire in a wait there.
    if (inTick_) {
        return;
    }
    inTick_ = true;
    QPointer<WindowTimer> self(this);
    emit tick();
    if (self) {
        inTick_ = false;
    }
}

void WindowTimer::apply() {
    if (enabled_ && interval_ > 0) {
        timer_->start(interval_);  // (re)starts the count from now
    } else {
        timer_->stop();
    }
}

}  // namespace kestiva::platform
