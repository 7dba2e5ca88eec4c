/*
 * Builds the parameter window's catalogue and scan list from the constant tables below, fills the
 * window's unit names into the program's tables and turns a read's outcome into the text of a
 * value cell. buildParamTableTables copies kRows into TablePrmList by their row number, generates
 * the forty curve-point rows, blanks row 133, adjusts row 116 for "KX4 V" meters and closes both
 * lists with an "END" entry. tableCellText and scanCellText share numberCell, which formats the
 * number and asks unitOfKind for the unit. Nothing here keeps state between calls; every function
 * works only on what it is given.
 */
#include "paramtable/ParamTableTables.h"

#include "link/Protocol.h"
#include "shared/Formats.h"

namespace kestiva::paramtable {

namespace {

namespace UT = shared::UnitType;

// One catalogue row as written in the table below; an empty TypeFmt there
// means "%f" (row 133 alone has none, and is set apart).
struct Row {
    // The catalogue row, used as the index into TablePrmList; it fixes the grid row the entry
    // shows in.
    int row;
    // The parameter number the meter is asked for, which need not match the row: row 128 reads
    // parameter 124 and row 129 reads 226. Some parameters appear twice, such as 226 in rows 129
    // and 143, and 231 in rows 144 and 147.
    int prm;
    const char *name;
    int unitType;
    const char *unitText;
    const char *dispFormat;
    // Copied as it stands when not empty, otherwise replaced by "%f" in buildParamTableTables.
    const char *typeFmt;
};

// Rows 0-59 and 100-175; rows 60-99 are the points of calibration curve 1.
constexpr Row kRows[] = {
    {0, 0, "Flow Eng", UT::Flow, "", "0.##", ""},
    {1, 1, "FloAvgCnt", UT::None, "", "", ""},
    {2, 2, "FloFltCnt", UT::None, "", "", ""},
    {3, 3, "TSV_AvgCnt", UT::None, "", "", ""},
    {4, 4, "Not used", UT::None, "", "", ""},
    {5, 5, "TSI_AvgCnt", UT::None, "", "", ""},
    {6, 6, "Dsp ComCheck", UT::None, "", "", "%u"},
    {7, 7, "FloVelEng", UT::None, "", "", ""},
    {8, 8, "FloVel_mhr", UT::None, "", "", ""},
    {9, 9, "Ma_420_ch1", UT::None, "", "", ""},
    {10, 10, "Ma_420_ch2", UT::None, "", "", ""},
    {11, 11, "Feq_value", UT::None, "", "", ""},
    {12, 12, "Gas_temp", UT::None, "", "", ""},
    {13, 13, "Errlog", UT::None, "", "", "%s"},
    {14, 14, "Not used", UT::None, "", "", "%c"},
    {15, 15, "Csv", UT::None, "", "", ""},
    {16, 16, "Manufacture", UT::None, "", "", "%s"},
    {17, 17, "AccessLevel", UT::None, "", "", "%c"},
    {18, 18, "Tot_low", UT::None, "", "0.########", ""},
    {19, 19, "Tot_Hi_Cnt", UT::None, "", "", "%l"},
    {20, 20, "MassTotal", UT::None, "", "0.########", ""},
    {21, 21, "ElapsedTime[Hrs]", UT::None, "", "", ""},
    {22, 22, "FlowUnitCode", UT::None, "", "", "%c"},
    {23, 23, "Soft.Version", UT::None, "", "", "%s"},
    {24, 24, "AccessPswd", UT::None, "", "", ""},
    {25, 25, "mflo_20ma", UT::None, "", "", ""},
    {26, 26, "mflo_4ma", UT::None, "", "", ""},
    {27, 27, "temp_20ma", UT::None, "", "", ""},
    {28, 28, "temp_4ma", UT::None, "", "", ""},
    {29, 29, "zro_cutoff", UT::None, "", "", ""},
    {30, 30, "max_freq[Hz]", UT::None, "", "", ""},
    {31, 31, "RTD9_res", UT::None, "", "", ""},
    {32, 32, "pipe_area", UT::Area, "", "", "%c"},
    {33, 33, "cal_date", UT::None, "", "", "%s"},
    {34, 34, "serial_nb", UT::None, "", "", "%s"},
    {35, 35, "ref_press", UT::Pressure, "", "", ""},
    {36, 36, "press_unit", UT::None, "", "", "%c"},
    {37, 37, "ref_temp", UT::Temperature, "", "", ""},
    {38, 38, "ref_temp_unit", UT::None, "", "", "%c"},
    {39, 39, "loop_id", UT::None, "", "", "%s"},
    {40, 40, "filter", UT::None, "", "", ""},
    {41, 41, "gas_max_temp", UT::OwnText, "Kelvin", "", ""},
    {42, 42, "password", UT::None, "", "", "%s"},
    {43, 43, "gas_dns1", UT::None, "", "", ""},
    {44, 44, "max_flow", UT::Flow, "", "0.##", ""},
    {45, 45, "Flow_Sim", UT::None, "", "", ""},
    {46, 46, "Temp_Sim", UT::None, "", "", ""},
    {47, 47, "ADC_fact", UT::None, "", "", "%s"},
    {48, 48, "Flo_4ma_cnt", UT::None, "", "", "%u"},
    {49, 49, "Flo_20ma_cnt", UT::None, "", "", "%u"},
    {50, 50, "Tmp_4ma_cnt", UT::None, "", "", "%u"},
    {51, 51, "Tmp_20ma_cnt", UT::None, "", "", "%u"},
    {52, 52, "dsp1l1", UT::None, "", "", "%c"},
    {53, 53, "dsp1l2", UT::None, "", "", "%c"},
    {54, 54, "dsp2l1", UT::None, "", "", "%c"},
    {55, 55, "dsp2l2", UT::None, "", "", "%c"},
    {56, 56, "AltDsp", UT::None, "", "", "%c"},
    {57, 57, "control", UT::None, "", "", "%c"},
    {58, 58, "Csv_Sim", UT::None, "", "", ""},
    {59, 59, "Model", UT::None, "", "", "%s"},
    {100, 100, "sim_stat", UT::None, "", "", "%c"},
    {101, 101, "gas_temp_K", UT::None, "", "", ""},
    {102, 102, "HiFloLmt", UT::None, "", "", ""},
    {103, 103, "LoFloLmt", UT::None, "", "", ""},
    {104, 104, "HiTempLmt", UT::None, "", "", ""},
    {105, 105, "LoTempLmt", UT::None, "", "", ""},
    {106, 106, "Status", UT::None, "", "", "%d"},
    {107, 107, "input_sel", UT::None, "", "", "%c"},
    {108, 108, "output_sel", UT::None, "", "", "%c"},
    {109, 109, "RtdHiRes", UT::OwnText, "ohm", "", ""},
    {110, 110, "RtdLoRes", UT::OwnText, "ohm", "", ""},
    {111, 111, "RtdHiTemp_F", UT::OwnText, "Deg F", "", ""},
    {112, 112, "RtdLoTemp_F", UT::OwnText, "Deg F", "", ""},
    {113, 113, "Rx", UT::OwnText, "ohm", "", ""},
    {114, 114, "Pulse/Unit", UT::None, "", "", ""},
    {115, 115, "Unit/Pulse", UT::None, "", "", ""},
    {116, 116, "Density#2", UT::None, "", "", ""},
    {117, 117, "Tsi_volt", UT::None, "", "", ""},
    {118, 118, "Tsi_cur", UT::None, "", "", ""},
    {119, 119, "Tsv_volt", UT::None, "", "", ""},
    {120, 120, "Tsi_res", UT::None, "", "", ""},
    {121, 121, "Baud code", UT::None, "", "", "%c"},
    {122, 122, "Parity code", UT::None, "", "", "%c"},
    {123, 123, "N/A", UT::None, "", "", "%c"},
    {124, 124, "RST_Tot_dsbl", UT::None, "", "", "%c"},
    {125, 125, "Bus type", UT::None, "", "", "%c"},
    {126, 126, "Tsi_ratio", UT::None, "", "", ""},
    {127, 127, "RTD9_max_res", UT::None, "", "", ""},
    {128, 124, "Tot_rst Inhibit", UT::None, "", "", "%c"},
    {129, 226, "pwr cycle", UT::None, "", "", "%u"},
    {130, 227, "err_tot", UT::None, "", "", "%u"},
    {131, 233, "adc24_cnt", UT::None, "", "", "%g"},
    {132, 238, "SEN-Q timer", UT::None, "", "", "%u"},
    {134, 240, "IR_dsbl", UT::None, "", "", "%c"},
    {135, 241, "USB cksm dsbl", UT::None, "", "", "%c"},
    {136, 242, "Brdg Shtdn cnt", UT::None, "", "", "%c"},
    {137, 243, "CTC out Sel", UT::None, "", "", "%c"},
    {138, 244, "RTD9 Volt", UT::None, "", "", ""},
    {139, 245, "RTD9 Ratio", UT::None, "", "", ""},
    {140, 232, "Cal set", UT::None, "", "", ""},
    {141, 239, "Cal ver", UT::None, "", "", ""},
    {142, 217, "CRC", UT::None, "", "", "%u"},
    {143, 226, "PwrC(1crv)", UT::None, "", "", "%u"},
    {144, 231, "K Factor %", UT::None, "", "", ""},
    {145, 211, "Curve_Sel", UT::None, "", "", "%c"},
    {146, 230, "RTD9 res", UT::None, "", "", ""},
    {147, 231, "Kfactor", UT::None, "", "", ""},
    {148, 250, "Tot24_lastrec", UT::None, "", "", ""},
    {149, 251, "Tot24_cur_day", UT::None, "", "", "%u"},
    {150, 252, "Tot24_cur_hr", UT::None, "", "", "%u"},
    {151, 253, "Tot24_rec1", UT::None, "", "", "%l"},
    {152, 254, "Tot24_rec2", UT::None, "", "", ""},
    {153, 255, "Tot24_rec3", UT::None, "", "", ""},
    {154, 256, "Tot24_rec4", UT::None, "", "", ""},
    {155, 257, "Tot24_rec5", UT::None, "", "", ""},
    {156, 258, "Tot24_rec6", UT::None, "", "", ""},
    {157, 259, "Tot24_rec7", UT::None, "", "", ""},
    {158, 260, "Tot24_rec7", UT::None, "", "", ""},
    {159, 261, "ZroMean", UT::None, "", "", ""},
    {160, 262, "zroStdev", UT::None, "", "", ""},
    {161, 263, "zroTstTime", UT::None, "", "", "%u"},
    {162, 264, "zroSdLmt", UT::None, "", "", ""},
    {163, 265, "zroPref", UT::None, "", "", ""},
    {164, 266, "zroPdiff", UT::None, "", "", ""},
    {165, 267, "zroSpRate", UT::None, "", "", ""},
    {166, 268, "ZroTimer", UT::None, "", "", "%u"},
    {167, 269, "zroRefSd", UT::None, "", "", ""},
    {168, 270, "zroMaxDiff", UT::None, "", "", ""},
    {169, 271, "ZroRefPrs", UT::None, "", "", ""},
    {170, 272, "ZroRefTmp", UT::None, "", "", ""},
    {171, 273, "ZroMxSmp", UT::None, "", "", "%u"},
    {172, 274, "ZroBref", UT::None, "", "", ""},
    {173, 275, "ZroBflag", UT::None, "", "", "%c"},
    {174, 276, "ZroBdiff", UT::None, "", "", ""},
    {175, 247, "Status2", UT::None, "", "", "%u"},
};

// Row 133: never filled (empty name and TypeFmt, parameter 0).
constexpr int kEmptyRow = 133;
// Rows 60-99: "volt k" (row 58 + 2k) and "flow k" (row 59 + 2k), k = 1-20.
constexpr int kFirstCurveRow = 60;
// With k running from 1 to 20, the pairs cover rows 60-99 exactly: k = 1 gives rows 60 and 61, and
// k = 20 gives rows 98 and 99.
constexpr int kCurvePoints = 20;
// Row 116's label on "KX4 V" meters.
constexpr int kModelRow = 116;
// Replaces only the Name of row 116; its parameter number, format and unit stay as written in
// kRows.
const char kKX4VModelLabel[] = "Parameter 116";

// A scan entry carries no row or TypeFmt; its grid row comes from its position in kScanRows.
struct ScanRow {
    const char *name;
    int prm;
    int unitType;
    const char *unitText;
    const char *dispFormat;
};

// The order here is the scan grid's order, since entry i goes to grid row i + kScanFirstRow. The
// first kScanAlways entries are used on every meter and the last three only on "KX5" meters.
constexpr ScanRow kScanRows[] = {
    {"FlowEng", 0, UT::Flow, "", "0.###"},
    {"CSVAvgCnt", 1, UT::None, "", "0.#"},
    {"CSVFltCnt", 2, UT::None, "", "0.#"},
    {"TSV_avr_cnt", 3, UT::None, "", "0.#"},
    {"RTD 9 Ohm", 4, UT::None, "", "0.#"},
    {"TSI_avr_cnt", 5, UT::None, "", "0.#"},
    {"FloVelEng", 7, UT::Velocity, "", "0.#"},
    {"FloVel_mhr", 8, UT::OwnText, "M/Hr", "0.#########"},
    {"Total", 20, UT::Total, "", "0.##########"},
    {"Csv12", 15, UT::OwnText, "Volt", "0.####"},
    {"Gas Temp", 12, UT::Temperature, "", "0.#"},
    {"Ma_420_CH1", 9, UT::None, "", ""},
    {"Ma_420_CH2", 10, UT::None, "", ""},
    {"Feq_value", 11, UT::None, "", ""},
    {"Elapsed Time", 21, UT::OwnText, "Hr", "0.#"},
    {"Gas Temp(K)", 101, UT::None, "", "0.#"},
    {"Tsi_volt", 117, UT::OwnText, "Volt", "0.####"},
    {"Tsi_cur", 118, UT::OwnText, "Amp", ""},
    {"Tsv_volt", 119, UT::OwnText, "volt", "0.####"},
    {"Tsi_res", 120, UT::OwnText, "Ohm", "0.###"},
    {"RTD9_res", 31, UT::OwnText, "Ohm", "0.###"},
    // "KX5" meters only.
    {"ADC24", 233, UT::OwnText, "Cnt", "####"},
    {"CSV24 Volts", 234, UT::OwnText, "Volts", "0.000000"},
    {"RTD9 Volts", 244, UT::OwnText, "Volts", "0.000000"},
};
// The count of entries before the "KX5"-only ones. If an entry is added above that comment, this
// count must grow with it, or the split between the two meter kinds shifts.
constexpr int kScanAlways = 21;
constexpr int kScanFirstRow = 2;  // grid row of entry 0
constexpr int kScanColumn = 1;

// The window's unit names by flow unit code 0-25: flow, total, velocity, area.
struct UnitRow {
    const char *flow;
    const char *total;
    const char *velocity;
    const char *area;
};

// The position in this array is the flow unit code. writeTableUnitNames copies the entry at index
// i into index i of each of the four flow-indexed tables.
constexpr UnitRow kUnitRows[] = {
    {"SCFM", "SCF", "FT/M", "Ft^2"},        // 0
    {"SCFH", "SCF", "FT/H", "Ft^2"},        // 1
    {"NM3/H", "NM3", "M/Hr", "M^2"},        // 2
    {"NM3/M", "NM3", "M/M", "M^2"},         // 3
    {"KG/H", "KG", "M/Hr", "M^2"},          // 4
    {"KG/M", "KG", "M/M", "M^2"},           // 5
    {"KG/S", "KG", "M/S", "M^2"},           // 6
    {"LB/H", "LB", "FT/Hr", "Ft^2"},        // 7
    {"LB/M", "LB", "FT/M", "Ft^2"},         // 8
    {"LB/S", "LB", "FT/S", "Ft^2"},         // 9
    {"NLPH", "NLP", "M/Hr", "M^2"},         // 10
    {"NLPM", "NLP", "M/M", "M^2"},          // 11
    {"SMPS", "---", "SMPS", "M^2"},         // 12
    {"NMPS", "---", "NMPS", "M^2"},         // 13
    {"SFPM", "---", "SFPM", "Ft^2"},        // 14
    {"MMSCFD", "MMSCF", "MMSFPD", "Ft^2"},  // 15
    {"LBS/D", "LB", "FT/D", "Ft^2"},        // 16
    {"SLPM", "SL", "M/M", "M^2"},           // 17
    {"NLPS", "NL", "M/S", "M^2"},           // 18
    {"MSCFD", "MSCF", "MSFPD", "Ft^2"},     // 19
    {"SM3/H", "SM3", "M/Hr", "M^2"},        // 20
    {"MT/H", "MT", "MT/Hr", "M^2"},         // 21
    {"NM3/D", "NM3", "M/D", "M^2"},         // 22
    {"MMSCFM", "MMSCF", "MMSFPM", "Ft^2"},  // 23
    {"SCFD", "SCF", "FT/D", "Ft^2"},        // 24
    {"MCFD", "MCF", "FT/D", "Ft^2"},        // 25
};
// The position is the index in TempUnitNames, and in kPressNames below it is the index in
// PressUnitNames; reordering changes which name a code shows.
constexpr const char *kTempNames[] = {"Deg F", "Deg C"};
constexpr const char *kPressNames[] = {"mmHG", "Psia", "Bara"};

// The scan's own marks; the table's are the readers' (shared::kNoResponseMark ...).
const QString kScanNoResponse = QStringLiteral("No resp/");
const QString kScanNoValue = QStringLiteral("----");

// The constant tables hold plain 8-bit strings, read as Latin-1.
QString latin(const char *text) {
    return QString::fromLatin1(text);
}

// Returns the index of the first entry whose isEnd() holds, or the list's size when no entry does,
// so a walk from 0 up to the result never meets an "END" entry.
template <typename List>
int endOf(const List &list) {
    for (int i = 0; i < int(list.size()); ++i) {
        if (list[size_t(i)].isEnd()) {
            return i;
        }
    }
    return int(list.size());
}

// The unit name a kind appends, or nothing (false) for kind 0 and unknown kinds.
bool unitOfKind(int kind, const QString &ownText, const shared::CurrentUnits &units,
                QString *unit) {
    // Pressure is listed here, but scanCellText maps it to None before calling, so only the table
    // appends pressure names.
    switch (kind) {
        case UT::Flow:
            *unit = units.FlowUnitName;
            return true;
        case UT::Total:
            *unit = units.TotalUnitName;
            return true;
        case UT::Temperature:
            *unit = units.TempUnitName;
            return true;
        case UT::Velocity:
            *unit = units.VelocityUnitName;
            return true;
        case UT::Area:
            *unit = units.AreaUnitName;
            return true;
        case UT::OwnText:
            *unit = ownText;
            return true;
        case UT::Pressure:
            *unit = units.PressUnitName;
            return true;
        default:
            return false;
    }
}

// A value's cell: its number by the pattern and the unit of its kind; a
// value without a number shows what the meter said, without unit (noValue
// when it said nothing), never 0.
QString numberCell(const QString &valueText, const QString &pattern, int kind,
                   const QString &ownText, const shared::CurrentUnits &units,
                   const QString &noValue) {
    // The kind and pattern matter only when the value text parses as a number; otherwise the
    // meter's own text is shown.
    const link::ReplyValue read = link::ReplyValue::fromText(valueText);
    if (!read.isNumber()) {
        return read.text().isEmpty() ? noValue : read.text();
    }
    const double value = read.number();
    // An empty DispFormat, as on most catalogue rows and on every curve row, uses the plain number
    // text instead of a pattern.
    QString text =
        pattern.isEmpty() ? shared::plainNumberText(value) : shared::formatNumber(value, pattern);
    // For a Flow row with FlowUnitName "SCFM", the formatted number gets " SCFM" appended. Kind 0
    // and unknown kinds add nothing, not even the space.
    if (QString unit; unitOfKind(kind, ownText, units, &unit)) {
        text += QLatin1Char(' ') + unit;
    }
    return text;
}

}  // namespace

int ParamTableTables::prmEnd() const {
    return endOf(TablePrmList);
}

int ParamTableTables::scanEnd() const {
    return endOf(TableScanList);
}

// The steps run in this order because later ones overwrite earlier ones. The kRows copy comes
// first, then the curve rows, then row 133 is reset, then row 116 is relabelled, and the "END" row
// is written last.
ParamTableTables buildParamTableTables(const QString &meterVersion) {
    ParamTableTables t;
    const bool kx5 = shared::hasVersionTag(meterVersion, shared::MeterVersionTags::KX5);
    // This is 24 entries on "KX5" meters and 21 otherwise.
    const int scanCount = kx5 ? int(std::size(kScanRows)) : kScanAlways;
    for (int i = 0; i < scanCount; ++i) {
        const ScanRow &s = kScanRows[i];
        shared::ScanEntry &e = t.TableScanList[size_t(i)];
        e.Name = latin(s.name);
        e.Shown = true;
        e.GridRow = i + kScanFirstRow;
        e.GridCol = kScanColumn;
        e.PrmNum = s.prm;
        e.UnitType = s.unitType;
        e.UnitText = latin(s.unitText);
        e.DispFormat = latin(s.dispFormat);
    }
    // The "END" name sits just after the last entry used: index 21 without "KX5", so the walk
    // never reaches the three "KX5"-only entries left unset beyond it, and index 24 with "KX5".
    t.TableScanList[size_t(scanCount)].Name = QLatin1String(shared::kEndName);

    for (const Row &r : kRows) {
        shared::PrmEntry &e = t.TablePrmList[size_t(r.row)];
        e.Name = latin(r.name);
        // The first character is checked, so only an empty string falls back to "%f".
        e.TypeFmt = *r.typeFmt != '\0' ? latin(r.typeFmt) : QStringLiteral("%f");
        e.UnitType = r.unitType;
        e.UnitText = latin(r.unitText);
        e.DispFormat = latin(r.dispFormat);
        e.PrmNum = r.prm;
    }
    for (int k = 1; k <= kCurvePoints; ++k) {
        // For example, k = 3 gives volt row 64 and flow row 65, named "volt 3" and "flow 3".
        const int volt = kFirstCurveRow - 2 + 2 * k;
        const int flow = volt + 1;
        const std::pair<int, const char *> points[] = {{volt, "volt"}, {flow, "flow"}};
        for (const auto &[row, word] : points) {
            shared::PrmEntry &e = t.TablePrmList[size_t(row)];
            e.Name = latin(word) + QLatin1Char(' ') + QString::number(k);
            e.TypeFmt = QStringLiteral("%f");
            e.UnitType = UT::OwnText;
            e.UnitText = row == volt ? QStringLiteral("volt") : QStringLiteral("M/Hr");
            // Unlike the kRows entries, a curve row asks the meter for the parameter with its own
            // row number. Its DispFormat stays empty, so its value uses the plain number.
            e.PrmNum = row;
        }
    }
    // Assigns a default entry, so row 133 keeps an empty name and format whatever an earlier step
    // wrote there.
    t.TablePrmList[size_t(kEmptyRow)] = shared::PrmEntry();
    if (shared::hasVersionTag(meterVersion, shared::MeterVersionTags::KX4V)) {
        // This runs after the kRows copy so that the "KX4 V" label wins over "Density#2".
        t.TablePrmList[size_t(kModelRow)].Name = latin(kKX4VModelLabel);
    }
    // The "END" name lands at index 176, one past the last catalogue row, so prmEnd() gives 176.
    t.TablePrmList[size_t(kCatalogueRows)].Name = QLatin1String(shared::kEndName);
    return t;
}

void writeTableUnitNames(shared::UnitNameTables &tables) {
    for (size_t i = 0; i < std::size(kUnitRows); ++i) {
        tables.FlowUnitNames[i] = latin(kUnitRows[i].flow);
        tables.TotalUnitNames[i] = latin(kUnitRows[i].total);
        tables.VelocityUnitNames[i] = latin(kUnitRows[i].velocity);
        tables.AreaUnitNames[i] = latin(kUnitRows[i].area);
    }
    for (size_t i = 0; i < std::size(kTempNames); ++i) {
        tables.TempUnitNames[i] = latin(kTempNames[i]);
    }
    for (size_t i = 0; i < std::size(kPressNames); ++i) {
        tables.PressUnitNames[i] = latin(kPressNames[i]);
    }
}

// A linear search over the two rows in kPasswordRows, 24 and 42.
bool isPasswordRow(int row) {
    for (int r : kPasswordRows) {
        if (r == row) {
            return true;
        }
    }
    return false;
}

QString tableCellText(const ReadOutcome &read, const shared::PrmEntry &entry,
                      const shared::CurrentUnits &units, bool masked) {
    // The failure returns come before the masking at the end, so on a password row a missing or
    // valueless reply still shows its mark rather than stars.
    if (!read.ok) {
        return shared::kNoResponseMark + read.reply;
    }
    const std::optional<QString> value = link::valueAfterSecondBlank(read.reply);
    if (!value) {
        return shared::kNoValueMark;
    }
    QString text;
    if (entry.isText()) {
        text = *value;
    } else if (read.reply.contains(QLatin1String("Nan"))) {
        text = shared::kNaNMark;
    } else {
        text = numberCell(*value, entry.DispFormat, entry.UnitType, entry.UnitText, units,
                          shared::kNoValueMark);
    }
    // The stars keep the text's length, so "secret" shows as "******". The NaN mark and the
    // formatted number with its unit are masked the same way.
    return masked ? QString(text.size(), QLatin1Char('*')) : text;
}

// The marks without the reply text that follows the no-response mark, in the order no reply, no
// value, NaN.
QStringList tableFailureMarks() {
    return {shared::kNoResponseMark, shared::kNoValueMark, shared::kNaNMark};
}

QStringList scanFailureMarks() {
    return {kScanNoResponse, kScanNoValue};
}

// There is no text-row or NaN branch here: every entry goes through numberCell, so a non-numeric
// value shows the meter's text as it came.
QString scanCellText(const ReadOutcome &read, const shared::ScanEntry &entry,
                     const shared::CurrentUnits &units) {
    if (!read.ok) {
        return kScanNoResponse + read.reply;
    }
    const std::optional<QString> value = link::valueAfterSecondBlank(read.reply);
    if (!value) {
        return kScanNoValue;
    }
    // The scan knows units of kinds 1 to 6 only.
    const int kind = entry.UnitType == UT::Pressure ? UT::None : entry.UnitType;
    // The unit text is used only for OwnText entries, such as "Volt" for Csv12.
    return numberCell(*value, entry.DispFormat, kind, entry.UnitText, units, kScanNoValue);
}

// For parameter 45 this gives "Invalid value detected (NaN), Index =45     Do you want to disable
// Nan Detect ?", with the number written in plain decimal.
QString nanQuestion(int prm) {
    return QStringLiteral("Invalid value detected (NaN), Index =") + QString::number(prm) +
           QStringLiteral("     Do you want to disable Nan Detect ?");
}

}  // namespace kestiva::paramtable
