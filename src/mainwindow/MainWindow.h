#pragma once
// The main window (Form_main): start-up (port window, meter identification,
// the buttons' model gates, tables, charts, timing), the 100 ms main loop
// with live values, alarm panel and strip charts, the routing buttons and the
// exit sequence of its close box.

#include <array>
#include <functional>

#include "mainwindow/Alarms.h"
#include "ui/MainWindowControl.h"
#include "ui/TopLevelWindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestiva::platform {
class Poller;
}
namespace kestiva::ui {
class PushCheckButton;
class StripChartView;
}  // namespace kestiva::ui
namespace kestiva::portwindow {
class PortWindow;
}
namespace kestiva::shared {
class StripChartModel;
}

namespace kestiva::mainwindow {

using shared::StripChartModel;
using ui::StripChartView;

class MainWindow : public ui::TopLevelWindow, public ui::MainWindowControl {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Form_Load. False when the user closed the port window (the program ends).
    bool startUp();

    // One tick of the main timer (tmrCharts). The timer is re-entrant: it
    // fires during the meter waits of its own earlier tick. Such a nested
    // tick does no work (the work in progress would be repeated and nest
    // without bound on a slow or silent meter); what falls due meanwhile is
    // taken up by the next tick once the work in progress has ended. A user
    // action that comes during a tick's work is held until it has ended
    // (ui::UserActionGate), so ticks nest inside a procedure's waits and
    // keep polling, never the other way round.
    void mainLoopTick();

    // Re-reads the alarm word into the panel.
    void UpdateMainAlarms();

    // The close box: stops the main timer, waits for the request on the wire
    // (if any) to finish, sends the exit sequence and ends the program.
    // Nothing is sent after it: the link refuses every other request from
    // then on, so a refresh that the close interrupted goes no further.
    void exitSequence();
    bool exiting() const { return exiting_; }

    // What ends the program after the exit sequence; by default the
    // application's event loop is told to quit.
    void setProgramEnd(std::function<void()> end) { programEnd_ = std::move(end); }

    // The main timer; the simulation and factory windows switch it off and
    // on through ui::MainWindowControl.
    platform::Poller &tmrCharts() { return *tmrCharts_; }
    platform::Poller &mainTimer() override { return *tmrCharts_; }
    void setConfigureCaption(const QString &caption) override;

    StripChartModel &chartMain(int i);
    StripChartView *chartView(int i) const { return chartViews_[i & 1]; }
    portwindow::PortWindow *portWindow() const { return portWindow_; }
    AlarmLines alarmLines() const;

    // Counters for the benchmark: value refreshes and chart samples taken.
    int valueRefreshCount() const { return valueRefreshes_; }
    int chartSampleCount() const { return chartSamples_; }

    QGroupBox *Frame_flow;
    QGroupBox *Frame_temperature;
    QGroupBox *Frame_total;
    QGroupBox *Frame_elapsed_time;
    QLineEdit *TxtFlow;
    QLineEdit *TxtTemperature;
    QLineEdit *txtTotal;
    QLineEdit *txtElapsedTime;
    QGroupBox *Frame2;
    std::array<QLabel *, kAlarmLineCount> lblAlarms{};
    std::array<QLabel *, 2> lblXaxis{};
    ui::PushCheckButton *Check_Log;
    ui::PushCheckButton *Check_cfg;
    ui::PushCheckButton *Check_sim;
    ui::PushCheckButton *Check_Zero_Nul_Trace;
    ui::PushCheckButton *Check_Sen_Q;
    ui::PushCheckButton *Check_reset_total;
    ui::PushCheckButton *Check_chart;
    QPushButton *Command_print_log;  // hidden
    QLineEdit *text_comm_error;      // hidden
    QLabel *Label1;                  // hidden

protected:
    void closeBox(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initUpdateRates();
    void refreshValues();
    void openChartWindows();

    platform::Poller *tmrCharts_;
    std::array<StripChartView *, 2> chartViews_{};
    portwindow::PortWindow *portWindow_ = nullptr;
    std::function<void()> programEnd_;
    bool exiting_ = false;
    bool loopWorkRunning_ = false;  // a tick's refresh or samples are under way
    int valueRefreshes_ = 0;
    int chartSamples_ = 0;
};

}  // namespace kestiva::mainwindow
