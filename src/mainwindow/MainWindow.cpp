#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "link/ComLog.h"
#include "link/Link.h"
#include "mainwindow/MainCharts.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "shared/Captions.h"
#include "shared/Formats.h"
#include "shared/MeterAccess.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "shared/StripChart.h"
#include "ui/PushCheckButton.h"
#include "ui/StripChartView.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::mainwindow {

using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

constexpr int kMainTimerMs = 100;

QLineEdit *valueBox(const QString &designText) {
    auto *box = new QLineEdit(designText);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFocusPolicy(Qt::NoFocus);
    QFont f = box->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    box->setFont(f);
    return box;
}

QGroupBox *valueFrame(const QString &caption, QLineEdit *box) {
    auto *frame = new QGroupBox(caption);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(box);
    return frame;
}

}  // namespace

MainWindow::MainWindow()
    : ui::TopLevelWindow(ui::WindowNames::Main),
      tmrCharts_(new platform::Poller(kMainTimerMs, this)) {
    tmrCharts_->setObjectName(QStringLiteral("tmrCharts"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    windows().adopt(WindowNames::Main, this);

    TxtFlow = valueBox(QStringLiteral("----"));
    TxtTemperature = valueBox(QStringLiteral("----"));
    txtTotal = valueBox(QStringLiteral("---"));
    txtElapsedTime = valueBox(QStringLiteral("----"));
    Frame_flow = valueFrame(QStringLiteral("Flow"), TxtFlow);
    Frame_temperature = valueFrame(QStringLiteral("Temperature"), TxtTemperature);
    Frame_total = valueFrame(QStringLiteral("Total"), txtTotal);
    Frame_elapsed_time = valueFrame(QStringLiteral("Elapsed Time"), txtElapsedTime);

    Frame2 = new QGroupBox(QStringLiteral("Alarms"));
    auto *alarmLayout = new QVBoxLayout(Frame2);
    for (QLabel *&line : lblAlarms) {
        line = new QLabel;
        line->setTextFormat(Qt::PlainText);
        line->setMinimumWidth(260);
        alarmLayout->addWidget(line);
    }
    alarmLayout->addStretch();

    using ui::PushCheckButton;
    Check_Log = new PushCheckButton(QStringLiteral("Collect Data To Excel"));
    Check_cfg = new PushCheckButton(QStringLiteral("Configure"));
    Check_sim = new PushCheckButton(QStringLiteral("Simulation"));
    Check_Zero_Nul_Trace = new PushCheckButton(QStringLiteral("Zero NUL-TRACE"));
    Check_Sen_Q = new PushCheckButton(QStringLiteral("SEN-Q"));
    Check_Sen_Q->setVisible(false);
    Check_reset_total = new PushCheckButton(QStringLiteral("Reset Total and Elapsed Time"));
    Check_chart = new PushCheckButton(QStringLiteral("Charts"));
    Command_print_log = new QPushButton(QStringLiteral("Print Log"));
    Command_print_log->setVisible(false);
    text_comm_error = new QLineEdit(link::linkState().text_comm_error.text.trimmed());
    text_comm_error->setEnabled(false);
    text_comm_error->setVisible(false);
    Label1 = new QLabel(QStringLiteral("Last Comm. Error"));
    Label1->setVisible(false);

    auto *buttons = new QGridLayout;
    buttons->addWidget(Check_cfg, 0, 0);
    buttons->addWidget(Check_Log, 0, 1);
    buttons->addWidget(Check_chart, 1, 0);
    buttons->addWidget(Check_sim, 1, 1);
    buttons->addWidget(Check_Zero_Nul_Trace, 2, 0);
    buttons->addWidget(Check_Sen_Q, 2, 1);
    buttons->addWidget(Check_reset_total, 3, 0, 1, 2);
    buttons->addWidget(Command_print_log, 4, 0);
    buttons->addWidget(Label1, 5, 0);
    buttons->addWidget(text_comm_error, 5, 1);
    buttons->setRowStretch(6, 1);

    auto *values = new QHBoxLayout;
    values->addWidget(Frame_flow);
    values->addWidget(Frame_temperature);
    values->addWidget(Frame_total);
    values->addWidget(Frame_elapsed_time);

    auto *middle = new QHBoxLayout;
    middle->addWidget(Frame2, 1);
    middle->addLayout(buttons, 1);

    auto *charts = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        chartViews_[i] = new StripChartView(&shared::mainChart(i));
        chartViews_[i]->setMinimumSize(380, 260);
        lblXaxis[i] = new QLabel(QStringLiteral("TIME (secs)"));
        lblXaxis[i]->setTextFormat(Qt::PlainText);
        lblXaxis[i]->setAlignment(Qt::AlignCenter);
        ui::showCaption(lblXaxis[i], &shared::mainChart(i));
        auto *column = new QVBoxLayout;
        column->addWidget(chartViews_[i], 1);
        column->addWidget(lblXaxis[i]);
        charts->addLayout(column);
    }

    auto *top = new QVBoxLayout(this);
    top->addLayout(values);
    top->addLayout(middle);
    top->addLayout(charts, 1);

    connect(tmrCharts_, &platform::Poller::tick, this, &MainWindow::mainLoopTick);
    connect(Check_cfg, &PushCheckButton::activated, this,
            [] { PasswordDialog::Start_Dialog(kMainWindowCaller, RouteCode::Configure); });
    connect(Check_Log, &PushCheckButton::activated, this,
            [] { PasswordDialog::Start_Dialog(kMainWindowCaller, RouteCode::DataLogger); });
    connect(Check_sim, &PushCheckButton::activated, this,
            [] { PasswordDialog::Start_Dialog(kMainWindowCaller, RouteCode::Simulation); });
    connect(Check_Zero_Nul_Trace, &PushCheckButton::activated, this,
            [] { PasswordDialog::Start_Dialog(kMainWindowCaller, RouteCode::ZeroCheck); });
    connect(Check_Sen_Q, &PushCheckButton::activated, this,
            [] { PasswordDialog::Start_Dialog(kMainWindowCaller, RouteCode::SenQ); });
    connect(Check_reset_total, &PushCheckButton::activated, this,
            [] { shared::ResetTotalAndElapsedTime(); });
    connect(Check_chart, &PushCheckButton::activated, this, &MainWindow::openChartWindows);
    ui::connectUserAction(Command_print_log, &QPushButton::clicked, this,
                          [] { link::PrintComLog(); });

    programEnd_ = [] { QCoreApplication::exit(0); };
    ui::fitTexts(this);
}

MainWindow::~MainWindow() {
    // Unloaded other than by the close box: the port is closed.
    tmrCharts_->setEnabled(false);
    if (platform::SerialPort *port = link::linkState().MSComm1) {
        if (port->isOpen()) {
            port->close();
        }
    }
    if (portWindow_ != nullptr) {
        delete portWindow_;
    }
}

void MainWindow::setConfigureCaption(const QString &caption) {
    Check_cfg->setText(caption);
}

StripChartModel &MainWindow::chartMain(int i) {
    return shared::mainChart(i);
}

bool MainWindow::startUp() {
    if (const QString problem = platform::accessFileProblem(); !problem.isEmpty()) {
        platform::messageBox(problem, platform::Buttons::Ok, platform::Icon::Exclamation);
    }
    setVersionCaption(QString());

    platform::SerialPort *port = link::linkState().MSComm1;
    if (port != nullptr) {
        if (port->isOpen()) {
            port->close();
        }
        port->setSettings(link::kLineSettings);
    }

    // The port window searches for the meter; the start-up waits until the
    // user has confirmed a port (or closed the window, which ends the program).
    if (portWindow_ == nullptr) {
        portWindow_ = new portwindow::PortWindow;
        windows().adopt(WindowNames::PortSelect, portWindow_);
    }
    portWindow_->load();
    platform::pumpUntil(
        [this] { return portWindow_->exitRequested() || !portWindow_->isVisible(); });
    if (portWindow_->exitRequested()) {
        return false;
    }

    // Model gates of the buttons.
    const shared::MeterIdentification id = shared::IdentifyMeter();
    if (id.hideZeroCheck) {
        Check_Zero_Nul_Trace->setVisible(false);
    }
    if (id.showZeroCheck) {
        Check_Zero_Nul_Trace->setVisible(true);
    }
    MainLoopState &loop = mainLoopState();
    loop.SimLockValue = id.simulationLock;
    if (loop.SimLockValue > 0) {
        Check_sim->setVisible(false);
    }

    for (int i = 0; i < 2; ++i) {
        initMainCharts(i, shared::mainChart(i));  // the label shows the chart's caption
        lblXaxis[i]->setVisible(true);
    }
    shared::initSharedTables(shared::meter().MeterVersion);
    shared::flags().PulseOptionIndex = 0;
    initUpdateRates();
    tmrCharts_->setInterval(kMainTimerMs);
    tmrCharts_->setEnabled(true);
    return true;
}

void MainWindow::initUpdateRates() {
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

void MainWindow::mainLoopTick() {
    shared::WindowFlags &st = shared::flags();
    if (!st.CommEnabled || exiting_ || loopWorkRunning_) {
        return;
    }
    loopWorkRunning_ = true;
    const auto done = qScopeGuard([this] { loopWorkRunning_ = false; });
    // A click meanwhile waits for this work to end, so that whatever it
    // starts (a zero check, a box) runs with the main loop live.
    const ui::UserActionGate::WorkScope holdUserActions;
    const qint64 now = platform::monotonicMs();
    MainLoopState &loop = mainLoopState();

    // Every due time moves on before the work it stands for, so a tick that
    // runs during this one's meter waits does not repeat it.
    if (takeValueRefresh(now, loop.ValueNextDue, periodMs(loop.ValueRefreshPeriod))) {
        ++valueRefreshes_;
        if (st.MainPollPaused) {
            const QString blanks(6, QLatin1Char(' '));
            TxtFlow->setText(blanks);
            TxtTemperature->setText(blanks);
            txtTotal->setText(blanks);
            txtElapsedTime->setText(blanks);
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
            // is held back until its samples have ended); it is held in a
            // guarded pointer across the call and not touched after it.
            const QPointer<QWidget> window =
                windows().loaded(i == 0 ? WindowNames::Chart1 : WindowNames::Chart2);
            if (auto *preview = dynamic_cast<ui::ChartPreview *>(window.data())) {
                c.ChartPreviewIdle = false;
                preview->UpdateChart();
                c.ChartPreviewIdle = true;
            }
        }
    }

    if (st.SimulationRequested && !exiting_) {
        st.SimulationRequested = false;
        if (windows().loaded(WindowNames::Simulation) != nullptr) {
            // Already open: it comes to the front and the timer runs on.
            windows().show(WindowNames::Simulation);
        } else if (windows().isRegistered(WindowNames::Simulation)) {
            // The simulation window turns the main timer on again when it has
            // loaded; while no such window is plugged in the timer stays on.
            st.SimulationOpen = true;
            tmrCharts_->setEnabled(false);
            windows().show(WindowNames::Simulation);
        }
    }
}

void MainWindow::refreshValues() {
    const shared::MeterIdentity &st = shared::meter();
    shared::UpdateUnits();
    TxtFlow->setText(shared::ReadParamAuto(0, 0) + QLatin1Char(' ') + shared::flowUnitByCode());
    TxtTemperature->setText(shared::ReadParamAuto(12, 10) + QLatin1Char(' ') +
                            shared::tempUnitByCode());
    const bool second = st.CurveType == 3 && st.CurveSelect == 1;
    const int totalPrm = second ? 214 : 20;
    const int elapsedPrm = second ? 215 : 21;
    txtTotal->setText(shared::ReadParamAuto(totalPrm, 8) + QLatin1Char(' ') +
                      shared::currentUnits().TotalUnitName);
    txtElapsedTime->setText(shared::ReadParamText(elapsedPrm, 14) + QStringLiteral(" Hr"));
    Frame_total->setTitle(second ? QStringLiteral("Total #2") : QStringLiteral("Total"));
    Frame_elapsed_time->setTitle(second ? QStringLiteral("Elapsed Time #2")
                                        : QStringLiteral("Elapsed Time"));
    UpdateMainAlarms();
    text_comm_error->setText(link::linkState().text_comm_error.text.trimmed());
}

void MainWindow::UpdateMainAlarms() {
    link::LinkState &ls = link::linkState();
    const bool ok = link::MeterTransaction(link::readRequest(106), ls.MeterReply);
    AlarmLines lines = alarmLines();
    applyAlarmReply(ok, ls.MeterReply, lines);
    for (int k = 0; k < kAlarmLineCount; ++k) {
        lblAlarms[k]->setText(lines[k]);
    }
}

AlarmLines MainWindow::alarmLines() const {
    AlarmLines lines;
    for (int k = 0; k < kAlarmLineCount; ++k) {
        lines[k] = lblAlarms[k]->text();
    }
    return lines;
}

void MainWindow::openChartWindows() {
    // The chart setup windows come with their own part of the program;
    // until they are plugged in the button does nothing.
    ui::WindowRegistry &reg = windows();
    if (!reg.isRegistered(WindowNames::Chart1) || !reg.isRegistered(WindowNames::Chart2)) {
        return;
    }
    if (QScreen *screen = this->screen()) {
        const int targetTop =
            screen->geometry().height() - frameGeometry().height() - ui::pixelsFromTwips(300);
        const QPoint at = frameGeometry().topLeft();
        if (at.x() != 0 && at.y() != targetTop) {
            hide();
            move(0, targetTop);
            show();
        }
    }
    std::array<shared::ChartSettings, 2> &charts = shared::charts();
    QWidget *chart1 = reg.window(WindowNames::Chart1);
    if (chart1 == nullptr) {
        return;
    }
    chart1->hide();
    if (!charts[0].ChartSetupOpen) {
        chart1->show();
    }
    chart1->move(0, 0);
    chart1->show();
    QWidget *chart2 = reg.window(WindowNames::Chart2);
    if (chart2 == nullptr) {
        return;
    }
    chart2->hide();
    if (!charts[1].ChartSetupOpen) {
        chart2->show();
    }
    chart2->move(chart1->frameGeometry().left() + chart1->frameGeometry().width(),
                 chart1->frameGeometry().top());
    chart2->show();
}

void MainWindow::exitSequence() {
    if (exiting_) {
        return;
    }
    exiting_ = true;
    tmrCharts_->setEnabled(false);
    // From here on only the exit requests go out; a request already on the
    // wire (the close came during its reply wait) finishes first.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    shared::SendExitSequence();
    QGuiApplication::restoreOverrideCursor();
    if (programEnd_) {
        programEnd_();
    }
}

void MainWindow::closeBox(QCloseEvent *event) {
    // The close box: the program ends by the exit sequence, not by unloading.
    event->ignore();
    exitSequence();
}

void MainWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        shared::flags().WinUserName = platform::userName();
    }
    QWidget::changeEvent(event);
}

}  // namespace kestiva::mainwindow
