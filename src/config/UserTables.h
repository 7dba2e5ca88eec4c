#pragma once
// The tables of the user configuration window: its lists, alarm texts, the
// K factor's request by model, its setter rows and its three read tables
// (the settings screen, the live values, the frequency output).

#include <QString>
#include <QStringList>
#include <vector>

#include "config/ReadRows.h"
#include "config/Setters.h"

namespace kestiva::config {

// The entries of a list in index order (empty for a control that is no list);
// the index is the code the meter holds.
const QStringList &listEntries(int ctl);
// The edit field's design text of the three lists that have one (NAMUR, gas
// curve, curve type); empty for the others.
QString listDesignText(int ctl);
// The parameter a list's choice sets, the code following in plain digits
// ("S 243 1", "S 22 1"); -1 for the pulse option, which sends nothing.
int listParam(int ctl);
// The lists whose handlers send nothing while the window loads, so that they
// take no choice of the user's then: the unit lists and the digital input
// and output lists (the output list's own selection only enables boxes then).
bool listGuardedWhileLoading(int ctl);

// The alarm line of each bit of the alarm word, bit 0 first; the last also
// stands for any higher bit.
const QStringList &configAlarmTexts();

// What a box of a value shows when its read got no reply: "no response".
const QString &noResponseText();

// The K factor's parameter of the settings screen by the meter's version
// text: 137 or 231 by the first tag it holds, -1 for none of them.
int kFactorParam(const QString &meterVersion);

// The setter of a value box, or nullptr for a control without one.
const SetterRow *userSetterRow(int box);
// The boxes that have a setter, in the window's order.
const std::vector<int> &userSetterBoxes();

// The steps of the read tables that the window runs itself.
namespace Special {
enum : int {
    UnitLists,    // the unit lists select the current unit codes
    PipeId,       // the pipe ID box from the area just read
    CurveType,    // 216: CurveType and the curve type list
    GasCurve,     // 211 at curve type 3: CurveSelect and the gas curve list
    NamurList,    // 249: the NAMUR list
    SpanLabels,   // the CH1 labels by gas curve
    InputList,    // 107: the digital input list
    OutputList,   // 243: the digital output list
    FreqValues,   // the four frequency-output boxes
    KFactor,      // the K factor by model
    SecondTotal,  // Total 2 and Elapsed Time 2 shown or hidden by curve type
};
}  // namespace Special

// UpdateCfgScreen's table, in its order.
const std::vector<ReadRow> &settingsRows();
// updateProcessVariables' table.
const std::vector<ReadRow> &liveRows();
// UpdateFreqValues' table.
const std::vector<ReadRow> &freqRows();

// True while the CH1 span boxes are read: not at curve type 3 with a gas
// curve other than 0 or 1.
bool spansRead();

}  // namespace kestiva::config
