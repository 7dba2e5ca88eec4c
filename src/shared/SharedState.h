#pragma once
// Program-wide state shared between the windows (one copy for the run).
// The meter link keeps its own state in src/link; the unit names and the
// parameter tables live with their modules.

#include <QString>
#include <array>

namespace kestiva::shared {

struct ChartSettings {
    int ChartNumPoints = 20;
    double ChartSampleTime = 2;  // seconds between main-chart samples
    int ChartDataType = 0;       // 0 flow, 1 total, 2 temperature
    int ChartScaleMode = 0;      // 0 percent around the reference, 1 manual, 2 automatic
    double ChartVerticalMargin = 0.2;
    double ChartMin = 25;
    double ChartMax = 50;
    double MainChartYMin = 0;  // the applied axis range as computed
    double MainChartYMax = 0;
    double EditSampleTime = 2;    // preview period of the chart setup window
    qint64 MainChartNextDue = 0;  // monotonic ms
    qint64 PreviewNextDue = 0;    // monotonic ms
    bool ChartSetupOpen = false;
    bool ChartPreviewIdle = true;
};

struct SharedState {
    QString MeterVersion;           // from "R 023", from its fifth character
    QString EnteredPassword;        // "" at start; "-" means none is known
    bool PasswordAccepted = false;  // never cleared in the run
    int AccessLevel = 0;            // the meter's "R 017"
    int CurveType = 0;              // parameter 216
    int CurveSelect = 0;            // parameter 211
    bool CommEnabled = false;       // the main loop runs once the port is open
    bool MainPollPaused = false;    // the user configuration window is open
    bool SimulationRequested = false;
    bool NanDetectOff = false;
    int FileSelectResult = 0;  // 1 Exit, 2 OK
    QString WinUserName;
    std::array<ChartSettings, 2> charts{};
};

inline SharedState &state() {
    static SharedState s;
    return s;
}

}  // namespace kestiva::shared
