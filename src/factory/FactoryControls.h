#pragma once
// The controls of the factory configuration window (Form_Configure_2) as
// a control table (ui/ControlTable.h): an id for each, its name (the widget's
// object name, by which other windows find it), its kind, the frame that
// holds it, its design text and font, its face, whether the design hides it,
// and its place in twips. The window builds its widgets from this table; the
// core and the tests name controls by their ids.

#include <QString>
#include <QStringList>
#include <vector>

#include "ui/ControlTable.h"

namespace kestiva::factory {

using ui::ControlKind;
using ui::ControlSpec;
using ui::TwipsRect;

namespace Ctl {
enum : int {
    // The frames.
    Frame_Meter_Settings,
    Frame1,
    Frame5,
    Frame_Meter_Info,
    Frame_420,
    Frame9,
    Frame2,
    Frame3,
    Frame8,
    Frame_curve2_2gas,
    Frame4,
    // "Meter Settings"
    Text_pipe_id,
    Text_cutoff,
    Text_filter,
    Text_area,
    Text_density,
    Text_serial_nb,
    Text_pswd,
    Text_ref_temp,
    Text_pressure,
    Text_hiflolmt,
    Text_loflolmt,
    Text_hitmplmt,
    Text_lotmplmt,
    Text_Kfact,
    Text_adc_factor,
    Text_tsi_ratio,
    Text_RTD9Max,
    Text_Rx,
    Text_adc24_cv,
    Text_rtd9_ratio,
    Combo_curve_type,
    // "Unit Select"
    Combo_flo_unit,
    Combo_temp_unit,
    Combo_press_unit,
    // "Display"
    Combo_dsp1l1,
    Combo_dsp1l2,
    Combo_dsp2l1,
    Combo_dsp2l2,
    Combo_dsp_alt,
    // "Meter Info"
    Text_main_version,
    Text_csv,
    Text_tsi,
    Text_res,
    Text_vel,
    Text_flo_eng,
    Text_temp,
    Text_alarm,
    Text_total,
    Text_tot2,
    // The "< Auto Calibration" buttons beside their boxes.
    Check_adcf_calc,
    Check_tsi_calc,
    Check_adc24_cal,
    Check_rtd9_ratio_cal,
    // "4-20 Ma Output"
    Label_420_flow,
    Text_20maFlo,
    Text_4maFlo,
    Text_20maflocnt,
    Text_4maflocnt,
    Label_420_temperature,
    Text_20matmp,
    Text_4matmp,
    Text_20matmpcnt,
    Text_4matmpcnt,
    Check_420_test,
    Check_420cal,
    // "Temperature Calibration"
    Text_hitmp,
    Text_hires,
    Check_hiressmpl,
    Text_lotmp,
    Text_lores,
    Check_loressmpl,
    // "Simulation"
    Text_flosim,
    Text_csvsim,
    Text_temp_sim,
    Combo_sim,
    // "EEProm/FRAM"
    Command_ee_init,
    Command_recall_ee,
    Command_sav_ee,
    // "Frequency IO"
    Combo_output_select,
    Combo_input_select,
    Text_maxfreq,
    Text_maxflo,
    Text_pu,
    Text_up,
    // "2 Gas Curve - Curve #2"
    Text_2gs_dns,
    Text_2gs_20ma,
    Text_2gs_4ma,
    // "SEN-Q"
    Check_set_rtd_ratio,
    Check_verify_RTD_ratio,
    // The wait message and the backup file's current line.
    Text_wait_msg,
    Textfile,
    // The right-hand column, top to bottom.
    Check_reset_total,
    Check_Set_Database_CRC,
    Check_clear_maxtemp,
    Check_print,
    Check_refresh,
    Check_NV_test,
    Check_generate_crc_error,
    Check_bridge_control,
    Check_clear_brgshtdn_cnt,
    Check_save_cfg,
    Check_recall_cfg,
    Check_checkCfg,
    Check_rs485,
    Check_cal_table,
    Check_code_list,
    Check_prm,
    Count
};
}  // namespace Ctl

// The face of a button (a ControlSpec's face).
enum class Face : int {
    None,
    MeterAction,   // dark blue (0, 50, 160), white text
    FileOrWindow,  // orange (255, 164, 0), white text
    Red,
    Yellow,
    Green,
    Orange,  // (255, 128, 0): the 4-20 mA output test's first half-cycle
};

// Every control, frames first, each frame's controls top to bottom.
const ui::ControlTable &controlTable();
inline const std::vector<ControlSpec> &controlSpecs() {
    return controlTable().specs();
}
inline const ControlSpec &controlSpec(int ctl) {
    return controlTable().spec(ctl);
}
inline Face designFace(int ctl) {
    return Face(controlSpec(ctl).face);
}

// The design size of the window in twips.
inline constexpr int kWindowWidthTwips = 11760;
inline constexpr int kWindowHeightTwips = 9960;
// The design font size of the wait message, and its size from the first
// DisableWaitFlashMessage on.
inline constexpr double kWaitMessagePoints = 9.75;
inline constexpr double kWaitMessageDisabledPoints = 18;

// A list's entries in code order (none for Combo_sim; empty for a control
// that is no list).
const QStringList &listItems(int ctl);

}  // namespace kestiva::factory
