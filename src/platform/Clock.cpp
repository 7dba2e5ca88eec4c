#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

namespace kestiva::platform {

namespace {

// Bytes announced on a pseudo-terminal that have not arrived are looked for
// every kWireCheckMs of real time while nothing else happens. They are taken
// as lost (a warning says so), rather than holding the virtual clock for
// good, only after wireStallChecks such looks in a row: a count of the turns
// the process had, not a span of wall time, so a machine too busy to run the
// process (or the kernel's delivery) for a while makes fewer looks, never a
// loss. Bytes late by a loaded machine arrive within a few looks.
constexpr int kWireCheckMs = 50;
constexpr int kDefaultWireStallChecks = 200;  // 10 s at the least

int clampMs(qint64 ms) {
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// The virtual clock's helpers in the event loop: the timer that delivers due
// ticks, the idle check and the count of events delivered (an application
// event filter).
class ClockDriver : public QObject {
public:
    ClockDriver();
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool own(const QObject *object) const {
        return object == this || object == &firer || object == &idle || object == &stall;
    }

    QTimer firer;  // delivers the ticks due now (or, while work is held, at their real time)
    QTimer idle;   // the idle check: fires after whatever was ready has been delivered
    QTimer stall;  // bytes on a pseudo-terminal that never arrive
    quint64 activity = 0;  // events delivered to anything but these timers
    bool checking = false;
    quint64 checkMark = 0;
    bool waitingForWire = false;
    quint64 wireMark = 0;
    int wireChecks = 0;  // looks at the wire in a row that found nothing new
    QMetaObject::Connection blockHook;
};

// The state of the one clock.
struct ClockCore {
    QElapsedTimer real;
    ClockMode mode = ClockMode::Real;
    qint64 offset = 0;     // real mode: now is real + offset
    qint64 base = 0;       // virtual mode: now, while nothing is held
    int holds = 0;         // outside work running at real time's pace (ClockHold)
    int stops = 0;         // outside work that takes no time on the virtual clock
    qint64 heldSince = 0;  // real time at which the present holds began
    int wireStallChecks = kDefaultWireStallChecks;
    quint64 starts = 0;  // timers started, for their order
    std::vector<ClockTimer *> timers;
    ClockDriver *driver = nullptr;

    // The pseudo-terminals whose two ends are in this process.
    struct Line {
        int hostEnds = 0;
        int deviceEnds = 0;
        qint64 toHost = 0;
        qint64 toDevice = 0;
    };
    QHash<QString, Line> lines;
    qint64 inFlight = 0;  // bytes on their way, on every line

    ClockCore() { real.start(); }

    qint64 now() const {
        if (mode == ClockMode::Real) {
            return real.elapsed() + offset;
        }
        return holds > 0 ? base + (real.elapsed() - heldSince) : base;
    }

    static bool running(const ClockTimer *t) { return t->active_; }

    // The running timer due first (of two due at once, the one started first).
    ClockTimer *earliest() const {
        ClockTimer *first = nullptr;
        for (ClockTimer *t : timers) {
            if (running(t) && (first == nullptr || t->due_ < first->due_ ||
                               (t->due_ == first->due_ && t->order_ < first->order_))) {
                first = t;
            }
        }
        return first;
    }

    // Arms the delivery timer for what is due (virtual mode).
    void schedule() {
        if (mode != ClockMode::Virtual || driver == nullptr) {
            return;
        }
        const ClockTimer *first = earliest();
        if (first == nullptr) {
            driver->firer.stop();
            return;
        }
        const qint64 t = now();
        if (first->due_ <= t) {
            if (!driver->firer.isActive() || driver->firer.remainingTime() > 0) {
                driver->firer.start(0);
            }
        } else if (holds > 0) {
            driver->firer.start(clampMs(first->due_ - t));
        } else {
            driver->firer.stop();  // the idle check moves the clock on
        }
    }

    // Delivers the tick due first. The delivery timer is armed again before
    // the tick runs, so ticks due meanwhile fire in its waits.
    void fireDue() {
        const qint64 t = now();
        ClockTimer *first = earliest();
        if (first == nullptr || first->due_ > t) {
            schedule();
            return;
        }
        const bool more = std::any_of(timers.begin(), timers.end(), [first, t](ClockTimer *c) {
            return c != first && running(c) && c->due_ <= t;
        });
        if (more) {
            driver->firer.start(0);
        } else {
            driver->firer.stop();
        }
        first->fire();
        schedule();
    }

    // No jump while outside work is held (at real pace, or standing still).
    bool held() const { return holds > 0 || stops > 0; }

    void onAboutToBlock() {
        ClockDriver &d = *driver;
        if (mode != ClockMode::Virtual || held() || d.checking) {
            return;
        }
        if (d.waitingForWire) {
            if (d.activity == d.wireMark) {
                return;  // the bytes' arrival is an event
            }
            d.waitingForWire = false;
            d.stall.stop();
        }
        const ClockTimer *first = earliest();
        if (first == nullptr || first->due_ <= now()) {
            return;  // nothing to wait for, or the delivery timer is armed
        }
        // A 0 ms timer runs after everything that is ready now: posted events
        // and descriptors are dispatched before timers in the same pass.
        d.checking = true;
        d.checkMark = d.activity;
        d.idle.start(0);
    }

    void onIdle() {
        ClockDriver &d = *driver;
        d.checking = false;
        if (mode != ClockMode::Virtual || held() || d.activity != d.checkMark) {
            return;  // checked again when the loop is about to block next
        }
        if (inFlight > 0) {
            d.waitingForWire = true;
            d.wireMark = d.activity;
            d.wireChecks = 0;
            d.stall.start(kWireCheckMs);
            return;
        }
        const ClockTimer *first = earliest();
        if (first == nullptr) {
            return;
        }
        base = std::max(base, first->due_);
        fireDue();
    }

    void onStall() {
        ClockDriver &d = *driver;
        if (!d.waitingForWire || d.activity != d.wireMark) {
            return;
        }
        if (++d.wireChecks < wireStallChecks) {
            d.stall.start(kWireCheckMs);  // a turn of the process without them: look again
            return;
        }
        qWarning(
            "virtual clock: %lld bytes written to a pseudo-terminal did not arrive in %d looks "
            "%d ms apart; the clock goes on without them",
            static_cast<long long>(inFlight), d.wireChecks, kWireCheckMs);
        clearWire();
        d.waitingForWire = false;
        onAboutToBlock();
    }

    void hold() {
        if (holds == 0 && mode == ClockMode::Virtual) {
            base = now();
            heldSince = real.elapsed();
        }
        ++holds;
        schedule();
    }

    void release() {
        if (holds == 0) {
            return;
        }
        if (holds == 1 && mode == ClockMode::Virtual) {
            base = now();
        }
        --holds;
        schedule();
    }

    void stop() {
        ++stops;
        schedule();
    }

    void resume() {
        if (stops == 0) {
            return;
        }
        --stops;
        schedule();  // the next idle check moves the clock on again
    }

    void clearWire() {
        for (Line &line : lines) {
            line.toHost = 0;
            line.toDevice = 0;
        }
        inFlight = 0;
    }

    void setMode(ClockMode next);
};

namespace {

ClockCore &core() {
    static ClockCore c;
    return c;
}

// Starts the clock when the program loads rather than at its first use.
[[maybe_unused]] const bool clockStarted = (core(), true);

void releaseDriver() {
    ClockCore &c = core();
    c.setMode(ClockMode::Real);
    delete c.driver;
    c.driver = nullptr;
}

}  // namespace

ClockDriver::ClockDriver() {
    for (QTimer *t : {&firer, &idle, &stall}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&firer, &QTimer::timeout, this, [] { core().fireDue(); });
    connect(&idle, &QTimer::timeout, this, [] { core().onIdle(); });
    connect(&stall, &QTimer::timeout, this, [] { core().onStall(); });
}

bool ClockDriver::eventFilter(QObject *watched, QEvent *event) {
    Q_UNUSED(event);
    if (!own(watched)) {
        ++activity;
    }
    return false;
}

void ClockCore::setMode(ClockMode next) {
    if (next == mode) {
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (next == ClockMode::Virtual && app == nullptr) {
        qWarning("virtual clock: no application object; the clock stays real");
        return;
    }
    const qint64 t = now();
    if (next == ClockMode::Virtual) {
        base = t;
        heldSince = real.elapsed();
        for (ClockTimer *timer : timers) {
            const bool running = timer->onReal_ && timer->real_->isActive();
            const int left = running ? std::max(0, timer->real_->remainingTime()) : 0;
            if (timer->real_ != nullptr) {
                timer->real_->stop();
            }
            timer->onReal_ = false;
            timer->active_ = running;
            timer->due_ = t + (timer->singleShot_ ? left : timer->interval_);
        }
        if (driver == nullptr) {
            driver = new ClockDriver;
            qAddPostRoutine(releaseDriver);
        }
        driver->activity = 0;
        driver->checking = false;
        driver->waitingForWire = false;
        app->installEventFilter(driver);
        driver->blockHook = QObject::connect(QAbstractEventDispatcher::instance(app->thread()),
                                             &QAbstractEventDispatcher::aboutToBlock, driver,
                                             [this] { onAboutToBlock(); });
        clearWire();
        mode = next;
        schedule();
        return;
    }
    mode = next;
    offset = t - real.elapsed();
    if (driver != nullptr) {
        QObject::disconnect(driver->blockHook);
        if (app != nullptr) {
            app->removeEventFilter(driver);
        }
        driver->firer.stop();
        driver->idle.stop();
        driver->stall.stop();
    }
    for (ClockTimer *timer : timers) {
        if (timer->active_) {
            timer->active_ = false;
            timer->startReal(timer->singleShot_ ? clampMs(timer->due_ - t) : timer->interval_);
        }
    }
}

qint64 monotonicMs() {
    return core().now();
}

void setClockMode(ClockMode mode) {
    core().setMode(mode);
}

ClockMode clockMode() {
    return core().mode;
}

// ---- ClockTimer ----

ClockTimer::ClockTimer(QObject *parent) : QObject(parent) {
    core().timers.push_back(this);
}

ClockTimer::~ClockTimer() {
    std::vector<ClockTimer *> &all = core().timers;
    const auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end()) {
        all.erase(it);
    }
}

void ClockTimer::setSingleShot(bool singleShot) {
    singleShot_ = singleShot;
    if (real_ != nullptr) {
        real_->setSingleShot(singleShot);
    }
}

bool ClockTimer::isSingleShot() const {
    return singleShot_;
}

void ClockTimer::setTimerType(Qt::TimerType type) {
    type_ = type;
    if (real_ != nullptr) {
        real_->setTimerType(type);
    }
}

void ClockTimer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    if (isActive()) {
        start();
    }
}

int ClockTimer::interval() const {
    return interval_;
}

void ClockTimer::start(int ms) {
    interval_ = std::max(0, ms);
    start();
}

void ClockTimer::start() {
    ClockCore &c = core();
    ++generation_;
    order_ = ++c.starts;
    if (c.mode == ClockMode::Real) {
        active_ = false;
        startReal(interval_);
        return;
    }
    if (real_ != nullptr) {
        real_->stop();
    }
    onReal_ = false;
    active_ = true;
    due_ = c.now() + interval_;
    c.schedule();
}

void ClockTimer::startReal(int ms) {
    if (real_ == nullptr) {
        real_ = new QTimer(this);
        real_->setTimerType(type_);
        connect(real_, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    real_->setSingleShot(singleShot_);
    real_->start(ms);
    onReal_ = true;
}

void ClockTimer::stop() {
    active_ = false;
    if (real_ != nullptr) {
        real_->stop();
    }
}

bool ClockTimer::isActive() const {
    return onReal_ ? real_->isActive() : active_;
}

int ClockTimer::remainingTime() const {
    if (onReal_) {
        return real_->remainingTime();
    }
    return active_ ? clampMs(due_ - core().now()) : -1;
}

void ClockTimer::fire() {
    if (singleShot_) {
        active_ = false;
        emit timeout();
        return;
    }
    const qint64 t = core().now();
    due_ += interval_;
    if (due_ < t) {
        due_ = t + interval_;  // late: the ticks missed are not made up
    }
    if (ticking_ == generation_) {
        return;  // due while its own tick still runs: skipped
    }
    const quint64 generation = generation_;
    ticking_ = generation;
    const QPointer<ClockTimer> self(this);
    emit timeout();
    if (self && ticking_ == generation) {
        ticking_ = 0;
    }
}

// ---- ClockHold ----

ClockHold::ClockHold(Pace pace) : pace_(pace) {
    if (core().mode == ClockMode::Virtual) {
        if (pace_ == Pace::Real) {
            core().hold();
        } else {
            core().stop();
        }
        held_ = true;
    }
}

ClockHold::~ClockHold() {
    if (!held_) {
        return;
    }
    if (pace_ == Pace::Real) {
        core().release();
    } else {
        core().resume();
    }
}

void setWireStallChecks(int checks) {
    core().wireStallChecks = checks > 0 ? checks : kDefaultWireStallChecks;
}

int wireStallChecks() {
    return core().wireStallChecks;
}

// ---- WireEnd ----

namespace {

// What is on its way to the given side of a line.
qint64 &toward(ClockCore::Line &line, WireEnd::Side side) {
    return side == WireEnd::Side::Host ? line.toHost : line.toDevice;
}

// Forgets what was on its way to side.
void forget(ClockCore &c, ClockCore::Line &line, WireEnd::Side side) {
    qint64 &bytes = toward(line, side);
    c.inFlight -= bytes;
    bytes = 0;
}

// The line an end counts on, in virtual mode; null otherwise.
ClockCore::Line *counted(ClockCore &c, const QString &device) {
    if (c.mode != ClockMode::Virtual || device.isEmpty()) {
        return nullptr;
    }
    const auto it = c.lines.find(device);
    return it == c.lines.end() ? nullptr : &*it;
}

}  // namespace

WireEnd::~WireEnd() {
    detach();
}

void WireEnd::attach(const QString &device) {
    detach();
    const QString canonical = QFileInfo(device).canonicalFilePath();
    device_ = canonical.isEmpty() ? device : canonical;
    ClockCore &c = core();
    ClockCore::Line &line = c.lines[device_];
    forget(c, line, side_);
    ++(side_ == Side::Host ? line.hostEnds : line.deviceEnds);
}

void WireEnd::detach() {
    if (device_.isEmpty()) {
        return;
    }
    ClockCore &c = core();
    const auto it = c.lines.find(device_);
    device_.clear();
    if (it == c.lines.end()) {
        return;
    }
    forget(c, *it, side_);
    int &ends = side_ == Side::Host ? it->hostEnds : it->deviceEnds;
    ends = std::max(0, ends - 1);
    if (it->hostEnds == 0 && it->deviceEnds == 0) {
        forget(c, *it, Side::Host);
        forget(c, *it, Side::Device);
        c.lines.erase(it);
    }
}

void WireEnd::wrote(qint64 bytes) {
    ClockCore &c = core();
    ClockCore::Line *line = counted(c, device_);
    const Side other = side_ == Side::Host ? Side::Device : Side::Host;
    // Nobody reads what goes to an end that is not open.
    if (line != nullptr && bytes > 0 &&
        (other == Side::Host ? line->hostEnds : line->deviceEnds) > 0) {
        toward(*line, other) += bytes;
        c.inFlight += bytes;
    }
}

void WireEnd::read(qint64 bytes) {
    ClockCore &c = core();
    if (ClockCore::Line *line = counted(c, device_); line != nullptr && bytes > 0) {
        qint64 &toMe = toward(*line, side_);
        const qint64 arrived = std::min(bytes, toMe);
        toMe -= arrived;
        c.inFlight -= arrived;
    }
}

void WireEnd::dropped() {
    ClockCore &c = core();
    if (ClockCore::Line *line = counted(c, device_)) {
        forget(c, *line, side_);
    }
}

}  // namespace kestiva::platform
