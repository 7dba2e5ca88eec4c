#pragma once
// Unit kinds and the unit-name tables, indexed by the meter's unit codes.

#include <QString>
#include <array>

namespace kestiva::shared {

// The unit kind of a displayed value (the UnitType field of the catalogue and
// display rows); a value is shown as its text, a blank and the unit name of
// its kind.
namespace UnitType {
enum : int {
    None = 0,
    Flow = 1,
    Total = 2,
    Temperature = 3,
    Velocity = 4,
    Area = 5,
    OwnText = 6,  // the row's own UnitText
    Pressure = 7,
};
}  // namespace UnitType

inline constexpr int kFlowUnitCount = 28;  // FlowUnitCode 0-27 (parameter 22)
inline constexpr int kTempUnitCount = 2;   // TempUnitCode 0-1 (parameter 38)
inline constexpr int kPressUnitCount = 3;  // PressUnitCode 0-2 (parameter 36)

// The six unit-name tables. The program keeps one instance (unitNames()) for
// the whole run; the parameter table window rewrites some entries with its own
// shorter names, and every window shows what the tables hold at that moment.
struct UnitNameTables {
    std::array<QString, kFlowUnitCount> FlowUnitNames;
    std::array<QString, kFlowUnitCount> TotalUnitNames;
    std::array<QString, kFlowUnitCount> VelocityUnitNames;
    std::array<QString, kFlowUnitCount> AreaUnitNames;
    std::array<QString, kTempUnitCount> TempUnitNames;
    std::array<QString, kPressUnitCount> PressUnitNames;

    // The tables as the program starts with them.
    static UnitNameTables startup();

    // Names by unit code; a code outside its table gives an empty name.
    QString flowName(int flowUnitCode) const;
    QString totalName(int flowUnitCode) const;
    QString velocityName(int flowUnitCode) const;
    QString areaName(int flowUnitCode) const;
    QString tempName(int tempUnitCode) const;
    QString pressName(int pressUnitCode) const;
};

// The program-wide tables; they hold the start-up names until someone
// changes them (or resetUnitNames() puts them back).
UnitNameTables &unitNames();
void resetUnitNames();

}  // namespace kestiva::shared
