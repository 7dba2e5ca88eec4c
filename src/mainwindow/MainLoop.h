#pragma once
// The main loop's timing: the state the main window keeps for it and the
// rules by which the due times advance. All times are monotonic milliseconds.

#include <QtGlobal>

namespace kestiva::mainwindow {

struct MainLoopState {
    double ValueRefreshPeriod = 0.5;  // seconds
    qint64 ValueNextDue = 0;          // next value refresh
    int SimLockValue = 0;             // parameter 124 at start-up
};

// The loop's state; the program's reset puts it back (shared::resetProgramState).
MainLoopState &mainLoopState();

// When the values have fallen this many periods behind, their due time jumps
// to the present instead of refreshing at every tick until it has caught up.
inline constexpr int kMaxValueCatchUpPeriods = 10;

// The value refresh: due when now is later than due; the due time then moves
// on by one period (a catch-up of one period per tick), or to now when it
// lags more than kMaxValueCatchUpPeriods periods behind.
bool takeValueRefresh(qint64 now, qint64 &due, qint64 periodMs);

// A chart sample (main chart or preview): due when now is later than due; the
// due time moves on by one period, and when that is still not in the future
// the next sample is one period from now.
bool takeSample(qint64 now, qint64 &due, qint64 periodMs);

// Seconds to whole milliseconds (at least 1).
qint64 periodMs(double seconds);

}  // namespace kestiva::mainwindow
