#pragma once
// The factory window's value boxes: one setter row per box, run by the
// configuration windows' setter engine (config/Setters.h). A click on a box
// asks for the value, sets it, reads it back and writes the box anew with
// the box's label; the frequency-output boxes then rewrite themselves from
// the meter (UpdateFreqValues).
//
// installSetters registers everything of the window that sets the meter
// from a user's entry or choice: the boxes' setters, the selection lists
// (factory/FactoryLists.h), the sensor factor buttons
// (factory/SensorFactors.h) and the 4-20 mA output test
// (factory/OutputTest.h).

#include <vector>

#include "config/Setters.h"

namespace kestiva::factory {

class FactoryCore;

// Every box's setter, in the window's frames' order.
const std::vector<config::SetterRow> &factorySetterRows();
// The setter of a box, or nullptr for a control without one.
const config::SetterRow *factorySetterRow(int box);

// Runs the setter of a row in the window, then its follow-up.
void runFactorySetter(FactoryCore &core, const config::SetterRow &row);

void installSetters(FactoryCore &core);

}  // namespace kestiva::factory
