/*
 * Builds the main window's widgets and implements MainLoopView over them, so the widget-free
 * MainLoop writes the value boxes, frame titles, alarm lines and hidden error box through integer
 * text ids. The 100 ms poller tmrCharts_ sends its tick to mainLoopTick. startUp must follow
 * construction: it waits on the port window, applies the meter's model gates, sets up the charts
 * and the due times, and only then starts the timer. The close box runs exitSequence instead of
 * unloading, while the destructor only stops the timer and closes the port.
 */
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
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "link/ComLog.h"
#include "link/Link.h"
#include "mainwindow/MainCharts.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "shared/Captions.h"
#include "shared/MeterAccess.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"
#include "shared/StripChartModel.h"
#include "ui/ControlAccess.h"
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

// The poll interval in milliseconds; startUp sets it again just before enabling the timer.
constexpr int kMainTimerMs = 100;

// The box is read-only, takes no focus, is centred, and uses a bold font 1.3 times the default
// size. designText shows until the first refresh writes over it.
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

// The Total and Elapsed Time frames' titles are rewritten later through the TotalFrame and
// ElapsedTimeFrame ids.
QGroupBox *valueFrame(const QString &caption, QLineEdit *box) {
    auto *frame = new QGroupBox(caption);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(box);
    return frame;
}

}  // namespace

// The window is its own MainLoopView. MainLoop only stores the reference, so the widgets it writes
// to can be made later in this body.
MainWindow::MainWindow()
    : ui::TopLevelWindow(ui::WindowNames::Main),
      tmrCharts_(new platform::Poller(kMainTimerMs, this)),
      loop_(*this) {
    tmrCharts_->setObjectName(QStringLiteral("tmrCharts"));
    // The title bar has minimize and close buttons but no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The window registers itself in the registry under Main, as startUp does for the port window
    // under PortSelect.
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
    // There are four plain-text labels, one per alarm line, so a meter reply is never shown as
    // rich text.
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
    // SEN-Q and Print Log are made and connected but start hidden, and nothing here shows them.
    Check_Sen_Q->setVisible(false);
    Check_reset_total = new PushCheckButton(QStringLiteral("Reset Total and Elapsed Time"));
    Check_chart = new PushCheckButton(QStringLiteral("Charts"));
    Command_print_log = new QPushButton(QStringLiteral("Print Log"));
    Command_print_log->setVisible(false);
    // The hidden box starts with the link's current error text, trimmed, which is the same text
    // refreshValues writes to the CommError id.
    text_comm_error = new QLineEdit(link::errorBox().text.trimmed());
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
    // Reset spans both columns of row 3, and row 6 stretches so the buttons sit at the top.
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
        // Each view draws shared main chart model i, the model that initMainCharts and
        // UpdateMainChart fill. The label under it is tied to that model's caption.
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

    // Every poller tick runs the main loop's tick.
    connect(tmrCharts_, &platform::Poller::tick, this, &MainWindow::mainLoopTick);
    // Each gated button opens the password dialog with the main window as caller and a RouteCode
    // for its target.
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
    // Reset Total and Elapsed Time runs directly, with no password dialog.
    connect(Check_reset_total, &PushCheckButton::activated, this,
            [] { shared::ResetTotalAndElapsedTime(); });
    connect(Check_chart, &PushCheckButton::activated, this, &MainWindow::openChartWindows);
    ui::connectUserAction(Command_print_log, &QPushButton::clicked, this,
                          [] { link::PrintComLog(); });

    // The order must match MainLoopView::Text: the four values, the two frame titles, CommError,
    // then the four alarm lines. For example, id AlarmLine0 + 2 is lblAlarms[2], and an id past
    // these eleven entries is out of range for at().
    texts_ = {TxtFlow,      TxtTemperature,     txtTotal,        txtElapsedTime,
              Frame_total,  Frame_elapsed_time, text_comm_error, lblAlarms[0],
              lblAlarms[1], lblAlarms[2],       lblAlarms[3]};

    // exitSequence calls this as its last step.
    programEnd_ = [] { QCoreApplication::exit(0); };
    ui::fitTexts(this);
}

