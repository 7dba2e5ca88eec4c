/*
 * Builds the meter's parameter catalogue and display-row tables from constant data, picked by tags
 * found in the meter's version text. initParamTables copies the base rows into PrmList, then lets
 * each model variant whose tag matches write its own rows from row 128 on and its placed rows at
 * fixed indices, with a later variant writing over an earlier one. The display list gets the base
 * rows, three more on a KX5, and then an END entry. paramTables() holds the one program-wide
 * table, which initSharedTables replaces whole after resetting the unit names; the accessors
 * answer an out-of-range row with an empty entry instead of failing.
 */
#include "shared/ParamTables.h"

#include <iterator>
#include <span>

namespace kestiva::shared {

namespace {

// A catalogue row as data.
struct PrmRow {
    const char *name;
    const char *typeFmt;
    // Holds a UnitType constant as a plain int, so that the tables can stay constexpr data.
    int unitType;
    const char *unitText;
    const char *dispFormat;
    int prmNum;
};

// Copied in as the last row of the base table and of every variant table but KX4G's, so that
// prmListEnd stops there.
constexpr PrmRow kEndRow = {"END", "", UnitType::None, "", "", 0};

// Base catalogue, rows 0 to 138: every row holds the parameter of its own
// number, and row 138 ends the list.
constexpr PrmRow kBaseRows[] = {
    {"Flow", "%f", UnitType::Flow, "", "0.##", 0},
    {"FloAvgCnt", "%f", UnitType::None, "", "", 1},
    {"FloFltCnt", "%f", UnitType::None, "", "", 2},
    {"TSV_AvgCnt", "%f", UnitType::None, "", "", 3},
    {"Not used", "%f", UnitType::None, "", "", 4},
    {"TSI_AvgCnt", "%f", UnitType::None, "", "", 5},
    {"Dsp ComCheck", "%u", UnitType::None, "", "", 6},
    {"FloVelEng", "%f", UnitType::None, "", "", 7},
    {"FloVel_mhr", "%f", UnitType::OwnText, "m/hr", "", 8},
    {"Ma_420_ch1", "%f", UnitType::None, "", "", 9},
    {"Ma_420_ch2", "%f", UnitType::None, "", "", 10},
    {"Feq_value", "%f", UnitType::None, "", "", 11},
    {"Gas_temp", "%f", UnitType::Temperature, "", "", 12},
    {"Errlog", "%s", UnitType::None, "", "", 13},
    {"Not used", "%c", UnitType::None, "", "", 14},
    {"Csv", "%f", UnitType::None, "", "", 15},
    {"Manufacture", "%s", UnitType::None, "", "", 16},
    {"AccessLevel", "%c", UnitType::None, "", "", 17},
    {"Tot_low", "%f", UnitType::None, "", "0.########", 18},
    {"Tot_Hi_Cnt", "%l", UnitType::None, "", "", 19},
    {"Total", "%f", UnitType::Total, "", "0.########", 20},
    {"ElapsedTime[Hrs]", "%f", UnitType::None, "", "", 21},
    {"FlowUnitCode", "%c", UnitType::None, "", "", 22},
    {"Soft.Version", "%s", UnitType::None, "", "", 23},
    {"AccessPswd", "%f", UnitType::None, "", "", 24},
    {"mflo_20ma", "%f", UnitType::None, "", "", 25},
    {"mflo_4ma", "%f", UnitType::None, "", "", 26},
    {"temp_20ma", "%f", UnitType::None, "", "", 27},
    {"temp_4ma", "%f", UnitType::None, "", "", 28},
    {"zro_cutoff", "%f", UnitType::None, "", "", 29},
    {"max_freq[Hz]", "%f", UnitType::None, "", "", 30},
    {"RTD9_res", "%f", UnitType::None, "", "", 31},
    {"pipe_area", "%c", UnitType::Area, "", "", 32},
    {"cal_date", "%s", UnitType::None, "", "", 33},
    {"serial_nb", "%s", UnitType::None, "", "", 34},
    {"ref_press", "%f", UnitType::Pressure, "", "", 35},
    {"press_unit", "%c", UnitType::None, "", "", 36},
    {"ref_temp", "%f", UnitType::Temperature, "", "", 37},
    {"ref_temp_unit", "%c", UnitType::None, "", "", 38},
    {"loop_id", "%s", UnitType::None, "", "", 39},
    {"filter", "%f", UnitType::None, "", "", 40},
    {"gas_max_temp", "%f", UnitType::OwnText, "Kelvin", "", 41},
    {"password", "%s", UnitType::None, "", "", 42},
    {"gas_dns1", "%f", UnitType::None, "", "", 43},
    {"max_flow", "%f", UnitType::Flow, "", "0.##", 44},
    {"Flow_Sim", "%f", UnitType::None, "", "", 45},
    {"Temp_Sim", "%f", UnitType::None, "", "", 46},
    {"ADC_fact", "%s", UnitType::None, "", "", 47},
    {"Flo_4ma_cnt", "%u", UnitType::None, "", "", 48},
    {"Flo_20ma_cnt", "%u", UnitType::None, "", "", 49},
    {"Tmp_4ma_cnt", "%u", UnitType::None, "", "", 50},
    {"Tmp_20ma_cnt", "%u", UnitType::None, "", "", 51},
    {"dsp1l1", "%c", UnitType::None, "", "", 52},
    {"dsp1l2", "%c", UnitType::None, "", "", 53},
    {"dsp2l1", "%c", UnitType::None, "", "", 54},
    {"dsp2l2", "%c", UnitType::None, "", "", 55},
    {"AltDsp", "%c", UnitType::None, "", "", 56},
    {"control", "%c", UnitType::None, "", "", 57},
    {"Csv_Sim", "%f", UnitType::None, "", "", 58},
    {"Model", "%s", UnitType::None, "", "", 59},
    {"volt 1", "%f", UnitType::OwnText, "volt", "", 60},
    {"flow 1", "%f", UnitType::OwnText, "M/Hr", "", 61},
    {"volt 2", "%f", UnitType::OwnText, "volt", "", 62},
    {"flow 2", "%f", UnitType::OwnText, "M/Hr", "", 63},
    {"volt 3", "%f", UnitType::OwnText, "volt", "", 64},
    {"flow 3", "%f", UnitType::OwnText, "M/Hr", "", 65},
    {"volt 4", "%f", UnitType::OwnText, "volt", "", 66},
    {"flow 4", "%f", UnitType::OwnText, "M/Hr", "", 67},
    {"volt 5", "%f", UnitType::OwnText, "volt", "", 68},
    {"flow 5", "%f", UnitType::OwnText, "M/Hr", "", 69},
    {"volt 6", "%f", UnitType::OwnText, "volt", "", 70},
    {"flow 6", "%f", UnitType::OwnText, "M/Hr", "", 71},
    {"volt 7", "%f", UnitType::OwnText, "volt", "", 72},
    {"flow 7", "%f", UnitType::OwnText, "M/Hr", "", 73},
    {"volt 8", "%f", UnitType::OwnText, "volt", "", 74},
    {"flow 8", "%f", UnitType::OwnText, "M/Hr", "", 75},
    {"volt 9", "%f", UnitType::OwnText, "volt", "", 76},
    {"flow 9", "%f", UnitType::OwnText, "M/Hr", "", 77},
    {"volt 10", "%f", UnitType::OwnText, "volt", "", 78},
    {"flow 10", "%f", UnitType::OwnText, "M/Hr", "", 79},
    {"volt 11", "%f", UnitType::OwnText, "volt", "", 80},
    {"flow 11", "%f", UnitType::OwnText, "M/Hr", "", 81},
    {"volt 12", "%f", UnitType::OwnText, "volt", "", 82},
    {"flow 12", "%f", UnitType::OwnText, "M/Hr", "", 83},
    {"volt 13", "%f", UnitType::OwnText, "volt", "", 84},
    {"flow 13", "%f", UnitType::OwnText, "M/Hr", "", 85},
    {"volt 14", "%f", UnitType::OwnText, "volt", "", 86},
    {"flow 14", "%f", UnitType::OwnText, "M/Hr", "", 87},
    {"volt 15", "%f", UnitType::OwnText, "volt", "", 88},
    {"flow 15", "%f", UnitType::OwnText, "M/Hr", "", 89},
    {"volt 16", "%f", UnitType::OwnText, "volt", "", 90},
    {"flow 16", "%f", UnitType::OwnText, "M/Hr", "", 91},
    {"volt 17", "%f", UnitType::OwnText, "volt", "", 92},
    {"flow 17", "%f", UnitType::OwnText, "M/Hr", "", 93},
    {"volt 18", "%f", UnitType::OwnText, "volt", "", 94},
    {"flow 18", "%f", UnitType::OwnText, "M/Hr", "", 95},
    {"volt 19", "%f", UnitType::OwnText, "volt", "", 96},
    {"flow 19", "%f", UnitType::OwnText, "M/Hr", "", 97},
    {"volt 20", "%f", UnitType::OwnText, "volt", "", 98},
    {"flow 20", "%f", UnitType::OwnText, "M/Hr", "", 99},
    {"sim_stat", "%c", UnitType::None, "", "", 100},
    {"gas_temp_K", "%f", UnitType::None, "", "", 101},
    {"HiFloLmt", "%f", UnitType::None, "", "", 102},
    {"LoFloLmt", "%f", UnitType::None, "", "", 103},
    {"HiTempLmt", "%f", UnitType::None, "", "", 104},
    {"LoTempLmt", "%f", UnitType::None, "", "", 105},
    {"Status", "%d", UnitType::None, "", "", 106},
    {"input_sel", "%c", UnitType::None, "", "", 107},
    {"output_sel", "%c", UnitType::None, "", "", 108},
    {"RtdHiRes", "%f", UnitType::OwnText, "ohm", "", 109},
    {"RtdLoRes", "%f", UnitType::OwnText, "ohm", "", 110},
    {"RtdHiTemp_F", "%f", UnitType::OwnText, "Deg F", "", 111},
    {"RtdLoTemp_F", "%f", UnitType::OwnText, "Deg F", "", 112},
    {"Rx", "%f", UnitType::OwnText, "ohm", "", 113},
    {"Pulse/Unit", "%f", UnitType::None, "", "", 114},
    {"Unit/Pulse", "%f", UnitType::None, "", "", 115},
    {"Density#2", "%f", UnitType::None, "", "", 116},
    {"Tsi_volt", "%f", UnitType::None, "", "", 117},
    {"Tsi_cur", "%f", UnitType::None, "", "", 118},
    {"Tsv_volt", "%f", UnitType::None, "", "", 119},
    {"Tsi_res", "%f", UnitType::None, "", "", 120},
    {"Baud code", "%c", UnitType::None, "", "", 121},
    {"Parity code", "%c", UnitType::None, "", "", 122},
    {"Data bit code", "%c", UnitType::None, "", "", 123},
    {"Stop bit code", "%c", UnitType::None, "", "", 124},
    {"Bus type", "%c", UnitType::None, "", "", 125},
    {"Tsi_ratio", "%f", UnitType::None, "", "", 126},
    {"RTD9_max_res", "%f", UnitType::None, "", "", 127},
    {"RTD_ratio", "", UnitType::None, "", "", 128},
    {"ADC24_cnt", "", UnitType::None, "", "", 129},
    {"Tot2 low", "%c", UnitType::None, "", "", 130},
    {"Tot2 cnt", "%l", UnitType::None, "", "", 131},
    {"Tot3 low", "%f", UnitType::None, "", "", 132},
    {"Tot3 cnt", "%l", UnitType::None, "", "", 133},
    {"CRC", "%u", UnitType::None, "", "", 134},
    {"PwrC(1crv)", "%u", UnitType::None, "", "", 135},
    {"TotE (1crv)", "%u", UnitType::None, "", "", 136},
    {"K Factor %", "%f", UnitType::None, "", "", 137},
    kEndRow,  // 138
};
// Pins the base table at 139 rows, so END stays at row 138 and the model overlays that start at
// row 128 land on the rows their comments number.
static_assert(std::size(kBaseRows) == 139);

// Model rows, written over the base rows from row 128 on.
constexpr int kModelFirstRow = 128;

// Covers rows 128 to 146: "RTD9 Volt" overwrites the base END at 138 and a new END sits at 146.
// Here a row number is no longer the parameter number (row 133 holds parameter 216), so a
// parameter must be looked up with findPrmRow rather than used as a row.
constexpr PrmRow kKX5Rows[] = {
    {"ADC24 volt", "%f", UnitType::None, "", "", 234},        // 128
    {"ADC24 cv", "%e", UnitType::None, "", "", 235},          // 129
    {"Int ADC24 filter", "%c", UnitType::None, "", "", 236},  // 130
    {"ADC24 box fltr", "%c", UnitType::None, "", "", 237},    // 131
    {"New RTD Ratio", "%f", UnitType::None, "", "", 238},     // 132
    {"CrvType", "%c", UnitType::None, "", "", 216},           // 133
    {"IR_dsbl", "%c", UnitType::None, "", "", 240},           // 134
    {"USB cksm dsbl", "%c", UnitType::None, "", "", 241},     // 135
    {"Brdg Shtdn cnt", "%c", UnitType::None, "", "", 242},    // 136
    {"CTC out Sel", "%c", UnitType::None, "", "", 243},       // 137
    {"RTD9 Volt", "%f", UnitType::None, "", "", 244},         // 138
    {"RTD9 Ratio", "%f", UnitType::None, "", "", 245},        // 139
    {"Cal set", "%f", UnitType::None, "", "", 232},           // 140
    {"Cal ver", "%f", UnitType::None, "", "", 239},           // 141
    {"CRC", "%u", UnitType::None, "", "", 217},               // 142
    {"PwrC(1crv)", "%u", UnitType::None, "", "", 226},        // 143
    {"K Factor %", "%f", UnitType::None, "", "", 231},        // 144
    {"Curve_Sel", "%c", UnitType::None, "", "", 211},         // 145
    kEndRow,                                                  // 146
};

// Ends the list at row 133. The base rows 134 to 137 and the old END at 138 stay in PrmList, but
// findPrmRow stops at row 133 and never sees them; prm() still returns them by index.
constexpr PrmRow kVrRows[] = {
    {"RTC_Time", "%c", UnitType::None, "", "", 128},  // 128
    {"Off Time", "%c", UnitType::None, "", "", 129},  // 129
    {"CRC", "%l", UnitType::None, "", "", 134},       // 130
    {"RTD9_Res", "%f", UnitType::None, "", "", 138},  // 131
    {"Kfact", "%f", UnitType::None, "", "", 137},     // 132
    kEndRow,                                          // 133
};

// No "END" of its own: the base "END" at row 138 stays.
constexpr PrmRow kKX4GRows[] = {
    {"Tot1", "%f", UnitType::None, "", "", 20},         // 128
    {"Tot2", "%f", UnitType::None, "", "", 214},        // 129
    {"GasCrvSel", "%c", UnitType::None, "", "", 211},   // 130
    {"CrvTypeSel", "%c", UnitType::None, "", "", 216},  // 131
    {"DnsCrv2", "%f", UnitType::None, "", "", 116},     // 132
    {"20maCrv2", "%f", UnitType::None, "", "", 228},    // 133
    {"4maCrv2", "%f", UnitType::None, "", "", 229},     // 134
    {"CRC", "%l", UnitType::None, "", "", 217},         // 135
    {"RTD9_res", "%f", UnitType::None, "", "", 230},    // 136
    {"KFact", "%f", UnitType::None, "", "", 231},       // 137
};

// Ends the list at row 134, leaving the base rows 135 to 138 behind the new END.
constexpr PrmRow kKX4SRows[] = {
    {"Tmp1_ref", "%f", UnitType::None, "", "", 208},  // 128
    {"Tmp2_ref", "%f", UnitType::None, "", "", 209},  // 129
    {"Tmp3_ref", "%f", UnitType::None, "", "", 210},  // 130
    {"Crv_sel", "%c", UnitType::None, "", "", 216},   // 131
    {"Crc", "%l", UnitType::None, "", "", 215},       // 132
    {"KFact", "%f", UnitType::None, "", "", 231},     // 133
    kEndRow,                                          // 134
};

// A row outside the model's run of rows.
struct PlacedRow {
    // An absolute PrmList index, not an offset from kModelFirstRow.
    int row;
    PrmRow entry;
};

// Lands at row 234, past KX5's END at 146, so findPrmRow never reaches it and only prm(234) reads
// it. PrmList must hold at least 235 rows for this write.
constexpr PlacedRow kKX5PlacedRows[] = {
    {234, {"CSV volt", "%f", UnitType::None, "", "", 234}},
};

struct ModelVariant {
    // Matched by hasVersionTag as a case-sensitive substring of the meter version text.
    const char *tag;
    std::span<const PrmRow> rows;  // from kModelFirstRow on
    // Written after rows, so a placed row wins where the two overlap.
    std::span<const PlacedRow> placed;
};

// Applied in this order, each on its own; a later match writes over an
// earlier one.
const ModelVariant kModelVariants[] = {
    {MeterVersionTags::KX5, kKX5Rows, kKX5PlacedRows},
    {MeterVersionTags::Vr, kVrRows, {}},
    {MeterVersionTags::KX4G, kKX4GRows, {}},
    {MeterVersionTags::KX4S, kKX4SRows, {}},
};

// A display row as data. Every row before "END" is shown, in grid column 1,
// at grid row index + 2.
struct ScanRow {
    const char *name;
    int prmNum;
    int unitType;
    const char *unitText;
    const char *dispFormat;
};

// Display rows 0 to 20, shown at grid rows 2 to 22. A row's index is not its parameter number: row
// 6 reads parameter 7 and row 8 reads parameter 20.
constexpr ScanRow kScanRows[] = {
    {"Flow", 0, UnitType::Flow, "", "0.###"},                     // 0
    {"CSVAvgCnt", 1, UnitType::None, "", "0.#"},                  // 1
    {"CSVFltCnt", 2, UnitType::None, "", "0.#"},                  // 2
    {"TSV_avr_cnt", 3, UnitType::None, "", "0.#"},                // 3
    {"RTD 9 Ohm", 4, UnitType::None, "", "0.#"},                  // 4
    {"TSI_avr_cnt", 5, UnitType::None, "", "0.#"},                // 5
    {"FloVelEng", 7, UnitType::Velocity, "", "0.#"},              // 6
    {"FloVel_mhr", 8, UnitType::OwnText, "M/Hr", "0.#########"},  // 7
    {"Total", 20, UnitType::Total, "", "0.###"},                  // 8
    {"Csv12", 15, UnitType::OwnText, "Volt", "0.####"},           // 9
    {"Gas Temp", 12, UnitType::Temperature, "", "0.0"},           // 10
    {"Ma_420_CH1", 9, UnitType::None, "", ""},                    // 11
    {"Ma_420_CH2", 10, UnitType::None, "", ""},                   // 12
    {"Feq_value", 11, UnitType::None, "", ""},                    // 13
    {"Elapsed Time", 21, UnitType::OwnText, "Hr", "0.#"},         // 14
    {"Gas Temp(K)", 101, UnitType::None, " Kelvin", "0.#"},       // 15
    {"Tsi_volt", 117, UnitType::OwnText, "Volt", "0.####"},       // 16
    {"Tsi_cur", 118, UnitType::OwnText, "Amp", ""},               // 17
    {"Tsv_volt", 119, UnitType::OwnText, "volt", "0.####"},       // 18
    {"Tsi_res", 120, UnitType::OwnText, "Ohm", "0.###"},          // 19
    {"RTD9_res", 31, UnitType::OwnText, "Ohm", "0.###"},          // 20
};

// Appended after the base display rows only on a KX5, taking indexes 21 to 23 and so grid rows 23
// to 25.
constexpr ScanRow kKX5ScanRows[] = {
    {"ADC24", 129, UnitType::OwnText, "Cnt", "####"},              // 21
    {"CSV24 Volts", 234, UnitType::OwnText, "Volts", "0.000000"},  // 22
    {"RTD9 Volts", 244, UnitType::OwnText, "Volts", "0.000000"},   // 23
};

// Turns one constant row into a catalogue entry, reading each C string as Latin-1.
PrmEntry toEntry(const PrmRow &r) {
    PrmEntry e;
    e.Name = QString::fromLatin1(r.name);
    e.TypeFmt = QString::fromLatin1(r.typeFmt);
    e.UnitType = r.unitType;
    e.UnitText = QString::fromLatin1(r.unitText);
    e.DispFormat = QString::fromLatin1(r.dispFormat);
    e.PrmNum = r.prmNum;
    return e;
}

// Marks every display row shown in grid column 1, two grid rows below its index: index 0 goes to
// grid row 2, and KX5's first extra row (index 21) goes to grid row 23.
ScanEntry toScanEntry(const ScanRow &r, int index) {
    ScanEntry e;
    e.Name = QString::fromLatin1(r.name);
    e.Shown = true;
    e.GridRow = index + 2;
    e.GridCol = 1;
    e.PrmNum = r.prmNum;
    e.UnitType = r.unitType;
    e.UnitText = QString::fromLatin1(r.unitText);
    e.DispFormat = QString::fromLatin1(r.dispFormat);
    return e;
}

}  // namespace

// Every tag found counts, so a version text holding both the KX5 and KX4G tags gets both overlays.
// KX4G then writes rows 128 to 137 over KX5's rows and keeps KX5's rows 138 to 146, END included.
bool hasVersionTag(const QString &meterVersion, const char *tag) {
    return meterVersion.contains(QLatin1String(tag), Qt::CaseSensitive);
}

// Returns one shared, default-built entry for any row outside PrmList, so a caller may read any
// index and the reference stays valid. It does not stop at END: rows left behind an overlay's END
// are still returned.
const PrmEntry &ParamTables::prm(int row) const {
    static const PrmEntry empty;
    if (row < 0 || row >= static_cast<int>(PrmList.size())) {
        return empty;
    }
    return PrmList[static_cast<size_t>(row)];
}

// Works like prm() on ScanList: the empty entry for an index outside the list, and rows past END
// as they are.
const ScanEntry &ParamTables::scan(int row) const {
    static const ScanEntry empty;
    if (row < 0 || row >= static_cast<int>(ScanList.size())) {
        return empty;
    }
    return ScanList[static_cast<size_t>(row)];
}

// Searches row by row up to the first END and returns the first row holding prmNum, or -1. With
// the KX4G overlay, parameter 20 sits at both row 20 and row 128; row 20 comes first and is
// returned.
int ParamTables::findPrmRow(int prmNum) const {
    const int end = prmListEnd();
    for (int row = 0; row < end; ++row) {
        if (PrmList[static_cast<size_t>(row)].PrmNum == prmNum) {
            return row;
        }
    }
    return -1;
}

// The index of the first END row, which is also the count of live catalogue rows; the whole size
// when no row is END.
int ParamTables::prmListEnd() const {
    for (size_t row = 0; row < PrmList.size(); ++row) {
        if (PrmList[row].isEnd()) {
            return static_cast<int>(row);
        }
    }
    return static_cast<int>(PrmList.size());
}

// The same rule as prmListEnd, applied to the display rows.
int ParamTables::scanListEnd() const {
    for (size_t row = 0; row < ScanList.size(); ++row) {
        if (ScanList[row].isEnd()) {
            return static_cast<int>(row);
        }
    }
    return static_cast<int>(ScanList.size());
}

// An index outside the table reads as parameter 0, the same as an entry that holds parameter 0
// (Flow).
int ParamTables::loggableParam(int index) const {
    if (index < 0 || index >= kLoggableParamCount) {
        return 0;
    }
    return LoggableParams[static_cast<size_t>(index)];
}

// Starts from a default ParamTables each call, so nothing from an earlier meter's overlay survives
// into the new table.
ParamTables initParamTables(const QString &meterVersion) {
    ParamTables t;

    int row = 0;
    for (const PrmRow &r : kBaseRows) {
        t.PrmList[static_cast<size_t>(row++)] = toEntry(r);
    }
    // Resets the row to kModelFirstRow for each matching variant, so every overlay starts at 128
    // whatever an earlier one wrote.
    for (const ModelVariant &variant : kModelVariants) {
        if (!hasVersionTag(meterVersion, variant.tag)) {
            continue;
        }
        row = kModelFirstRow;
        for (const PrmRow &r : variant.rows) {
            t.PrmList[static_cast<size_t>(row++)] = toEntry(r);
        }
        for (const PlacedRow &p : variant.placed) {
            t.PrmList[static_cast<size_t>(p.row)] = toEntry(p.entry);
        }
    }

    // Decides both the extra display rows and the first loggable parameter, so both change
    // together.
    const bool kx5 = hasVersionTag(meterVersion, MeterVersionTags::KX5);
    row = 0;
    for (const ScanRow &r : kScanRows) {
        t.ScanList[static_cast<size_t>(row)] = toScanEntry(r, row);
        ++row;
    }
    if (kx5) {
        for (const ScanRow &r : kKX5ScanRows) {
            t.ScanList[static_cast<size_t>(row)] = toScanEntry(r, row);
            ++row;
        }
    }
    // Only the name is set and every other field keeps its default. It goes right after the last
    // display row: index 21, or 24 on a KX5.
    ScanEntry end;
    end.Name = QString::fromLatin1(kEndName);
    t.ScanList[static_cast<size_t>(row)] = end;

    // The first slot logs 234, the parameter of KX5's "CSV24 Volts" display row and placed
    // catalogue row, on a KX5, and 15 ("Csv") on any other meter. The other eight values are the
    // same for every meter.
    t.LoggableParams = {kx5 ? 234 : 15, 0, 8, 12, 20, 21, 117, 118, 120};
    return t;
}

// Default-built until initSharedTables assigns a table, so every lookup before that gets empty
// tables.
ParamTables &paramTables() {
    static ParamTables tables;
    return tables;
}

// Resets the unit names first and then swaps in the tables for this version, so names from an
// earlier meter are not kept with the new tables. Call it again whenever the meter version text
// changes.
void initSharedTables(const QString &meterVersion) {
    resetUnitNames();
    paramTables() = initParamTables(meterVersion);
}

}  // namespace kestiva::shared
