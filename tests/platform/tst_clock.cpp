// The one clock run virtual: deadlines fall due in the order and at the
// times they would in real time, but only once the process is idle: never
// while events wait, while bytes are on their way through a pseudo-terminal,
// or while outside work is held; switching modes keeps time and timers.
// A few cases take real time on purpose, since what they check is the
// virtual clock's tie to it: bytes on a pseudo-terminal that come seconds
// late are still waited for, bytesThatNeverArriveAreForgotten waits out the
// (shortened) looks for bytes that never come, holdKeepsRealPace measures
// that held outside work keeps the clock at real time's pace, and a stopped
// hold keeps it still while a thread works (where other cases read a real
// timer, it only bounds how long their virtual waits take, by far).

#include "platform/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "platform/EventLoop.h"
#include "platform/SerialPort.h"
#include "support/TempSettings.h"

using namespace kestiva::platform;

namespace {

// The clock virtual for one test.
struct VirtualClock {
    VirtualClock() { setClockMode(ClockMode::Virtual); }
    ~VirtualClock() { setClockMode(ClockMode::Real); }
};

// A pseudo-terminal pair opened raw: the master as a device would hold it,
// the slave as a program's port.
struct PtyPair {
    int master = -1;
    int slave = -1;
    QString name;
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        char buf[128] = {};
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, buf, sizeof buf) != 0) {
            return;
        }
        name = QString::fromLocal8Bit(buf);
        slave = ::open(buf, O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (slave >= 0 && ::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~PtyPair() {
        if (slave >= 0) {
            ::close(slave);
        }
        if (master >= 0) {
            ::close(master);
        }
    }
    bool ok() const { return master >= 0 && slave >= 0; }
};

// Both ends of a pair as the clock sees them: the device's and the host's.
struct Wire {
    PtyPair pty;
    WireEnd device{WireEnd::Side::Device};
    WireEnd host{WireEnd::Side::Host};
    explicit Wire(bool hostOpen = true) {
        device.attach(pty.name);
        if (hostOpen) {
            host.attach(pty.name);
        }
    }
};

}  // namespace

class TestClock : public QObject {
    Q_OBJECT

private slots:
    void deadlinesInOrder();
    void standsStillWhileEventsWait();
    void waitsForBytesOnTheWire_data();
    void waitsForBytesOnTheWire();
    void portAndTerminalBalance();
    void bytesThatNeverArriveAreForgotten();
    void holdKeepsRealPace();
    void stoppedHoldTakesNoTime();
    void switchingKeepsTimeAndTimers();
};

