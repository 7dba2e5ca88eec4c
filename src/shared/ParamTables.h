#pragma once
// The parameter catalogue (PrmList), the display rows (ScanList) and the data
// logger's parameter choices (LoggableParams), chosen by the meter model.

#include <QString>
#include <array>
#include <vector>

#include "shared/UnitNames.h"

namespace kestiva::shared {

// Model tags in the meter's version text (reply to "R 023"). A tag matches
// when the version text contains it anywhere, in the same letter case.
namespace MeterVersionTags {
inline constexpr char KX4V[] = "KX4 V";
inline constexpr char KX4G[] = "KX4 G";
inline constexpr char KX4Gr[] = "KX4 G.r";
inline constexpr char KX4S[] = "KX4 S";
inline constexpr char KX4r[] = "KX4 r";
inline constexpr char Vr[] = "Vr";
inline constexpr char KX5[] = "KX5";
inline constexpr char KX5V[] = "KX5 V";
inline constexpr char KX4B[] = "KX4B";
inline constexpr char KX4BV2[] = "KX4B V2";
}  // namespace MeterVersionTags

bool hasVersionTag(const QString &meterVersion, const char *tag);

inline constexpr int kPrmListSize = 280;       // rows 0-279
inline constexpr int kScanListSize = 31;       // rows 0-30
inline constexpr int kLoggableParamCount = 9;  // choices 0-8
inline constexpr char kEndName[] = "END";      // the row that ends a list

// One catalogue row. Used for the program's catalogue and for the parameter
// table window's own catalogue alike.
struct PrmEntry {
    QString Name;
    QString TypeFmt;  // "%s": the reply text is shown unchanged; anything else is a number
    int UnitType = UnitType::None;
    QString UnitText;    // the unit for UnitType::OwnText
    QString DispFormat;  // display pattern (formatNumber); empty: the plain number
    int PrmNum = 0;      // the parameter number of "R" and "S" requests

    bool isText() const { return TypeFmt == QLatin1String("%s"); }
    bool isEnd() const { return Name == QLatin1String(kEndName); }
};

// One display row of a scan list.
struct ScanEntry {
    QString Name;
    bool Shown = false;
    int GridRow = 0;
    int GridCol = 0;
    int PrmNum = 0;
    int UnitType = UnitType::None;
    QString UnitText;
    QString DispFormat;

    bool isEnd() const { return Name == QLatin1String(kEndName); }
};

// Display rows the main window and the configuration windows use.
inline constexpr int kScanRowFlow = 0;
inline constexpr int kScanRowTotal = 8;
inline constexpr int kScanRowGasTemp = 10;
inline constexpr int kScanRowElapsedTime = 14;

struct ParamTables {
    std::vector<PrmEntry> PrmList = std::vector<PrmEntry>(kPrmListSize);
    std::vector<ScanEntry> ScanList = std::vector<ScanEntry>(kScanListSize);
    std::array<int, kLoggableParamCount> LoggableParams{};

    // Rows by index; an index outside the list gives an empty row.
    const PrmEntry &prm(int row) const;
    const ScanEntry &scan(int row) const;

    // The catalogue row of a parameter as the readers look it up: the row
    // whose index is the parameter number (so on a KX5 meter parameter 234 is
    // row 234, "CSV volt", beyond the end of the list). Empty row when the
    // number lies outside 0-279.
    const PrmEntry &prmByNumber(int prmNum) const { return prm(prmNum); }

    // The first row before the "END" row that holds the parameter number, or
    // -1 when no such row exists.
    int findPrmRow(int prmNum) const;

    // The index of the first "END" row (the number of rows a walk meets), or
    // the list size when the list has none.
    int prmListEnd() const;
    int scanListEnd() const;

    // The parameter number behind a logger choice; 0 outside 0-8.
    int loggableParam(int index) const;
};

// Builds the catalogue, the display rows and the logger choices for the
// meter whose version text is given (empty: no meter answered; the base
// tables). Pure: reads nothing else and changes nothing.
ParamTables initParamTables(const QString &meterVersion);

// The program-wide tables: empty rows until initSharedTables runs.
ParamTables &paramTables();

// Start-up: puts the unit-name tables back to their start-up names and builds
// the program-wide parameter tables for the meter.
void initSharedTables(const QString &meterVersion);

}  // namespace kestiva::shared
