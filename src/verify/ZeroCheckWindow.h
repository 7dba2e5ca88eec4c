#pragma once
// The zero verification window (Form_Zero_check): its controls, wired to
// ZeroCheckCore. Opened by routing code 17 (the main window's "Zero
// NUL-TRACE" button). The options are named after their captions.

#include "verify/VerifyWidgets.h"
#include "verify/ZeroCheckCore.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kestiva::verify {

class Form_Zero_check : public ProcedureWindow {
    Q_OBJECT
public:
    explicit Form_Zero_check(QWidget *parent = nullptr);

    // The load, run by the registry's factory.
    void load();

    ZeroCheckCore &core() { return core_; }

    QFrame *Frame_Settings;
    QLabel *Label_Settings;
    QLineEdit *Text_performed_by;
    QLineEdit *Text_meter_tag;
    QLineEdit *Text_comments;
    QLineEdit *Text_log_filename;
    ui::PushCheckButton *Check_Browse;
    QRadioButton *Option_In_Situ;             // "In Situ (In the Pipe)": mode 0
    QRadioButton *Option_Set_Field_Baseline;  // "Set Field Baseline": mode 1, behind the gate
    QRadioButton *Option_Out_of_Pipe;         // "Out of Pipe": mode 2
    QCheckBox *Check_in_bottle;               // hidden
    QFrame *Frame_Results;
    QLabel *Label_Results;
    QLineEdit *Text_Value;
    QLineEdit *Text_Time_Remaining;
    QLineEdit *Text_Result;
    ui::PushCheckButton *Check_Start_Zero_Cal;
    ui::PushCheckButton *Check_Stop_Zero_Cal;
    ui::PushCheckButton *Check_log;
    ui::PushCheckButton *Check_certificate;

private:
    LoggedBoxWidgets loggedBoxes() const;
    void refresh();

    QButtonGroup *options_;
    ZeroCheckCore core_;
};

}  // namespace kestiva::verify
