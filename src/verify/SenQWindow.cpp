/*
 * Builds the SEN-Q window's widgets and layout and wires them to a SenQCore that holds the
 * procedures, with the window itself serving as the core's SenQView, so each showBox and button
 * call from the core becomes a widget change. Clicks go straight to core methods. The certificate
 * runs through the window's life, so a close waits for it. The constructor ends by having the core
 * show its first state.
 */
#include "verify/SenQWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyLogWindow.h"

namespace kestiva::verify {

namespace {

QLabel *label(const QString &name, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// The core is built from *this before any widget exists; its constructor only keeps the reference,
// and nothing goes through the view until showAll at the end.
SenQWindow::SenQWindow(QWidget *parent)
    : ui::LoadedWindow(ui::WindowNames::SenQ, parent), core_(*this) {
    // Ties the window to the core's life, the close rule its procedures run under.
    bindLife(core_.life());
    setFixedBorder();
    setVersionCaption(QStringLiteral("SEN-Q"));
    setWindowBackground(this);

    Frame_SEN_Q_Settings =
        makeFrame(QStringLiteral("Frame_SEN_Q_Settings"), QStringLiteral("Label2"),
                  QStringLiteral("SEN-Q Settings"), this, &Label2);
    Text_performed_by = makeBox(QStringLiteral("Text_performed_by"), BoxKind::Entry, this);
    Text_meter_tag = makeBox(QStringLiteral("Text_meter_tag"), BoxKind::Entry, this);
    Text_comments = makeBox(QStringLiteral("Text_comments"), BoxKind::Entry, this);
    Combo_flo_cfg = new QComboBox(this);
    Combo_flo_cfg->setObjectName(QStringLiteral("Combo_flo_cfg"));
    Combo_flo_cfg->addItems({QStringLiteral("Flow Goes to Zero during SEN-Q"),
                             QStringLiteral("Flow Hold Value during SEN-Q")});
    Combo_flo_cfg->setPlaceholderText(QStringLiteral("Flow goes to zero"));
    // With index -1 the list starts with no test type and shows the placeholder until load reads R
    // 248 and selects the meter's code.
    Combo_flo_cfg->setCurrentIndex(-1);
    // The core reaches the combo only through this wrapper, which is how it selects an entry
    // without firing the choice handler.
    testTypeList_ = std::make_unique<ui::ComboCodeList>(Combo_flo_cfg);
    Text_log_filename = makeBox(QStringLiteral("Text_log_filename"), BoxKind::ReadOnly, this);
    Check_Browse = makeButton(QStringLiteral("Browse File"), QStringLiteral("Check_Browse"),
                              ButtonColour::Tool, this);

    auto *settings = new QGridLayout(Frame_SEN_Q_Settings);
    settings->addWidget(Label2, 0, 0, 1, 3);
    const QList<std::pair<QWidget *, QLabel *>> rows = {
        {Text_performed_by,
         label(QStringLiteral("Label_Performed_By"), QStringLiteral("Performed By"), this)},
        {Text_meter_tag,
         label(QStringLiteral("Label_Meter_TAG"), QStringLiteral("Meter TAG"), this)},
        {Text_comments, label(QStringLiteral("Label_Comments"), QStringLiteral("Comments"), this)},
        {Combo_flo_cfg,
         label(QStringLiteral("Label_Test_Type"), QStringLiteral("Test Type"), this)},
        {Text_log_filename,
         label(QStringLiteral("Label_Log_Filename"), QStringLiteral("Log File"), this)},
    };
    // Row 0 holds the frame's title, so entry i sits in row i + 1 with its label in column 0 and
    // its box in column 1.
    for (int i = 0; i < rows.size(); ++i) {
        settings->addWidget(rows[i].second, i + 1, 0);
        settings->addWidget(rows[i].first, i + 1, 1);
    }
    // rows.size() is 5, the row of the last entry (Log File, at 4 + 1), so Browse sits beside the
    // log file box in column 2.
    settings->addWidget(Check_Browse, int(rows.size()), 2);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setFrameShape(QFrame::NoFrame);
    Text1->setPlainText(QStringLiteral(
        "WARNING:\n \nInitiating SEN-Q Check  will stop the flow measurement for about 4 "
        "minutes.\nCurrent to the sensor will be controlled by the microprocessor to perform "
        "the test.\n"));

    Frame_Results = makeFrame(QStringLiteral("Frame_Results"), QStringLiteral("Label3"),
                              QStringLiteral("SEN-Q Test"), this, &Label3);
    Text_SEN_Q_Value = makeBox(QStringLiteral("Text_SEN_Q_Value"), BoxKind::Result, this);
    Text_Time_Remaining = makeBox(QStringLiteral("Text_Time_Remaining"), BoxKind::Result, this);
    Text_Result = makeBox(QStringLiteral("Text_Result"), BoxKind::Result, this);
    Check_Start_SENQ_Set =
        makeButton(QStringLiteral("Start SEN-Q Set"), QStringLiteral("Check_Start_SENQ_Set"),
                   ButtonColour::Procedure, this);
    Check_Stop_SENQ_Set =
        makeButton(QStringLiteral("Stop SEN-Q Set"), QStringLiteral("Check_Stop_SENQ_Set"),
                   ButtonColour::Procedure, this);
    Check_Start_SENQ =
        makeButton(QStringLiteral("Start SEN-Q Verify"), QStringLiteral("Check_Start_SENQ"),
                   ButtonColour::Procedure, this);
    Check_Stop_SENQ = makeButton(QStringLiteral("Stop SEN-Q"), QStringLiteral("Check_Stop_SENQ"),
                                 ButtonColour::Procedure, this);
    Check_sen_q_log = makeButton(QStringLiteral("View Log"), QStringLiteral("Check_sen_q_log"),
                                 ButtonColour::Tool, this);
    Check_view_sen_q_cert =
        makeButton(QStringLiteral("View Certificate"), QStringLiteral("Check_view_sen_q_cert"),
                   ButtonColour::Tool, this);

    auto *results = new QGridLayout(Frame_Results);
    results->addWidget(Label3, 0, 0, 1, 3);
    results->addWidget(
        label(QStringLiteral("Label_SEN_Q_Value"), QStringLiteral("SEN-Q Value"), this), 1, 0);
    results->addWidget(Text_SEN_Q_Value, 1, 1);
    results->addWidget(
        label(QStringLiteral("Label_Time_Remaining"), QStringLiteral("Time Remaining"), this), 2,
        0);
    results->addWidget(Text_Time_Remaining, 2, 1);
    results->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Result"), this), 3, 0);
    results->addWidget(Text_Result, 3, 1);
    // Each stop button sits where its start button is.
    results->addWidget(Check_Start_SENQ_Set, 1, 2);
    results->addWidget(Check_Stop_SENQ_Set, 1, 2);
    results->addWidget(Check_Start_SENQ, 2, 2);
    results->addWidget(Check_Stop_SENQ, 2, 2);
    auto *tools = new QHBoxLayout;
    tools->addWidget(Check_sen_q_log);
    tools->addWidget(Check_view_sen_q_cert);
    results->addLayout(tools, 4, 0, 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame_SEN_Q_Settings);
    layout->addWidget(Text1);
    layout->addWidget(Frame_Results);
    setFixedSizeTwips(8205, 6765);
    ui::fitTexts(this);

    // Listed in the order of ProcedureView::Box, PerformedBy through Result, seven entries as
    // kBoxCount counts; boxOf picks the widget for a box from this list.
    boxes_ = {Text_performed_by, Text_meter_tag,      Text_comments, Text_log_filename,
              Text_SEN_Q_Value,  Text_Time_Remaining, Text_Result};
    connectLoggedBoxes(boxes_, core_);
    // Hooked to activated, which Qt emits only for the user's choice, so the core's quiet
    // selections in load and chooseTestType do not loop back into another send.
    ui::connectListChoice(Combo_flo_cfg, &QComboBox::activated, this,
                          [this](int index) { core_.chooseTestType(index); });
    connect(Check_Browse, &ui::PushCheckButton::activated, this, [this] { browseLogFile(core_); });
    connect(Check_sen_q_log, &ui::PushCheckButton::activated, this, &showVerifyLog);
    // The certificate runs through the window's life, so a close while it is being made only hides
    // the window until it returns.
    connect(Check_view_sen_q_cert, &ui::PushCheckButton::activated, this,
            [this] { life().run(&runSenQCertificate); });
    connect(Check_Start_SENQ, &ui::PushCheckButton::activated, this,
            [this] { core_.SEN_Q_Verify(); });
    // Start and Stop both call SEN_Q_Set because the set has no abort; a click during a run starts
    // SEN_Q_Set again inside the running wait, beginning with its Proceed question.
    for (ui::PushCheckButton *set : {Check_Start_SENQ_Set, Check_Stop_SENQ_Set}) {
        connect(set, &ui::PushCheckButton::activated, this, [this] { core_.SEN_Q_Set(); });
    }
    // Comes last, once every widget and connection exists: the boxes, the test type and the
    // buttons' starting state.
    core_.showAll();
}

// ---- SenQView ----

void SenQWindow::showBox(Box box, const QString &text) {
    // Looks up the box's widget in boxes_ and shows the text there.
    showText(boxOf(boxes_, box), text);
}

void SenQWindow::showSetButtons(bool start, bool stop) {
    showControl(Check_Start_SENQ_Set, start);
    showControl(Check_Stop_SENQ_Set, stop);
}

void SenQWindow::showVerifyButtons(bool start, bool stop) {
    showControl(Check_Start_SENQ, start);
    showControl(Check_Stop_SENQ, stop);
}

}  // namespace kestiva::verify
