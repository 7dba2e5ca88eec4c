#pragma once
// The SEN-Q verification window (Form_SENQ): its controls, wired to
// SenQCore. Reached only through routing code 3 (its main-window button
// stays hidden).

#include "verify/SenQCore.h"
#include "verify/VerifyWidgets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestiva::verify {

class Form_SENQ : public ProcedureWindow {
    Q_OBJECT
public:
    explicit Form_SENQ(QWidget *parent = nullptr);

    // The load (which asks the meter), run by the registry's factory.
    void load();

    SenQCore &core() { return core_; }

    QFrame *Frame_SEN_Q_Settings;
    QLabel *Label2;
    QLineEdit *Text_performed_by;
    QLineEdit *Text_meter_tag;
    QLineEdit *Text_comments;
    QComboBox *Combo_flo_cfg;
    QLineEdit *Text_log_filename;
    ui::PushCheckButton *Check_Browse;
    QFrame *Frame_Results;
    QLabel *Label3;
    QLineEdit *Text_SEN_Q_Value;
    QLineEdit *Text_Time_Remaining;
    QLineEdit *Text_Result;
    ui::PushCheckButton *Check_Start_SENQ_Set;
    ui::PushCheckButton *Check_Stop_SENQ_Set;
    ui::PushCheckButton *Check_Start_SENQ;
    ui::PushCheckButton *Check_Stop_SENQ;  // shown while a verify runs; no action
    ui::PushCheckButton *Check_sen_q_log;
    ui::PushCheckButton *Check_view_sen_q_cert;
    QPlainTextEdit *Text1;

private:
    LoggedBoxWidgets loggedBoxes() const;
    void refresh();

    SenQCore core_;
};

}  // namespace kestiva::verify
