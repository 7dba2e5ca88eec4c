#pragma once
// Program-wide state shared between the windows (one copy for the run), in
// modules by owner. Each module's reset puts it back as at program start;
// resetProgramState() resets every module of the program at once (tests).
// The meter link keeps its own state in src/link; the unit names and the
// parameter tables live with their modules.

#include <QMap>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace kestiva::shared {

// What the program knows of the connected meter (read at start-up; the
// configuration windows and the parameter table refresh the curve codes).
struct MeterIdentity {
    QString MeterVersion;  // from "R 023", from its fifth character
    int CurveType = 0;     // parameter 216
    int CurveSelect = 0;   // parameter 211
};
MeterIdentity &meter();

// The meter password as the user gave it, and the level the meter granted.
struct AccessState {
    QString EnteredPassword;        // "" at start; "-" means none is known
    bool PasswordAccepted = false;  // until the meter may have forgotten it (MeterAccess.h)
    int AccessLevel = 0;            // the meter's "R 017"
};
AccessState &access();

// The flags by which the windows coordinate instead of being modal.
struct WindowFlags {
    bool CommEnabled = false;     // the main loop runs once the port is open
    bool MainPollPaused = false;  // the user configuration window is open
    bool SimulationRequested = false;
    bool SimulationOpen = false;  // the simulation window was handed the main loop, until it goes
    bool NanDetectOff = false;    // no reader asks the NaN question again
    int FileSelectResult = 0;     // the file window's end: 1 Exit, 2 OK
    QString WinUserName;          // the user's name for default paths (read on activation)
    // The verification log's path: set by each verification window's load
    // and its browse, used by both windows, the log viewer and the certificates.
    QString VerifyLogFilename;
    int PulseOptionIndex = 0;     // the user configuration window's first pulse option
    bool PrmDisplayBusy = false;  // the parameter table's full read runs
};
WindowFlags &flags();

// The last value read from or written to the meter for each configuration
// setting, written by both configuration windows (each uses the value at once
// for its own box text). The parameter of each field is given beside it.
struct ParamCache {
    double CfgDensity = 0;        // 043
    double CfgPipeArea = 0;       // 032
    double CfgFilter = 0;         // 040
    double CfgCutoff = 0;         // 029
    double CfgMaxFlow = 0;        // 044
    double CfgRefTemp = 0;        // 037
    double CfgRefPress = 0;       // 035
    QString CfgSerialNo;          // 034
    double CfgAdcFactor = 0;      // 047 (235 on "KX5" meters)
    double CfgTsiRatio = 0;       // 126
    double CfgRtd9Max = 0;        // 127
    double CfgHiFlowLimit = 0;    // 102
    double CfgLoFlowLimit = 0;    // 103
    double CfgHiTempLimit = 0;    // 104
    double CfgLoTempLimit = 0;    // 105
    double CfgFlow20mA = 0;       // 025 (228 for gas curve 2)
    double CfgFlow4mA = 0;        // 026 (229 for gas curve 2)
    double CfgFlow20mACount = 0;  // 049
    double CfgFlow4mACount = 0;   // 048
    double CfgTemp20mA = 0;       // 027
    double CfgTemp4mA = 0;        // 028
    double CfgTemp20mACount = 0;  // 051
    double CfgTemp4mACount = 0;   // 050
    double CfgMaxFreq = 0;        // 030
    double CfgPulsePerUnit = 0;   // 114
    double CfgUnitPerPulse = 0;   // 115
    double CfgHiTempPoint = 0;    // 111
    double CfgLoTempPoint = 0;    // 112
    double CfgHiResPoint = 0;     // 109
    double CfgLoResPoint = 0;     // 110
};
ParamCache &paramCache();

// One main strip chart's committed settings and timing, shared by the main
// window and the chart setup windows (chart index 0 and 1).
struct ChartSettings {
    int ChartNumPoints = 20;
    double ChartSampleTime = 2;  // seconds between main-chart samples
    int ChartDataType = 0;       // 0 flow, 1 total, 2 temperature
    int ChartScaleMode = 0;      // 0 percent around the reference, 1 manual, 2 automatic
    float ChartVerticalMargin = 0.2F;
    float ChartMin = 25;
    float ChartMax = 50;
    double MainChartYMin = 0;  // the applied axis range as computed
    double MainChartYMax = 0;
    double MainChartLastValue = 0;  // the percent band's reference (set when the chart fills)
    double EditSampleTime = 2;      // preview period of the chart setup window
    qint64 MainChartNextDue = 0;    // monotonic ms
    qint64 PreviewNextDue = 0;      // monotonic ms
    bool ChartSetupOpen = false;
    bool ChartPreviewIdle = true;
};
std::array<ChartSettings, 2> &charts();

// The data logger's choice, its last readings and its "Logged Values" lines.
// They live for the whole run: a second opening of the logger window finds
// what the first one left.
inline constexpr int kLogSelSize = 280;  // LogSelParams positions
inline constexpr int kLogLineSlots = 9;  // LogLines: eight shown, one being built
struct LogState {
    int LogSelCount = 0;                          // chosen readings, 0 to 6
    std::array<int, kLogSelSize> LogSelParams{};  // their parameter numbers in box order
    // The latest first reading of each chosen parameter, by parameter number
    // (none when it failed or held no number: a row logs the failed-read
    // mark, NoReadingValue); no entry until the preview read it. A parameter
    // that leaves the choice loses its entry.
    QMap<int, std::optional<double>> LogLastValues;
    bool LoggingActive = false;
    QString LogFileName;                          // the workbook's full path
    std::array<QString, kLogLineSlots> LogLines;  // oldest first
    int LogLineCount = 0;                         // the slot of the next row's line, 0 to 8
};
LogState &logState();

// Resets the modules above.
void resetSharedState();

// Resets the whole program state: the link's, the shared modules', the unit
// names and the current units, and whatever the other modules registered
// with addStateReset(). Tests call it between cases.
void resetProgramState();
// Registers a module's own reset with resetProgramState(); a key registers
// once (later calls with the same key are ignored).
void addStateReset(const char *key, std::function<void()> reset);

// Registers a module's reset at start-up: defined at namespace scope beside
// the state it resets, so the reset is there before any code runs, e.g.
//   const shared::StateReset loopReset("main loop", [] { mainLoopState() = {}; });
struct StateReset {
    StateReset(const char *key, std::function<void()> reset) {
        addStateReset(key, std::move(reset));
    }
};

}  // namespace kestiva::shared
