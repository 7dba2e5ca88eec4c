#pragma once
// What the main loop needs of the main window: the texts it writes by id
// (the value boxes, two frame titles, the alarm panel's lines, the hidden
// last communication error), the hold on the user's actions around its work,
// the chart setup windows' previews, the simulation window and the main
// timer. The main window implements it with its widgets and the window
// registry; tests with plain values.

#include <QString>
#include <functional>

#include "mainwindow/Alarms.h"

namespace kestiva::ui {
class ChartPreview;
}

namespace kestiva::mainwindow {

class MainLoopView {
public:
    // The texts, by id.
    enum Text {
        Flow,              // TxtFlow
        Temperature,       // TxtTemperature
        Total,             // txtTotal
        ElapsedTime,       // txtElapsedTime
        TotalFrame,        // Frame_total's title
        ElapsedTimeFrame,  // Frame_elapsed_time's title
        CommError,         // text_comm_error
        AlarmLine0,        // lblAlarms, AlarmLine0 + k for line k
        TextCount = AlarmLine0 + kAlarmLineCount,
    };

    virtual ~MainLoopView() = default;

    virtual void setControlText(int text, const QString &value) = 0;
    virtual QString controlText(int text) const = 0;

    // Runs a tick's work with the user's actions held until it has returned
    // (ui::UserActionHold) and its boxes over the main window
    // (platform::PromptOwnerScope), also when the tick comes in another
    // window's wait.
    virtual void holdUserActionsDuring(const std::function<void()> &work) = 0;

    // Chart i's setup window when it is loaded now, else nullptr. The window
    // may close during the sample's meter wait: it is not touched after.
    virtual ui::ChartPreview *chartPreview(int chart) = 0;

    // The simulation window: loaded now, plugged in at all, shown (made on
    // its first show).
    virtual bool simulationLoaded() const = 0;
    virtual bool simulationPlugged() const = 0;
    virtual void showSimulation() = 0;

    // The main timer, whose ticks run the loop.
    virtual void setMainTimerEnabled(bool on) = 0;
};

}  // namespace kestiva::mainwindow
