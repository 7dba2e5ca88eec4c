#pragma once
// The meter reads the main window makes, in one place: the parameter readers
// and the current unit names of the shared module.

#include <QString>

namespace kestiva::mainwindow {

inline constexpr double kNoReadingValue = -1e9;

double readParamValue(int prm);
QString readParamText(int prm, int row);
QString readParamAuto(int prm, int row);
void updateUnits();

// The unit names the value boxes show: flow and temperature straight from the
// tables by the current codes (empty for a code outside its table), the total
// the current total unit name.
QString flowUnitForDisplay();
QString tempUnitForDisplay();
QString totalUnitForDisplay();

}  // namespace kestiva::mainwindow
