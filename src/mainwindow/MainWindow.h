#pragma once
// The main window (Form_main): start-up (port window, meter identification,
// the buttons' model gates, tables, charts, timing), the 100 ms main loop
// (MainLoop: live values, alarm panel and strip charts) over its controls,
// the routing buttons and the exit sequence of its close box.

#include <array>
#include <functional>

#include "mainwindow/Alarms.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/MainLoopView.h"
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

class MainWindow : public ui::TopLevelWindow, public ui::MainWindowControl, public MainLoopView {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Form_Load. False when the user closed the port window (the program ends).
    bool startUp();

    // One tick of the main timer (tmrCharts): MainLoop::tick.
    void mainLoopTick() { loop_.tick(); }

    // Re-reads the alarm word into the panel.
    void UpdateMainAlarms() { loop_.UpdateMainAlarms(); }

    // The close box: stops the main timer, waits for the request on the wire
    // (if any) to finish, sends the exit sequence and ends the program.
    // Nothing is sent after it: the link refuses every other request from
    // then on, so a refresh that the close interrupted goes no further.
    void exitSequence();
    bool exiting() const { return loop_.exiting(); }

    // What ends the program after the exit sequence; by default the
    // application's event loop is told to quit.
    void setProgramEnd(std::function<void()> end) { programEnd_ = std::move(end); }

    // The main timer; the simulation and factory windows switch it off and
    // on through ui::MainWindowControl.
    platform::Poller &tmrCharts() { return *tmrCharts_; }
    platform::Poller &mainTimer() override { return *tmrCharts_; }
    void setConfigureCaption(const QString &caption) override;

    // The main loop's view (MainLoopView) over the controls.
    void setControlText(int text, const QString &value) override;
    QString controlText(int text) const override;
    void holdUserActionsDuring(const std::function<void()> &work) override;
    ui::ChartPreview *chartPreview(int chart) override;
    bool simulationLoaded() const override;
    bool simulationPlugged() const override;
    void showSimulation() override;
    void setMainTimerEnabled(bool on) override;

    StripChartModel &chartMain(int i);
    StripChartView *chartView(int i) const { return chartViews_[i & 1]; }
    portwindow::PortWindow *portWindow() const { return portWindow_; }
    AlarmLines alarmLines() const { return loop_.alarmLines(); }

    // Counters for the benchmark: value refreshes and chart samples taken.
    int valueRefreshCount() const { return loop_.valueRefreshCount(); }
    int chartSampleCount() const { return loop_.chartSampleCount(); }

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
    void openChartWindows();

    platform::Poller *tmrCharts_;
    std::array<StripChartView *, 2> chartViews_{};
    std::array<QWidget *, MainLoopView::TextCount> texts_{};  // by MainLoopView::Text
    portwindow::PortWindow *portWindow_ = nullptr;
    std::function<void()> programEnd_;
    MainLoop loop_;
};

}  // namespace kestiva::mainwindow
