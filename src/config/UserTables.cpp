/*
 * Holds static tables for the configuration window. There are combo lists with the parameter each
 * choice sets, setter rows that pair a value box with its prompt, parameter, cache field and
 * display recipe, and read rows for settings, live values and the frequency-output boxes. Small
 * builder functions fill ReadRow, SetterRow and BoxRecipe so each table entry stays one call. Each
 * table is built once on first use and returned by reference. kFactorParam and the alarm texts are
 * further lookups used alongside these tables.
 */
#include "config/UserTables.h"

#include <QHash>
#include <utility>

#include "config/ConfigView.h"
#include "shared/SharedState.h"

namespace kestiva::config {

using shared::ParamCache;

namespace {

// Twenty-eight flow units, offered in this order.
const QStringList kFlowUnits = {"SCFM",   "SCFH",   "NM3/hr",  "NM3/min", "Kg/hr", "Kg/min",
                                "Kg/sec", "Lbs/hr", "Lbs/min", "Lbs/sec", "NLPH",  "NLPM",
                                "SMPS",   "NMPS",   "SFPM",    "MMSCFD",  "Lbs/d", "SLPM",
                                "NLPS",   "MSCFD",  "SM3/hr",  "MT/hr",   "NM3/d", "MMSCFM",
                                "SCFD",   "MCFD",   "SM3/M",   "SM3/D"};

// The window's text for a read that got no reply.
const QString kNoResponse = QStringLiteral("no response");

// One combo's entries, its design-time text and the parameter a choice sets. guarded is what
// listGuardedWhileLoading reports.
struct ListInfo {
    QStringList entries;
    QString designText;
    int prm = -1;  // what a choice sets (the code in plain digits); -1: nothing
    bool guarded = false;
};

const QHash<int, ListInfo> &lists() {
    // Keyed by control id. Only the NAMUR, curve-select and curve-type lists have a design text,
    // and only the frequency-output list sets no parameter (-1).
    static const QHash<int, ListInfo> table = {
        {Ctl::cmbOutputSelect,
         {{"None", "Frequency Output", "High Flow Alarm", "Low Flow Alarm",
           "High Temperature Alarm", "Low Temperature Alarm", "System Alarm"},
          {},
          243,
          true}},
        {Ctl::cmbFrequencyOutput,
         {{"Max Flow & Max Frequency", "Pulses per Unit", "Units per Pulses"}, {}, -1, false}},
        {Ctl::Combo_input_select,
         {{"CTC inp=Not used", "CTC inp =Reset Total", "CTC inp =Curve Sel"}, {}, 107, true}},
        {Ctl::Combo_namur, {{"Not used", "3.6 mA", "21 mA"}, "Not used", 249, false}},
        {Ctl::Combo_curve_select,
         {{"Gas Curve 1 Selected", "Gas Curve 2 Selected"}, "Gas Curve Select", 211, false}},
        {Ctl::Combo_curve_type,
         {{"1 tmp curve", "2 tmp curve", "3 tmp curve", "2 gas curve"},
          "Combo_crv_type",
          216,
          false}},
        {Ctl::Combo_flo_unit, {kFlowUnits, {}, 22, true}},
        {Ctl::Combo_temp_unit, {{"Deg F", "Deg C"}, {}, 38, true}},
        {Ctl::Combo_press_unit, {{"mmHG", "PSIA", "Bara"}, {}, 36, true}},
    };
    return table;
}

const ListInfo &listInfo(int ctl) {
    // For an id with no list, the static empty entry gives no entries, an empty design text,
    // parameter -1 and guarded false.
    static const ListInfo none;
    const auto it = lists().constFind(ctl);
    return it == lists().constEnd() ? none : *it;
}

bool curveType3() {
    // Gates the second total and second elapsed-time rows in the live table.
    return shared::meter().CurveType == 3;
}

// Recipes.
BoxRecipe number(UnitName unit = UnitName::None, const QString &suffix = {},
                 const QString &label = {}) {
    // Default form, with an optional unit, suffix and leading label, such as "Max Flow=".
    BoxRecipe r;
    r.label = label;
    r.unit = unit;
    r.suffix = suffix;
    return r;
}

// A Pattern-form recipe whose format string, such as "0.###", controls the decimals shown.
BoxRecipe pattern(const QString &p, UnitName unit = UnitName::None, const QString &suffix = {}) {
    BoxRecipe r;
    r.form = ValueForm::Pattern;
    r.pattern = p;
    r.unit = unit;
    r.suffix = suffix;
    return r;
}

BoxRecipe form(ValueForm f, UnitName unit = UnitName::None, const QString &suffix = {}) {
    BoxRecipe r;
    r.form = f;
    r.unit = unit;
    r.suffix = suffix;
    return r;
}

BoxRecipe decimals(int n, UnitName unit) {
    // For example, decimals(10, U::Area) shows ten fixed decimals in regional form.
    BoxRecipe r = form(ValueForm::RegionalFixed, unit);
    r.decimals = n;
    return r;
}

ReadRow special(int id, std::function<bool()> when = {}) {
    ReadRow r;
    // A row identified only by a special id, with an optional condition; an empty when sets no
    // condition.
    r.special = id;
    r.when = std::move(when);
    return r;
}

// A value's box, and the field it keeps (the window's box rules say what it
// shows without a number of the meter's).
ReadRow read(int box, int prm, double ParamCache::*field, BoxRecipe shown) {
    ReadRow r;
    r.box = box;
    r.prm = prm;
    // field may be nullptr, in which case the row keeps no value in ParamCache.
    r.number = field;
    r.shown = std::move(shown);
    return r;
}

// A live value; failText, when given, in place of "no response".
ReadRow live(int box, int prm, BoxRecipe shown, const QString &failText = {}) {
    // Live values keep no cache field. failText replaces the default no-response text when given.
    ReadRow r = read(box, prm, nullptr, std::move(shown));
    r.failText = failText;
    return r;
}

ReadRow elapsed(int box, int prm) {
    ReadRow r;
    r.box = box;
    // Read through textPrm instead of prm and shown as text with " Hrs" appended.
    r.textPrm = prm;
    r.displayRow = 14;  // the elapsed-time display row
    r.shown = form(ValueForm::Text, UnitName::None, QStringLiteral(" Hrs"));
    return r;
}

ReadRow secondGasCurveChoice(ReadRow r, int other) {
    // Pairs the row's parameter with other under the SecondGasCurve choice, such as 25 with 228
    // for the 20 mA flow span.
    r.otherPrm = other;
    r.choice.when = RequestChoice::When::SecondGasCurve;
    return r;
}

SetterRow setter(int box, const QString &prompt, int prm, double ParamCache::*field,
                 BoxRecipe shown) {
    SetterRow r;
    r.box = box;
    r.prompt = prompt;
    r.prm = prm;
    r.number = field;
    r.shown = std::move(shown);
    return r;
}

SetterRow secondGasCurve(SetterRow r, int other) {
    r.otherPrm = other;
    r.choice.when = RequestChoice::When::SecondGasCurve;
    return r;
}

// The frequency output's setters leave their boxes to UpdateFreqValues.
SetterRow frequency(int box, const QString &prompt, int prm, double ParamCache::*field) {
    // These setters have no read-back of their own and do not write their box;
    // FollowUp::FreqValues goes with them instead.
    SetterRow r = setter(box, prompt, prm, field, {});
    r.from = ReadBack::None;
    r.writesBox = false;
    r.followUp = FollowUp::FreqValues;
    return r;
}

std::vector<SetterRow> buildSetters() {
    using U = UnitName;
    std::vector<SetterRow> rows;
    // Each box appears in only one row, since userSetterRow returns the first match.
    rows.push_back(secondGasCurve(setter(Ctl::Text_20maFlo, "Enter 20 ma value for flow", 25,
                                         &ParamCache::CfgFlow20mA, number(U::Flow)),
                                  228));
    rows.push_back(secondGasCurve(setter(Ctl::Text_4maFlo, "Enter 4 ma value for flow", 26,
                                         &ParamCache::CfgFlow4mA, number(U::Flow)),
                                  229));
    rows.push_back(readBackBlank(setter(Ctl::Text_20matmp, "Enter 20 ma value for temperature", 27,
                                        &ParamCache::CfgTemp20mA, number(U::Temperature))));
    rows.push_back(setter(Ctl::Text_4matmp, "Enter 4 ma value for temperature", 28,
                          &ParamCache::CfgTemp4mA, number(U::Temperature)));
    rows.push_back(setter(Ctl::Text_cutoff, "Enter Cutoff in selected flow unit", 29,
                          &ParamCache::CfgCutoff, number(U::Flow)));
    rows.push_back(setter(Ctl::Text_density, "Enter Gas Density", 43, &ParamCache::CfgDensity,
                          number(U::None, " Kg/M3")));
    rows.push_back(
        setter(Ctl::Text_filter, "filter (0.1-1.0)", 40, &ParamCache::CfgFilter, number()));
    rows.push_back(setter(Ctl::Text_hiflolmt, "Enter Hi Flow Alarm", 102,
                          &ParamCache::CfgHiFlowLimit, number(U::Flow)));
    rows.push_back(setter(Ctl::Text_loflolmt, "Enter Lo Flow Alarm", 103,
                          &ParamCache::CfgLoFlowLimit, number(U::Flow)));
    rows.push_back(setter(Ctl::Text_hitmplmt, "Enter Hi Temp Limit", 104,
                          &ParamCache::CfgHiTempLimit, number(U::Temperature)));
    rows.push_back(readBackBlank(setter(Ctl::Text_lotmplmt, "Enter Lo Temp Limit", 105,
                                        &ParamCache::CfgLoTempLimit, number(U::Temperature))));
    rows.push_back(setter(Ctl::Text_pressure, "Enter reference pressure", 35,
                          &ParamCache::CfgRefPress, number(U::Pressure)));
    SetterRow refTemp = setter(Ctl::Text_ref_temp, "Reference Temperature", 37,
                               &ParamCache::CfgRefTemp, number(U::Temperature));
    refTemp.cut = 10;
    rows.push_back(refTemp);
    SetterRow rtd9 = setter(Ctl::Text_RTD9Max, "Enter RTD9 Max value", 127, &ParamCache::CfgRtd9Max,
                            number(U::None, " Ohm"));
    rtd9.from = ReadBack::SetReply;
    rows.push_back(rtd9);
    // K factor uses 231, with 137 as the alternative under the "KX4 V" tag. This matches
    // kFactorParam, where "KX4 V" maps to 137. No cache field is kept.
    SetterRow kfact = setter(Ctl::Text_kfact, "Enter K factor", 231, nullptr, number());
    kfact.otherPrm = 137;
    kfact.choice = {RequestChoice::When::VersionHasTag, "KX4 V"};
    rows.push_back(kfact);
    SetterRow maxFlow = setter(Ctl::Text_maxflo, "Maximum flow", 44, &ParamCache::CfgMaxFlow,
                               number(U::Flow, {}, "Max Flow="));
    // Unlike the frequency() rows, max flow still writes its own box but shares their FreqValues
    // follow-up.
    maxFlow.followUp = FollowUp::FreqValues;
    rows.push_back(maxFlow);
    rows.push_back(frequency(Ctl::Text_maxfreq, "Enter Max Freq", 30, &ParamCache::CfgMaxFreq));
    rows.push_back(
        frequency(Ctl::Text_pu, "Enter pulse per unit of flow", 114, &ParamCache::CfgPulsePerUnit));
    rows.push_back(frequency(Ctl::Text_up, "Enter unit per pulse of total", 115,
                             &ParamCache::CfgUnitPerPulse));

    // Area and pipe id each name the other box and its recipe. The area box uses 10 decimals as
    // its own recipe and 8 when listed under the pipe id setter.
    rows.push_back(pipeAreaSetter(Ctl::Text_area, U::Area, decimals(10, U::Area), Ctl::Text_pipe_id,
                                  number(U::PipeLength)));
    rows.push_back(pipeIdSetter(Ctl::Text_pipe_id, form(ValueForm::RawNumber, U::PipeLength),
                                Ctl::Text_area, decimals(8, U::PipeArea)));

    // Masked, sent as raw text, and with its own input-box title.
    SetterRow password =
        setter(Ctl::Text_pswd, "Enter new password:", 42, nullptr, form(ValueForm::Masked));
    password.title = "Password setting";
    password.masked = true;
    password.kind = ValueKind::RawText;
    rows.push_back(password);

    SetterRow serial =
        setter(Ctl::Text_serial_nb, "Enter Serial Number", 34, nullptr, form(ValueForm::Text));
    serial.kind = ValueKind::RawText;
    serial.from = ReadBack::SetReply;
    serial.cut = 10;
    // Kept as text in CfgSerialNo rather than as a number.
    serial.text = &ParamCache::CfgSerialNo;
    rows.push_back(serial);
    return rows;
}

const std::vector<SetterRow> &setterRows() {
    // Built once on first call, so row addresses returned by userSetterRow stay valid.
    static const std::vector<SetterRow> rows = buildSetters();
    return rows;
}

std::vector<ReadRow> buildSettingsRows() {
    using U = UnitName;
    std::vector<ReadRow> rows;
    // Rows run in this order. The span rows, NAMUR list and span labels are gated by spansRead.
    rows.push_back(special(Special::UnitLists));
    rows.push_back(read(Ctl::Text_cutoff, 29, &ParamCache::CfgCutoff, number(U::Flow)));
    rows.push_back(read(Ctl::Text_area, 32, &ParamCache::CfgPipeArea, number(U::Area)));
    rows.push_back(special(Special::PipeId));
    rows.push_back(read(Ctl::Text_pressure, 35, &ParamCache::CfgRefPress, number(U::Pressure)));
    rows.push_back(
        cutToTen(read(Ctl::Text_ref_temp, 37, &ParamCache::CfgRefTemp, number(U::Temperature))));
    rows.push_back(read(Ctl::Text_filter, 40, &ParamCache::CfgFilter, pattern("0.0")));
    rows.push_back(read(Ctl::Text_density, 43, &ParamCache::CfgDensity, number(U::None, " Kg/M3")));
    ReadRow serial = read(Ctl::Text_serial_nb, 34, nullptr, form(ValueForm::Text));
    serial.text = &ParamCache::CfgSerialNo;
    rows.push_back(serial);
    rows.push_back(read(Ctl::Text_RTD9Max, 127, &ParamCache::CfgRtd9Max, number(U::None, " ohm")));
    rows.push_back(read(Ctl::Text_hiflolmt, 102, &ParamCache::CfgHiFlowLimit, number(U::Flow)));
    rows.push_back(read(Ctl::Text_loflolmt, 103, &ParamCache::CfgLoFlowLimit, number(U::Flow)));
    rows.push_back(cutToTen(
        read(Ctl::Text_hitmplmt, 104, &ParamCache::CfgHiTempLimit, number(U::Temperature))));
    rows.push_back(cutToTen(
        read(Ctl::Text_lotmplmt, 105, &ParamCache::CfgLoTempLimit, number(U::Temperature))));
    rows.push_back(special(Special::CurveType));
    rows.push_back(special(Special::GasCurve));
    ReadRow span20 = secondGasCurveChoice(
        read(Ctl::Text_20maFlo, 25, &ParamCache::CfgFlow20mA, number(U::Flow)), 228);
    span20.when = spansRead;
    rows.push_back(span20);
    ReadRow span4 = secondGasCurveChoice(
        read(Ctl::Text_4maFlo, 26, &ParamCache::CfgFlow4mA, number(U::Flow)), 229);
    span4.when = spansRead;
    rows.push_back(span4);
    rows.push_back(special(Special::NamurList, spansRead));
    rows.push_back(special(Special::SpanLabels, spansRead));
    rows.push_back(read(Ctl::Text_20matmp, 27, &ParamCache::CfgTemp20mA, number(U::Temperature)));
    rows.push_back(read(Ctl::Text_4matmp, 28, &ParamCache::CfgTemp4mA, number(U::Temperature)));
    const ReadRow password = read(Ctl::Text_pswd, 42, nullptr, form(ValueForm::Masked));
    rows.push_back(password);
    rows.push_back(special(Special::InputList));
    rows.push_back(special(Special::OutputList));
    rows.push_back(special(Special::FreqValues));
    ReadRow version = read(Ctl::Text_main_version, 23, nullptr, form(ValueForm::Text));
    version.digits = link::Digits::Plain;  // "R 23"
    rows.push_back(version);
    rows.push_back(password);  // read twice
    rows.push_back(special(Special::KFactor));
    return rows;
}

std::vector<ReadRow> buildLiveRows() {
    using U = UnitName;
    std::vector<ReadRow> rows;
    // CSV uses 15, with 234 as the alternative under the "KX5" tag.
    ReadRow csv = live(Ctl::Text_csv, 15, pattern("0.00000", U::None, " V"));
    csv.otherPrm = 234;
    csv.choice = {RequestChoice::When::VersionHasTag, "KX5"};
    rows.push_back(csv);
    rows.push_back(elapsed(Ctl::Text_elapsed, 21));
    rows.push_back(live(Ctl::Text_tsi, 117, pattern("0.000000", U::None, " V")));
    rows.push_back(live(Ctl::Text_tsv, 118, pattern("0.000000", U::None, " Amps")));
    rows.push_back(live(Ctl::Text_res, 120, pattern("0.##", U::None, " Ohm")));
    rows.push_back(live(Ctl::Text_vel, 7, pattern("0.##", U::Velocity)));
    rows.push_back(live(Ctl::Text_flo_eng, 0, pattern("0.###", U::Flow)));
    rows.push_back(live(Ctl::Text_total, 20, form(ValueForm::Total, U::Total)));
    rows.push_back(special(Special::SecondTotal));
    BoxRecipe total2 = form(ValueForm::Total, U::Total);
    // A Total-form recipe that also carries a "0.###" pattern.
    total2.pattern = "0.###";
    ReadRow second = live(Ctl::Text_total2, 214, total2);
    // Both second-total rows are skipped unless the meter's curve type is 3.
    second.when = curveType3;
    rows.push_back(second);
    ReadRow elapsed2 = elapsed(Ctl::Text_elp2, 215);
    elapsed2.when = curveType3;
    rows.push_back(elapsed2);
    rows.push_back(live(Ctl::Text_temp, 12, pattern("0.##", U::Temperature)));
    // The alarm row's failure text is capitalized, unlike the default "no response".
    rows.push_back(live(Ctl::Text_alarm, 13, form(ValueForm::Text), "No response"));
    return rows;
}

// The frequency output's boxes, the read-back of its setters.
std::vector<ReadRow> buildFreqRows() {
    // Only max frequency keeps a cache field; the other three boxes are display-only read-backs.
    return {
        read(Ctl::Text_maxfreq, 30, &ParamCache::CfgMaxFreq,
             number(UnitName::None, " Hz", "Max Freq=")),
        read(Ctl::Text_maxflo, 44, nullptr, number(UnitName::Flow, {}, "Max Flow=")),
        read(Ctl::Text_pu, 114, nullptr, number(UnitName::None, {}, "Pulse per Unit=")),
        read(Ctl::Text_up, 115, nullptr, number(UnitName::None, {}, "Unit per Pulse=")),
    };
}

}  // namespace

const QString &noResponseText() {
    return kNoResponse;
}

const QStringList &listEntries(int ctl) {
    // These four accessors all go through listInfo, so an id without a list gets empty or default
    // values rather than a failure.
    return listInfo(ctl).entries;
}

QString listDesignText(int ctl) {
    return listInfo(ctl).designText;
}

int listParam(int ctl) {
    return listInfo(ctl).prm;
}

bool listGuardedWhileLoading(int ctl) {
    return listInfo(ctl).guarded;
}

const QStringList &configAlarmTexts() {
    // Sixteen alarm texts, kept in this order.
    static const QStringList texts = {
        "System Initializing",
        "Flow over high limit",
        "Flow below low limit",
        "Temperature over high limit",
        "Temperature below low limit",
        "Sensor out of range",
        "Velocity flow not in cal table",
        "Check settings",
        "In simulation mode",
        "Frequency output out of range",
        "4-20 mA flow rate out of range",
        "4-20 mA temperature out of range",
        "Meter Busy",
        "Sensor Bridge Shutdown",
        "Database Error",
        "Error with Total",
    };
    return texts;
}

int kFactorParam(const QString &meterVersion) {
    // The first tag found in the version string wins, for example "KX5 V1" gives 231. A version
    // matching no tag gives -1.
    static const std::pair<const char *, int> kTags[] = {
        {"KX4 V", 137}, {"KX4 G.r", 231}, {"KX4 S", 231}, {"KX4 G", 231},
        {"Vr", 137},    {"KX5 V", 231},   {"KX4B", 231},
    };
    for (const auto &[tag, prm] : kTags) {
        if (meterVersion.contains(QLatin1String(tag))) {
            return prm;
        }
    }
    return -1;
}

const SetterRow *userSetterRow(int box) {
    // Linear search. It returns nullptr for a box with no setter.
    for (const SetterRow &row : setterRows()) {
        if (row.box == box) {
            return &row;
        }
    }
    return nullptr;
}

const std::vector<int> &userSetterBoxes() {
    // Built once, in setterRows order.
    static const std::vector<int> boxes = [] {
        std::vector<int> b;
        for (const SetterRow &row : setterRows()) {
            b.push_back(row.box);
        }
        return b;
    }();
    return boxes;
}

bool spansRead() {
    const shared::MeterIdentity &m = shared::meter();
    // For example, curve type 1 gives true. Curve type 3 with CurveSelect 2 gives false, so the
    // span rows are skipped.
    return m.CurveType != 3 || m.CurveSelect == 0 || m.CurveSelect == 1;
}

const std::vector<ReadRow> &settingsRows() {
    // Each of these three tables is built on its first call and kept for the program's life.
    static const std::vector<ReadRow> rows = buildSettingsRows();
    return rows;
}

const std::vector<ReadRow> &liveRows() {
    static const std::vector<ReadRow> rows = buildLiveRows();
    return rows;
}

const std::vector<ReadRow> &freqRows() {
    static const std::vector<ReadRow> rows = buildFreqRows();
    return rows;
}

}  // namespace kestiva::config
