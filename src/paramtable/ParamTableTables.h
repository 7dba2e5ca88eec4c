#pragma once
// The parameter table window's own vocabulary, without widgets or I/O: its
// catalogue (TablePrmList, one row per grid row of the full table), its
// live-value list (TableScanList, the scan grid) and its own short unit
// names, which it writes into the program's unit-name tables when it loads.
// Also the texts its cells show, as pure functions of a read's outcome.

#include <QString>
#include <QStringList>
#include <vector>

#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/UnitNames.h"

namespace kestiva::paramtable {

inline constexpr int kCatalogueRows = 176;  // rows 0-175; row 176 is "END"
inline constexpr int kPasswordRows[] = {24, 42};

struct ParamTableTables {
    std::vector<shared::PrmEntry> TablePrmList =
        std::vector<shared::PrmEntry>(shared::kPrmListSize);
    std::vector<shared::ScanEntry> TableScanList =
        std::vector<shared::ScanEntry>(shared::kScanListSize);

    // The index of the first "END" row or entry (the rows a walk meets).
    int prmEnd() const;
    int scanEnd() const;
};

// The catalogue and scan list for the meter whose version text is given:
// the scan list has three more entries on "KX5" meters, and row 116 another
// label on "KX4 V" meters. Pure.
ParamTableTables buildParamTableTables(const QString &meterVersion);

// Overwrites entries 0-25 of the four flow-indexed tables and both
// temperature and all three pressure names with the window's own names;
// entries 26 and 27 keep what they hold.
void writeTableUnitNames(shared::UnitNameTables &tables);

// True for the catalogue rows that hold the meter's passwords.
bool isPasswordRow(int row);

// What a read gave: ok false when no valid reply came (reply then empty).
struct ReadOutcome {
    bool ok = false;
    QString reply;  // the reply line without CR
};

// The Value cell of a catalogue row, with the readers' failure marks
// (shared::kNoResponseMark ...): "no_resp/" and the reply without a valid
// reply, "????" without a second blank in the reply, the value text itself
// on a "%s" row, "NaN" when the reply holds "Nan", otherwise its number by
// the row's pattern (or the plain number) and the unit of the row's kind; a
// value without a number shows what the meter said ("NaN", "*"; "????" for
// nothing), never 0. masked (the password rows): that text, though not a
// failure mark, shows one "*" per character.
QString tableCellText(const ReadOutcome &read, const shared::PrmEntry &entry,
                      const shared::CurrentUnits &units, bool masked = false);
// The value cell of a scan entry: "No resp/" and the reply, "----" without a
// second blank or a value, otherwise the number by the entry's pattern and
// the unit of its kind (1 to 6); a value without a number shows what the
// meter said.
QString scanCellText(const ReadOutcome &read, const shared::ScanEntry &entry,
                     const shared::CurrentUnits &units);

// The marks a value cell shows for a failed read without its reply text: in
// the table no reply, a reply without a value and a reply holding "Nan"; in
// the scan no reply and a reply without a value.
QStringList tableFailureMarks();
QStringList scanFailureMarks();

// The NaN question of this window, the parameter written plainly.
QString nanQuestion(int prm);

}  // namespace kestiva::paramtable
