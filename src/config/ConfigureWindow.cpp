#include "config/ConfigureWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/ConfigureCore.h"
#include "config/FormWindow.h"
#include "config/UserTables.h"
#include "filewindow/FileSelectWindow.h"
#include "platform/Clock.h"
#include "platform/Printing.h"
#include "shared/SharedState.h"
#include "ui/ControlAccess.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

using ui::pixelsFromTwips;
using ui::setBackground;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

const QColor kAlarmRed(255, 0, 0);
const QColor kLockedBackground(236, 245, 245);
const QColor kWindowBackground(250, 250, 250);

// A frame without border or caption: a bold heading over a form of rows.
QFormLayout *headedFrame(QFrame *frame, const QString &heading) {
    frame->setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    auto *title = new QLabel(heading);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(2);
    column->addLayout(form);
    column->addStretch();
    return form;
}

}  // namespace

ConfigureWindow::ConfigureWindow()
    : ui::TopLevelWindow(WindowNames::UserConfigure),
      core_(new ConfigureCore(*this, this)),
      boxClicks_(new ui::ClickOnRelease(
          [this](QWidget *box) {
              core_->setterClicked(box->property(ui::kControlIdProperty).toInt());
          },
          this)) {
    setVersionCaption(QStringLiteral("Configure"));
    setFixedBorder(false);
    setFixedSizeTwips(17325, 10320);
    setBackground(this, kWindowBackground);
    build();
    ui::fitTexts(this);
}

ConfigureWindow::~ConfigureWindow() {
    while (busyPointers_ > 0) {
        setBusy(false);
    }
}

