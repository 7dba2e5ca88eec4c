#include "mainwindow/MainLoop.h"

#include <cmath>

#include "shared/SharedState.h"

namespace kestiva::mainwindow {

namespace {

// Registered at start-up with the program's one reset.
const shared::StateReset loopReset("main loop", [] { mainLoopState() = MainLoopState(); });

}  // namespace

MainLoopState &mainLoopState() {
    static MainLoopState s;
    return s;
}

bool takeValueRefresh(qint64 now, qint64 &due, qint64 periodMs) {
    if (now <= due) {
        return false;
    }
    due += periodMs;
    if (now - due > kMaxValueCatchUpPeriods * periodMs) {
        due = now;
    }
    return true;
}

bool takeSample(qint64 now, qint64 &due, qint64 periodMs) {
    if (now <= due) {
        return false;
    }
    due += periodMs;
    if (due <= now) {
        due = now + periodMs;
    }
    return true;
}

qint64 periodMs(double seconds) {
    if (!(seconds > 0.001)) {
        return 1;
    }
    if (seconds > 1e9) {
        return qint64(1e12);
    }
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

}  // namespace kestiva::mainwindow