// Single-shot and periodic timers, a poller whose first tick waits (its next
// ticks run inside that wait) and a form timer whose tick waits inside that
// (its own ticks are skipped meanwhile, and the poller's wait can only end
// after it): the log holds every tick at its exact time, in due order, and
// fourteen seconds of the program's time take a fraction of it.
void TestClock::deadlinesInOrder() {
    const VirtualClock clock;
    const qint64 t0 = monotonicMs();
    QStringList log;
    auto note = [&](const QString &what) {
        log << QStringLiteral("%1 %2").arg(monotonicMs() - t0).arg(what);
    };
    QElapsedTimer real;
    real.start();

    ClockTimer::singleShot(300, this, [&] { note(QStringLiteral("a")); });
    ClockTimer::singleShot(100, this, [&] { note(QStringLiteral("b")); });
    ClockTimer::singleShot(100, this,
                           [&] { note(QStringLiteral("c")); });  // after b: started later
    ClockTimer periodic;
    periodic.setInterval(250);
    int periodicTicks = 0;
    connect(&periodic, &ClockTimer::timeout, this, [&] {
        note(QStringLiteral("p"));
        if (++periodicTicks == 3) {
            periodic.stop();
        }
    });
    periodic.start();

    Poller poller(400);
    int pollerTicks = 0;
    connect(&poller, &Poller::tick, this, [&] {
        const int mine = ++pollerTicks;
        note(QStringLiteral("poll%1 (%2 active)").arg(mine).arg(poller.activeTicks()));
        if (mine == 1) {
            pumpUntil([] { return false; }, 900);  // as a tick waiting for the meter
            note(QStringLiteral("poll1 end"));
        }
        if (mine == 4) {
            poller.setEnabled(false);
        }
    });
    poller.setEnabled(true);

    WindowTimer form(1000, true);
    int formTicks = 0;
    connect(&form, &WindowTimer::tick, this, [&] {
        note(QStringLiteral("form"));
        if (++formTicks == 1) {
            pumpUntil([] { return false; }, 2500);  // its ticks due at 2000 and 3000 are skipped
            note(QStringLiteral("form end"));
        } else {
            form.setEnabled(false);
        }
    });

    QVERIFY(pumpUntil([&] { return formTicks == 2; }, 10000));
    QVERIFY(!pumpUntil([] { return false; }, 10000));
    const QStringList expected{
        "100 b",
        "100 c",
        "250 p",
        "300 a",
        "400 poll1 (1 active)",
        "500 p",
        "750 p",
        "800 poll2 (2 active)",
        "1000 form",
        "1200 poll3 (2 active)",
        "1600 poll4 (2 active)",
        "3500 form end",
        "3500 poll1 end",  // its time was up at 1300, inside the form timer's wait
        "4000 form",
    };
    QCOMPARE(log, expected);
    QCOMPARE(monotonicMs() - t0, 14000);
    QVERIFY2(real.elapsed() < 7000, qPrintable(QString::number(real.elapsed())));
}

// A chain of posted calls and a 1 ms timer started together: the timer falls
// due only after the last call, all of which run at the same instant.
void TestClock::standsStillWhileEventsWait() {
    const VirtualClock clock;
    const qint64 t0 = monotonicMs();
    int steps = 0;
    qint64 lastStepAt = -1;
    std::function<void()> step = [&] {
        lastStepAt = monotonicMs();
        if (++steps < 2000) {
            QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
        }
    };
    QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
    int stepsAtTimer = -1;
    qint64 timerAt = -1;
    ClockTimer::singleShot(1, this, [&] {
        stepsAtTimer = steps;
        timerAt = monotonicMs();
    });
    QVERIFY(pumpUntil([&] { return timerAt >= 0; }, 1000));
    QCOMPARE(stepsAtTimer, 2000);
    QCOMPARE(lastStepAt, t0);
    QCOMPARE(timerAt, t0 + 1);
}

void TestClock::waitsForBytesOnTheWire_data() {
    QTest::addColumn<bool>("hostOpen");
    QTest::addColumn<bool>("flushed");
    QTest::addColumn<int>("lateMs");
    QTest::newRow("read at the host") << true << false << 300;
    QTest::newRow("read at the host, seconds late") << true << false << 2500;
    QTest::newRow("no host end: nobody waits for them") << false << false << 300;
    QTest::newRow("flushed at the host") << true << true << 300;
}

// Bytes the device end announces reach the host end late (the kernel hands
// them over asynchronously, later still on a loaded machine; here a thread
// writes them lateMs later): a 5 ms deadline falls due only after they have
// been read, unless nobody waits for them or the host threw them away (then
// they are written only once the deadline has passed, and the clock must not
// have waited for them).
void TestClock::waitsForBytesOnTheWire() {
    QFETCH(bool, hostOpen);
    QFETCH(bool, flushed);
    QFETCH(int, lateMs);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("virtual clock")));
    const bool awaited = hostOpen && !flushed;
    const VirtualClock clock;
    Wire wire(hostOpen);
    PtyPair &pty = wire.pty;
    QVERIFY(pty.ok());
    WireEnd &host = wire.host;
    QByteArray got;
    QSocketNotifier readable(pty.slave, QSocketNotifier::Read);
    connect(&readable, &QSocketNotifier::activated, this, [&] {
        char buf[64];
        const ssize_t n = ::read(pty.slave, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            host.read(n);
        }
    });
    const QByteArray bytes("R 23 12.5\r4E");
    wire.device.wrote(bytes.size());
    if (flushed) {
        host.dropped();
    }
    std::atomic<bool> deadlinePassed = false;
    std::thread late([&pty, bytes, awaited, &deadlinePassed, lateMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
        while (!awaited && !deadlinePassed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        [[maybe_unused]] const ssize_t n = ::write(pty.master, bytes.constData(), bytes.size());
    });
    int gotAtDeadline = -1;
    ClockTimer::singleShot(5, this, [&] {
        gotAtDeadline = int(got.size());
        deadlinePassed = true;
    });
    QVERIFY(pumpUntil([&] { return gotAtDeadline >= 0; }, 5000));
    {
        const ClockHold thread;  // the bytes that nobody waited for
        QVERIFY(pumpUntil([&] { return got.size() == bytes.size(); }, 10000));
    }
    late.join();
    QCOMPARE(gotAtDeadline, awaited ? int(bytes.size()) : 0);
}