void ConfigureWindow::build() {
    auto boxFor = [this](int ctl, bool locked, const QString &designText = QString()) {
        auto *box = new QLineEdit(designText);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        if (locked) {
            setBackground(box, kLockedBackground);
        }
        box->setProperty(ui::kControlIdProperty, ctl);
        boxClicks_->watch(box);
        controls_[static_cast<size_t>(ctl)] = box;
        return box;
    };
    auto labelFor = [this](int ctl, const QString &caption) {
        auto *label = new QLabel(caption);
        label->setTextFormat(Qt::PlainText);
        controls_[static_cast<size_t>(ctl)] = label;
        return label;
    };
    auto listFor = [this](int ctl) {
        auto *list = new QComboBox;
        const QString design = listDesignText(ctl);
        {
            const QSignalBlocker quiet(list);
            list->setEditable(!design.isEmpty());
            list->setInsertPolicy(QComboBox::NoInsert);
            list->addItems(listEntries(ctl));
            list->setCurrentIndex(-1);  // no selection: the first refresh's one raises the handler
            if (!design.isEmpty()) {
                list->setEditText(design);
            }
        }
        // Only the user changes a list's selection raising this (the core's
        // own selections are made quietly).
        ui::connectUserAction(list, &QComboBox::currentIndexChanged, this,
                              [this, ctl](int index) { core_->listChanged(ctl, index); });
        controls_[static_cast<size_t>(ctl)] = list;
        return list;
    };
    auto frameAt = [this](const QString &heading, int left, int top, int width, int height) {
        auto *frame = new QFrame(this);
        placeTwips(frame, left, top, width, height);
        return std::make_pair(frame, headedFrame(frame, heading));
    };

    // Meter Info.
    {
        auto [frame, form] = frameAt(QStringLiteral("Meter Info"), 120, 120, 3495, 1935);
        frame->setObjectName(QStringLiteral("frmMeterInfo"));
        form->addRow(QStringLiteral("Firmware"), boxFor(Ctl::Text_main_version, true));
        QLabel *level = labelFor(Ctl::lblPasswordLevel, QString());
        setBackground(level, kLockedBackground);
        form->addRow(QStringLiteral("Password Level"), level);
        form->addRow(QStringLiteral("Serial"), boxFor(Ctl::Text_serial_nb, true));
        form->addRow(QStringLiteral("Alarm Codes"), boxFor(Ctl::Text_alarm, true));
    }
    // Meter Settings.
    {
        auto [frame, form] = frameAt(QStringLiteral("Meter Settings"), 120, 2160, 3495, 4215);
        frame->setObjectName(QStringLiteral("Frame1"));
        const std::pair<const char *, int> rows[] = {
            {"Pipe ID", Ctl::Text_pipe_id},     {"Cutoff", Ctl::Text_cutoff},
            {"Filter", Ctl::Text_filter},       {"Pipe Area", Ctl::Text_area},
            {"Ref.Temp", Ctl::Text_ref_temp},   {"Ref.Pressure", Ctl::Text_pressure},
            {"Gas Density", Ctl::Text_density}, {"RTD9 Max", Ctl::Text_RTD9Max},
            {"Password", Ctl::Text_pswd},
        };
        for (const auto &[caption, ctl] : rows) {
            form->addRow(QString::fromLatin1(caption), boxFor(ctl, false));
        }
        // Shown by the load from access level 2 on.
        QLabel *kfact = labelFor(Ctl::Label_kfact, QStringLiteral("Kfact"));
        QLineEdit *kbox = boxFor(Ctl::Text_kfact, false);
        form->addRow(kfact, kbox);
        kfact->setVisible(false);
        kbox->setVisible(false);
    }
    // Unit Select.
    {
        auto [frame, form] = frameAt(QStringLiteral("Unit Select"), 120, 6480, 3495, 1575);
        frame->setObjectName(QStringLiteral("Frame3"));
        form->addRow(QStringLiteral("Flow Units"), listFor(Ctl::Combo_flo_unit));
        form->addRow(QStringLiteral("Temp. Units"), listFor(Ctl::Combo_temp_unit));
        form->addRow(QStringLiteral("Pressure Units"), listFor(Ctl::Combo_press_unit));
    }
    // Alarm Limits.
    {
        auto [frame, form] = frameAt(QStringLiteral("Alarm Limits"), 120, 8160, 3495, 1935);
        frame->setObjectName(QStringLiteral("Frame9"));
        form->addRow(QStringLiteral("High Flow Limit"), boxFor(Ctl::Text_hiflolmt, false));
        form->addRow(QStringLiteral("Low Flow Limit"), boxFor(Ctl::Text_loflolmt, false));
        form->addRow(QStringLiteral("High Temp Limit"), boxFor(Ctl::Text_hitmplmt, false));
        form->addRow(QStringLiteral("Low Temp Limit"), boxFor(Ctl::Text_lotmplmt, false));
    }
    // Process Variables: three columns of label and box.
    {
        auto *frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("frmProcessVariables"));
        placeTwips(frame, 4200, 120, 9375, 1815);
        QFormLayout *unused = headedFrame(frame, QStringLiteral("Process Variables"));
        auto *grid = new QGridLayout;
        grid->setVerticalSpacing(2);
        static_cast<QVBoxLayout *>(frame->layout())->insertLayout(1, grid);
        unused->setParent(nullptr);
        delete unused;
        struct Cell {
            const char *caption;
            int labelCtl;
            int box;
            int row;
            int column;
        };
        const Cell cells[] = {
            {"Flow", -1, Ctl::Text_flo_eng, 0, 0},
            {"Velocity", -1, Ctl::Text_vel, 1, 0},
            {"Total", -1, Ctl::Text_total, 2, 0},
            {"Total 2", Ctl::Label_total2, Ctl::Text_total2, 3, 0},
            {"Temperature", -1, Ctl::Text_temp, 0, 1},
            {"CSV", -1, Ctl::Text_csv, 1, 1},
            {"Elapsed Time", -1, Ctl::Text_elapsed, 2, 1},
            {"Elapsed Time 2", Ctl::Label_elp2, Ctl::Text_elp2, 3, 1},
            {"TSI Res", -1, Ctl::Text_res, 0, 2},
            {"TSI Volt", -1, Ctl::Text_tsi, 1, 2},
            {"TSI Amp", -1, Ctl::Text_tsv, 2, 2},
        };
        for (const Cell &c : cells) {
            const QString caption = QString::fromLatin1(c.caption);
            QLabel *label = c.labelCtl >= 0 ? labelFor(c.labelCtl, caption) : new QLabel(caption);
            grid->addWidget(label, c.row, 2 * c.column);
            grid->addWidget(boxFor(c.box, true), c.row, 2 * c.column + 1);
        }
    }
    // Current Alarms: six red lines.
    {
        auto [frame, form] = frameAt(QStringLiteral("Current Alarms"), 4200, 2040, 3975, 2535);
        frame->setObjectName(QStringLiteral("Frame11"));
        for (int k = 0; k < kConfigAlarmLines; ++k) {
            QLabel *line = labelFor(Ctl::lblAlarms0 + k, QStringLiteral("Alarm Mesg"));
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
            line->setMinimumWidth(pixelsFromTwips(3615));
            setRed(Ctl::lblAlarms0 + k, true);
            form->addRow(line);
        }
    }
    // 4-20 mA Output Configuration.
    {
        auto [frame, form] =
            frameAt(QStringLiteral("4-20 mA Output Configuration"), 4200, 4800, 3975, 2895);
        frame->setObjectName(QStringLiteral("Frame_420"));
        form->addRow(labelFor(Ctl::Label_420_20ma_ch1, QStringLiteral("20 mA Value CH1")),
                     boxFor(Ctl::Text_20maFlo, false));
        form->addRow(labelFor(Ctl::Label_420_4ma_ch1, QStringLiteral("4 mA Value CH1")),
                     boxFor(Ctl::Text_4maFlo, false));
        form->addRow(QStringLiteral("20 mA Value CH2"), boxFor(Ctl::Text_20matmp, false));
        form->addRow(QStringLiteral("4 mA Value CH2"), boxFor(Ctl::Text_4matmp, false));
        form->addRow(QStringLiteral("Namur Fault Action"), listFor(Ctl::Combo_namur));
        QLabel *gasLabel =
            labelFor(Ctl::Label_Gas_Curve_Select, QStringLiteral("Gas Curve select"));
        QComboBox *gasList = listFor(Ctl::Combo_curve_select);
        form->addRow(gasLabel, gasList);
        gasLabel->setVisible(false);
        gasList->setVisible(false);
    }
    // Digital Input, Digital Output Select.
    {
        auto [frame, form] = frameAt(QStringLiteral("Digital Input"), 8400, 4800, 4095, 855);
        frame->setObjectName(QStringLiteral("Frame8"));
        form->addRow(listFor(Ctl::Combo_input_select));
    }
    {
        auto [frame, form] =
            frameAt(QStringLiteral("Digital Output Select"), 8400, 5760, 4095, 855);
        frame->setObjectName(QStringLiteral("Frame12"));
        form->addRow(listFor(Ctl::cmbOutputSelect));
    }
    // Frequency Output Configuration.
    {
        auto [frame, form] =
            frameAt(QStringLiteral("Frequency Output Configuration"), 8400, 6720, 4095, 2175);
        frame->setObjectName(QStringLiteral("Frame2"));
        form->addRow(QStringLiteral("Pulse Option"), listFor(Ctl::cmbFrequencyOutput));
        form->addRow(QStringLiteral("Max Frequency"),
                     boxFor(Ctl::Text_maxfreq, false, QStringLiteral("Max Freq=")));
        form->addRow(QStringLiteral("Max Flow"),
                     boxFor(Ctl::Text_maxflo, false, QStringLiteral("Maxflo=")));
        form->addRow(QStringLiteral("Pulses Per Unit"),
                     boxFor(Ctl::Text_pu, false, QStringLiteral("P/u=")));
        form->addRow(QStringLiteral("Units Per Pulse"),
                     boxFor(Ctl::Text_up, false, QStringLiteral("U/p=")));
    }
    // Save / Restore Parameters (hidden by the first activation).
    {
        auto [frame, form] =
            frameAt(QStringLiteral("Save / Restore Parameters"), 4080, 7920, 4095, 975);
        frame->setObjectName(QStringLiteral("frmLevel2Password"));
        frmLevel2Password = frame;
        Command_save_cfg = new QPushButton(QStringLiteral("Save Config to File"));
        Command_recall_cfg = new QPushButton(QStringLiteral("Recall Config from file"));
        form->addRow(Command_save_cfg, Command_recall_cfg);
        controls_[Ctl::frmLevel2Password] = frame;
    }
    // Beyond the right edge, hidden: the curve type list and the SEN-Q boxes.
    {
        auto [frame, form] = frameAt(QStringLiteral("Curve Type"), 17880, 120, 2400, 855);
        frame->setObjectName(QStringLiteral("Frame13"));
        Frame13 = frame;
        form->addRow(listFor(Ctl::Combo_curve_type));
        frame->setVisible(false);
    }
    {
        auto [frame, form] = frameAt(QStringLiteral("SEN-Q"), 17880, 1200, 2400, 1500);
        frame->setObjectName(QStringLiteral("Frame_sem_q"));
        Frame_sem_q = frame;
        for (const char *caption : {"Status:", "Value:", "Verify:"}) {
            auto *box = new QLineEdit(QStringLiteral("----"));
            box->setReadOnly(true);
            box->setVisible(false);
            form->addRow(QString::fromLatin1(caption), box);
        }
        frame->setVisible(false);
    }

    // The push-button column.
    using ui::PushCheckButton;
    Check_reset_total = new PushCheckButton(QStringLiteral("Reset Total"), this);
    Check_Set_Database_CRC = new PushCheckButton(QStringLiteral("Reset CRC"), this);
    Check_Print_Form = new PushCheckButton(QStringLiteral("Print Form"), this);
    Check_kfactor_table = new PushCheckButton(QStringLiteral("Calibration Table"), this);
    Check_rs485 = new PushCheckButton(QStringLiteral("Serial COM Settings"), this);
    Check_display = new PushCheckButton(QStringLiteral("Display Setting"), this);
    int top = 2160;
    for (PushCheckButton *b : {Check_reset_total, Check_Set_Database_CRC, Check_Print_Form,
                               Check_kfactor_table, Check_rs485, Check_display}) {
        placeTwips(b, 14040, top, 3000, 495);
        top += 615;
    }
    Check_Print_Form->setVisible(false);
    Check_Print_Form->setEnabled(false);
    Check_kfactor_table->setVisible(false);  // shown by the load from access level 2 on
    controls_[Ctl::Check_kfactor_table] = Check_kfactor_table;
    Command_exit = new QPushButton(QStringLiteral("Exit"), this);
    placeTwips(Command_exit, 17880, 3000, 1200, 495);
    Command_exit->setVisible(false);

    // The wait message, the progress line, the two divider lines.
    auto *wait = new QLabel(QStringLiteral("Please wait"), this);
    QFont big = wait->font();
    big.setPointSize(24);
    wait->setFont(big);
    placeTwips(wait, 4080, 9120, 6000, 600);
    controls_[Ctl::lbl_wait_msg] = wait;
    lblParmProgress = new QLabel(QStringLiteral("Downloading parm 1 ...."), this);
    placeTwips(lblParmProgress, 8400, 9120, 4095, 300);
    lblParmProgress->setVisible(false);
    controls_[Ctl::lblParmProgress] = lblParmProgress;
    for (int left : {3900, 13680}) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        placeTwips(line, left, 120, 30, 10080);
    }

    connect(Check_reset_total, &PushCheckButton::activated, this, [this] { core_->resetTotal(); });
    connect(Check_Set_Database_CRC, &PushCheckButton::activated, this,
            [this] { core_->resetCrc(); });
    connect(Check_kfactor_table, &PushCheckButton::activated, this,
            [this] { openWindow(WindowNames::CalCurve1); });
    connect(Check_rs485, &PushCheckButton::activated, this,
            [this] { openWindow(WindowNames::SerialCom); });
    connect(Check_display, &PushCheckButton::activated, this, [this] { openDisplayWindow(); });
    // Exit is the window's close: never held.
    connect(Command_exit, &QPushButton::clicked, this, [this] { core_->requestClose(); });
    ui::connectUserAction(Command_save_cfg, &QPushButton::clicked, this,
                          [this] { core_->saveConfig(&filewindow::SelectFilename); });
    ui::connectUserAction(Command_recall_cfg, &QPushButton::clicked, this,
                          [this] { core_->recallConfig(&filewindow::SelectFilename); });
    connect(Check_Print_Form, &PushCheckButton::activated, this, [this] {
        const ConfigureCore::Busy busy(*core_);
        platform::printWindowImage(*this);
    });
}

