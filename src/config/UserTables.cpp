#include "config/UserTables.h"

#include <QHash>
#include <utility>

#include "config/ConfigView.h"
#include "shared/SharedState.h"

namespace kestiva::config {

using shared::ParamCache;

namespace {

const QStringList kFlowUnits = {"SCFM",   "SCFH",   "NM3/hr",  "NM3/min", "Kg/hr", "Kg/min",
                                "Kg/sec", "Lbs/hr", "Lbs/min", "Lbs/sec", "NLPH",  "NLPM",
                                "SMPS",   "NMPS",   "SFPM",    "MMSCFD",  "Lbs/d", "SLPM",
                                "NLPS",   "MSCFD",  "SM3/hr",  "MT/hr",   "NM3/d", "MMSCFM",
                                "SCFD",   "MCFD",   "SM3/M",   "SM3/D"};

struct ListInfo {
    QStringList entries;
    QString designText;
    QString setPrefix;
    bool guarded = false;
};

const QHash<int, ListInfo> &lists() {
    static const QHash<int, ListInfo> table = {
        {Ctl::cmbOutputSelect,
         {{"None", "Frequency Output", "High Flow Alarm", "Low Flow Alarm",
           "High Temperature Alarm", "Low Temperature Alarm", "System Alarm"},
          {},
          "S 243 ",
          false}},
        {Ctl::cmbFrequencyOutput,
         {{"Max Flow & Max Frequency", "Pulses per Unit", "Units per Pulses"}, {}, {}, false}},
        {Ctl::Combo_input_select,
         {{"CTC inp=Not used", "CTC inp =Reset Total", "CTC inp =Curve Sel"}, {}, "S 107 ", true}},
        {Ctl::Combo_namur, {{"Not used", "3.6 mA", "21 mA"}, "Not used", "S 249 ", false}},
        {Ctl::Combo_curve_select,
         {{"Gas Curve 1 Selected", "Gas Curve 2 Selected"}, "Gas Curve Select", "S 211 ", false}},
        {Ctl::Combo_curve_type,
         {{"1 tmp curve", "2 tmp curve", "3 tmp curve", "2 gas curve"},
          "Combo_crv_type",
          "S 216 ",
          false}},
        {Ctl::Combo_flo_unit, {kFlowUnits, {}, "S 22 ", true}},
        {Ctl::Combo_temp_unit, {{"Deg F", "Deg C"}, {}, "S 38 ", true}},
        {Ctl::Combo_press_unit, {{"mmHG", "PSIA", "Bara"}, {}, "S 36 ", true}},
    };
    return table;
}

const ListInfo &listInfo(int ctl) {
    static const ListInfo none;
    const auto it = lists().constFind(ctl);
    return it == lists().constEnd() ? none : *it;
}

bool curveType3() {
    return shared::meter().CurveType == 3;
}

// Recipes.
BoxRecipe number(UnitName unit = UnitName::None, const QString &suffix = {},
                 const QString &label = {}) {
    BoxRecipe r;
    r.label = label;
    r.unit = unit;
    r.suffix = suffix;
    return r;
}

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
    BoxRecipe r = form(ValueForm::RegionalFixed, unit);
    r.decimals = n;
    return r;
}

ReadRow special(int id, std::function<bool()> when = {}) {
    ReadRow r;
    r.special = id;
    r.when = std::move(when);
    return r;
}

ReadRow read(int box, const QString &request, double ParamCache::*field, BoxRecipe shown,
             int cut = 0) {
    ReadRow r;
    r.box = box;
    r.request = request;
    r.number = field;
    r.shown = std::move(shown);
    r.cut = cut;
    return r;
}

// A live value: its column, and "no response" when the exchange fails.
ReadRow live(int box, const QString &request, int column, BoxRecipe shown,
             const QString &failText = QStringLiteral("no response")) {
    ReadRow r = read(box, request, nullptr, std::move(shown));
    r.column = column;
    r.failText = failText;
    return r;
}

ReadRow elapsed(int box, int prm) {
    ReadRow r;
    r.box = box;
    r.textPrm = prm;
    r.displayRow = 14;  // the elapsed-time display row
    r.shown = form(ValueForm::Text, UnitName::None, QStringLiteral(" Hrs"));
    return r;
}

ReadRow secondGasCurveChoice(ReadRow r, const QString &other) {
    r.otherRequest = other;
    r.choice.when = RequestChoice::When::SecondGasCurve;
    return r;
}

// Setter rows.
SetterRow setter(int box, const QString &prompt, const QString &prefix, const QString &readBack,
                 double ParamCache::*field, BoxRecipe shown) {
    SetterRow r;
    r.box = box;
    r.prompt = prompt;
    r.setPrefix = prefix;
    r.readBack = readBack;
    r.number = field;
    r.shown = std::move(shown);
    return r;
}

SetterRow secondGasCurve(SetterRow r, const QString &prefix, const QString &readBack) {
    r.otherSetPrefix = prefix;
    r.otherReadBack = readBack;
    r.choice.when = RequestChoice::When::SecondGasCurve;
    return r;
}

// The frequency output's setters leave their boxes to UpdateFreqValues.
SetterRow frequency(int box, const QString &prompt, const QString &prefix,
                    double ParamCache::*field) {
    SetterRow r = setter(box, prompt, prefix, {}, field, {});
    r.from = ReadBack::None;
    r.writesBox = false;
    r.followUp = FollowUp::FreqValues;
    return r;
}

std::vector<SetterRow> buildSetters() {
    using U = UnitName;
    std::vector<SetterRow> rows;
    rows.push_back(secondGasCurve(setter(Ctl::Text_20maFlo, "Enter 20 ma value for flow", "S 025 ",
                                         "R 025", &ParamCache::CfgFlow20mA, number(U::Flow)),
                                  "S 228 ", "R 228"));
    rows.push_back(secondGasCurve(setter(Ctl::Text_4maFlo, "Enter 4 ma value for flow", "S 026 ",
                                         "R 026", &ParamCache::CfgFlow4mA, number(U::Flow)),
                                  "S 229 ", "R 229"));
    rows.push_back(setter(Ctl::Text_20matmp, "Enter 20 ma value for temperature", "S 027 ",
                          "R 027 ", &ParamCache::CfgTemp20mA, number(U::Temperature)));
    rows.push_back(setter(Ctl::Text_4matmp, "Enter 4 ma value for temperature", "S 028 ", "R 028",
                          &ParamCache::CfgTemp4mA, number(U::Temperature)));
    rows.push_back(setter(Ctl::Text_cutoff, "Enter Cutoff in selected flow unit", "S 029 ", "R 029",
                          &ParamCache::CfgCutoff, number(U::Flow)));
    rows.push_back(setter(Ctl::Text_density, "Enter Gas Density", "S 043 ", "R 043",
                          &ParamCache::CfgDensity, number(U::None, " Kg/M3")));
    rows.push_back(setter(Ctl::Text_filter, "filter (0.1-1.0)", "S 040 ", "R 040",
                          &ParamCache::CfgFilter, number()));
    rows.push_back(setter(Ctl::Text_hiflolmt, "Enter Hi Flow Alarm", "S 102 ", "R 102",
                          &ParamCache::CfgHiFlowLimit, number(U::Flow)));
    rows.push_back(setter(Ctl::Text_loflolmt, "Enter Lo Flow Alarm", "S 103 ", "R 103",
                          &ParamCache::CfgLoFlowLimit, number(U::Flow)));
    rows.push_back(setter(Ctl::Text_hitmplmt, "Enter Hi Temp Limit", "S 104 ", "R 104",
                          &ParamCache::CfgHiTempLimit, number(U::Temperature)));
    rows.push_back(setter(Ctl::Text_lotmplmt, "Enter Lo Temp Limit", "S 105 ", "R 105 ",
                          &ParamCache::CfgLoTempLimit, number(U::Temperature)));
    rows.push_back(setter(Ctl::Text_pressure, "Enter reference pressure", "S 035 ", "R 035",
                          &ParamCache::CfgRefPress, number(U::Pressure)));
    SetterRow refTemp = setter(Ctl::Text_ref_temp, "Reference Temperature", "S 037 ", "R 037",
                               &ParamCache::CfgRefTemp, number(U::Temperature));
    refTemp.cut = 10;
    rows.push_back(refTemp);
    SetterRow rtd9 = setter(Ctl::Text_RTD9Max, "Enter RTD9 Max value", "S 127 ", {},
                            &ParamCache::CfgRtd9Max, number(U::None, " Ohm"));
    rtd9.from = ReadBack::SetReply;
    rows.push_back(rtd9);
    SetterRow kfact =
        setter(Ctl::Text_kfact, "Enter K factor", "S 231 ", "R 231", nullptr, number());
    kfact.otherSetPrefix = "S 137 ";
    kfact.otherReadBack = "R 137";
    kfact.choice = {RequestChoice::When::VersionHasTag, "KX4 V"};
    rows.push_back(kfact);
    SetterRow maxFlow = setter(Ctl::Text_maxflo, "Maximum flow", "S 044 ", "R 044",
                               &ParamCache::CfgMaxFlow, number(U::Flow, {}, "Max Flow="));
    maxFlow.followUp = FollowUp::FreqValues;
    rows.push_back(maxFlow);
    rows.push_back(
        frequency(Ctl::Text_maxfreq, "Enter Max Freq", "S 030 ", &ParamCache::CfgMaxFreq));
    rows.push_back(frequency(Ctl::Text_pu, "Enter pulse per unit of flow", "S 114 ",
                             &ParamCache::CfgPulsePerUnit));
    rows.push_back(frequency(Ctl::Text_up, "Enter unit per pulse of total", "S 115 ",
                             &ParamCache::CfgUnitPerPulse));

    rows.push_back(pipeAreaSetter(Ctl::Text_area, U::Area, decimals(10, U::Area), Ctl::Text_pipe_id,
                                  number(U::PipeLength)));
    rows.push_back(pipeIdSetter(Ctl::Text_pipe_id, form(ValueForm::Text, U::PipeLength),
                                Ctl::Text_area, decimals(8, U::PipeArea)));

    SetterRow password = setter(Ctl::Text_pswd, "Enter new password:", "S 042 ", "R 042", nullptr,
                                form(ValueForm::Masked));
    password.title = "Password setting";
    password.masked = true;
    password.kind = ValueKind::RawText;
    rows.push_back(password);

    SetterRow serial = setter(Ctl::Text_serial_nb, "Enter Serial Number", "S 034 ", {}, nullptr,
                              form(ValueForm::Text));
    serial.kind = ValueKind::RawText;
    serial.from = ReadBack::SetReply;
    serial.cut = 10;
    serial.text = &ParamCache::CfgSerialNo;
    rows.push_back(serial);
    return rows;
}

const std::vector<SetterRow> &setterRows() {
    static const std::vector<SetterRow> rows = buildSetters();
    return rows;
}

std::vector<ReadRow> buildSettingsRows() {
    using U = UnitName;
    std::vector<ReadRow> rows;
    rows.push_back(special(Special::UnitLists));
    rows.push_back(read(Ctl::Text_cutoff, "R 029", &ParamCache::CfgCutoff, number(U::Flow)));
    rows.push_back(read(Ctl::Text_area, "R 032", &ParamCache::CfgPipeArea, number(U::Area)));
    rows.push_back(special(Special::PipeId));
    rows.push_back(
        read(Ctl::Text_pressure, "R 035", &ParamCache::CfgRefPress, number(U::Pressure)));
    rows.push_back(
        read(Ctl::Text_ref_temp, "R 037", &ParamCache::CfgRefTemp, number(U::Temperature), 10));
    rows.push_back(read(Ctl::Text_filter, "R 040", &ParamCache::CfgFilter, pattern("0.0")));
    rows.push_back(
        read(Ctl::Text_density, "R 043", &ParamCache::CfgDensity, number(U::None, " Kg/M3")));
    ReadRow serial = read(Ctl::Text_serial_nb, "R 034", nullptr, form(ValueForm::Text));
    serial.text = &ParamCache::CfgSerialNo;
    rows.push_back(serial);
    rows.push_back(
        read(Ctl::Text_RTD9Max, "R 127", &ParamCache::CfgRtd9Max, number(U::None, " ohm")));
    rows.push_back(read(Ctl::Text_hiflolmt, "R 102", &ParamCache::CfgHiFlowLimit, number(U::Flow)));
    rows.push_back(read(Ctl::Text_loflolmt, "R 103", &ParamCache::CfgLoFlowLimit, number(U::Flow)));
    rows.push_back(
        read(Ctl::Text_hitmplmt, "R 104", &ParamCache::CfgHiTempLimit, number(U::Temperature), 10));
    rows.push_back(
        read(Ctl::Text_lotmplmt, "R 105", &ParamCache::CfgLoTempLimit, number(U::Temperature), 10));
    rows.push_back(special(Special::CurveType));
    rows.push_back(special(Special::GasCurve));
    ReadRow span20 = secondGasCurveChoice(
        read(Ctl::Text_20maFlo, "R 025", &ParamCache::CfgFlow20mA, number(U::Flow)), "R 228");
    span20.when = spansRead;
    rows.push_back(span20);
    ReadRow span4 = secondGasCurveChoice(
        read(Ctl::Text_4maFlo, "R 026", &ParamCache::CfgFlow4mA, number(U::Flow)), "R 229");
    span4.when = spansRead;
    rows.push_back(span4);
    rows.push_back(special(Special::NamurList, spansRead));
    rows.push_back(special(Special::SpanLabels, spansRead));
    rows.push_back(
        read(Ctl::Text_20matmp, "R 027", &ParamCache::CfgTemp20mA, number(U::Temperature)));
    rows.push_back(
        read(Ctl::Text_4matmp, "R 028", &ParamCache::CfgTemp4mA, number(U::Temperature)));
    const ReadRow password = read(Ctl::Text_pswd, "R 042", nullptr, form(ValueForm::Masked));
    rows.push_back(password);
    rows.push_back(special(Special::InputList));
    rows.push_back(special(Special::OutputList));
    rows.push_back(special(Special::FreqValues));
    rows.push_back(read(Ctl::Text_main_version, "R 23", nullptr, form(ValueForm::Text)));
    rows.push_back(password);  // read twice
    rows.push_back(special(Special::KFactor));
    return rows;
}

std::vector<ReadRow> buildLiveRows() {
    using U = UnitName;
    std::vector<ReadRow> rows;
    ReadRow csv = live(Ctl::Text_csv, "R 015", 6, pattern("0.00000", U::None, " V"));
    csv.otherRequest = "R 234";
    csv.choice = {RequestChoice::When::VersionHasTag, "KX5"};
    rows.push_back(csv);
    rows.push_back(elapsed(Ctl::Text_elapsed, 21));
    rows.push_back(live(Ctl::Text_tsi, "R 117", 7, pattern("0.000000", U::None, " V")));
    // The current's failed read is not looked at: 0 in its pattern.
    rows.push_back(live(Ctl::Text_tsv, "R 118", 6, pattern("0.000000", U::None, " Amps"), {}));
    rows.push_back(live(Ctl::Text_res, "R 120", 7, pattern("0.##", U::None, " Ohm")));
    rows.push_back(live(Ctl::Text_vel, "R 007", 5, pattern("0.##", U::Velocity)));
    rows.push_back(live(Ctl::Text_flo_eng, "R 000", 5, pattern("0.###", U::Flow)));
    rows.push_back(live(Ctl::Text_total, "R 020", 5, form(ValueForm::Total, U::Total)));
    rows.push_back(special(Special::SecondTotal));
    BoxRecipe total2 = form(ValueForm::Total, U::Total);
    total2.pattern = "0.###";
    ReadRow second = live(Ctl::Text_total2, "R 214", 6, total2);
    second.when = curveType3;
    rows.push_back(second);
    ReadRow elapsed2 = elapsed(Ctl::Text_elp2, 215);
    elapsed2.when = curveType3;
    rows.push_back(elapsed2);
    rows.push_back(live(Ctl::Text_temp, "R 012", 6, pattern("0.##", U::Temperature)));
    rows.push_back(live(Ctl::Text_alarm, "R 013", 6, form(ValueForm::Text), "No response"));
    return rows;
}

std::vector<ReadRow> buildFreqRows() {
    return {
        read(Ctl::Text_maxfreq, "R 030", &ParamCache::CfgMaxFreq,
             number(UnitName::None, " Hz", "Max Freq=")),
        read(Ctl::Text_maxflo, "R 044", nullptr, number(UnitName::Flow, {}, "Max Flow=")),
        read(Ctl::Text_pu, "R 114", nullptr, number(UnitName::None, {}, "Pulse per Unit=")),
        read(Ctl::Text_up, "R 115", nullptr, number(UnitName::None, {}, "Unit per Pulse=")),
    };
}

}  // namespace