// The program's serial port and an emulated device's end on one terminal:
// a request and a reply go through, and the clock is never held up waiting
// for bytes that already came (no stall).
void TestClock::portAndTerminalBalance() {
    PtyPair pty;
    QVERIFY(pty.ok());
    QTest::failOnWarning(QRegularExpression(QStringLiteral("virtual clock")));
    const VirtualClock clock;
    const QString link = QDir::temp().filePath(QStringLiteral("kestiva-clock-%1").arg(::getpid()));
    QFile::remove(link);
    QVERIFY(QFile::link(pty.name, link));
    WireEnd device(WireEnd::Side::Device);
    device.attach(pty.name);
    QSocketNotifier fromHost(pty.master, QSocketNotifier::Read);
    QByteArray request;
    connect(&fromHost, &QSocketNotifier::activated, this, [&] {
        char buf[64];
        const ssize_t n = ::read(pty.master, buf, sizeof buf);
        if (n > 0) {
            request.append(buf, int(n));
            device.read(n);
            if (request.endsWith('\r')) {
                const QByteArray reply = request.toUpper() + "reply\r";
                device.wrote(::write(pty.master, reply.constData(), reply.size()));
            }
        }
    });
    // The port opens the terminal through a link, as the program opens an emulated meter.
    const kestiva::test::TempSettings settings;
    QVERIFY(settings.writeIni(QStringLiteral("[Port Map]\nCOM1=%1\n").arg(link)));
    SerialPort port;
    port.setPortNumber(1);
    QByteArray reply;
    connect(&port, &SerialPort::received, this, [&] { reply += port.readAll(); });
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    for (int i = 0; i < 20; ++i) {
        request.clear();
        reply.clear();
        const qint64 sentAt = monotonicMs();
        QVERIFY(port.write("r " + QByteArray::number(i) + "\r"));
        QVERIFY(pumpUntil([&] { return reply.endsWith("reply\r"); }, 100));
        QCOMPARE(monotonicMs(), sentAt);  // no deadline passed on the way
        QCOMPARE(reply, "R " + QByteArray::number(i) + "\rreply\r");
        QElapsedTimer real;
        real.start();
        QVERIFY(!pumpUntil([] { return false; }, 1000));  // nothing on the wire: at once
        QVERIFY2(real.elapsed() < 1500, qPrintable(QString::number(real.elapsed())));
    }
    port.close();
    QFile::remove(link);
}

// Bytes announced that never come hold the clock for its looks for them
// (here 10 instead of 200, 50 ms apart), then it goes on without them and
// says so.
void TestClock::bytesThatNeverArriveAreForgotten() {
    QCOMPARE(wireStallChecks(), 200);
    setWireStallChecks(10);
    const auto restore = qScopeGuard([] { setWireStallChecks(0); });
    const VirtualClock clock;
    Wire wire;
    QVERIFY(wire.pty.ok());
    wire.device.wrote(10);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "virtual clock: 10 bytes .* did not arrive in 10 looks 50 ms apart")));
    QElapsedTimer real;
    real.start();
    const qint64 t0 = monotonicMs();
    QVERIFY(!pumpUntil([] { return false; }, 50));
    QCOMPARE(monotonicMs() - t0, 50);
    QVERIFY2(real.elapsed() >= 10 * 50 - 10, qPrintable(QString::number(real.elapsed())));
}