QLineEdit *ConfigureWindow::box(int ctl) const {
    return qobject_cast<QLineEdit *>(control(ctl));
}

QComboBox *ConfigureWindow::list(int ctl) const {
    return qobject_cast<QComboBox *>(control(ctl));
}

QLabel *ConfigureWindow::label(int ctl) const {
    return qobject_cast<QLabel *>(control(ctl));
}

// ---- ConfigView ----

void ConfigureWindow::setControlText(int ctl, const QString &text) {
    setWidgetText(control(ctl), text);
}

QString ConfigureWindow::controlText(int ctl) const {
    return widgetText(control(ctl));
}

void ConfigureWindow::showControl(int ctl, bool shown) {
    control(ctl)->setVisible(shown);
}

bool ConfigureWindow::controlShown(int ctl) const {
    return !control(ctl)->isHidden();
}

void ConfigureWindow::enableControl(int ctl, bool enabled) {
    control(ctl)->setEnabled(enabled);
}

bool ConfigureWindow::controlEnabled(int ctl) const {
    return control(ctl)->isEnabled();
}

bool ConfigureWindow::isChecked(int ctl) const {
    const auto *b = qobject_cast<const QAbstractButton *>(control(ctl));
    return b != nullptr && b->isChecked();
}

void ConfigureWindow::setRed(int ctl, bool red) {
    QWidget *w = control(ctl);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, red ? kAlarmRed : QColor(Qt::black));
    w->setPalette(p);
}

