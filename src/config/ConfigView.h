#pragma once
// The controls of the user configuration window (Form_Configure) by id, and
// what its core needs of the window beyond them (ui::ControlView): the alarm
// lines' colour and the busy pointer. The window implements the view with
// widgets; tests with plain values.

#include <QString>

#include "ui/ControlView.h"

namespace kestiva::config {

// The window's controls, named as in its layout.
namespace Ctl {
enum : int {
    // "Meter Info"
    Text_main_version,
    lblPasswordLevel,
    Text_serial_nb,
    Text_alarm,
    // "Meter Settings"
    Text_pipe_id,
    Text_cutoff,
    Text_filter,
    Text_area,
    Text_ref_temp,
    Text_pressure,
    Text_density,
    Text_RTD9Max,
    Text_pswd,
    Text_kfact,
    Label_kfact,
    // "Unit Select"
    Combo_flo_unit,
    Combo_temp_unit,
    Combo_press_unit,
    // "Alarm Limits"
    Text_hiflolmt,
    Text_loflolmt,
    Text_hitmplmt,
    Text_lotmplmt,
    // "Process Variables"
    Text_flo_eng,
    Text_vel,
    Text_total,
    Label_total2,
    Text_total2,
    Text_temp,
    Text_csv,
    Text_elapsed,
    Label_elp2,
    Text_elp2,
    Text_res,
    Text_tsi,
    Text_tsv,
    // "Current Alarms"
    lblAlarms0,
    lblAlarms1,
    lblAlarms2,
    lblAlarms3,
    lblAlarms4,
    lblAlarms5,
    // "4-20 mA Output Configuration"
    Label_420_20ma_ch1,
    Text_20maFlo,
    Label_420_4ma_ch1,
    Text_4maFlo,
    Text_20matmp,
    Text_4matmp,
    Combo_namur,
    Label_Gas_Curve_Select,
    Combo_curve_select,
    // "Digital Input", "Digital Output Select"
    Combo_input_select,
    cmbOutputSelect,
    // "Frequency Output Configuration"
    cmbFrequencyOutput,
    Text_maxfreq,
    Text_maxflo,
    Text_pu,
    Text_up,
    // The rest: the hidden frames and lists, the gated button, the wait message.
    frmLevel2Password,
    Combo_curve_type,
    Check_kfactor_table,
    lbl_wait_msg,
    lblParmProgress,  // the backup file's progress line, hidden but while a save or recall runs
    // The layout's frames and buttons, which the core does not name.
    frmMeterInfo,
    Frame1,
    Frame3,
    Frame9,
    frmProcessVariables,
    Frame11,
    Frame_420,
    Frame8,
    Frame12,
    Frame2,
    Frame13,
    Frame_sem_q,
    Check_reset_total,
    Check_Set_Database_CRC,
    Check_Print_Form,  // hidden and disabled
    Check_rs485,
    Check_display,
    Command_exit,  // hidden: the close box's first step
    Command_save_cfg,
    Command_recall_cfg,
    Count
};
}  // namespace Ctl

inline constexpr int kConfigAlarmLines = 6;

class ConfigView : public virtual ui::ControlView {
public:
    // The colour of an alarm line: red for a condition, black otherwise.
    virtual void setRed(int ctl, bool red) = 0;
    virtual bool isRed(int ctl) const = 0;

    // The busy mouse pointer over the window.
    virtual void setBusy(bool busy) = 0;
};

// The busy pointer over the window for a scope.
class BusyPointer {
public:
    explicit BusyPointer(ConfigView &view) : view_(view) { view_.setBusy(true); }
    ~BusyPointer() { view_.setBusy(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    ConfigView &view_;
};

}  // namespace kestiva::config
