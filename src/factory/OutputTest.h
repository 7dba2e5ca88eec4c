#pragma once
// The 4-20 mA output test of the factory window ("4-20 test"): the meter in
// simulation swings its simulated flow and temperature between 5000 and
// 200 and 0 and 0, eleven cycles of two 1 s halves, so that both current
// outputs swing with them. The button counts the cycles down ("Testing    10"
// to "Testing    0", orange in each first half, blank in each second half)
// and shows "4-20 Test" after. A second click stops the test at the end of
// the running cycle; the test always ends with the simulated values at 0
// and out of simulation ("S 57 4"), also when the window closes meanwhile
// (then at its next wait, and without touching a control). The live
// readout stays paused while it runs.

namespace kestiva::factory {

class FactoryCore;

// The button's click: the whole test, or the stop request while it runs.
void Test_4_20mA(FactoryCore &core);

void installOutputTest(FactoryCore &core);

}  // namespace kestiva::factory