MainWindow::~MainWindow() {
    // Unloaded other than by the close box: the port is closed.
    tmrCharts_->setEnabled(false);
    link::closePort();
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

// Returns false only when the user ends the program from the port window. A start-up file problem
// is shown, but start-up continues.
bool MainWindow::startUp() {
    if (const QString problem = platform::startUpFileProblems(); !problem.isEmpty()) {
        platform::messageBox(problem, platform::Buttons::Ok, platform::Icon::Exclamation);
    }
    setVersionCaption(QString());

    // The port is closed first, so the port window's search starts with no port open.
    link::closePort();

    // The port window searches for the meter; the start-up waits until the
    // user has confirmed a port (or closed the window, which ends the program).
    if (portWindow_ == nullptr) {
        // The port window is made once; a later startUp loads the same window again.
        portWindow_ = new portwindow::PortWindow;
        windows().adopt(WindowNames::PortSelect, portWindow_);
    }
    portWindow_->load();
    // pumpUntil keeps events flowing while startUp waits. The window being hidden without an exit
    // request counts as a confirmed port.
    platform::pumpUntil(
        [this] { return portWindow_->exitRequested() || !portWindow_->isVisible(); });
    if (portWindow_->exitRequested()) {
        return false;
    }

    // Model gates of the buttons.
    const shared::MeterIdentification id = shared::IdentifyMeter();
    // hideZeroCheck hides the button and showZeroCheck shows it, and when both are set the button
    // ends up shown. With neither set, the button keeps its current visibility.
    if (id.hideZeroCheck) {
        Check_Zero_Nul_Trace->setVisible(false);
    }
    if (id.showZeroCheck) {
        Check_Zero_Nul_Trace->setVisible(true);
    }
    MainLoopState &loop = mainLoopState();
    loop.SimLockValue = id.simulationLock;
    // Any positive lock value hides the Simulation button, and nothing here shows it again.
    if (loop.SimLockValue > 0) {
        Check_sim->setVisible(false);
    }

    for (int i = 0; i < 2; ++i) {
        initMainCharts(i, shared::mainChart(i));  // the label shows the chart's caption
        lblXaxis[i]->setVisible(true);
    }
    // The shared tables follow the meter version that IdentifyMeter found.
    shared::initSharedTables(shared::meter().MeterVersion);
    shared::flags().PulseOptionIndex = 0;
    // Every due time is set one period from now, so this runs just before the timer starts. The
    // first value refresh comes about 0.5 s later.
    loop_.initUpdateRates();
    tmrCharts_->setInterval(kMainTimerMs);
    tmrCharts_->setEnabled(true);
    return true;
}

// Line edits get setText directly; labels and group boxes go through ui::setControlText.
void MainWindow::setControlText(int text, const QString &value) {
    QWidget *control = texts_.at(text);
    if (auto *box = qobject_cast<QLineEdit *>(control)) {
        box->setText(value);  // shown as QLineEdit shows a text set (from its end when too long)
    } else {
        ui::setControlText(control, value);
    }
}

QString MainWindow::controlText(int text) const {
    return ui::controlText(texts_.at(text));
}

// Both scopes end when work returns, releasing the hold and the prompt owner in reverse order.
void MainWindow::holdUserActionsDuring(const std::function<void()> &work) {
    const ui::UserActionHold holdUserActions;
    const platform::PromptOwnerScope boxesOver(this);
    work();
}

ui::ChartPreview *MainWindow::chartPreview(int chart) {
    // Returns nullptr when the window is not loaded or is not a ChartPreview. Any chart other than
    // 0 means Chart2.
    return dynamic_cast<ui::ChartPreview *>(
        windows().loaded(chart == 0 ? WindowNames::Chart1 : WindowNames::Chart2));
}

bool MainWindow::simulationLoaded() const {
    return windows().loaded(WindowNames::Simulation) != nullptr;
}

bool MainWindow::simulationPlugged() const {
    // A window counts as plugged when it is registered, even if none is loaded.
    return windows().isRegistered(WindowNames::Simulation);
}

void MainWindow::showSimulation() {
    windows().show(WindowNames::Simulation);
}

void MainWindow::setMainTimerEnabled(bool on) {
    tmrCharts_->setEnabled(on);
}

void MainWindow::openChartWindows() {
    // The chart setup windows come with their own part of the program;
    // until they are plugged in the button does nothing.
    ui::WindowRegistry &reg = windows();
    if (!reg.isRegistered(WindowNames::Chart1) || !reg.isRegistered(WindowNames::Chart2)) {
        return;
    }
    // The main window goes to the left edge, 300 twips above the screen's bottom less its own
    // height. It is moved only when its x is not 0 and its top also differs, so a window already
    // at x 0 stays where it is.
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
    // Chart 1 at the top left, chart 2 to its right.
    const std::array<shared::ChartSettings, 2> &charts = shared::charts();
    QPoint at(0, 0);
    for (int i = 0; i < 2; ++i) {
        // A missing chart window stops the layout, and chart 1 may already have been placed.
        QWidget *chart = reg.window(i == 0 ? WindowNames::Chart1 : WindowNames::Chart2);
        if (chart == nullptr) {
            return;
        }
        chart->hide();
        // A window whose setup is not open is shown, then moved and shown again. One already open
        // is hidden and only reappears at its new place.
        if (!charts[i].ChartSetupOpen) {
            chart->show();
        }
        chart->move(at);
        chart->show();
        // The next window starts at this one's right frame edge, at the same top.
        at = QPoint(chart->frameGeometry().left() + chart->frameGeometry().width(),
                    chart->frameGeometry().top());
    }
}

void MainWindow::exitSequence() {
    // A second close, or a call made during the exit's own waits, returns at once because exiting
    // is already set.
    if (loop_.exiting()) {
        return;
    }
    // The exit's boxes (a workbook's last save) stand over the main window,
    // also when the close came during another window's wait.
    const platform::PromptOwnerScope boxesOver(this);
    // The loop is stopped before the timer, so a tick that fires inside SendExitSequence's waits
    // does no work.
    loop_.stopForExit();
    tmrCharts_->setEnabled(false);
    // From here on only the exit requests go out; a request already on the
    // wire (the close came during its reply wait) finishes first.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    shared::SendExitSequence();
    QGuiApplication::restoreOverrideCursor();
    // A box still waiting for the work on the stack to end (a setting not
    // saved) shows now: the program ends before that work does.
    platform::showWaitingBoxes();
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
    // Each time the window becomes active, the user name is read again into WinUserName before the
    // base handler runs.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        shared::flags().WinUserName = platform::userName();
    }
    QWidget::changeEvent(event);
}

}  // namespace kestiva::mainwindow
