/*
 * Builds the program-wide unit-name tables from constant rows and looks names up by the meter's
 * unit codes. startup turns each row of kFlowUnitRows into the four flow-related names at that
 * row's index, and the temperature and pressure lists into their own tables. unitNames builds one
 * instance on its first call and always returns that same instance by reference, so a change made
 * through it is seen by every later lookup until resetUnitNames rebuilds it. Every lookup goes
 * through at, which checks the code against its table's size.
 */
#include "shared/UnitNames.h"

namespace kestiva::shared {

namespace {

// One row per FlowUnitCode: flow, total, velocity and area unit.
struct FlowUnitRow {
    const char *flow;
    const char *total;
    const char *velocity;
    const char *area;
};

// The row index is the FlowUnitCode: code 3 gives flow "NM3/Min", total "NM3", velocity "M/Min"
// and area "M^2". Codes 12 to 14 have "---" as their total name.
constexpr FlowUnitRow kFlowUnitRows[kFlowUnitCount] = {
    {"SCFM", "SCF", "SFT/Min", "Ft^2"},     // 0
    {"SCFH", "SCF", "SFT/Hr", "Ft^2"},      // 1
    {"NM3/Hr", "NM3", "NM/Hr", "M^2"},      // 2
    {"NM3/Min", "NM3", "M/Min", "M^2"},     // 3
    {"KG/Hr", "KG", "NM/Hr", "M^2"},        // 4
    {"KG/Min", "KG", "NM/Min", "M^2"},      // 5
    {"KG/Sec", "KG", "NM/Sec", "M^2"},      // 6
    {"LB/Hr", "LB", "SFT/Hr", "Ft^2"},      // 7
    {"LB/Min", "LB", "SFT/Min", "Ft^2"},    // 8
    {"LB/Sec", "LB", "SFT/Sec", "Ft^2"},    // 9
    {"NLPH", "NLP", "NM/Hr", "M^2"},        // 10
    {"NLPM", "NLP", "NM/Min", "M^2"},       // 11
    {"SMPS", "---", "SMPS", "M^2"},         // 12
    {"NMPS", "---", "NMPS", "M^2"},         // 13
    {"SFPM", "---", "SFPM", "Ft^2"},        // 14
    {"MMSCFD", "MMSCF", "MMSFPD", "Ft^2"},  // 15
    {"LBS/D", "LB", "SFT/D", "Ft^2"},       // 16
    {"SLPM", "SL", "NM/Min", "M^2"},        // 17
    {"NLPS", "NL", "NM/Sec", "M^2"},        // 18
    {"MSCFD", "MSCF", "MSFPD", "Ft^2"},     // 19
    {"SM3/Hr", "SM3", "NM/Hr", "M^2"},      // 20
    {"MT/Hr", "MT", "MT/Hr", "M^2"},        // 21
    {"NM3/D", "NM3", "NM/D", "M^2"},        // 22
    {"MMSCFM", "MMSCF", "MMSFPM", "Ft^2"},  // 23
    {"SCFD", "SCF", "SFPD", "Ft^2"},        // 24
    {"MCFD", "MCF", "MFPD", "Ft^2"},        // 25
    {"SM3/M", "SM3", "SMPM", "M^2"},        // 26
    {"SM3/D", "SM3", "SMPD", "M^2"},        // 27
};

constexpr const char *kTempUnits[kTempUnitCount] = {"Deg F", "Deg C"};
constexpr const char *kPressUnits[kPressUnitCount] = {"mmHG", "Psia", "Bara"};

template <size_t N>
QString at(const std::array<QString, N> &table, int code) {
    // Example: flowName(28) or flowName(-1) gives an empty QString instead of reading outside the
    // array, while tempName(1) gives "Deg C".
    if (code < 0 || code >= static_cast<int>(N)) {
        return QString();
    }
    return table[static_cast<size_t>(code)];
}

}  // namespace

UnitNameTables UnitNameTables::startup() {
    UnitNameTables t;
    // All names are plain ASCII, so fromLatin1 converts them character for character.
    for (int i = 0; i < kFlowUnitCount; ++i) {
        const FlowUnitRow &row = kFlowUnitRows[i];
        t.FlowUnitNames[static_cast<size_t>(i)] = QString::fromLatin1(row.flow);
        t.TotalUnitNames[static_cast<size_t>(i)] = QString::fromLatin1(row.total);
        t.VelocityUnitNames[static_cast<size_t>(i)] = QString::fromLatin1(row.velocity);
        t.AreaUnitNames[static_cast<size_t>(i)] = QString::fromLatin1(row.area);
    }
    for (int i = 0; i < kTempUnitCount; ++i) {
        t.TempUnitNames[static_cast<size_t>(i)] = QString::fromLatin1(kTempUnits[i]);
    }
    for (int i = 0; i < kPressUnitCount; ++i) {
        t.PressUnitNames[static_cast<size_t>(i)] = QString::fromLatin1(kPressUnits[i]);
    }
    return t;
}

QString UnitNameTables::flowName(int flowUnitCode) const {
    return at(FlowUnitNames, flowUnitCode);
}
QString UnitNameTables::totalName(int flowUnitCode) const {
    return at(TotalUnitNames, flowUnitCode);
}
QString UnitNameTables::velocityName(int flowUnitCode) const {
    return at(VelocityUnitNames, flowUnitCode);
}
QString UnitNameTables::areaName(int flowUnitCode) const {
    return at(AreaUnitNames, flowUnitCode);
}
QString UnitNameTables::tempName(int tempUnitCode) const {
    return at(TempUnitNames, tempUnitCode);
}
QString UnitNameTables::pressName(int pressUnitCode) const {
    return at(PressUnitNames, pressUnitCode);
}

UnitNameTables &unitNames() {
    // A function-local static: it is initialized once, on the first call, and C++11 makes that
    // initialization thread-safe.
    static UnitNameTables tables = UnitNameTables::startup();
    return tables;
}

void resetUnitNames() {
    // Assigns a fresh startup copy over the existing instance rather than replacing it, so
    // references already taken from unitNames() stay valid and see the start-up names again.
    unitNames() = UnitNameTables::startup();
}

}  // namespace kestiva::shared
