#include "MeterAccess.h"

#include "shared/ParamReaders.h"
#include "shared/UnitNames.h"

namespace kestiva::mainwindow {

static_assert(kNoReadingValue == shared::NoReadingValue);

double readParamValue(int prm) {
    return shared::ReadParamValue(prm);
}

QString readParamText(int prm, int row) {
    return shared::ReadParamText(prm, row);
}

QString readParamAuto(int prm, int row) {
    return shared::ReadParamAuto(prm, row);
}

void updateUnits() {
    shared::UpdateUnits();
}

QString flowUnitForDisplay() {
    // Straight from the table by the current code, so that a window that
    // rewrites the table's names shows at once.
    return shared::unitNames().flowName(shared::currentUnits().FlowUnitIndex);
}

QString tempUnitForDisplay() {
    return shared::unitNames().tempName(shared::currentUnits().TempUnitIndex);
}

QString totalUnitForDisplay() {
    return shared::currentUnits().TotalUnitName;
}

}  // namespace kestiva::mainwindow
