#include "factory/FactorySetters.h"

#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryLists.h"
#include "factory/OutputTest.h"
#include "factory/SensorFactors.h"
#include "shared/SharedState.h"

namespace kestiva::factory {

using config::BoxRecipe;
using config::FollowUp;
using config::ReadBack;
using config::RequestChoice;
using config::SetterRow;
using config::UnitName;
using config::ValueForm;
using config::ValueKind;
using shared::ParamCache;

namespace {

BoxRecipe label(const char *text, UnitName unit = UnitName::None, const char *suffix = "") {
    return config::labelledBox(QString::fromLatin1(text), unit, QString::fromLatin1(suffix));
}

BoxRecipe labelAs(ValueForm form, const char *text, UnitName unit = UnitName::None) {
    BoxRecipe r = label(text, unit);
    r.form = form;
    return r;
}

// The fixed-decimal boxes show the user's decimal separator, as the
// configuration window's area boxes do; the requests keep ".".
BoxRecipe decimals(int n, const char *text, UnitName unit = UnitName::None) {
    BoxRecipe r = labelAs(ValueForm::RegionalFixed, text, unit);
    r.decimals = n;
    return r;
}

// The common setter: a number, "S nnn " with its number text, the read-back
// as written ("R 027 " keeps its blank), the box from the value read back.
SetterRow number(int box, const char *prompt, const char *set, const char *readBack,
                 double ParamCache::*field, BoxRecipe shown) {
    SetterRow r;
    r.box = box;
    r.prompt = QString::fromLatin1(prompt);
    r.setPrefix = QString::fromLatin1(set);
    r.readBack = QString::fromLatin1(readBack);
    r.number = field;
    r.shown = std::move(shown);
    return r;
}

SetterRow fromSetReply(SetterRow r) {
    r.from = ReadBack::SetReply;
    r.readBack.clear();
    return r;
}

// The other pair of requests when the version holds the tag.
SetterRow byModel(SetterRow r, const char *tag, const char *set, const char *readBack) {
    r.otherSetPrefix = QString::fromLatin1(set);
    r.otherReadBack = QString::fromLatin1(readBack);
    r.choice = {RequestChoice::When::VersionHasTag, QString::fromLatin1(tag)};
    return r;
}

// The answer as typed, the box from the meter's text.
SetterRow raw(int box, const char *prompt, const char *title, const char *set, const char *readBack,
              BoxRecipe shown) {
    SetterRow r = number(box, prompt, set, readBack, nullptr, std::move(shown));
    r.title = QString::fromLatin1(title);
    r.kind = ValueKind::RawText;
    return r;
}

// The frequency output: UpdateFreqValues writes the box after the set.
SetterRow frequency(SetterRow r, ReadBack from) {
    r.from = from;
    r.writesBox = from == ReadBack::Request;
    r.followUp = FollowUp::FreqValues;
    return r;
}

std::vector<SetterRow> build() {
    using U = UnitName;
    std::vector<SetterRow> rows;

    // "Meter Settings".
    rows.push_back(config::pipeIdSetter(Ctl::Text_pipe_id,
                                        labelAs(ValueForm::Text, "Pipe Id=", U::PipeLength),
                                        Ctl::Text_area, decimals(8, "Pipe area=", U::PipeArea)));
    rows.push_back(number(Ctl::Text_cutoff, "Enter Cutoff in selected flow unit", "S 029 ", "R 029",
                          &ParamCache::CfgCutoff, label("Cutoff=", U::Flow)));
    rows.push_back(number(Ctl::Text_filter, "filter (0.1-1.0)", "S 040 ", "R 040",
                          &ParamCache::CfgFilter, label("Filter=")));
    rows.push_back(config::pipeAreaSetter(Ctl::Text_area, U::PipeArea,
                                          decimals(10, "Pipe area=", U::PipeArea),
                                          Ctl::Text_pipe_id, label("Pipe ID=", U::PipeLength)));
    rows.push_back(number(Ctl::Text_density, "Enter Gas Density", "S 043 ", "R 043",
                          &ParamCache::CfgDensity, label("Gas Density=", U::None, " Kg/M3")));
    SetterRow serial = fromSetReply(raw(Ctl::Text_serial_nb, "Enter Serial Number", "", "S 034 ",
                                        "", labelAs(ValueForm::Text, "Serial Nb=")));
    serial.cut = 10;
    serial.text = &ParamCache::CfgSerialNo;
    rows.push_back(serial);
    SetterRow password = raw(Ctl::Text_pswd, "Enter new password:", "Password setting", "S 042 ",
                             "R 042", labelAs(ValueForm::Masked, "Password="));
    password.masked = true;
    rows.push_back(password);
    SetterRow refTemp = number(Ctl::Text_ref_temp, "Reference Temperature", "S 037 ", "R 037",
                               &ParamCache::CfgRefTemp, label("Ref Temp=", U::Temperature));
    refTemp.cut = 10;
    rows.push_back(refTemp);
    rows.push_back(number(Ctl::Text_pressure, "Enter reference pressure", "S 035 ", "R 035",
                          &ParamCache::CfgRefPress, label("Pressure ref=", U::Pressure)));
    rows.push_back(number(Ctl::Text_hiflolmt, "Enter Hi Flow Alarm", "S 102 ", "R 102",
                          &ParamCache::CfgHiFlowLimit, label("Hi Flo Alarm=", U::Flow)));
    rows.push_back(number(Ctl::Text_loflolmt, "Enter Lo Flow Alarm", "S 103 ", "R 103",
                          &ParamCache::CfgLoFlowLimit, label("Lo Flo Alarm=", U::Flow)));
    rows.push_back(number(Ctl::Text_hitmplmt, "Enter Hi Temp Limit", "S 104 ", "R 104",
                          &ParamCache::CfgHiTempLimit, label("Hi Temp Limit=", U::Temperature)));
    rows.push_back(number(Ctl::Text_lotmplmt, "Enter Lo Temp Limit", "S 105 ", "R 105 ",
                          &ParamCache::CfgLoTempLimit, label("Lo Temp Limit=", U::Temperature)));
    rows.push_back(byModel(
        number(Ctl::Text_Kfact, "Enter K factor", "S 231 ", "R 231", nullptr, label("Kfactor=")),
        "KX4 V", "S 137 ", "R 137"));
    rows.push_back(number(Ctl::Text_adc_factor, "Enter ADC Factor", "S 047 ", "R 047",
                          &ParamCache::CfgAdcFactor, decimals(10, "AdcF=")));
    rows.push_back(number(Ctl::Text_tsi_ratio, "Enter TSI Ratio", "S 126 ", "R 126",
                          &ParamCache::CfgTsiRatio, label("Tsi Ratio=")));
    rows.push_back(
        fromSetReply(number(Ctl::Text_RTD9Max, "Enter RTD9 Max value", "S 127 ", "",
                            &ParamCache::CfgRtd9Max, label("RTD9Max =", U::None, " Ohm"))));
    rows.push_back(fromSetReply(number(Ctl::Text_Rx, "Enter Rx value in ohm", "S 113 ", "", nullptr,
                                       label("Rx =", U::None, " Ohm"))));
    rows.push_back(number(Ctl::Text_adc24_cv, "Enter ADC24 Factor", "S 235 ", "R 235", nullptr,
                          decimals(10, "AdcF24=")));
    rows.push_back(byModel(number(Ctl::Text_rtd9_ratio, "Enter RTD9 Ratio", "S 150 ", "R 150",
                                  nullptr, label("RTD9 Ratio=")),
                           "KX5", "S 245 ", "R 245"));

    // "4-20 Ma Output": channel 1 flow, channel 2 temperature.
    rows.push_back(number(Ctl::Text_20maFlo, "Enter 20 ma value for flow", "S 025 ", "R 025",
                          &ParamCache::CfgFlow20mA, label("20 ma Flo=", U::Flow)));
    rows.push_back(number(Ctl::Text_4maFlo, "Enter 4 ma value for flow", "S 026 ", "R 026",
                          &ParamCache::CfgFlow4mA, label("4 ma Flo=", U::Flow)));
    rows.push_back(number(Ctl::Text_20maflocnt, "Enter 20 ma flo count", "S 049 ", "R 049",
                          &ParamCache::CfgFlow20mACount, label("20 ma cnt=")));
    rows.push_back(number(Ctl::Text_4maflocnt, "Enter 4 ma flo count", "S 048 ", "R 048",
                          &ParamCache::CfgFlow4mACount, label("4 ma cnt=")));
    rows.push_back(number(Ctl::Text_20matmp, "Enter 20 ma value for temperature", "S 027 ",
                          "R 027 ", &ParamCache::CfgTemp20mA,
                          label("20 ma Temp=", U::Temperature)));
    rows.push_back(number(Ctl::Text_4matmp, "Enter 4 ma value for temperature", "S 028 ", "R 028",
                          &ParamCache::CfgTemp4mA, label("4 ma Tmp=", U::Temperature)));
    rows.push_back(number(Ctl::Text_20matmpcnt, "Enter 20 ma count for temperature", "S 051 ",
                          "R 051", &ParamCache::CfgTemp20mACount, label("20 ma cnt=")));
    rows.push_back(number(Ctl::Text_4matmpcnt, "Enter 4 ma count for temperature", "S 050 ",
                          "R 050", &ParamCache::CfgTemp4mACount, label("4 ma Cnt=")));

    // "Temperature Calibration": the points carry " F" whatever the unit.
    rows.push_back(number(Ctl::Text_hitmp, "Enter High Temperature point", "S 111 ", "R 111",
                          &ParamCache::CfgHiTempPoint, label("Hi Temp=", U::None, " F")));
    rows.push_back(number(Ctl::Text_hires, "Enter High resistance point", "S 109 ", "R 109",
                          &ParamCache::CfgHiResPoint, label("Hi Res=", U::None, " Ohm")));
    rows.push_back(number(Ctl::Text_lotmp, "Enter Low Temperature point", "S 112 ", "R 112 ",
                          &ParamCache::CfgLoTempPoint, label("Lo Temp=", U::None, " F")));
    rows.push_back(number(Ctl::Text_lores, "Enter Low resistance point", "S 110 ", "R 110 ",
                          &ParamCache::CfgLoResPoint, label("Lo Res=", U::None, " Ohm")));

    // "Frequency IO".
    rows.push_back(frequency(number(Ctl::Text_maxfreq, "Enter Max Freq", "S 030 ", "R 030 ",
                                    &ParamCache::CfgMaxFreq, {}),
                             ReadBack::Unused));
    rows.push_back(frequency(number(Ctl::Text_maxflo, "Maximum flow", "S 044 ", "R 044",
                                    &ParamCache::CfgMaxFlow, label("Max Flow=", U::Flow)),
                             ReadBack::Request));
    rows.push_back(frequency(number(Ctl::Text_pu, "Enter pulse per unit of flow", "S 114 ", "",
                                    &ParamCache::CfgPulsePerUnit, {}),
                             ReadBack::None));
    rows.push_back(frequency(number(Ctl::Text_up, "Enter unit per pulse of total", "S 115 ", "",
                                    &ParamCache::CfgUnitPerPulse, {}),
                             ReadBack::None));

    // "Simulation": the values go as typed.
    rows.push_back(raw(Ctl::Text_flosim, "Enter Flow simulation value:", "Flow Simulation",
                       "S 045 ", "R 045", labelAs(ValueForm::Text, "Flo=")));
    rows.push_back(raw(Ctl::Text_csvsim, "Enter CSV simulation value:", "CSV Simulation", "S 058 ",
                       "R 058", labelAs(ValueForm::Text, "Csv=")));
    rows.push_back(raw(Ctl::Text_temp_sim,
                       "Enter Temperature simulation value:", "Temperature Simulation", "S 046 ",
                       "R 046", labelAs(ValueForm::Text, "Temp=")));

    // "2 Gas Curve - Curve #2".
    rows.push_back(number(Ctl::Text_2gs_dns, "Enter Gas Density", "S 116 ", "R 116", nullptr,
                          label("Gas Density=", U::None, " Kg/M3")));
    rows.push_back(number(Ctl::Text_2gs_20ma, "Enter 20 ma value for gas curve #2 for flow",
                          "S 228 ", "R 228", nullptr, label("20 mA=", U::Flow)));
    rows.push_back(number(Ctl::Text_2gs_4ma, "Enter 4 ma value for flow", "S 229 ", "R 229",
                          nullptr, label("4 ma=", U::Flow)));
    return rows;
}

}  // namespace

const std::vector<SetterRow> &factorySetterRows() {
    static const std::vector<SetterRow> rows = build();
    return rows;
}

const SetterRow *factorySetterRow(int box) {
    for (const SetterRow &row : factorySetterRows()) {
        if (row.box == box) {
            return &row;
        }
    }
    return nullptr;
}

void runFactorySetter(FactoryCore &core, const SetterRow &row) {
    const config::SetterResult result = config::runSetter(
        row, [&core](int ctl, const QString &text) { core.show(ctl, text); },
        [&core] { return core.closing(); });
    if (result.sent && row.followUp == FollowUp::FreqValues) {
        core.UpdateFreqValues();  // nothing once the window closes
    }
}

void installSetters(FactoryCore &core) {
    for (const SetterRow &row : factorySetterRows()) {
        core.setClickHandler(row.box, [&core, &row] { runFactorySetter(core, row); });
    }
    installListHandlers(core);
    installFactorHandlers(core);
    installOutputTest(core);
}

}  // namespace kestiva::factory
