// Waits that pump events: they end on their condition or their time-out,
// nest inside each other, and block in the dispatcher instead of spinning.
// On the real clock: it measures real waits and the CPU they use
// (tst_clock runs the same timers virtual).

#include "platform/EventLoop.h"

#include <QTest>
#include <QTimer>

#include <ctime>

using kestiva::platform::monotonicMs;
using kestiva::platform::Poller;
using kestiva::platform::pumpUntil;
using kestiva::platform::WindowTimer;

namespace {

qint64 cpuMs() {
    return static_cast<qint64>(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

}  // namespace

class TestEventLoop : public QObject {
    Q_OBJECT

private slots:
    void timeoutWithoutSpinning();
    void conditionMetEarlyEndsEarly();
    void conditionAlreadyTrue();
    void waitWithoutTimeoutEndsOnCondition();
    void nestedWaits();
    void pollerTicksPeriodically();
    void pollerTickRunsAgainWhileEarlierTickWaits();
    void pollerDisabledStops();
    void formTimerTickNotReentered_data();
    void formTimerTickNotReentered();
    void formTimerIntervalZeroIsIdle();
    void formTimerRestart_data();
    void formTimerRestart();
};

void TestEventLoop::timeoutWithoutSpinning() {
    const qint64 cpu = cpuMs();
    const qint64 start = monotonicMs();
    QVERIFY(!pumpUntil([] { return false; }, 100));
    const qint64 elapsed = monotonicMs() - start;
    QVERIFY2(elapsed >= 99, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    const qint64 used = cpuMs() - cpu;
    QVERIFY2(used < 30, qPrintable(QStringLiteral("%1 ms CPU in a 100 ms wait").arg(used)));
}

void TestEventLoop::conditionMetEarlyEndsEarly() {
    bool done = false;
    QTimer::singleShot(20, [&] { done = true; });
    const qint64 start = monotonicMs();
    QVERIFY(pumpUntil([&] { return done; }, 5000));
    QVERIFY(monotonicMs() - start < 2000);
}

void TestEventLoop::conditionAlreadyTrue() {
    int calls = 0;
    QTimer::singleShot(0, [&] { ++calls; });
    QVERIFY(pumpUntil([] { return true; }, 1000));
    QCOMPARE(calls, 0);  // returns before pumping anything
    QVERIFY(pumpUntil([&] { return calls == 1; }, 1000));
}

void TestEventLoop::waitWithoutTimeoutEndsOnCondition() {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QVERIFY(pumpUntil([&] { return ticks >= 3; }));
    QCOMPARE(ticks, 3);
}

// A handler that runs inside one wait starts its own; the inner one ends on
// its own condition while the outer keeps waiting, and the outer's time-out
// still ends the outer.
void TestEventLoop::nestedWaits() {
    bool innerDone = false;
    bool innerResult = false;
    bool outerDone = false;
    int depthSeen = 0;
    int depth = 0;
    QTimer::singleShot(10, [&] {
        ++depth;
        QTimer::singleShot(30, [&] {
            depthSeen = depth;
            innerDone = true;
        });
        innerResult = pumpUntil([&] { return innerDone; }, 2000);
        --depth;
        // The outer wait is still pending; this ends it.
        QTimer::singleShot(10, [&] { outerDone = true; });
    });
    QVERIFY(pumpUntil([&] { return outerDone; }, 3000));
    QVERIFY(innerResult);
    QCOMPARE(depthSeen, 1);

    // An inner wait that times out leaves the outer one running.
    bool innerTimedOut = false;
    bool outerTimedOut = false;
    QTimer::singleShot(0, [&] { innerTimedOut = !pumpUntil([] { return false; }, 30); });
    const qint64 start = monotonicMs();
    outerTimedOut = !pumpUntil([&] { return false; }, 80);
    QVERIFY(innerTimedOut);
    QVERIFY(outerTimedOut);
    QVERIFY(monotonicMs() - start >= 79);
}

void TestEventLoop::pollerTicksPeriodically() {
    Poller poller(10);
    QCOMPARE(poller.interval(), 10);
    QVERIFY(!poller.isEnabled());
    int ticks = 0;
    connect(&poller, &Poller::tick, [&] { ++ticks; });
    pumpUntil([] { return false; }, 30);
    QCOMPARE(ticks, 0);  // off until enabled
    poller.setEnabled(true);
    QVERIFY(poller.isEnabled());
    QVERIFY(pumpUntil([&] { return ticks >= 5; }, 2000));
}

// The first tick waits (as a meter exchange does); the poller's next tick
// must run inside that wait, and the first tick then finishes normally.
void TestEventLoop::pollerTickRunsAgainWhileEarlierTickWaits() {
    Poller poller(10);
    int started = 0;
    int maxActive = 0;
    bool secondRanInsideFirst = false;
    bool firstFinished = false;
    connect(&poller, &Poller::tick, [&] {
        const int mine = ++started;
        maxActive = std::max(maxActive, poller.activeTicks());
        if (mine == 1) {
            pumpUntil([&] { return started >= 2; }, 2000);
            secondRanInsideFirst = started >= 2;
            firstFinished = true;
        }
    });
    poller.setEnabled(true);
    QVERIFY(pumpUntil([&] { return firstFinished; }, 3000));
    QVERIFY(secondRanInsideFirst);
    QCOMPARE(maxActive, 2);
    QVERIFY(pumpUntil([&] { return poller.activeTicks() == 0; }, 1000));
    poller.setEnabled(false);
}

void TestEventLoop::pollerDisabledStops() {
    Poller poller(5);
    int ticks = 0;
    connect(&poller, &Poller::tick, [&] {
        ++ticks;
        if (ticks == 2) {
            poller.setEnabled(false);  // from inside a tick
        }
    });
    poller.setEnabled(true);
    QVERIFY(pumpUntil([&] { return ticks >= 2; }, 2000));
    pumpUntil([] { return false; }, 40);
    QCOMPARE(ticks, 2);
    QCOMPARE(poller.activeTicks(), 0);

    // A new interval holds from the next enable.
    poller.setInterval(15);
    QCOMPARE(poller.interval(), 15);
    poller.setEnabled(true);
    QVERIFY(pumpUntil([&] { return ticks >= 3; }, 2000));
}

void TestEventLoop::formTimerTickNotReentered_data() {
    QTest::addColumn<bool>("restartInTick");
    QTest::newRow("plain") << false;
    QTest::newRow("interval set again inside the tick") << true;
}

// The first tick waits while another timer ticks on; its own timer falls due
// many times in that wait and must not run again until the tick has returned.
void TestEventLoop::formTimerTickNotReentered() {
    QFETCH(bool, restartInTick);
    WindowTimer timer(10, true);
    QTimer other;
    other.setInterval(5);
    int ticks = 0;
    int depth = 0;
    int maxDepth = 0;
    int otherTicks = 0;
    int ticksAfterWait = -1;
    bool waitEnded = false;
    connect(&other, &QTimer::timeout, [&] { ++otherTicks; });
    connect(&timer, &WindowTimer::tick, [&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        if (ticks == 1) {
            QVERIFY(timer.inTick());
            if (restartInTick) {
                timer.setInterval(10);
            }
            other.start();
            waitEnded = pumpUntil([&] { return otherTicks >= 20; }, 5000);
            ticksAfterWait = ticks;
            other.stop();
        }
        --depth;
    });
    QVERIFY(pumpUntil([&] { return ticks >= 3; }, 10000));
    QVERIFY(waitEnded);           // the other timer ticked inside the wait
    QCOMPARE(ticksAfterWait, 1);  // this one did not
    QCOMPARE(maxDepth, 1);
    QVERIFY(!timer.inTick());
}

void TestEventLoop::formTimerIntervalZeroIsIdle() {
    WindowTimer timer(0, true);
    int ticks = 0;
    connect(&timer, &WindowTimer::tick, [&] {
        if (++ticks == 2) {
            timer.setInterval(0);  // from inside a tick
        }
    });
    QVERIFY(timer.isEnabled());
    QVERIFY(!timer.isRunning());
    pumpUntil([] { return false; }, 50);
    QCOMPARE(ticks, 0);  // enabled with interval 0: idle, not a 0 ms timer

    timer.setInterval(5);
    QVERIFY(timer.isRunning());
    QVERIFY(pumpUntil([&] { return ticks >= 2; }, 2000));
    pumpUntil([] { return false; }, 50);
    QCOMPARE(ticks, 2);
    QVERIFY(timer.isEnabled());
    QVERIFY(!timer.isRunning());

    timer.setInterval(-5);  // below 0 is idle too
    QCOMPARE(timer.interval(), 0);
    pumpUntil([] { return false; }, 30);
    QCOMPARE(ticks, 2);

    // Disabled, a new interval waits for the enable.
    timer.setEnabled(false);
    timer.setInterval(5);
    QVERIFY(!timer.isRunning());
    pumpUntil([] { return false; }, 30);
    QCOMPARE(ticks, 2);
    timer.setEnabled(true);
    QVERIFY(pumpUntil([&] { return ticks >= 3; }, 2000));
}

void TestEventLoop::formTimerRestart_data() {
    QTest::addColumn<bool>("setInterval");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("interval set: counts from then") << true << true;
    QTest::newRow("enabled again: keeps counting") << false << false;
}

// A 300 ms timer touched 200 ms after its start ticks first at 500 ms when
// the touch restarted it, at 300 ms otherwise.
void TestEventLoop::formTimerRestart() {
    QFETCH(bool, setInterval);
    QFETCH(bool, restarts);
    const qint64 start = monotonicMs();
    WindowTimer timer(300, true);
    qint64 firstTick = -1;
    connect(&timer, &WindowTimer::tick, [&] {
        if (firstTick < 0) {
            firstTick = monotonicMs() - start;
        }
    });
    QTimer::singleShot(200, [&] {
        if (setInterval) {
            timer.setInterval(300);
        } else {
            timer.setEnabled(true);
        }
    });
    QVERIFY(pumpUntil([&] { return firstTick >= 0; }, 5000));
    if (restarts) {
        QVERIFY2(firstTick >= 495, qPrintable(QString::number(firstTick)));
    } else {
        QVERIFY2(firstTick >= 295 && firstTick < 480, qPrintable(QString::number(firstTick)));
    }
}

QTEST_GUILESS_MAIN(TestEventLoop)
#include "tst_eventloop.moc"
