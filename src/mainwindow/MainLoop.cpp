#include "mainwindow/MainLoop.h"

#include <QScopeGuard>
#include <array>
#include <cmath>

#include "link/Link.h"
#include "mainwindow/MainCharts.h"
#include "mainwindow/MainLoopView.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "shared/StripChartModel.h"
#include "ui/ChartPreview.h"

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

MainLoop::MainLoop(MainLoopView &view) : view_(view) {}

void MainLoop::initUpdateRates() {
    std::array<shared::ChartSettings, 2> &charts = shared::charts();
    for (int i = 0; i < 2; ++i) {
        charts[i].ChartSampleTime = shared::settings::chartSampleTime(i).read();
        charts[i].EditSampleTime = charts[i].ChartSampleTime;
    }
    MainLoopState &loop = mainLoopState();
    loop.ValueRefreshPeriod = 0.5;
    const qint64 now = platform::monotonicMs();
    for (int i = 0; i < 2; ++i) {
        charts[i].MainChartNextDue = now + periodMs(charts[i].ChartSampleTime);
    }
    loop.ValueNextDue = now + periodMs(loop.ValueRefreshPeriod);
}

void MainLoop::tick() {
    if (!shared::flags().CommEnabled || exiting_ || workRunning_) {
        return;
    }
    workRunning_ = true;
    const auto done = qScopeGuard([this] { workRunning_ = false; });
    // A click meanwhile waits for this work to end, so that whatever it
    // starts (a zero check, a box) runs with the main loop live.
    view_.holdUserActionsDuring([this] { work(); });
}

void MainLoop::work() {
    shared::WindowFlags &st = shared::flags();
    const qint64 now = platform::monotonicMs();
    MainLoopState &loop = mainLoopState();

    // Every due time moves on before the work it stands for, so a tick that
    // runs during this one's meter waits does not repeat it.
    if (takeValueRefresh(now, loop.ValueNextDue, periodMs(loop.ValueRefreshPeriod))) {
        ++valueRefreshes_;
        if (st.MainPollPaused) {
            const QString blanks(6, QLatin1Char(' '));
            for (const int box : {MainLoopView::Flow, MainLoopView::Temperature,
                                  MainLoopView::Total, MainLoopView::ElapsedTime}) {
                view_.setControlText(box, blanks);
            }
        } else {
            refreshValues();
        }
    }

    for (int i = 0; i < 2; ++i) {
        shared::ChartSettings &c = shared::charts()[i];
        if (takeSample(platform::monotonicMs(), c.MainChartNextDue, periodMs(c.ChartSampleTime)) &&
            !st.MainPollPaused && !exiting_) {
            ++chartSamples_;
            UpdateMainChart(i, shared::mainChart(i));
        }
    }

    for (int i = 0; i < 2; ++i) {
        shared::ChartSettings &c = shared::charts()[i];
        if (!c.ChartSetupOpen) {
            continue;
        }
        if (takeSample(platform::monotonicMs(), c.PreviewNextDue, periodMs(c.EditSampleTime)) &&
            !st.MainPollPaused && !exiting_) {
            // The window may be closed in the sample's meter wait (its close
            // is held back until its samples have ended); it is not touched
            // after the call.
            if (ui::ChartPreview *preview = view_.chartPreview(i)) {
                c.ChartPreviewIdle = false;
                preview->UpdateChart();
                c.ChartPreviewIdle = true;
            }
        }
    }

    if (st.SimulationRequested && !exiting_) {
        st.SimulationRequested = false;
        if (view_.simulationLoaded()) {
            // Already open: it comes to the front and the timer runs on.
            view_.showSimulation();
        } else if (view_.simulationPlugged()) {
            // The simulation window turns the main timer on again when it has
            // loaded; while no such window is plugged in the timer stays on.
            st.SimulationOpen = true;
            view_.setMainTimerEnabled(false);
            view_.showSimulation();
        }
    }
}

void MainLoop::refreshValues() {
    const shared::MeterIdentity &st = shared::meter();
    shared::UpdateUnits();
    // A failed read shows the reader's failure text alone, never a number.
    view_.setControlText(MainLoopView::Flow,
                         shared::ReadParamAuto(0, 0).withUnit(shared::flowUnitByCode()));
    view_.setControlText(MainLoopView::Temperature,
                         shared::ReadParamAuto(12, 10).withUnit(shared::tempUnitByCode()));
    const bool second = st.CurveType == 3 && st.CurveSelect == 1;
    const int totalPrm = second ? 214 : 20;
    const int elapsedPrm = second ? 215 : 21;
    view_.setControlText(
        MainLoopView::Total,
        shared::ReadParamAuto(totalPrm, 8).withUnit(shared::currentUnits().TotalUnitName));
    view_.setControlText(MainLoopView::ElapsedTime,
                         shared::ReadParamDisplay(elapsedPrm, 14).withUnit(QStringLiteral("Hr")));
    view_.setControlText(MainLoopView::TotalFrame,
                         second ? QStringLiteral("Total #2") : QStringLiteral("Total"));
    view_.setControlText(MainLoopView::ElapsedTimeFrame, second ? QStringLiteral("Elapsed Time #2")
                                                                : QStringLiteral("Elapsed Time"));
    UpdateMainAlarms();
    view_.setControlText(MainLoopView::CommError, link::errorBox().text.trimmed());
}

void MainLoop::UpdateMainAlarms() {
    const link::Reply reply = link::transaction(link::readRequest(106));
    AlarmLines lines = alarmLines();
    applyAlarmReply(reply.ok, reply.text, lines);
    for (int k = 0; k < kAlarmLineCount; ++k) {
        view_.setControlText(MainLoopView::AlarmLine0 + k, lines[k]);
    }
}

AlarmLines MainLoop::alarmLines() const {
    AlarmLines lines;
    for (int k = 0; k < kAlarmLineCount; ++k) {
        lines[k] = view_.controlText(MainLoopView::AlarmLine0 + k);
    }
    return lines;
}

}  // namespace kestiva::mainwindow