bool ConfigureWindow::isRed(int ctl) const {
    return control(ctl)->palette().color(QPalette::WindowText) == kAlarmRed;
}

int ConfigureWindow::listIndex(int ctl) const {
    return list(ctl)->currentIndex();
}

int ConfigureWindow::listCount(int ctl) const {
    return list(ctl)->count();
}

void ConfigureWindow::setListIndex(int ctl, int index) {
    selectQuietly(list(ctl), index);
}

void ConfigureWindow::setBusy(bool busy) {
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyPointers_;
    } else if (busyPointers_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyPointers_;
    }
}

void ConfigureWindow::unloadNow() {
    unload();
}

// ---- Events ----

void ConfigureWindow::showEvent(QShowEvent *event) {
    ui::TopLevelWindow::showEvent(event);
    if (!loadQueued_) {
        loadQueued_ = true;
        centreOnScreen();
        // After the registry holds the window (its factory has returned).
        platform::ClockTimer::singleShot(0, this, &ConfigureWindow::loadAndActivate);
    }
}

void ConfigureWindow::loadAndActivate() {
    if (unloading()) {
        return;
    }
    core_->load();
    core_->activate();
}

void ConfigureWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !unloading()) {
        core_->activate();
    }
    ui::TopLevelWindow::changeEvent(event);
}

