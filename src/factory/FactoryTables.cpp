#include "factory/FactoryTables.h"

#include <QStringList>

#include "config/ValueText.h"
#include "factory/FactoryControls.h"
#include "shared/SharedState.h"

namespace kestiva::factory {

using config::BoxRecipe;
using config::ReadRow;
using config::RequestChoice;
using config::UnitName;
using config::ValueForm;
using shared::ParamCache;

bool versionHas(const char *tag) {
    return shared::meter().MeterVersion.contains(QLatin1String(tag));
}

bool versionHasAny(std::initializer_list<const char *> tags) {
    for (const char *tag : tags) {
        if (versionHas(tag)) {
            return true;
        }
    }
    return false;
}

namespace {

// ---- The models ----

std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<int> &baseList() {
    static const std::vector<int> numbers = joined(
        joined({22, 36, 38, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 37, 39,
                40, 42, 43, 44, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
               range(60, 99)),
        {102, 103, 104, 105, 107, 108, 109, 110, 111, 112, 113, 121, 122, 123, 124, 125, 126, 127});
    return numbers;
}

// How a model row treats the second gas curve's frame and boxes.
enum class CurveFrame { Untouched, Shown, ByCurveType };

struct ModelRow {
    const char *tag;
    std::vector<int> numbers;
    std::vector<int> shown;
    CurveFrame curveFrame = CurveFrame::Untouched;
};

const std::vector<ModelRow> &modelRows() {
    static const std::vector<ModelRow> rows = [] {
        const std::vector<int> kx5 =
            joined(range(128, 211), {216, 227, 228, 229, 231, 232, 237, 240, 241, 243,
                                     245, 246, 249, 263, 264, 267, 270, 271, 272, 273});
        return std::vector<ModelRow>{
            {"KX4 V", {137}, {}},
            {"KX4 S", joined(range(128, 210), {216, 231}), {}},
            {"KX4 G", joined(range(128, 211), {216, 231}), {}, CurveFrame::Shown},
            {"KX4 r", {137}, {}},
            {"KX5",
             kx5,
             {Ctl::Combo_curve_type, Ctl::Text_adc24_cv, Ctl::Text_rtd9_ratio, Ctl::Check_adc24_cal,
              Ctl::Check_set_rtd_ratio, Ctl::Check_verify_RTD_ratio, Ctl::Check_rtd9_ratio_cal},
             CurveFrame::ByCurveType},
            {"KX4B V2",
             joined(kx5, {277, 278, 279}),
             {Ctl::Combo_curve_type},
             CurveFrame::ByCurveType},
        };
    }();
    return rows;
}

const int kCurveFrameControls[] = {Ctl::Frame_curve2_2gas, Ctl::Text_2gs_20ma, Ctl::Text_2gs_4ma,
                                   Ctl::Text_2gs_dns};

// ---- Read rows ----

bool kx5() {
    return versionHas("KX5");
}

BoxRecipe shown(const char *label, UnitName unit = UnitName::None, const char *suffix = "") {
    return config::labelledBox(QString::fromLatin1(label), unit, QString::fromLatin1(suffix));
}

BoxRecipe shownAs(ValueForm form, const char *label, const char *pattern = "",
                  UnitName unit = UnitName::None) {
    BoxRecipe r = shown(label, unit);
    r.form = form;
    r.pattern = QString::fromLatin1(pattern);
    return r;
}

// A read at the reply's sixth character: V, or V10 with cut 10, or T.
ReadRow read(int box, const char *request, double ParamCache::*field, BoxRecipe recipe, int cut = 0,
             std::function<bool()> when = {}) {
    ReadRow r;
    r.box = box;
    r.request = QString::fromLatin1(request);
    r.cut = cut;
    r.number = field;
    r.shown = std::move(recipe);
    r.when = std::move(when);
    return r;
}

ReadRow listRead(int list, const char *request, int column, std::function<bool()> when = {}) {
    ReadRow r = read(list, request, nullptr, shownAs(ValueForm::Text, ""), 1, std::move(when));
    r.column = column;
    return r;
}

ReadRow special(int id) {
    ReadRow r;
    r.special = id;
    return r;
}

// A live value from its column on, with its own text for a failed read.
ReadRow live(int box, const char *request, int column, BoxRecipe recipe, const QString &failText) {
    ReadRow r = read(box, request, nullptr, std::move(recipe));
    r.column = column;
    r.failText = failText;
    return r;
}

std::vector<ReadRow> buildRefreshRows() {
    using U = UnitName;
    const auto g5b = [] { return versionHasAny({"KX4 G", "KX5", "KX4B"}); };
    const auto s5b = [] { return versionHasAny({"KX4 S", "KX5", "KX4B"}); };
    ReadRow serial =
        read(Ctl::Text_serial_nb, "R 034", nullptr, shownAs(ValueForm::Text, "Serial Nb="));
    serial.text = &ParamCache::CfgSerialNo;
    return {
        special(Special::UnitLists),
        listRead(Ctl::Combo_dsp1l1, "R 052", 6),
        listRead(Ctl::Combo_dsp1l2, "R 053", 6),
        listRead(Ctl::Combo_dsp2l1, "R 054", 6),
        listRead(Ctl::Combo_dsp2l2, "R 055", 6),
        listRead(Ctl::Combo_dsp_alt, "R 056", 6),
        read(Ctl::Text_cutoff, "R 029", &ParamCache::CfgCutoff, shown("Cuttoff=", U::Flow)),
        read(Ctl::Text_area, "R 032", &ParamCache::CfgPipeArea, shown("Pipe Area=", U::Area)),
        special(Special::PipeId),
        read(Ctl::Text_pressure, "R 035", &ParamCache::CfgRefPress,
             shown("Ref Pressure = ", U::Pressure)),
        read(Ctl::Text_ref_temp, "R 037", &ParamCache::CfgRefTemp,
             shown("Ref Temp=", U::Temperature), 10),
        read(Ctl::Text_filter, "R 040", &ParamCache::CfgFilter, shown("Filter=")),
        read(Ctl::Text_density, "R 043", &ParamCache::CfgDensity,
             shown("Gas Density=", U::None, " Kg/M3")),
        read(Ctl::Text_maxflo, "R 044", &ParamCache::CfgMaxFlow, shown("Max Flow=", U::Flow)),
        serial,
        read(Ctl::Text_adc_factor, "R 047", &ParamCache::CfgAdcFactor,
             shownAs(ValueForm::Pattern, "AdcF=", "#.000000e-0")),
        read(Ctl::Text_adc24_cv, "R 235", &ParamCache::CfgAdcFactor,
             shownAs(ValueForm::Pattern, "Adc24F=", "#.0000000e-0"), 0, kx5),
        read(Ctl::Text_tsi_ratio, "R 126", &ParamCache::CfgTsiRatio, shown("Tsi ratio=")),
        read(Ctl::Text_rtd9_ratio, "R 245", nullptr,
             shownAs(ValueForm::Pattern, "RTD9_ratio=", "#.0000000e-0"), 0, kx5),
        read(Ctl::Text_RTD9Max, "R 127", &ParamCache::CfgRtd9Max,
             shown("RTD9Max=", U::None, " ohm")),
        read(Ctl::Text_Rx, "R 113", nullptr, shown("Rx=", U::None, " 0hm")),
        read(Ctl::Text_hiflolmt, "R 102", &ParamCache::CfgHiFlowLimit,
             shown("Hi Flow Alarm=", U::Flow)),
        read(Ctl::Text_loflolmt, "R 103", &ParamCache::CfgLoFlowLimit,
             shown("Lo Flow Alarm=", U::Flow)),
        read(Ctl::Text_hitmplmt, "R 104", &ParamCache::CfgHiTempLimit,
             shown("Hi Temp Alarm=", U::Temperature), 10),
        read(Ctl::Text_lotmplmt, "R 105", &ParamCache::CfgLoTempLimit,
             shown("Lo Temp Alarm=", U::Temperature), 10),
        read(Ctl::Text_20maFlo, "R 025", &ParamCache::CfgFlow20mA, shown("20 ma Flo=", U::Flow)),
        read(Ctl::Text_4maFlo, "R 026", &ParamCache::CfgFlow4mA, shown("4 ma Flo=", U::Flow)),
        read(Ctl::Text_20maflocnt, "R 049", &ParamCache::CfgFlow20mACount, shown("20 ma Flo Cnt="),
             10),
        read(Ctl::Text_4maflocnt, "R 048", &ParamCache::CfgFlow4mACount, shown("4 ma Flo Cnt="),
             10),
        read(Ctl::Text_20matmp, "R 027", &ParamCache::CfgTemp20mA,
             shown("20 ma Temp=", U::Temperature)),
        read(Ctl::Text_4matmp, "R 028", &ParamCache::CfgTemp4mA,
             shown("4 ma Temp=", U::Temperature)),
        read(Ctl::Text_20matmpcnt, "R 051", &ParamCache::CfgTemp20mACount, shown("20 ma Cnt="), 10),
        read(Ctl::Text_4matmpcnt, "R 050", &ParamCache::CfgTemp4mACount, shown("4 ma Cnt="), 10),
        special(Special::FreqValues),
        read(Ctl::Text_hires, "R 109", &ParamCache::CfgHiResPoint, shown("HiRes=", U::None, " Ohm"),
             10),
        read(Ctl::Text_lores, "R 110", &ParamCache::CfgLoResPoint, shown("LoRes=", U::None, " Ohm"),
             10),
        read(Ctl::Text_hitmp, "R 111", &ParamCache::CfgHiTempPoint, shown("HiTemp=", U::None, " F"),
             10),
        read(Ctl::Text_lotmp, "R 112", &ParamCache::CfgLoTempPoint, shown("LoTemp=", U::None, " F"),
             10),
        read(Ctl::Text_pswd, "R 042", nullptr, shownAs(ValueForm::Masked, "Password=")),
        read(Ctl::Text_flosim, "R 045", nullptr, shownAs(ValueForm::Text, "Flo=")),
        read(Ctl::Text_temp_sim, "R 046", nullptr, shownAs(ValueForm::Text, "Temp=")),
        read(Ctl::Text_csvsim, "R 058", nullptr, shownAs(ValueForm::Text, "Csv=")),
        listRead(Ctl::Combo_input_select, "R 107", 7),
        listRead(Ctl::Combo_output_select, "R 243", 7),
        read(Ctl::Text_main_version, "R 23", nullptr, shownAs(ValueForm::Text, "")),
        read(Ctl::Text_2gs_20ma, "R 228", nullptr, shown("20 ma =", U::Flow), 0, g5b),
        read(Ctl::Text_2gs_4ma, "R 229", nullptr, shown("4 ma=", U::Flow), 0, g5b),
        read(Ctl::Text_2gs_dns, "R 116", nullptr, shown("Dns=", U::None, " Kg/M3"), 0, g5b),
        listRead(Ctl::Combo_curve_type, "R 216", 7, s5b),
    };
}

std::vector<ReadRow> buildFreqRows() {
    using U = UnitName;
    // With the flow unit code outside the tables the maximum flow's box
    // stays, and the pulse values are not read.
    const auto flowCodeKnown = [] { return config::unitCodeInTable(U::Flow); };
    return {
        read(Ctl::Text_maxfreq, "R 030", &ParamCache::CfgMaxFreq,
             shown("Max Freq=", U::None, " Hz")),
        read(Ctl::Text_maxflo, "R 044", nullptr, shown("Max Flow=", U::Flow)),
        read(Ctl::Text_pu, "R 114", nullptr, shown("Pulse per Unit="), 0, flowCodeKnown),
        read(Ctl::Text_up, "R 115", nullptr, shown("Unit per Pulse="), 0, flowCodeKnown),
    };
}

std::vector<ReadRow> buildReadoutRows() {
    using U = UnitName;
    ReadRow csv = live(Ctl::Text_csv, "R 015", 6, shown("Csv=", U::None, " V"), "Csv=no response");
    csv.otherRequest = QStringLiteral("R 234");
    csv.choice = {RequestChoice::When::VersionHasTag, QStringLiteral("KX5")};
    return {
        csv,
        live(Ctl::Text_tsi, "R 117", 6, shown("Tsi=", U::None, " V"), "Tsi=no response"),
        live(Ctl::Text_res, "R 120", 6, shown("Res=", U::None, " Ohm"), "Res=no response"),
        live(Ctl::Text_vel, "R 008", 5, shown("Vel@ref=", U::None, " m/hr"), "Vel@ref=no response"),
        live(Ctl::Text_flo_eng, "R 000", 5, shown("Flo@ref=", U::Flow), "Flo@ref=no response"),
        live(Ctl::Text_total, "R 020", 6, shownAs(ValueForm::TotalNumber, "Tot=", "", U::Total),
             "Tot=no response"),
        special(Special::SecondTotal),
        live(Ctl::Text_temp, "R 012", 6,
             shownAs(ValueForm::Pattern, "Temp=", "0.##", U::Temperature), "Temp=no response"),
        live(Ctl::Text_alarm, "R 013", 6, shownAs(ValueForm::Text, "Alarm:"), "Alarm=no response"),
        special(Special::KFactor),
    };
}

}  // namespace

QString cfgSaveListFor(const QString &meterVersion) {
    QStringList numbers;
    auto append = [&numbers](const std::vector<int> &list) {
        for (int n : list) {
            numbers << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        }
    };
    append(baseList());
    for (const ModelRow &row : modelRows()) {
        if (meterVersion.contains(QLatin1String(row.tag))) {
            append(row.numbers);
        }
    }
    return numbers.join(u',');
}

std::vector<std::pair<int, bool>> modelControls(const QString &meterVersion, int curveType) {
    std::vector<std::pair<int, bool>> controls;
    for (const ModelRow &row : modelRows()) {
        if (!meterVersion.contains(QLatin1String(row.tag))) {
            continue;
        }
        for (int ctl : row.shown) {
            controls.emplace_back(ctl, true);
        }
        if (row.curveFrame != CurveFrame::Untouched) {
            const bool frameShown = row.curveFrame == CurveFrame::Shown || curveType == 3;
            for (int ctl : kCurveFrameControls) {
                controls.emplace_back(ctl, frameShown);
            }
        }
    }
    return controls;
}

bool isListRow(const ReadRow &row) {
    return row.box >= 0 && controlSpec(row.box).kind == ControlKind::List;
}

const std::vector<ReadRow> &refreshRows() {
    static const std::vector<ReadRow> rows = buildRefreshRows();
    return rows;
}

const std::vector<ReadRow> &freqRows() {
    static const std::vector<ReadRow> rows = buildFreqRows();
    return rows;
}

const std::vector<ReadRow> &readoutRows() {
    static const std::vector<ReadRow> rows = buildReadoutRows();
    return rows;
}

const ReadRow &secondTotalRow() {
    static const ReadRow row =
        live(Ctl::Text_tot2, "R 214", 6, shownAs(ValueForm::Text, "Tot2=", "", UnitName::Total),
             kNoSecondTotal);
    return row;
}

ReadRow kFactorRow(const QString &request) {
    ReadRow row = live(Ctl::Text_Kfact, "", 6, shown("Kfact=", UnitName::None, " %"), kNoKFactor);
    row.request = request;
    return row;
}

}  // namespace kestiva::factory
