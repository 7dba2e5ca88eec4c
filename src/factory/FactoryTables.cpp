/*
 * Holds the factory window's fixed data: the meter models, told apart by tags found in the version
 * text, and the read tables that the configuration walker runs. baseList and modelRows feed two
 * things: cfgSaveListFor, which builds the backup file's parameter list, and modelControls, which
 * says what the load shows or hides. The refresh, frequency and readout tables are built once, on
 * first use, from the small row builders in the anonymous namespace. Conditions such as kx5 or g5b
 * are lambdas, so they check the version text each time a row is walked, not when the table is
 * built.
 */
#include "factory/FactoryTables.h"

#include <QStringList>

#include "config/UserTables.h"
#include "config/ValueText.h"
#include "factory/FactoryControls.h"
#include "shared/SharedState.h"

namespace kestiva::factory {

using config::BoxRecipe;
using config::cutToTen;
using config::ReadRow;
using config::RequestChoice;
using config::UnitName;
using config::ValueForm;
using shared::ParamCache;

bool versionHas(const char *tag) {
    // The match is case-sensitive and may fall anywhere in the text, so "KX5" also matches any
    // longer tag that contains it.
    return shared::meter().MeterVersion.contains(QLatin1String(tag));
}

bool versionHasAny(std::initializer_list<const char *> tags) {
    // Stops at the first tag that matches; an empty list gives false.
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
    // The range includes both ends; when first is greater than last the result is empty.
    for (int n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int> &b) {
    // a is taken by value, so the caller's vector is left alone and the appended copy is returned.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<int> &baseList() {
    // 29 listed numbers, then 40 from range(60, 99), then 18 more: 87 in all, every one below 128,
    // where the model numbers start.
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
    // A substring looked for in the meter's version text; more than one row can match the same
    // text.
    const char *tag;
    std::vector<int> numbers;
    // Controls that modelControls reports as shown when the tag matches.
    std::vector<int> shown;
    CurveFrame curveFrame = CurveFrame::Untouched;
};

const std::vector<ModelRow> &modelRows() {
    static const std::vector<ModelRow> rows = [] {
        // Shared by the KX5 row and the KX4B V2 row; KX4B V2 adds 277 to 279 after it.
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

// The frame and the three second-curve boxes; a row whose curveFrame is not Untouched shows or
// hides all four together.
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

// A read of prm into its box (and field), when `when` holds.
ReadRow read(int box, int prm, double ParamCache::*field, BoxRecipe recipe,
             std::function<bool()> when = {}) {
    ReadRow r;
    r.box = box;
    r.prm = prm;
    r.number = field;
    r.shown = std::move(recipe);
    r.when = std::move(when);
    return r;
}

// The read written with plain digits ("R 23").
ReadRow plainDigits(ReadRow r) {
    r.digits = link::Digits::Plain;
    return r;
}

// A list's code: the value's first character.
ReadRow listRead(int list, int prm, std::function<bool()> when = {}) {
    // cut = 1 keeps only the first character of the reply, which is the list's code; no cache
    // field is set and the label is empty.
    ReadRow r = read(list, prm, nullptr, shownAs(ValueForm::Text, ""), std::move(when));
    r.cut = 1;
    return r;
}

ReadRow special(int id) {
    ReadRow r;
    // Only the id is set; the core runs this step itself instead of sending a read.
    r.special = id;
    return r;
}

// A live value; failText, when given, in place of the label and "no
// response" for a read without reply.
ReadRow live(int box, int prm, BoxRecipe recipe, const QString &failText = {}) {
    ReadRow r = read(box, prm, nullptr, std::move(recipe));
    // An empty failText leaves the row's default wording in place.
    if (!failText.isEmpty()) {
        r.failText = failText;
    }
    return r;
}

std::vector<ReadRow> buildRefreshRows() {
    using U = UnitName;
    // Checked when the row is walked, so the version read at that moment decides whether the
    // second-gas boxes are read.
    const auto g5b = [] { return versionHasAny({"KX4 G", "KX5", "KX4B"}); };
    const auto s5b = [] { return versionHasAny({"KX4 S", "KX5", "KX4B"}); };
    ReadRow serial = read(Ctl::Text_serial_nb, 34, nullptr, shownAs(ValueForm::Text, "Serial Nb="));
    // The serial number goes into the text field CfgSerialNo, not into a double field, so it is
    // set after read() is built.
    serial.text = &ParamCache::CfgSerialNo;
    // Order matters: PipeId must follow the area read (032), and FreqValues runs after the
    // temperature counts. Both the 047 row and the 235 row name CfgAdcFactor; on a KX5, 235 comes
    // later in the walk.
    return {
        special(Special::UnitLists),
        listRead(Ctl::Combo_dsp1l1, 52),
        listRead(Ctl::Combo_dsp1l2, 53),
        listRead(Ctl::Combo_dsp2l1, 54),
        listRead(Ctl::Combo_dsp2l2, 55),
        listRead(Ctl::Combo_dsp_alt, 56),
        read(Ctl::Text_cutoff, 29, &ParamCache::CfgCutoff, shown("Cuttoff=", U::Flow)),
        read(Ctl::Text_area, 32, &ParamCache::CfgPipeArea, shown("Pipe Area=", U::Area)),
        special(Special::PipeId),
        read(Ctl::Text_pressure, 35, &ParamCache::CfgRefPress,
             shown("Ref Pressure = ", U::Pressure)),
        cutToTen(read(Ctl::Text_ref_temp, 37, &ParamCache::CfgRefTemp,
                      shown("Ref Temp=", U::Temperature))),
        read(Ctl::Text_filter, 40, &ParamCache::CfgFilter, shown("Filter=")),
        read(Ctl::Text_density, 43, &ParamCache::CfgDensity,
             shown("Gas Density=", U::None, " Kg/M3")),
        read(Ctl::Text_maxflo, 44, &ParamCache::CfgMaxFlow, shown("Max Flow=", U::Flow)),
        serial,
        read(Ctl::Text_adc_factor, 47, &ParamCache::CfgAdcFactor,
             shownAs(ValueForm::Pattern, "AdcF=", "#.000000e-0")),
        read(Ctl::Text_adc24_cv, 235, &ParamCache::CfgAdcFactor,
             shownAs(ValueForm::Pattern, "Adc24F=", "#.0000000e-0"), kx5),
        read(Ctl::Text_tsi_ratio, 126, &ParamCache::CfgTsiRatio, shown("Tsi ratio=")),
        read(Ctl::Text_rtd9_ratio, 245, nullptr,
             shownAs(ValueForm::Pattern, "RTD9_ratio=", "#.0000000e-0"), kx5),
        read(Ctl::Text_RTD9Max, 127, &ParamCache::CfgRtd9Max, shown("RTD9Max=", U::None, " ohm")),
        read(Ctl::Text_Rx, 113, nullptr, shown("Rx=", U::None, " 0hm")),
        read(Ctl::Text_hiflolmt, 102, &ParamCache::CfgHiFlowLimit,
             shown("Hi Flow Alarm=", U::Flow)),
        read(Ctl::Text_loflolmt, 103, &ParamCache::CfgLoFlowLimit,
             shown("Lo Flow Alarm=", U::Flow)),
        cutToTen(read(Ctl::Text_hitmplmt, 104, &ParamCache::CfgHiTempLimit,
                      shown("Hi Temp Alarm=", U::Temperature))),
        cutToTen(read(Ctl::Text_lotmplmt, 105, &ParamCache::CfgLoTempLimit,
                      shown("Lo Temp Alarm=", U::Temperature))),
        read(Ctl::Text_20maFlo, 25, &ParamCache::CfgFlow20mA, shown("20 ma Flo=", U::Flow)),
        read(Ctl::Text_4maFlo, 26, &ParamCache::CfgFlow4mA, shown("4 ma Flo=", U::Flow)),
        cutToTen(
            read(Ctl::Text_20maflocnt, 49, &ParamCache::CfgFlow20mACount, shown("20 ma Flo Cnt="))),
        cutToTen(
            read(Ctl::Text_4maflocnt, 48, &ParamCache::CfgFlow4mACount, shown("4 ma Flo Cnt="))),
        read(Ctl::Text_20matmp, 27, &ParamCache::CfgTemp20mA, shown("20 ma Temp=", U::Temperature)),
        read(Ctl::Text_4matmp, 28, &ParamCache::CfgTemp4mA, shown("4 ma Temp=", U::Temperature)),
        cutToTen(
            read(Ctl::Text_20matmpcnt, 51, &ParamCache::CfgTemp20mACount, shown("20 ma Cnt="))),
        cutToTen(read(Ctl::Text_4matmpcnt, 50, &ParamCache::CfgTemp4mACount, shown("4 ma Cnt="))),
        special(Special::FreqValues),
        cutToTen(read(Ctl::Text_hires, 109, &ParamCache::CfgHiResPoint,
                      shown("HiRes=", U::None, " Ohm"))),
        cutToTen(read(Ctl::Text_lores, 110, &ParamCache::CfgLoResPoint,
                      shown("LoRes=", U::None, " Ohm"))),
        cutToTen(read(Ctl::Text_hitmp, 111, &ParamCache::CfgHiTempPoint,
                      shown("HiTemp=", U::None, " F"))),
        cutToTen(read(Ctl::Text_lotmp, 112, &ParamCache::CfgLoTempPoint,
                      shown("LoTemp=", U::None, " F"))),
        read(Ctl::Text_pswd, 42, nullptr, shownAs(ValueForm::Masked, "Password=")),
        read(Ctl::Text_flosim, 45, nullptr, shownAs(ValueForm::Text, "Flo=")),
        read(Ctl::Text_temp_sim, 46, nullptr, shownAs(ValueForm::Text, "Temp=")),
        read(Ctl::Text_csvsim, 58, nullptr, shownAs(ValueForm::Text, "Csv=")),
        listRead(Ctl::Combo_input_select, 107),
        listRead(Ctl::Combo_output_select, 243),
        plainDigits(read(Ctl::Text_main_version, 23, nullptr, shownAs(ValueForm::Text, ""))),
        read(Ctl::Text_2gs_20ma, 228, nullptr, shown("20 ma =", U::Flow), g5b),
        read(Ctl::Text_2gs_4ma, 229, nullptr, shown("4 ma=", U::Flow), g5b),
        read(Ctl::Text_2gs_dns, 116, nullptr, shown("Dns=", U::None, " Kg/M3"), g5b),
        listRead(Ctl::Combo_curve_type, 216, s5b),
    };
}

std::vector<ReadRow> buildFreqRows() {
    using U = UnitName;
    // With the flow unit code outside the tables the maximum flow's box
    // stays, and the pulse values are not read.
    const auto flowCodeKnown = [] { return config::unitCodeInTable(U::Flow); };
    return {
        read(Ctl::Text_maxfreq, 30, &ParamCache::CfgMaxFreq, shown("Max Freq=", U::None, " Hz")),
        read(Ctl::Text_maxflo, 44, nullptr, shown("Max Flow=", U::Flow)),
        read(Ctl::Text_pu, 114, nullptr, shown("Pulse per Unit="), flowCodeKnown),
        read(Ctl::Text_up, 115, nullptr, shown("Unit per Pulse="), flowCodeKnown),
    };
}

std::vector<ReadRow> buildReadoutRows() {
    using U = UnitName;
    ReadRow csv = live(Ctl::Text_csv, 15, shown("Csv=", U::None, " V"));
    // With the KX5 tag, the choice makes the Csv box use parameter 234 in place of 015.
    csv.otherPrm = 234;
    csv.choice = {RequestChoice::When::VersionHasTag, QStringLiteral("KX5")};
    // Two specials sit among the live reads: SecondTotal after Tot, and KFactor at the end; the
    // core fills them from secondTotalRow and kFactorRow.
    return {
        csv,
        live(Ctl::Text_tsi, 117, shown("Tsi=", U::None, " V")),
        live(Ctl::Text_res, 120, shown("Res=", U::None, " Ohm")),
        live(Ctl::Text_vel, 8, shown("Vel@ref=", U::None, " m/hr")),
        live(Ctl::Text_flo_eng, 0, shown("Flo@ref=", U::Flow)),
        live(Ctl::Text_total, 20, shownAs(ValueForm::TotalNumber, "Tot=", "", U::Total)),
        special(Special::SecondTotal),
        live(Ctl::Text_temp, 12, shownAs(ValueForm::Pattern, "Temp=", "0.##", U::Temperature)),
        live(Ctl::Text_alarm, 13, shownAs(ValueForm::Text, "Alarm:"), "Alarm=no response"),
        special(Special::KFactor),
    };
}

}  // namespace

const config::BoxRules &factoryWording() {
    // Built once; noReply supplies the "no response" wording, and labelled makes each box show its
    // label before the value.
    static const config::BoxRules rules = [] {
        config::BoxRules r;
        r.noReply = config::noResponseText();
        r.labelled = true;
        return r;
    }();
    return rules;
}

QString cfgSaveListFor(const QString &meterVersion) {
    QStringList numbers;
    auto append = [&numbers](const std::vector<int> &list) {
        for (int n : list) {
            // Each number is padded to three digits: 22 becomes "022", 137 stays "137".
            numbers << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        }
    };
    append(baseList());
    // Every matching row adds its numbers, and duplicates are not removed. "KX4 V…" gives the 87
    // base numbers plus "137", 88 entries in all.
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
        // Pairs come in row order and are not merged, so when two rows match, a later pair for the
        // same control follows an earlier one.
        for (int ctl : row.shown) {
            controls.emplace_back(ctl, true);
        }
        if (row.curveFrame != CurveFrame::Untouched) {
            // Shown always shows the frame; ByCurveType shows it only when curveType is 3. A KX5
            // with curve type 2 gives its seven controls as shown, then the four frame controls as
            // hidden.
            const bool frameShown = row.curveFrame == CurveFrame::Shown || curveType == 3;
            for (int ctl : kCurveFrameControls) {
                controls.emplace_back(ctl, frameShown);
            }
        }
    }
    return controls;
}

bool isListRow(const ReadRow &row) {
    // A row with a negative box skips the control lookup and is never counted as a list.
    return row.box >= 0 && controlSpec(row.box).kind == ControlKind::List;
}

const std::vector<ReadRow> &refreshRows() {
    // Built on the first call and kept for the program's life; the same holds for the two tables
    // below.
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
    static const ReadRow row = [] {
        // Parameter 214 is shown as a raw number with the total unit; with no reply, the whole box
        // shows kNoSecondTotal.
        ReadRow r =
            live(Ctl::Text_tot2, 214, shownAs(ValueForm::RawNumber, "Tot2=", "", UnitName::Total),
                 kNoSecondTotal);
        r.withBlank = true;  // the text shows the blank before the value
        return r;
    }();
    return row;
}

ReadRow kFactorRow(int prm) {
    // Built anew on each call, because the parameter depends on the model; with no reply the box
    // shows kNoKFactor.
    return live(Ctl::Text_Kfact, prm, shown("Kfact=", UnitName::None, " %"), kNoKFactor);
}

}  // namespace kestiva::factory
