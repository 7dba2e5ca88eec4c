#pragma once
// The program's one clock. Every due time, reply time-out, retry pause, wait
// and timer period reads it, and every timer of the program is a ClockTimer.
// In the program it is the monotonic clock.
//
// Tests may run it virtual: time then stands still while the program works
// and jumps to the next deadline once the process is idle: no event waiting
// or being delivered, no byte on its way through a pseudo-terminal whose two
// ends are in this process (WireEnd), no outside work held (ClockHold).
// The deadlines fall due in the order they would in real time, but a suite
// waits no real time for them, and a busy machine cannot stretch one past
// another.
//
// Qt Core only: the meter emulator runs on it too.

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <utility>

class QTimer;

namespace kestiva::platform {

// Milliseconds on the one clock; all due times use it.
qint64 monotonicMs();

enum class ClockMode {
    Real,     // the monotonic clock
    Virtual,  // stands still while the process works, jumps to the next deadline when idle
};

// Switches the clock (tests; needs the application object for Virtual).
// Time goes on from where it stands, the clock never runs backwards; a
// running single-shot timer keeps the time it has left, a periodic one
// starts a fresh interval.
void setClockMode(ClockMode mode);
ClockMode clockMode();

// A timer on the one clock, as QTimer: single-shot or periodic, coarse (the
// default) or precise on the monotonic clock, exact on the virtual one. A
// periodic timer's tick does not run again while it is still running (the
// tick is skipped), unless the tick restarted the timer; a single-shot timer
// started again inside its own tick may fire in a wait within that tick.
// UI thread only.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot);
    bool isSingleShot() const;
    void setTimerType(Qt::TimerType type);  // for the monotonic clock
    // A running timer starts again with the new interval (as QTimer).
    void setInterval(int ms);
    int interval() const;
    void start(int ms);  // sets the interval and (re)starts
    void start();        // (re)starts: due one interval from now
    void stop();
    bool isActive() const;
    int remainingTime() const;  // -1 when not running

    // Calls f in context's thread after ms on the one clock, unless context
    // has gone. 0 ms: as soon as the event loop runs (a posted call).
    template <typename F>
    static void singleShot(int ms, QObject *context, F &&f);
    template <typename Context, typename Result>
    static void singleShot(int ms, Context *context, Result (Context::*method)());

signals:
    void timeout();

private:
    friend struct ClockCore;
    void fire();  // the virtual clock's delivery
    void startReal(int ms);

    QTimer *real_ = nullptr;  // the monotonic clock's timer (made on first use)
    bool onReal_ = false;     // running on real_ (else on the virtual clock, or stopped)
    Qt::TimerType type_ = Qt::CoarseTimer;
    int interval_ = 0;
    bool singleShot_ = false;
    bool active_ = false;  // running on the virtual clock
    qint64 due_ = 0;       // the virtual clock's due time
    quint64 order_ = 0;    // start order: of two timers due at once the earlier started fires first
    quint64 generation_ = 0;
    quint64 ticking_ = 0;  // the generation whose periodic tick runs (0: none)
};

template <typename F>
void ClockTimer::singleShot(int ms, QObject *context, F &&f) {
    if (ms <= 0) {
        QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::QueuedConnection);
        return;
    }
    auto *timer = new ClockTimer(context);
    QObject::connect(timer, &ClockTimer::timeout, context,
                     [timer, fn = std::forward<F>(f)]() mutable {
                         timer->deleteLater();
                         fn();
                     });
    timer->setSingleShot(true);
    timer->setTimerType(ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);  // as QTimer's
    timer->start(ms);
}

template <typename Context, typename Result>
void ClockTimer::singleShot(int ms, Context *context, Result (Context::*method)()) {
    singleShot(ms, static_cast<QObject *>(context), [context, method] { (context->*method)(); });
}

// Outside work that runs in real time (another process, a worker thread) and
// whose end the program waits for. While one is held the virtual clock does
// not jump. Nothing in real mode. UI thread only.
class ClockHold {
public:
    enum class Pace {
        // The virtual clock runs at the pace of real time, so a time-out on
        // such work still means real milliseconds (a process that may hang).
        Real,
        // The virtual clock stands still until the work is over: on it the
        // work takes no time, however long the machine takes for it, and
        // nothing falls due meanwhile (work that always ends).
        Stopped,
    };
    explicit ClockHold(Pace pace = Pace::Real);
    ~ClockHold();
    ClockHold(const ClockHold &) = delete;
    ClockHold &operator=(const ClockHold &) = delete;

private:
    Pace pace_;
    bool held_ = false;
};

// Bytes announced on a pseudo-terminal (WireEnd) that do not arrive: the
// virtual clock looks for them every 50 ms of real time while nothing else
// happens, and after this many looks in a row without them it goes on
// without them and warns (the suites fail on that warning). A count of turns,
// not a span of wall time, so a loaded machine only makes the looks fewer;
// 200 by default. Tests of the warning shorten it; 0 or below: the default.
void setWireStallChecks(int checks);
int wireStallChecks();

// One end of a pseudo-terminal as the virtual clock sees it: the kernel hands
// bytes from one end to the other asynchronously, so while bytes written at
// one end have not been read at the other (both in this process: the meter
// emulator and the program's port in a test), the clock does not jump. Ends
// meet by the terminal's device ("/dev/pts/N"; a link to it names the same
// device). Counting happens in virtual mode alone. UI thread only.
class WireEnd {
public:
    enum class Side {
        Host,    // the serial port side (the program)
        Device,  // the master side (the emulated device)
    };
    explicit WireEnd(Side side) : side_(side) {}
    ~WireEnd();
    WireEnd(const WireEnd &) = delete;
    WireEnd &operator=(const WireEnd &) = delete;

    // This end is open on device (a link is followed); what was on its way
    // to this end before is forgotten.
    void attach(const QString &device);
    // This end is closed: what was on its way to it is gone.
    void detach();
    void wrote(qint64 bytes);  // on their way to the other end, if it is open
    void read(qint64 bytes);   // arrived at this end
    void dropped();            // what was on its way to this end was thrown away (a flush)

private:
    Side side_;
    QString device_;
};

}  // namespace kestiva::platform
