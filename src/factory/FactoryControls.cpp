/*
 * Builds the factory window's control table once and serves the combo boxes' fixed entry lists.
 * Each frame is placed first at fixed twips. Builder then either stacks a frame's controls one
 * under another inside the frame's side margins, or places controls by hand at absolute places.
 * Every Item carries its Ctl id and matching name through the ID macro, plus its kind, design
 * text, hidden flag and face. Builder turns each Item into a ControlSpec whose font depends only
 * on its kind. controlTable keeps the result in a function-local static, and listItems returns
 * static lists, so every reference handed out stays valid.
 */
#include "factory/FactoryControls.h"

#include <initializer_list>

namespace kestiva::factory {

namespace {

using K = ControlKind;

// A control as the layout names it; the place comes from where it stands.
struct Item {
    int ctl;
    const char *name;
    ControlKind kind;
    const char *text;
    // The defaults let an initializer stop after the text, giving a shown control with no face.
    bool hidden = false;
    Face face = Face::None;
};

// Expands to the id followed by the enumerator's own spelling, so one ID(x) fills both ctl and
// name, and a control's object name always equals its enumerator.
#define ID(x) Ctl::x, #x

// The design's fonts by kind: the frames' titles, the boxes and lists, the
// buttons and the wait message; labels and commands keep the window's.
ui::ControlFont fontOf(ControlKind kind) {
    const QString segoe = QStringLiteral("Segoe UI");
    switch (kind) {
        case K::Frame:
            return {segoe, 9.75, true};
        case K::Box:
        case K::InfoBox:
        case K::List:
            return {segoe, 8.25, false};
        case K::Button:
            return {QStringLiteral("Segoe UI Semibold"), 9.75, true};
        case K::WaitMessage:
            return {segoe, kWaitMessagePoints, false};
        // Labels, commands and any other kind get a default-built ControlFont.
        default:
            return {};
    }
}

// Collects specs in the order they are added; build returns the table it holds.
class Builder {
public:
    ui::ControlTable table;

    void add(const Item &i, int frame, TwipsRect place) {
        // Name and design text are read as Latin-1. The font follows from the kind alone, so two
        // controls of one kind always share a font.
        ControlSpec s;
        s.ctl = i.ctl;
        s.name = QString::fromLatin1(i.name);
        s.kind = i.kind;
        s.frame = frame;
        s.text = QString::fromLatin1(i.text);
        s.hidden = i.hidden;
        // The spec stores the face as an int; designFace casts it back to a Face.
        s.face = int(i.face);
        s.place = place;
        s.font = fontOf(i.kind);
        table.add(s);
    }

    // Frame -1 marks a control held by no frame: every frame and every hand-placed control is
    // added this way.
    void frame(const Item &i, TwipsRect place) { add(i, -1, place); }

