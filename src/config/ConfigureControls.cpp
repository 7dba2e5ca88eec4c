/*
 * Builds, once, the table describing every control of the configuration window: its id, name,
 * kind, parent frame, design text and twips rectangle, plus face, font and hidden flags.
 * Rectangles are in window coordinates: a child's place is its frame's left and top plus offsets.
 * Builder's headedFrame adds a frame with its bold title, and form stacks rows of caption and
 * field inside it. The irregular parts go straight into the table: the Process Variables grid, the
 * alarm lines, the button column and the hidden frames. configureControls returns the same table
 * on every call.
 */
#include "config/ConfigureControls.h"

#include <initializer_list>

#include "config/ConfigView.h"
#include "config/UserTables.h"

namespace kestiva::config {

namespace {

using K = ui::ControlKind;
using ui::TwipsRect;

// A row of a headed frame: its caption (a control of its own when captionCtl
// is given, else a caption the core never names; none: the field spans the
// frame) and its field.
struct Row {
    // A null caption makes the field span the frame. A captionCtl of -1 leaves the caption unnamed
    // by the core, and hidden applies to both caption and field.
    const char *caption;
    int field;
    const char *name;
    K kind;
    const char *text = "";
    int face = ConfigFace::Plain;
    int captionCtl = -1;
    const char *captionName = "";
    bool hidden = false;
    int height = 330;
};

// Expands to an id and its spelled name, filling two adjacent int and const char* parameters.
#define ID(x) Ctl::x, #x

class Builder {
public:
    ui::ControlTable table;

    // A frame without border, its bold title at its top.
    void headedFrame(int ctl, const char *name, const char *title, TwipsRect place,
                     bool hidden = false) {
        // The frame itself has no parent (-1) and no text.
        table.add(ctl, QString::fromLatin1(name), K::Frame, -1, QString(), place).hidden = hidden;
        // The title has no id. For Meter Info at {120, 120, 3495} it lands at 180, 150, 3375 wide
        // and 195 tall.
        table
            .add(-1, QString(), K::Label, ctl, QString::fromLatin1(title),
                 {place.left + 60, place.top + 30, place.width - 120, 195})
            .font.bold = true;
    }

