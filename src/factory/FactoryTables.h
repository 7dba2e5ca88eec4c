#pragma once
// The tables of the factory window: the meter models it tells apart by tags
// in the version text, the backup file's parameter list by model, the
// controls each model shows, and the read tables of the live readout, the
// screen refresh and the frequency output (rows of the configuration
// windows' walker, config/ReadRows.h).

#include <QString>
#include <utility>
#include <vector>

#include "config/ReadRows.h"

namespace kestiva::factory {

// True when MeterVersion holds the tag (case-sensitive, anywhere in the text).
bool versionHas(const char *tag);
// True when it holds any of them.
bool versionHasAny(std::initializer_list<const char *> tags);

// The backup file's list for a version text: the 87 base numbers, then each
// model row's numbers whose tag the version holds, three digits each,
// joined by commas.
QString cfgSaveListFor(const QString &meterVersion);

// What the load shows and hides for a version text, with the curve type it
// finds: (control, shown) in the order the model rows give them.
std::vector<std::pair<int, bool>> modelControls(const QString &meterVersion, int curveType);

// The steps of the read tables that the core runs itself.
namespace Special {
enum : int {
    UnitLists,    // the unit lists select the current unit codes (no read)
    PipeId,       // the pipe ID box from the area just read
    FreqValues,   // UpdateFreqValues
    SecondTotal,  // the readout's Tot2 box by model and curve type
    KFactor,      // the readout's K factor by model
};
}  // namespace Special

// A list's row reads a single character, the list's code: its entry is
// selected (0 when the character is missing or no digit; a code beyond the
// list's entries leaves the list as it is).
bool isListRow(const config::ReadRow &row);

// UpdateCfgScreen's steps after its guard, in order.
const std::vector<config::ReadRow> &refreshRows();
// UpdateFreqValues: 030, 044, and 114 and 115 while the flow unit code is
// within the unit tables.
const std::vector<config::ReadRow> &freqRows();
// The live readout's reads, in order.
const std::vector<config::ReadRow> &readoutRows();
// The second total's read (when the version holds "KX4 G" or "KX5") and
// the K factor's (its parameter by model; none for a version without a tag).
const config::ReadRow &secondTotalRow();
config::ReadRow kFactorRow(int prm);

// The window's wording of a box without a number of the meter's (the rest
// of its box rules, which unit codes it knows, is the core's): a box of a
// value shows its label and "no response" when its read or read-back got
// no reply ("Cuttoff=no response"), its label and what the meter said for a
// reply without a number ("Cuttoff=NaN"); a box of a text its label alone.
const config::BoxRules &factoryWording();

// What the readout's boxes show in place of a value.
inline const QString kNoSecondTotal = QStringLiteral("Tot2=no response");
inline const QString kNoKFactor = QStringLiteral("Kfact=---");

}  // namespace kestiva::factory
