#pragma once
// The main loop without widgets: what each tick of the main timer (tmrCharts,
// every 100 ms) does, the state the loop keeps and the rules by which its due
// times advance. All times are monotonic milliseconds.

#include <QtGlobal>

#include "mainwindow/Alarms.h"

namespace kestiva::mainwindow {

class MainLoopView;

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

class MainLoop {
public:
    explicit MainLoop(MainLoopView &view);

    // The start-up's timing: the charts' sample times from the settings, the
    // value refresh period, and every due time one period from now.
    void initUpdateRates();

    // One tick. The timer is re-entrant: it fires during the meter waits of
    // its own earlier tick. Such a nested tick does no work (the work in
    // progress would be repeated and nest without bound on a slow or silent
    // meter); what falls due meanwhile is taken up by the next tick once the
    // work in progress has ended. Nothing is done before the port is open
    // (CommEnabled) or once the exit has begun. The work, in this order:
    //   - the values, when due: read and shown with their units, then the
    //     alarm panel (blanks instead, and no request, while the user
    //     configuration window pauses the loop);
    //   - each main chart's sample, when due and not paused;
    //   - each open chart setup window's preview sample, likewise;
    //   - a requested simulation window: shown, and handed the loop (the main
    //     timer off until it has loaded) when it is not open yet.
    // Every due time moves on before the work it stands for. A user action
    // that comes during the work is held until it has ended
    // (MainLoopView::holdUserActionsDuring), so ticks nest inside a
    // procedure's waits and keep polling, never the other way round.
    void tick();

    // Re-reads the alarm word ("R 106") into the panel.
    void UpdateMainAlarms();
    AlarmLines alarmLines() const;

    // The exit has begun: no tick does work from now on, and a tick's work
    // under way takes no further sample.
    void stopForExit() { exiting_ = true; }
    bool exiting() const { return exiting_; }

    // Counters for the benchmark and tests: value refreshes and main chart
    // samples taken.
    int valueRefreshCount() const { return valueRefreshes_; }
    int chartSampleCount() const { return chartSamples_; }

private:
    void work();
    void refreshValues();

    MainLoopView &view_;
    bool exiting_ = false;
    bool workRunning_ = false;  // a tick's work is under way
    int valueRefreshes_ = 0;
    int chartSamples_ = 0;
};

}  // namespace kestiva::mainwindow
