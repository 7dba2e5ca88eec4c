#pragma once
// The SEN-Q verification window (Form_SENQ): its controls, wired to
// SenQCore. Reached only through routing code 3 (its main-window button
// stays hidden). It loads before it shows, and closes by its core's rule for
// procedures (verify/ProcedureCore.h).

#include <memory>

#include "ui/ControlAccess.h"
#include "ui/LoadedWindow.h"
#include "verify/SenQCore.h"
#include "verify/VerifyWidgets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestiva::verify {

class SenQWindow : public ui::LoadedWindow, public SenQView {
    Q_OBJECT
public:
    explicit SenQWindow(QWidget *parent = nullptr);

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

    // SenQView.
    void showBox(Box box, const QString &text) override;
    ui::CodeList &testTypeList() override { return *testTypeList_; }
    void showSetButtons(bool start, bool stop) override;
    void showVerifyButtons(bool start, bool stop) override;

protected:
    void runLoad() override { core_.load(); }

private:
    ProcedureBoxes boxes_{};
    std::unique_ptr<ui::ComboCodeList> testTypeList_;
    SenQCore core_;
};

}  // namespace kestiva::verify