// Outside work held: the clock keeps real time's pace (a 200 ms wait takes
// 200 ms); released, it jumps again.
void TestClock::holdKeepsRealPace() {
    const VirtualClock clock;
    QElapsedTimer real;
    {
        const ClockHold hold;
        real.start();
        const qint64 t0 = monotonicMs();
        QVERIFY(!pumpUntil([] { return false; }, 200));
        QVERIFY2(real.elapsed() >= 195, qPrintable(QString::number(real.elapsed())));
        QVERIFY(monotonicMs() - t0 >= 200);
    }
    real.restart();
    QVERIFY(!pumpUntil([] { return false; }, 60000));
    QVERIFY2(real.elapsed() < 30000, qPrintable(QString::number(real.elapsed())));
}

// Outside work held with the clock stopped (a worker thread's 200 ms here):
// no time passes meanwhile, nothing falls due, and a wait's deadline does not
// end the wait; released, the clock goes on from where it stood.
void TestClock::stoppedHoldTakesNoTime() {
    const VirtualClock clock;
    const qint64 t0 = monotonicMs();
    qint64 firedAt = -1;
    ClockTimer::singleShot(50, this, [&] { firedAt = monotonicMs(); });
    auto hold = std::make_unique<ClockHold>(ClockHold::Pace::Stopped);
    std::thread work([this, &hold] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QMetaObject::invokeMethod(
            this, [&hold] { hold.reset(); }, Qt::QueuedConnection);
    });
    const bool released = pumpUntil([&] { return !hold; }, 10);
    work.join();
    QVERIFY(released);
    QCOMPARE(monotonicMs(), t0);
    QCOMPARE(firedAt, qint64(-1));
    QVERIFY(pumpUntil([&] { return firedAt >= 0; }, 1000));
    QCOMPARE(firedAt, t0 + 50);
}

// Into virtual mode and out again: time never runs backwards, a single-shot
// timer keeps what it had left, a periodic one starts a fresh interval.
void TestClock::switchingKeepsTimeAndTimers() {
    ClockTimer single;
    single.setSingleShot(true);
    single.setTimerType(Qt::PreciseTimer);  // a coarse one may fall due 5 % early
    ClockTimer periodic;
    periodic.setInterval(3000);
    qint64 singleAt = -1;
    int periodicTicks = 0;
    connect(&single, &ClockTimer::timeout, this, [&] { singleAt = monotonicMs(); });
    connect(&periodic, &ClockTimer::timeout, this, [&] { ++periodicTicks; });
    const qint64 startedAt = monotonicMs();
    single.start(20000);
    periodic.start();
    qint64 switchedAt = 0;
    {
        const VirtualClock clock;
        switchedAt = monotonicMs();
        QVERIFY(switchedAt >= startedAt);
        QVERIFY(single.isActive());
        QVERIFY(single.remainingTime() <= 20000 && single.remainingTime() >= 15000);
        QVERIFY(pumpUntil([&] { return singleAt >= 0; }, 30000));
        QVERIFY(singleAt - startedAt >= 20000);
        QVERIFY(singleAt - switchedAt <= 20000);
        QCOMPARE(periodicTicks, (singleAt - switchedAt) / 3000);
        QVERIFY(periodic.isActive());
    }
    const qint64 backAt = monotonicMs();
    QVERIFY(backAt >= singleAt);
    QVERIFY(periodic.isActive());
    QVERIFY(periodic.remainingTime() > 2000);
    single.start(10);
    QVERIFY(pumpUntil([&] { return singleAt >= backAt; }, 5000));
    QVERIFY(monotonicMs() - backAt < 3000);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