const QStringList &listEntries(int ctl) {
    return listInfo(ctl).entries;
}

QString listDesignText(int ctl) {
    return listInfo(ctl).designText;
}

QString listSetPrefix(int ctl) {
    return listInfo(ctl).setPrefix;
}

bool listGuardedWhileLoading(int ctl) {
    return listInfo(ctl).guarded;
}

const QStringList &configAlarmTexts() {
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

QString kFactorRequest(const QString &meterVersion) {
    static const std::pair<const char *, const char *> kTags[] = {
        {"KX4 V", "R 137"}, {"KX4 G.r", "R 231"}, {"KX4 S", "R 231"}, {"KX4 G", "R 231"},
        {"Vr", "R 137"},    {"KX5 V", "R 231"},   {"KX4B", "R 231"},
    };
    for (const auto &[tag, request] : kTags) {
        if (meterVersion.contains(QLatin1String(tag))) {
            return QLatin1String(request);
        }
    }
    return QString();
}

const SetterRow *userSetterRow(int box) {
    for (const SetterRow &row : setterRows()) {
        if (row.box == box) {
            return &row;
        }
    }
    return nullptr;
}

const std::vector<int> &userSetterBoxes() {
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
    return m.CurveType != 3 || m.CurveSelect == 0 || m.CurveSelect == 1;
}

const std::vector<ReadRow> &settingsRows() {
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
