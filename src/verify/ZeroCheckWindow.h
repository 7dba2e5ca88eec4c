#pragma once
// The zero verification window (Form_Zero_check): its controls, wired to
// ZeroCheckCore. Opened by routing code 17 (the main window's "Zero
// NUL-TRACE" button). The options are named after their captions. It loads
// before it shows, and closes by its core's rule for procedures
// (verify/ProcedureCore.h).

#include "ui/LoadedWindow.h"
#include "verify/VerifyWidgets.h"
#include "verify/ZeroCheckCore.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kestiva::verify {

class ZeroCheckWindow : public ui::LoadedWindow, public ZeroCheckView {
    Q_OBJECT
public:
    explicit ZeroCheckWindow(QWidget *parent = nullptr);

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

    // ZeroCheckView.
    void showBox(Box box, const QString &text) override;
    void showMode(int mode) override;
    void showInBottle(bool checked) override;
    void showBaselineOption(bool shown) override;
    void showStop(bool stop) override;

protected:
    void runLoad() override { core_.load(); }

private:
    ProcedureBoxes boxes_{};
    QButtonGroup *options_;
    ZeroCheckCore core_;
};

}  // namespace kestiva::verify
