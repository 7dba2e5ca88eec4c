#pragma once
// Waiting for the program in a test, on the program's one clock: a virtual
// clock (MeterFixture's Time::Virtual) gets to a deadline at once when
// nothing else is due, where QTRY_* and QTest::qWait sleep in real time.

#include <QCoreApplication>
#include <QEvent>
#include <functional>

#include "platform/EventLoop.h"

namespace kestiva::test {

// Pumps events until pred() holds or ms have passed on the one clock; the
// deletions that a closed window left for later run on the way, as in
// QTRY_*. Returns pred().
inline bool waitFor(const std::function<bool()> &pred, int ms) {
    return platform::pumpUntil(
        [&pred] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return pred();
        },
        ms);
}

// A duration on the one clock, as QElapsedTimer measures one on the monotonic clock.
class Stopwatch {
public:
    void start() { started_ = platform::monotonicMs(); }
    qint64 restart() {
        const qint64 was = elapsed();
        start();
        return was;
    }
    qint64 elapsed() const { return platform::monotonicMs() - started_; }

private:
    qint64 started_ = platform::monotonicMs();
};

}  // namespace kestiva::test