void ConfigureWindow::closeBox(QCloseEvent *event) {
    if (event->spontaneous()) {
        // The close box: the two-step close.
        event->ignore();
        core_->requestClose();
        return;
    }
    // From code: the window goes at once; code still running in it ends first.
    event->accept();
    hide();
    windows().release(windowName(), this);
    core_->unloadWhenIdle();
}

void ConfigureWindow::aboutToUnload() {
    core_->Timer_page_update.setEnabled(false);
    core_->timer_msg_flash.setEnabled(false);
    core_->tmrShutDown.setEnabled(false);
    shared::flags().MainPollPaused = false;
}

// ---- Buttons that open windows ----

void ConfigureWindow::openWindow(const QString &name) {
    const ConfigureCore::Busy busy(*core_);
    windows().show(name);  // nothing happens while that window is not plugged in
}

void ConfigureWindow::openDisplayWindow() {
    const ConfigureCore::Busy busy(*core_);
    QWidget *display = windows().window(WindowNames::Display);
    if (display == nullptr) {
        return;  // not plugged in
    }
    if (!display->isVisible()) {
        // On top before it first shows (a flag set on a shown window hides
        // it), centred on this window.
        display->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        const QSize its = display->frameGeometry().size().expandedTo(display->size());
        display->move(frameGeometry().center() - QPoint(its.width() / 2, its.height() / 2));
    }
    // The display window enables this window again when it closes.
    setEnabled(false);
    display->show();
    display->raise();
    display->activateWindow();
}

}  // namespace kestiva::config