    // The frame's controls one under the other, from firstTop on, pitch apart.
    void stack(int frameCtl, int firstTop, int pitch, int height,
               std::initializer_list<Item> items) {
        // Reads the frame's place back from the table, so the frame must be added before anything
        // is stacked in it. Tops are window twips, not offsets from the frame's top; only left and
        // width follow the frame, 60 twips in on each side. For example, Frame_Meter_Settings
        // (left 120, width 2415) gives its boxes left 180 and width 2295.
        const TwipsRect f = table.placeOf(frameCtl);
        int top = firstTop;
        for (const Item &i : items) {
            add(i, frameCtl, {f.left + 60, top, f.width - 120, height});
            top += pitch;
        }
    }
};

ui::ControlTable build() {
    Builder b;
    // All frames come first, so every later stack can look up its frame's place.
    b.frame({ID(Frame_Meter_Settings), K::Frame, "Meter Settings"}, {120, 120, 2415, 5535});
    b.frame({ID(Frame1), K::Frame, "Unit Select"}, {120, 5760, 2415, 1455});
    b.frame({ID(Frame5), K::Frame, "Display"}, {120, 7320, 2415, 2295});
    b.frame({ID(Frame_Meter_Info), K::Frame, "Meter Info"}, {2760, 120, 2295, 2895});
    b.frame({ID(Frame_420), K::Frame, "4-20 Ma Output"}, {2760, 5760, 2295, 4095});
    b.frame({ID(Frame9), K::Frame, "Temperature Calibration"}, {5400, 120, 4215, 1695});
    b.frame({ID(Frame2), K::Frame, "Simulation"}, {5400, 1920, 2415, 1575});
    b.frame({ID(Frame3), K::Frame, "EEProm/FRAM"}, {5400, 3600, 2415, 2175});
    b.frame({ID(Frame8), K::Frame, "Frequency IO"}, {5400, 5760, 2415, 2415});
    // The trailing true hides this frame by design, and the controls stacked into it are hidden
    // too.
    b.frame({ID(Frame_curve2_2gas), K::Frame, "2 Gas Curve - Curve #2", true},
            {5400, 8280, 2415, 1455});
    b.frame({ID(Frame4), K::Frame, "SEN-Q", true}, {7920, 1920, 1695, 1815});

    // Rows of 240 twips from 480 on: "AdcF=" stands at 3840, level with its
    // "< Auto Calibration" button.
    b.stack(Ctl::Frame_Meter_Settings, 480, 240, 240,
            {
                {ID(Text_pipe_id), K::Box, "Pipe Id="},
                {ID(Text_cutoff), K::Box, "Cuttoff="},
                {ID(Text_filter), K::Box, "Filter="},
                {ID(Text_area), K::Box, "Pipe area="},
                {ID(Text_density), K::Box, "gas density="},
                {ID(Text_serial_nb), K::Box, "Serial nb="},
                {ID(Text_pswd), K::Box, "Password="},
                {ID(Text_ref_temp), K::Box, "Ref temp="},
                {ID(Text_pressure), K::Box, "Ref pressure="},
                {ID(Text_hiflolmt), K::Box, "Hiflolmt="},
                {ID(Text_loflolmt), K::Box, "Loflolmt="},
                {ID(Text_hitmplmt), K::Box, "Hitmplmt="},
                {ID(Text_lotmplmt), K::Box, "Lotmplmt="},
                {ID(Text_Kfact), K::Box, "Kfact="},
                {ID(Text_adc_factor), K::Box, "AdcF="},
                {ID(Text_tsi_ratio), K::Box, "TsiRatio="},
                {ID(Text_RTD9Max), K::Box, "RTD9Max="},
                {ID(Text_Rx), K::Box, "Rx="},
                {ID(Text_adc24_cv), K::Box, "Adc24F=", true},
                {ID(Text_rtd9_ratio), K::Box, "RTD9_ratio=", true},
                {ID(Combo_curve_type), K::List, "Curve Type", true},
            });
    b.stack(Ctl::Frame1, 6090, 360, 330,
            {
                {ID(Combo_flo_unit), K::List, "Flow unit select"},
                {ID(Combo_temp_unit), K::List, "Temp unit select"},
                {ID(Combo_press_unit), K::List, "Press_unit_select"},
            });
    b.stack(Ctl::Frame5, 7650, 360, 330,
            {
                {ID(Combo_dsp1l1), K::List, "dsp1l1=mflo"},
                {ID(Combo_dsp1l2), K::List, "dsp1l2=mflo"},
                {ID(Combo_dsp2l1), K::List, "dsp2l1=mflo"},
                {ID(Combo_dsp2l2), K::List, "dsp2l2=mflo"},
                {ID(Combo_dsp_alt), K::List, "Alt="},
            });
    b.stack(Ctl::Frame_Meter_Info, 420, 255, 240,
            {
                {ID(Text_main_version), K::InfoBox, "Main Vers="},
                {ID(Text_csv), K::InfoBox, "Csv="},
                {ID(Text_tsi), K::InfoBox, "Tsi="},
                {ID(Text_res), K::InfoBox, "Res="},
                {ID(Text_vel), K::InfoBox, "Vel="},
                {ID(Text_flo_eng), K::InfoBox, "Flo="},
                {ID(Text_temp), K::InfoBox, "Temp="},
                {ID(Text_alarm), K::InfoBox, "Alarm:"},
                {ID(Text_total), K::InfoBox, "Tot="},
                {ID(Text_tot2), K::InfoBox, "Tot2="},
            });
    // Each level with its box: AdcF=, TsiRatio=, Adc24F=, RTD9_ratio=.
    const int autoTops[] = {3840, 4080, 4800, 5040};
    // These buttons belong to no frame; they sit in the Meter Info column (left 2760, width 2295),
    // below that frame's bottom at 3015.
    const Item autoButtons[] = {
        {ID(Check_adcf_calc), K::Button, "< Auto Calibration", false, Face::MeterAction},
        {ID(Check_tsi_calc), K::Button, "< Auto Calibration", false, Face::MeterAction},
        {ID(Check_adc24_cal), K::Button, "< Auto Calibration", true, Face::MeterAction},
        {ID(Check_rtd9_ratio_cal), K::Button, "< Auto Calibration", true, Face::MeterAction},
    };
    // The tops match stack rows: AdcF= is row 14, at 480 + 14 × 240 = 3840, and Adc24F= is row 18,
    // at 4800.
    for (int k = 0; k < 4; ++k) {
        b.add(autoButtons[k], -1, {2760, autoTops[k], 2295, 240});
    }
    // Ten rows from 6060, 285 apart, end with a top of 8625. The two buttons below start at 8940
    // and 9360; the second ends at 9735, inside the frame's bottom at 9855.
    b.stack(Ctl::Frame_420, 6060, 285, 255,
            {
                {ID(Label_420_flow), K::Label, "Flow"},
                {ID(Text_20maFlo), K::Box, "20 Ma Flo="},
                {ID(Text_4maFlo), K::Box, "4 Ma Flo="},
                {ID(Text_20maflocnt), K::Box, "20 Ma cnt="},
                {ID(Text_4maflocnt), K::Box, "4 Ma Cnt="},
                {ID(Label_420_temperature), K::Label, "Temperature"},
                {ID(Text_20matmp), K::Box, "20 Ma Tmp="},
                {ID(Text_4matmp), K::Box, "4 Ma Tmp="},
                {ID(Text_20matmpcnt), K::Box, "20 Ma Cnt="},
                {ID(Text_4matmpcnt), K::Box, "4 Ma Cnt="},
            });
    b.stack(Ctl::Frame_420, 8940, 420, 375,
            {
                {ID(Check_420_test), K::Button, "4-20 test", false, Face::MeterAction},
                {ID(Check_420cal), K::Button, "Calibrate 4-20mA", true, Face::MeterAction},
            });
    // The boxes on the left, the sampled buttons to the right of the resistances.
    const Item tempCal[] = {
        {ID(Text_hitmp), K::Box, "Hi Temp="},
        {ID(Text_hires), K::Box, "Hi res="},
        {ID(Check_hiressmpl), K::Button, " <   Kx4 Sampled", false, Face::MeterAction},
        {ID(Text_lotmp), K::Box, "Lo Temp="},
        {ID(Text_lores), K::Box, "Lo res="},
        {ID(Check_loressmpl), K::Button, " <   Kx4 Sampled", false, Face::MeterAction},
    };
    // A box takes the next row and advances row. A button uses row - 1, the row its preceding box
    // just took, so Hi res and its Sampled button both stand at 420 + 330 × 1 = 750. A button must
    // therefore come after a box in tempCal.
    int row = 0;
    for (const Item &i : tempCal) {
        if (i.kind == K::Button) {
            b.add(i, Ctl::Frame9, {7800, 420 + 330 * (row - 1), 1695, 285});
        } else {
            b.add(i, Ctl::Frame9, {5520, 420 + 330 * row++, 2175, 285});
        }
    }
    b.stack(Ctl::Frame2, 2220, 300, 285,
            {
                {ID(Text_flosim), K::Box, "Flo="},
                {ID(Text_csvsim), K::Box, "Csv="},
                {ID(Text_temp_sim), K::Box, "Temp="},
                {ID(Combo_sim), K::List, "Sim=Disabled"},
            });
    // Commands get no font from fontOf; each one's colour comes from its face.
    b.stack(
        Ctl::Frame3, 3960, 600, 495,
        {
            {ID(Command_ee_init), K::Command, "Initialize EE", false, Face::Red},
            {ID(Command_recall_ee), K::Command, "Recall EE from EE backup", false, Face::Yellow},
            {ID(Command_sav_ee), K::Command, "Save EE to EE backup", false, Face::Green},
        });
    b.stack(Ctl::Frame8, 6060, 345, 315,
            {
                {ID(Combo_output_select), K::List, "CTC out=Not Used"},
                {ID(Combo_input_select), K::List, "CTC inp=Not Used"},
                {ID(Text_maxfreq), K::Box, "Max Freq="},
                {ID(Text_maxflo), K::Box, "Maxflo="},
                {ID(Text_pu), K::Box, "P/u="},
                {ID(Text_up), K::Box, "U/p="},
            });
    b.stack(Ctl::Frame_curve2_2gas, 8580, 330, 285,
            {
                {ID(Text_2gs_dns), K::Box, "dns=", true},
                {ID(Text_2gs_20ma), K::Box, "20 ma=", true},
                {ID(Text_2gs_4ma), K::Box, "4ma=", true},
            });
    // Hidden along with the SEN-Q frame; Set stands at 2280 and Verify at 2880.
    b.stack(Ctl::Frame4, 2280, 600, 495,
            {
                {ID(Check_set_rtd_ratio), K::Button, "Set", true, Face::MeterAction},
                {ID(Check_verify_RTD_ratio), K::Button, "Verify", true, Face::MeterAction},
            });
    // Hidden in the design; fontOf gives this kind kWaitMessagePoints.
    b.add({ID(Text_wait_msg), K::WaitMessage, "PLEASE WAIT..Setting KX4 flow simulation...\r\n",
           true},
          -1, {7920, 3960, 1695, 1095});
    // Empty and hidden. FileProgress in the backup actions shows it during a file operation and
    // writes each reply into it.
    b.add({ID(Textfile), K::InfoBox, "", true}, -1, {7920, 5160, 1695, 495});

    const Item column[] = {
        {ID(Check_reset_total), K::Button, "Reset Total", false, Face::MeterAction},
        {ID(Check_Set_Database_CRC), K::Button, "Reset CRC", false, Face::MeterAction},
        {ID(Check_clear_maxtemp), K::Button, "Clear Max Temp", false, Face::MeterAction},
        {ID(Check_print), K::Button, "Print Form", false, Face::MeterAction},
        {ID(Check_refresh), K::Button, "Refresh screen", false, Face::MeterAction},
        {ID(Check_NV_test), K::Button, "NV test", true, Face::MeterAction},
        {ID(Check_generate_crc_error), K::Button, "Induce CRC error", true, Face::MeterAction},
        {ID(Check_bridge_control), K::Button, "Bridge OFF", true, Face::MeterAction},
        {ID(Check_clear_brgshtdn_cnt), K::Button, "Clear Shutdown count", true, Face::MeterAction},
        {ID(Check_save_cfg), K::Button, "Save CFG to File", false, Face::FileOrWindow},
        {ID(Check_recall_cfg), K::Button, "Recall CFG From File", false, Face::FileOrWindow},
        {ID(Check_checkCfg), K::Button, "Check CFG Against File", false, Face::FileOrWindow},
        {ID(Check_rs485), K::Button, "Serial Comms", false, Face::FileOrWindow},
        {ID(Check_cal_table), K::Button, "Calibration Table", false, Face::FileOrWindow},
        {ID(Check_code_list), K::Button, "Error Code List", false, Face::FileOrWindow},
        {ID(Check_prm), K::Button, "Prm Menu", false, Face::FileOrWindow},
    };
    // Sixteen buttons 608 twips apart: the last starts at 120 + 15 × 608 = 9240 and ends at 9735,
    // inside the window's 9960-twip height.
    int top = 120;
    for (const Item &i : column) {
        b.add(i, -1, {9720, top, 1935, 495});
        top += 608;
    }
    // Returned by value into controlTable's static, which is the only caller.
    return b.table;
}

#undef ID

}  // namespace

const ui::ControlTable &controlTable() {
    // Built on the first call only; C++ guarantees this static is initialised exactly once, even
    // if first calls happen concurrently.
    static const ui::ControlTable table = build();
    return table;
}

const QStringList &listItems(int ctl) {
    static const QStringList none;
    static const QStringList curveType = {"1 tmp curve", "2 tmp curve", "3 temp curve",
                                          "2 gas curves"};
    // Makes one display line's five entries. For example, displayLine("dsp2l1", "Elapsed time")
    // gives dsp2l1=mflo, dsp2l1=Total, dsp2l1=Elapsed time, dsp2l1=Temperature and dsp2l1=Alarm,
    // and each list's first entry matches its combo's design text.
    static const auto displayLine = [](const char *line, const char *elapsed) {
        const QString l = QString::fromLatin1(line);
        return QStringList{l + "=mflo", l + "=Total", l + "=" + QString::fromLatin1(elapsed),
                           l + "=Temperature", l + "=Alarm"};
    };
    // The first line's third entry reads "Elapsed Time"; the other three lines read "Elapsed
    // time".
    static const QStringList dsp1l1 = displayLine("dsp1l1", "Elapsed Time");
    static const QStringList dsp1l2 = displayLine("dsp1l2", "Elapsed time");
    static const QStringList dsp2l1 = displayLine("dsp2l1", "Elapsed time");
    static const QStringList dsp2l2 = displayLine("dsp2l2", "Elapsed time");
    static const QStringList alt = {"Alt dsp=Off", "Alt dsp=On"};
    // Twenty-five flow units; an entry's position in the list is its code.
    static const QStringList flow = {"SCFM", "SCFH",   "NM3/H",  "NM3/M", "KG/H", "KG/M",  "KG/S",
                                     "LB/H", "LB/M",   "LB/S",   "NLPH",  "NLPM", "SMPS",  "NMPS",
                                     "SFPM", "MMSCFD", "LBS/D",  "SLPM",  "NLPS", "MSCFD", "SM3/H",
                                     "MT/H", "NM3/D",  "MMSCFM", "SCFD"};
    static const QStringList temp = {"Deg F", "Deg C"};
    static const QStringList press = {"mmHG", "Psia", "Bara"};
    static const QStringList output = {"CTC out=Not Used",    "CTC out=Frequency",
                                       "CTC out=HiFloAlarm",  "CTC out=LoFloAlarm",
                                       "CTC out=HiTempAlarm", "CTC out=LoTempAlarm"};
    static const QStringList input = {"CTC inp=Not Used", "CTC inp=Reset Total",
                                      "CTC inp=Curve Select"};
    // Any id not listed here, whether a list or not, gets the shared empty list.
    switch (ctl) {
        case Ctl::Combo_curve_type:
            return curveType;
        case Ctl::Combo_dsp1l1:
            return dsp1l1;
        case Ctl::Combo_dsp1l2:
            return dsp1l2;
        case Ctl::Combo_dsp2l1:
            return dsp2l1;
        case Ctl::Combo_dsp2l2:
            return dsp2l2;
        case Ctl::Combo_dsp_alt:
            return alt;
        case Ctl::Combo_flo_unit:
            return flow;
        case Ctl::Combo_temp_unit:
            return temp;
        case Ctl::Combo_press_unit:
            return press;
        case Ctl::Combo_output_select:
            return output;
        case Ctl::Combo_input_select:
            return input;
        default:
            return none;  // Combo_sim has no entries
    }
}

}  // namespace kestiva::factory
