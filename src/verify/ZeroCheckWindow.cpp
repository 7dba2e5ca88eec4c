/*
 * Builds the zero check window from two framed grids, settings above and results below, and wires
 * their controls to a ZeroCheckCore that it owns. User actions flow one way: box edits, mode
 * choices and button activations call into the core. State flows back through the ZeroCheckView
 * methods at the end, which the core calls to put text in a box, check a mode, or swap Start and
 * Stop. Those methods set widgets under a QSignalBlocker, so showing the core's state does not
 * echo back into it. The constructor ends with showAll so the widgets start out matching the core,
 * and runLoad hands loading to the core.
 */
#include "verify/ZeroCheckWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyLogWindow.h"

namespace kestiva::verify {

namespace {

// Caption labels are parented to the window, so Qt's object tree owns and deletes them along with
// it.
QLabel *label(const QString &text, QWidget *parent) {
    return new QLabel(text, parent);
}

// Radio buttons get their control name as the object name, as makeBox and makeButton are given for
// the other controls.
QRadioButton *option(const QString &name, const QString &caption, QWidget *parent) {
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

ZeroCheckWindow::ZeroCheckWindow(QWidget *parent)
    : ui::LoadedWindow(ui::WindowNames::ZeroCheck, parent), core_(*this) {
    // Ties the window's lifetime handling to the core's life object, the same one the certificate
    // button runs its work through below.
    bindLife(core_.life());
    setFixedBorder();
    setVersionCaption(QStringLiteral("Zero NUL-Trace\u00ae"));
    setWindowBackground(this);

    Frame_Settings =
        makeFrame(QStringLiteral("Frame_Settings"), QStringLiteral("Label_Settings"),
                  QStringLiteral("Zero NUL-TRACE\u00ae Settings"), this, &Label_Settings);
    Text_performed_by = makeBox(QStringLiteral("Text_performed_by"), BoxKind::Entry, this);
    Text_meter_tag = makeBox(QStringLiteral("Text_meter_tag"), BoxKind::Entry, this);
    Text_comments = makeBox(QStringLiteral("Text_comments"), BoxKind::Entry, this);
    Text_log_filename = makeBox(QStringLiteral("Text_log_filename"), BoxKind::ReadOnly, this);
    Check_Browse = makeButton(QStringLiteral("Browse File"), QStringLiteral("Check_Browse"),
                              ButtonColour::Tool, this);
    Option_In_Situ =
        option(QStringLiteral("Option_In_Situ"), QStringLiteral("In Situ (In the Pipe)"), this);
    Option_Set_Field_Baseline = option(QStringLiteral("Option_Set_Field_Baseline"),
                                       QStringLiteral("Set Field Baseline"), this);
    Option_Out_of_Pipe =
        option(QStringLiteral("Option_Out_of_Pipe"), QStringLiteral("Out of Pipe"), this);
    // The group's ids are the ZeroMode values. idClicked therefore hands the core a mode directly,
    // and showMode can find a button by mode with button().
    options_ = new QButtonGroup(this);
    options_->addButton(Option_In_Situ, ZeroMode::InSitu);
    options_->addButton(Option_Set_Field_Baseline, ZeroMode::SetBaseline);
    options_->addButton(Option_Out_of_Pipe, ZeroMode::OutOfPipe);
    Check_in_bottle = new QCheckBox(QStringLiteral("In-Bottle"), this);
    Check_in_bottle->setObjectName(QStringLiteral("Check_in_bottle"));
    // The in-bottle box starts hidden and nothing here shows it. The core can still set its
    // checked state through showInBottle, and a click reaches setInBottle.
    Check_in_bottle->setVisible(false);

    auto *settings = new QGridLayout(Frame_Settings);
    settings->addWidget(Label_Settings, 0, 0, 1, 3);
    settings->addWidget(label(QStringLiteral("Performed By"), this), 1, 0);
    settings->addWidget(Text_performed_by, 1, 1);
    settings->addWidget(label(QStringLiteral("Meter TAG"), this), 2, 0);
    settings->addWidget(Text_meter_tag, 2, 1);
    settings->addWidget(label(QStringLiteral("Comments"), this), 3, 0);
    settings->addWidget(Text_comments, 3, 1);
    settings->addWidget(label(QStringLiteral("Log File"), this), 4, 0);
    settings->addWidget(Text_log_filename, 4, 1);
    settings->addWidget(Check_Browse, 4, 2);
    // The options take no column of the boxes: "Set Field Baseline", shown
    // or hidden by the access gate, moves neither the boxes nor Browse File.
    auto *inSituRow = new QHBoxLayout;
    inSituRow->addWidget(Option_In_Situ);
    inSituRow->addWidget(Option_Set_Field_Baseline);
    inSituRow->addStretch();
    settings->addLayout(inSituRow, 5, 1, 1, 2);
    auto *outOfPipeRow = new QHBoxLayout;
    outOfPipeRow->addWidget(Option_Out_of_Pipe);
    outOfPipeRow->addWidget(Check_in_bottle);
    outOfPipeRow->addStretch();
    settings->addLayout(outOfPipeRow, 6, 1, 1, 2);

    Frame_Results = makeFrame(QStringLiteral("Frame_Results"), QStringLiteral("Label_Results"),
                              QStringLiteral("Results"), this, &Label_Results);
    Text_Value = makeBox(QStringLiteral("Text_Value"), BoxKind::Result, this);
    Text_Time_Remaining = makeBox(QStringLiteral("Text_Time_Remaining"), BoxKind::Result, this);
    Text_Result = makeBox(QStringLiteral("Text_Result"), BoxKind::Result, this);
    Check_Start_Zero_Cal =
        makeButton(QStringLiteral("Start"), QStringLiteral("Check_Start_Zero_Cal"),
                   ButtonColour::Procedure, this);
    Check_Stop_Zero_Cal = makeButton(QStringLiteral("Stop"), QStringLiteral("Check_Stop_Zero_Cal"),
                                     ButtonColour::Procedure, this);
    Check_log = makeButton(QStringLiteral("View Log"), QStringLiteral("Check_log"),
                           ButtonColour::Tool, this);
    Check_certificate = makeButton(QStringLiteral("View Certificate"),
                                   QStringLiteral("Check_certificate"), ButtonColour::Tool, this);

    auto *results = new QGridLayout(Frame_Results);
    results->addWidget(Label_Results, 0, 0, 1, 3);
    results->addWidget(label(QStringLiteral("Value"), this), 1, 0);
    results->addWidget(Text_Value, 1, 1);
    results->addWidget(label(QStringLiteral("Time Remaining"), this), 2, 0);
    results->addWidget(Text_Time_Remaining, 2, 1);
    results->addWidget(label(QStringLiteral("Result"), this), 3, 0);
    results->addWidget(Text_Result, 3, 1);
    // Start and Stop share cell (3, 2); showStop keeps exactly one of them visible, so they occupy
    // one place on screen.
    results->addWidget(Check_Start_Zero_Cal, 3, 2);  // Stop in the same place
    results->addWidget(Check_Stop_Zero_Cal, 3, 2);
    auto *tools = new QHBoxLayout;
    tools->addWidget(Check_log);
    tools->addWidget(Check_certificate);
    results->addLayout(tools, 4, 1, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame_Settings);
    layout->addWidget(Frame_Results);
    // The window size is fixed in twips, 8310 by 5910, and the two frames are laid out inside it.
    setFixedSizeTwips(8310, 5910);
    // Runs after every widget and label exists, so the text fitting covers all of them.
    ui::fitTexts(this);

    // showBox finds its widget in this list through boxOf, and connectLoggedBoxes wires the same
    // seven boxes to the core.
    boxes_ = {Text_performed_by, Text_meter_tag,      Text_comments, Text_log_filename,
              Text_Value,        Text_Time_Remaining, Text_Result};
    connectLoggedBoxes(boxes_, core_);
    // Mode clicks and in-bottle clicks go through connectUserAction rather than a plain connect.
    // The buttons below connect directly to their activated signal.
    ui::connectUserAction(options_, &QButtonGroup::idClicked, this,
                          [this](int mode) { core_.selectMode(mode); });
    ui::connectUserAction(Check_in_bottle, &QCheckBox::clicked, this,
                          [this](bool checked) { core_.setInBottle(checked); });
    // Browse File hands the core to browseLogFile, which is expected to fill Text_log_filename, a
    // read-only box the user cannot type in.
    connect(Check_Browse, &ui::PushCheckButton::activated, this, [this] { browseLogFile(core_); });
    connect(Check_log, &ui::PushCheckButton::activated, this, &showVerifyLog);
    // The certificate work is run through the window's life object rather than called directly.
    connect(Check_certificate, &ui::PushCheckButton::activated, this,
            [this] { life().run(&runZeroCheckCertificate); });
    // Start and Stop both call startOrStop; which one acts is left to the core's state, and
    // showStop then shows the other button.
    for (ui::PushCheckButton *start : {Check_Start_Zero_Cal, Check_Stop_Zero_Cal}) {
        connect(start, &ui::PushCheckButton::activated, this, [this] { core_.startOrStop(); });
    }
    // The check runs on after a close; a Stop clicked before it still stops it.
    Check_Stop_Zero_Cal->setKeptThroughClose(true);
    // Pushes the core's whole current state into the new widgets before the window is loaded or
    // shown.
    core_.showAll();
}

// ---- ZeroCheckView ----

void ZeroCheckWindow::showBox(Box box, const QString &text) {
    // Delegates to showText with the widget boxOf picks for this Box from boxes_.
    showText(boxOf(boxes_, box), text);
}

void ZeroCheckWindow::showMode(int mode) {
    // button() returns null for a mode that is not one of the group's ids, and then nothing
    // changes. An already checked button is left alone, and the change is made with the group's
    // signals blocked.
    if (QAbstractButton *selected = options_->button(mode);
        selected != nullptr && !selected->isChecked()) {
        const QSignalBlocker quiet(options_);
        selected->setChecked(true);
    }
}

void ZeroCheckWindow::showInBottle(bool checked) {
    // Only a real change is applied, and it is applied with the box's signals blocked, so the
    // core's own value is not reported back to it as a click.
    if (Check_in_bottle->isChecked() != checked) {
        const QSignalBlocker quiet(Check_in_bottle);
        Check_in_bottle->setChecked(checked);
    }
}

void ZeroCheckWindow::showBaselineOption(bool shown) {
    // Showing or hiding the baseline option leaves the grid's boxes and Browse File in place,
    // because the option sits in its own row layout.
    showControl(Option_Set_Field_Baseline, shown);
}

void ZeroCheckWindow::showStop(bool stop) {
    // The two calls are complementary: stop true shows Stop and hides Start, and stop false does
    // the reverse.
    showControl(Check_Start_Zero_Cal, !stop);
    showControl(Check_Stop_Zero_Cal, stop);
}

}  // namespace kestiva::verify