    // The frame's rows under its title: captions from its left, fields from
    // fieldLeft on, 30 twips between rows (the captions' column ends 30 twips
    // before the fields').
    // The rows from firstTop within the frame, 360 twips apart.
    void form(int frame, int fieldLeft, int fieldWidth, std::initializer_list<Row> rows,
              int firstTop = 255) {
        // The frame must already be in the table, so headedFrame always comes before form.
        const TwipsRect f = table.placeOf(frame);
        const int captionLeft = f.left + 60;
        // For Meter Info: Firmware at 375, Password Level at 735, and after its 195-twip height
        // Serial at 960 and Alarm Codes at 1320.
        int top = f.top + firstTop;
        for (const Row &r : rows) {
            if (r.caption != nullptr) {
                ui::ControlSpec &caption =
                    table.add(r.captionCtl, QString::fromLatin1(r.captionName), K::Label, frame,
                              QString::fromLatin1(r.caption),
                              {captionLeft, top, fieldLeft - 30 - captionLeft, r.height});
                caption.hidden = r.hidden;
            }
            // A wide field for Digital Input (frame at 8400, 4095 wide) sits at 8460 and is 3975
            // wide, so fieldLeft and fieldWidth are unused.
            const bool wide = r.caption == nullptr;
            ui::ControlSpec &field = table.add(
                r.field, QString::fromLatin1(r.name), r.kind, frame, fieldText(r),
                {wide ? captionLeft : fieldLeft, top, wide ? f.width - 120 : fieldWidth, r.height});
            field.face = r.face;
            field.hidden = r.hidden;
            top += r.height + 30;
        }
    }

private:
    static QString fieldText(const Row &r) {
        // A list's design text comes from listDesignText by field id; the row's text applies only
        // to other kinds.
        return r.kind == K::List ? listDesignText(r.field) : QString::fromLatin1(r.text);
    }
};

ui::ControlTable build() {
    Builder b;
    constexpr int shaded = ConfigFace::Shaded;

    b.headedFrame(ID(frmMeterInfo), "Meter Info", {120, 120, 3495, 1935});
    b.form(Ctl::frmMeterInfo, 1380, 2175,
           {
               {"Firmware", ID(Text_main_version), K::ValueBox, "", shaded},
               {"Password Level", ID(lblPasswordLevel), K::Label, "", shaded, -1, "", false, 195},
               {"Serial", ID(Text_serial_nb), K::ValueBox, "", shaded},
               {"Alarm Codes", ID(Text_alarm), K::ValueBox, "", shaded},
           });
    b.headedFrame(ID(Frame1), "Meter Settings", {120, 2160, 3495, 4215});
    // The K factor's row shows from access level 2 on.
    b.form(Ctl::Frame1, 1185, 2370,
           {
               {"Pipe ID", ID(Text_pipe_id), K::ValueBox},
               {"Cutoff", ID(Text_cutoff), K::ValueBox},
               {"Filter", ID(Text_filter), K::ValueBox},
               {"Pipe Area", ID(Text_area), K::ValueBox},
               {"Ref.Temp", ID(Text_ref_temp), K::ValueBox},
               {"Ref.Pressure", ID(Text_pressure), K::ValueBox},
               {"Gas Density", ID(Text_density), K::ValueBox},
               {"RTD9 Max", ID(Text_RTD9Max), K::ValueBox},
               {"Password", ID(Text_pswd), K::ValueBox},
               {"Kfact", ID(Text_kfact), K::ValueBox, "", ConfigFace::Plain, ID(Label_kfact), true},
           });
    b.headedFrame(ID(Frame3), "Unit Select", {120, 6480, 3495, 1575});
    b.form(Ctl::Frame3, 1305, 2250,
           {
               {"Flow Units", ID(Combo_flo_unit), K::List},
               {"Temp. Units", ID(Combo_temp_unit), K::List},
               {"Pressure Units", ID(Combo_press_unit), K::List},
           });
    b.headedFrame(ID(Frame9), "Alarm Limits", {120, 8160, 3495, 1935});
    b.form(Ctl::Frame9, 1395, 2160,
           {
               {"High Flow Limit", ID(Text_hiflolmt), K::ValueBox},
               {"Low Flow Limit", ID(Text_loflolmt), K::ValueBox},
               {"High Temp Limit", ID(Text_hitmplmt), K::ValueBox},
               {"Low Temp Limit", ID(Text_lotmplmt), K::ValueBox},
           });

    // Process Variables: three columns of caption and box, 360 twips a row.
    b.headedFrame(ID(frmProcessVariables), "Process Variables", {4200, 120, 9375, 1815});
    {
        // Row and column pick positions from the three column arrays below; a captionCtl of -1
        // leaves that caption unnamed.
        struct Cell {
            const char *caption;
            int captionCtl;
            const char *captionName;
            int box;
            const char *boxName;
            int row;
            int column;
        };
        const Cell cells[] = {
            {"Flow", -1, "", ID(Text_flo_eng), 0, 0},
            {"Velocity", -1, "", ID(Text_vel), 1, 0},
            {"Total", -1, "", ID(Text_total), 2, 0},
            {"Total 2", ID(Label_total2), ID(Text_total2), 3, 0},
            {"Temperature", -1, "", ID(Text_temp), 0, 1},
            {"CSV", -1, "", ID(Text_csv), 1, 1},
            {"Elapsed Time", -1, "", ID(Text_elapsed), 2, 1},
            {"Elapsed Time 2", ID(Label_elp2), ID(Text_elp2), 3, 1},
            {"TSI Res", -1, "", ID(Text_res), 0, 2},
            {"TSI Volt", -1, "", ID(Text_tsi), 1, 2},
            {"TSI Amp", -1, "", ID(Text_tsv), 2, 2},
        };
        // The boxes at 840, 4320 and 7440 within the frame, a row every 360
        // from 360; each caption fills the room to the left of its box.
        const int captionLefts[] = {4260, 6900, 10380};
        const int captionWidths[] = {750, 1590, 1230};
        const int boxLefts[] = {5040, 8520, 11640};
        for (const Cell &c : cells) {
            // For example, "Elapsed Time 2" (row 3, column 1) puts its caption at 6900, 1560, 1590
            // wide, ending at 8490, and its box at 8520, 1560.
            const int top = 480 + 360 * c.row;
            b.table.add(c.captionCtl, QString::fromLatin1(c.captionName), K::Label,
                        Ctl::frmProcessVariables, QString::fromLatin1(c.caption),
                        {captionLefts[c.column], top, captionWidths[c.column], 330});
            b.table
                .add(c.box, QString::fromLatin1(c.boxName), K::ValueBox, Ctl::frmProcessVariables,
                     QString(), {boxLefts[c.column], top, 1815, 330})
                .face = shaded;
        }
    }

    // Current Alarms: six bold lines, red at first, at 360 to 2160 within the
    // frame, 3615 wide.
    b.headedFrame(ID(Frame11), "Current Alarms", {4200, 2040, 3975, 2535});
    // The lines take consecutive ids from lblAlarms0 and are named lblAlarms0 to lblAlarms5. Their
    // tops run 2400, 2760, up to 4200.
    for (int k = 0; k < kConfigAlarmLines; ++k) {
        ui::ControlSpec &line = b.table.add(
            Ctl::lblAlarms0 + k, QStringLiteral("lblAlarms%1").arg(k), K::Label, Ctl::Frame11,
            QStringLiteral("Alarm Mesg"), {4260, 2400 + 360 * k, 3615, 195});
        line.font.bold = true;
        line.face = ConfigFace::Alarm;
    }

    b.headedFrame(ID(Frame_420), "4-20 mA Output Configuration", {4200, 4800, 3975, 2895});
    // The gas curve row shows at curve type 3.
    b.form(Ctl::Frame_420, 5700, 2415,
           {
               {"20 mA Value CH1", ID(Text_20maFlo), K::ValueBox, "", ConfigFace::Plain,
                ID(Label_420_20ma_ch1)},
               {"4 mA Value CH1", ID(Text_4maFlo), K::ValueBox, "", ConfigFace::Plain,
                ID(Label_420_4ma_ch1)},
               {"20 mA Value CH2", ID(Text_20matmp), K::ValueBox},
               {"4 mA Value CH2", ID(Text_4matmp), K::ValueBox},
               {"Namur Fault Action", ID(Combo_namur), K::List},
               {"Gas Curve select", ID(Combo_curve_select), K::List, "", ConfigFace::Plain,
                ID(Label_Gas_Curve_Select), true},
           });
    b.headedFrame(ID(Frame8), "Digital Input", {8400, 4800, 4095, 855});
    // With a null caption the row is wide, so the 0 left and width are ignored.
    b.form(Ctl::Frame8, 0, 0, {{nullptr, ID(Combo_input_select), K::List}});
    b.headedFrame(ID(Frame12), "Digital Output Select", {8400, 5760, 4095, 855});
    b.form(Ctl::Frame12, 0, 0, {{nullptr, ID(cmbOutputSelect), K::List}});
    b.headedFrame(ID(Frame2), "Frequency Output Configuration", {8400, 6720, 4095, 2175});
    // Its boxes at 1320 within the frame, 720 to 1800 down, the list above them.
    b.form(Ctl::Frame2, 9720, 2655,
           {
               {"Pulse Option", ID(cmbFrequencyOutput), K::List},
               {"Max Frequency", ID(Text_maxfreq), K::ValueBox, "Max Freq="},
               {"Max Flow", ID(Text_maxflo), K::ValueBox, "Maxflo="},
               {"Pulses Per Unit", ID(Text_pu), K::ValueBox, "P/u="},
               {"Units Per Pulse", ID(Text_up), K::ValueBox, "U/p="},
           },
           360);

    // Save / Restore Parameters (hidden by the first activation).
    b.headedFrame(ID(frmLevel2Password), "Save / Restore Parameters", {4080, 7920, 4095, 975});
    // ID fills the id and name; both buttons belong to frmLevel2Password.
    b.table.add(ID(Command_save_cfg), K::Command, Ctl::frmLevel2Password,
                QStringLiteral("Save Config to File"), {4140, 8175, 1515, 315});
    b.table.add(ID(Command_recall_cfg), K::Command, Ctl::frmLevel2Password,
                QStringLiteral("Recall Config from file"), {5685, 8175, 2430, 315});

    // Beyond the right edge, hidden: the curve type list and the SEN-Q boxes.
    b.headedFrame(ID(Frame13), "Curve Type", {17880, 120, 2400, 855}, true);
    b.form(Ctl::Frame13, 0, 0, {{nullptr, ID(Combo_curve_type), K::List}});
    b.headedFrame(ID(Frame_sem_q), "SEN-Q", {17880, 1200, 2400, 1500}, true);
    int top = 1455;
    // Each label has no id, and its box starts hidden; the rows sit at 1455, 1815 and 2175.
    for (const char *caption : {"Status:", "Value:", "Verify:"}) {
        b.table.add(-1, QString(), K::Label, Ctl::Frame_sem_q, QString::fromLatin1(caption),
                    {17940, top, 525, 330});
        b.table
            .add(-1, QString(), K::InfoBox, Ctl::Frame_sem_q, QStringLiteral("----"),
                 {18495, top, 1725, 330})
            .hidden = true;
        top += 360;
    }

    // The push-button column; the calibration table's button shows from
    // access level 2 on.
    struct Button {
        int ctl;
        const char *name;
        const char *caption;
        bool hidden;
    };
    const Button column[] = {
        {ID(Check_reset_total), "Reset Total", false},
        {ID(Check_Set_Database_CRC), "Reset CRC", false},
        {ID(Check_Print_Form), "Print Form", true},
        {ID(Check_kfactor_table), "Calibration Table", true},
        {ID(Check_rs485), "Serial COM Settings", false},
        {ID(Check_display), "Display Setting", false},
    };
    // The buttons are 495 tall and 615 apart (a 120 gap), placed on the window directly (parent
    // -1), from 2160 down to 5235.
    top = 2160;
    for (const Button &button : column) {
        b.table
            .add(button.ctl, QString::fromLatin1(button.name), K::Button, -1,
                 QString::fromLatin1(button.caption), {14040, top, 3000, 495})
            .hidden = button.hidden;
        top += 615;
    }
    // The exit command is hidden; its kind, CloseCommand, marks it as the close box's first step.
    b.table
        .add(ID(Command_exit), K::CloseCommand, -1, QStringLiteral("Exit"),
             {17880, 3000, 1200, 495})
        .hidden = true;

    // The wait message, the progress line, the two divider lines.
    b.table
        .add(ID(lbl_wait_msg), K::Label, -1, QStringLiteral("Please wait"), {4080, 9120, 6000, 600})
        .font.points = 24;
    b.table
        .add(ID(lblParmProgress), K::Label, -1, QStringLiteral("Downloading parm 1 ...."),
             {8400, 9120, 4095, 300})
        .hidden = true;
    // Two dividers, 30 wide and 10080 tall from 120 down, at 3900 and 13680.
    for (int left : {3900, 13680}) {
        b.table.add(-1, QString(), K::Line, -1, QString(), {left, 120, 30, 10080});
    }
    return b.table;
}

#undef ID

}  // namespace

const ui::ControlTable &configureControls() {
    // A function-local static: it is built on the first call, with initialization that the
    // language makes thread-safe, and every later call returns that same table.
    static const ui::ControlTable table = build();
    return table;
}

}  // namespace kestiva::config
