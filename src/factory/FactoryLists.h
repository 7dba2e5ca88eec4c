#pragma once
// The factory window's selection lists: a user's choice sends the entry's
// index, the meter's code, as a plain number ("S 38 1"). One row per list
// (its kind and request), one routine per kind:
// - display lines and the alternate display: the list is disabled while its
//   request goes out;
// - units: the three unit lists are disabled, the unit codes re-read, the
//   list shows the code the meter now holds, then the screen refresh; a
//   code that could not be read back is not the meter's: the list keeps the
//   user's pick, "No response detected" says so, and refreshes leave the
//   list until the code is read again (FactoryCore::unitReadBacks);
// - digital input and output: both lists disabled, then the screen refresh;
// - curve type: the second gas curve's frame shown at "2 gas curves" only,
//   then the screen refresh (the shared CurveType stays);
// - simulation: "S 57 3" for its second entry, "S 57 4" otherwise (the list
//   has no entries, so nothing is ever chosen in it).
// A selection the window's own code makes never comes here (FactoryCore
// only passes the user's choices, and none while FormLoading is set but for
// the curve type list).

#include <QString>
#include <vector>

#include "config/ReadRows.h"
#include "shared/ParamReaders.h"

namespace kestiva::factory {

class FactoryCore;

enum class ListKind { Display, Unit, InputOutput, CurveType, Simulation };

struct ListRow {
    int list = -1;
    ListKind kind = ListKind::Display;
    int prm = -1;       // set with the code in plain digits: "S 52 1"
    int otherPrm = -1;  // set instead when the choice holds
    config::RequestChoice choice;
    shared::UnitKind unit = shared::UnitKind::Flow;  // Unit: the code the list shows
};

const std::vector<ListRow> &listRows();
const ListRow *listRow(int list);

// A user's choice of entry index in a list (an index outside its entries is
// no choice).
void listChosen(FactoryCore &core, const ListRow &row, int index);

void installListHandlers(FactoryCore &core);

}  // namespace kestiva::factory
