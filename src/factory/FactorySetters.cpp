/*
 * Describes each text box of the factory window that the user can set as a SetterRow: the box, its
 * prompt, its parameter, the cached field the number goes to, and how the box is shown afterwards.
 * A click on that box runs config::runSetter. The helpers in the anonymous namespace build each
 * row as a small change to the common number setter: taking the box from the set reply, using
 * another parameter by model tag, sending the answer as typed, or following up with the frequency
 * values. installSetters also installs the list, factor and output test handlers, so FactoryCore's
 * constructor needs only this one call for all of them.
 */
#include "factory/FactorySetters.h"

#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryLists.h"
#include "factory/FactoryTables.h"
#include "factory/OutputTest.h"
#include "factory/SensorFactors.h"
#include "shared/SharedState.h"

namespace kestiva::factory {

using config::BoxRecipe;
using config::FollowUp;
using config::ReadBack;
using config::readBackBlank;
using config::RequestChoice;
using config::SetterRow;
using config::UnitName;
using config::ValueForm;
using config::ValueKind;
using shared::ParamCache;

namespace {

// Wraps labelledBox for Latin-1 literals. The unit defaults to None and the suffix to an empty
// text.
BoxRecipe label(const char *text, UnitName unit = UnitName::None, const char *suffix = "") {
    return config::labelledBox(QString::fromLatin1(text), unit, QString::fromLatin1(suffix));
}

// The same label with another value form, such as Text for answers sent as typed or Masked for the
// password.
BoxRecipe labelAs(ValueForm form, const char *text, UnitName unit = UnitName::None) {
    BoxRecipe r = label(text, unit);
    r.form = form;
    return r;
}

// The fixed-decimal boxes show the user's decimal separator, as the
// configuration window's area boxes do; the requests keep ".".
BoxRecipe decimals(int n, const char *text, UnitName unit = UnitName::None) {
    // n is the number of decimals shown. For example, the area box uses 8 when it is rewritten
    // after a pipe ID set, and 10 after its own set.
    BoxRecipe r = labelAs(ValueForm::RegionalFixed, text, unit);
    r.decimals = n;
    return r;
}

// The common setter: a number, "S nnn " with its number text, the read-back
// "R nnn", the box from the value read back (the window's box rules, when no
// number came back).
SetterRow number(int box, const char *prompt, int prm, double ParamCache::*field, BoxRecipe shown) {
    // field points to a ParamCache member. The K factor, Rx, ADC24, RTD9 ratio and second gas
    // curve rows pass nullptr.
    SetterRow r;
    r.box = box;
    r.prompt = QString::fromLatin1(prompt);
    r.prm = prm;
    r.number = field;
    r.shown = std::move(shown);
    return r;
}

SetterRow fromSetReply(SetterRow r) {
    // Changes the row's read-back source to ReadBack::SetReply. The serial number, RTD9 Max and Rx
    // rows use it.
    r.from = ReadBack::SetReply;
    return r;
}

// The other parameter when the version holds the tag.
SetterRow byModel(SetterRow r, const char *tag, int prm) {
    // Example: the K factor row sets parameter 231, or 137 when the meter version holds "KX4 V".
    r.otherPrm = prm;
    r.choice = {RequestChoice::When::VersionHasTag, QString::fromLatin1(tag)};
    return r;
}

// The answer as typed, the box from the meter's text (the label alone when
// no text came).
SetterRow raw(int box, const char *prompt, const char *title, int prm, BoxRecipe shown) {
    // Built on number with no cache field. The title captions the prompt, and the serial number's
    // title is empty.
    SetterRow r = number(box, prompt, prm, nullptr, std::move(shown));
    r.title = QString::fromLatin1(title);
    r.kind = ValueKind::RawText;
    return r;
}

// The frequency output: UpdateFreqValues writes the box after the set.
SetterRow frequency(SetterRow r, ReadBack from) {
    // Only a row that reads back from the request writes its own box. Max Flow does; Max Freq,
    // pulse per unit and unit per pulse leave their boxes to the UpdateFreqValues pass.
    r.from = from;
    r.writesBox = from == ReadBack::Request;
    r.followUp = FollowUp::FreqValues;
    return r;
}

// installSetters gives each box a click handler, so a second row for the same box would replace
// the first row's handler and factorySetterRow would never find it. Each box appears once here.
std::vector<SetterRow> build() {
    using U = UnitName;
    std::vector<SetterRow> rows;

    // "Meter Settings".
    rows.push_back(config::pipeIdSetter(Ctl::Text_pipe_id,
                                        labelAs(ValueForm::RawNumber, "Pipe Id=", U::PipeLength),
                                        Ctl::Text_area, decimals(8, "Pipe area=", U::PipeArea)));
    rows.push_back(number(Ctl::Text_cutoff, "Enter Cutoff in selected flow unit", 29,
                          &ParamCache::CfgCutoff, label("Cutoff=", U::Flow)));
    rows.push_back(
        number(Ctl::Text_filter, "filter (0.1-1.0)", 40, &ParamCache::CfgFilter, label("Filter=")));
    // The pipe ID and pipe area rows each name the other's box, so a set of either writes both.
    // After an ID set the area box shows 8 decimals; after an area set the ID box shows the "Pipe
    // ID=" label.
    rows.push_back(config::pipeAreaSetter(Ctl::Text_area, U::PipeArea,
                                          decimals(10, "Pipe area=", U::PipeArea),
                                          Ctl::Text_pipe_id, label("Pipe ID=", U::PipeLength)));
    rows.push_back(number(Ctl::Text_density, "Enter Gas Density", 43, &ParamCache::CfgDensity,
                          label("Gas Density=", U::None, " Kg/M3")));
    SetterRow serial = fromSetReply(raw(Ctl::Text_serial_nb, "Enter Serial Number", "", 34,
                                        labelAs(ValueForm::Text, "Serial Nb=")));
    // The serial number's text goes to CfgSerialNo rather than to a number field, and the box is
    // read from the reply to the set.
    serial.cut = 10;
    serial.text = &ParamCache::CfgSerialNo;
    rows.push_back(serial);
    SetterRow password = raw(Ctl::Text_pswd, "Enter new password:", "Password setting", 42,
                             labelAs(ValueForm::Masked, "Password="));
    // The password has no cache field. It is marked masked on the row and is also shown with the
    // Masked box form.
    password.masked = true;
    rows.push_back(password);
    SetterRow refTemp = number(Ctl::Text_ref_temp, "Reference Temperature", 37,
                               &ParamCache::CfgRefTemp, label("Ref Temp=", U::Temperature));
    refTemp.cut = 10;
    rows.push_back(refTemp);
    rows.push_back(number(Ctl::Text_pressure, "Enter reference pressure", 35,
                          &ParamCache::CfgRefPress, label("Pressure ref=", U::Pressure)));
    rows.push_back(number(Ctl::Text_hiflolmt, "Enter Hi Flow Alarm", 102,
                          &ParamCache::CfgHiFlowLimit, label("Hi Flo Alarm=", U::Flow)));
    rows.push_back(number(Ctl::Text_loflolmt, "Enter Lo Flow Alarm", 103,
                          &ParamCache::CfgLoFlowLimit, label("Lo Flo Alarm=", U::Flow)));
    rows.push_back(number(Ctl::Text_hitmplmt, "Enter Hi Temp Limit", 104,
                          &ParamCache::CfgHiTempLimit, label("Hi Temp Limit=", U::Temperature)));
    rows.push_back(readBackBlank(number(Ctl::Text_lotmplmt, "Enter Lo Temp Limit", 105,
                                        &ParamCache::CfgLoTempLimit,
                                        label("Lo Temp Limit=", U::Temperature))));
    // One box serves both K factor parameters. runSpecial shows kNoKFactor instead when
    // kFactorParam finds no parameter for the version.
    rows.push_back(byModel(
        number(Ctl::Text_Kfact, "Enter K factor", 231, nullptr, label("Kfactor=")), "KX4 V", 137));
    rows.push_back(number(Ctl::Text_adc_factor, "Enter ADC Factor", 47, &ParamCache::CfgAdcFactor,
                          decimals(10, "AdcF=")));
    rows.push_back(number(Ctl::Text_tsi_ratio, "Enter TSI Ratio", 126, &ParamCache::CfgTsiRatio,
                          label("Tsi Ratio=")));
    rows.push_back(
        fromSetReply(number(Ctl::Text_RTD9Max, "Enter RTD9 Max value", 127, &ParamCache::CfgRtd9Max,
                            label("RTD9Max =", U::None, " Ohm"))));
    rows.push_back(fromSetReply(number(Ctl::Text_Rx, "Enter Rx value in ohm", 113, nullptr,
                                       label("Rx =", U::None, " Ohm"))));
    rows.push_back(
        number(Ctl::Text_adc24_cv, "Enter ADC24 Factor", 235, nullptr, decimals(10, "AdcF24=")));
    rows.push_back(byModel(
        number(Ctl::Text_rtd9_ratio, "Enter RTD9 Ratio", 150, nullptr, label("RTD9 Ratio=")), "KX5",
        245));

    // "4-20 Ma Output": channel 1 flow, channel 2 temperature.
    rows.push_back(number(Ctl::Text_20maFlo, "Enter 20 ma value for flow", 25,
                          &ParamCache::CfgFlow20mA, label("20 ma Flo=", U::Flow)));
    rows.push_back(number(Ctl::Text_4maFlo, "Enter 4 ma value for flow", 26,
                          &ParamCache::CfgFlow4mA, label("4 ma Flo=", U::Flow)));
    rows.push_back(number(Ctl::Text_20maflocnt, "Enter 20 ma flo count", 49,
                          &ParamCache::CfgFlow20mACount, label("20 ma cnt=")));
    rows.push_back(number(Ctl::Text_4maflocnt, "Enter 4 ma flo count", 48,
                          &ParamCache::CfgFlow4mACount, label("4 ma cnt=")));
    rows.push_back(
        readBackBlank(number(Ctl::Text_20matmp, "Enter 20 ma value for temperature", 27,
                             &ParamCache::CfgTemp20mA, label("20 ma Temp=", U::Temperature))));
    rows.push_back(number(Ctl::Text_4matmp, "Enter 4 ma value for temperature", 28,
                          &ParamCache::CfgTemp4mA, label("4 ma Tmp=", U::Temperature)));
    rows.push_back(number(Ctl::Text_20matmpcnt, "Enter 20 ma count for temperature", 51,
                          &ParamCache::CfgTemp20mACount, label("20 ma cnt=")));
    rows.push_back(number(Ctl::Text_4matmpcnt, "Enter 4 ma count for temperature", 50,
                          &ParamCache::CfgTemp4mACount, label("4 ma Cnt=")));

    // "Temperature Calibration": the points carry " F" whatever the unit.
    rows.push_back(number(Ctl::Text_hitmp, "Enter High Temperature point", 111,
                          &ParamCache::CfgHiTempPoint, label("Hi Temp=", U::None, " F")));
    rows.push_back(number(Ctl::Text_hires, "Enter High resistance point", 109,
                          &ParamCache::CfgHiResPoint, label("Hi Res=", U::None, " Ohm")));
    rows.push_back(
        readBackBlank(number(Ctl::Text_lotmp, "Enter Low Temperature point", 112,
                             &ParamCache::CfgLoTempPoint, label("Lo Temp=", U::None, " F"))));
    rows.push_back(
        readBackBlank(number(Ctl::Text_lores, "Enter Low resistance point", 110,
                             &ParamCache::CfgLoResPoint, label("Lo Res=", U::None, " Ohm"))));

    // "Frequency IO".
    rows.push_back(frequency(
        readBackBlank(number(Ctl::Text_maxfreq, "Enter Max Freq", 30, &ParamCache::CfgMaxFreq, {})),
        ReadBack::Unused));
    rows.push_back(frequency(number(Ctl::Text_maxflo, "Maximum flow", 44, &ParamCache::CfgMaxFlow,
                                    label("Max Flow=", U::Flow)),
                             ReadBack::Request));
    // Pulse per unit and unit per pulse also have an empty recipe, and with ReadBack::None their
    // boxes come from the frequency pass alone.
    rows.push_back(frequency(
        number(Ctl::Text_pu, "Enter pulse per unit of flow", 114, &ParamCache::CfgPulsePerUnit, {}),
        ReadBack::None));
    rows.push_back(frequency(number(Ctl::Text_up, "Enter unit per pulse of total", 115,
                                    &ParamCache::CfgUnitPerPulse, {}),
                             ReadBack::None));

    // "Simulation": the values go as typed.
    rows.push_back(raw(Ctl::Text_flosim, "Enter Flow simulation value:", "Flow Simulation", 45,
                       labelAs(ValueForm::Text, "Flo=")));
    rows.push_back(raw(Ctl::Text_csvsim, "Enter CSV simulation value:", "CSV Simulation", 58,
                       labelAs(ValueForm::Text, "Csv=")));
    rows.push_back(raw(Ctl::Text_temp_sim, "Enter Temperature simulation value:",
                       "Temperature Simulation", 46, labelAs(ValueForm::Text, "Temp=")));

    // "2 Gas Curve - Curve #2".
    rows.push_back(number(Ctl::Text_2gs_dns, "Enter Gas Density", 116, nullptr,
                          label("Gas Density=", U::None, " Kg/M3")));
    rows.push_back(number(Ctl::Text_2gs_20ma, "Enter 20 ma value for gas curve #2 for flow", 228,
                          nullptr, label("20 mA=", U::Flow)));
    rows.push_back(number(Ctl::Text_2gs_4ma, "Enter 4 ma value for flow", 229, nullptr,
                          label("4 ma=", U::Flow)));
    return rows;
}

}  // namespace

const std::vector<SetterRow> &factorySetterRows() {
    // Built once on the first call. The click handlers capture references into this vector, which
    // is never changed afterwards.
    static const std::vector<SetterRow> rows = build();
    return rows;
}

// Linear search by box. Returns nullptr for a box that no setter row names.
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
        [&core] { return core.closing(); }, core.boxRules());
    // The frequency boxes are refreshed only when result.sent is true. A run that sent nothing
    // leaves them as they were.
    if (result.sent && row.followUp == FollowUp::FreqValues) {
        core.UpdateFreqValues();  // nothing once the window closes
    }
}

void installSetters(FactoryCore &core) {
    // Setter rows are installed first, then the lists, factors and output test. A later install
    // for the same control replaces an earlier click handler, since setClickHandler inserts into a
    // hash by control.
    for (const SetterRow &row : factorySetterRows()) {
        core.setClickHandler(row.box, [&core, &row] { runFactorySetter(core, row); });
    }
    installListHandlers(core);
    installFactorHandlers(core);
    installOutputTest(core);
}

}  // namespace kestiva::factory
