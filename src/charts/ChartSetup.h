#pragma once
// A chart setup window's logic without widgets, for one main strip chart
// (chart index 0 or 1): the edited copies of the chart's settings, the preview
// and its sample, the checks of the five boxes, and the save into the
// settings store, the committed chart settings and the main chart. What
// the window shows of the edits goes to it through its view (ChartSetupView).
//
// The preview's points live in its StripChartModel, as the main chart's do:
// one row per point, row 1 the oldest, each value as text. A sample leaves
// the current row on the last row.

#include <QString>
#include <array>

#include "charts/ChartSetupView.h"
#include "shared/StripChartModel.h"
#include "ui/WindowLife.h"

namespace kestiva::charts {

using shared::StripChartModel;

// When a box's entry is checked.
enum class CheckOn { Enter, FocusLoss };

// What differs between the two windows; all else is the same.
struct ChartWindowKind {
    int index = 0;
    QString caption;          // "Chart 1": the window's own caption
    QString setupCaption;     // "Chart 1 Setup": the heading inside
    bool setsBothIdleFlags;   // the first window's load sets both preview-idle flags
    bool commitsShownRate;    // the save commits the period the box shows and makes
                              // the main chart and the preview due now
    QString refusedRateText;  // the pattern of a refused rate on loss of focus
};
const ChartWindowKind &chartWindowKind(int chartIndex);

// The edited copies of one chart's settings (the preview period is the
// shared EditSampleTime, which outlives the window).
struct EditedChart {
    int EditNumPoints = 20;
    int EditDataType = 0;   // 0 flow, 1 total, 2 temperature
    int EditScaleMode = 0;  // 0 percent around PreviewRefValue, 1 manual, 2 automatic
    float EditVerticalMargin = 0;
    float EditChartMin = 0;
    float EditChartMax = 0;
    double PreviewRefValue = 0;  // the percent band's centre
};

class ChartSetup {
public:
    // Points (5 to 1000 with Enter, to 300 on loss of focus), the period
    // (0.5 to 10 s), the manual range (within +-1000000) and the margin (0 to
    // 100 %); every limit includes its ends.
    static constexpr int kMinPoints = 5;
    static constexpr int kMaxPointsOnEnter = 1000;
    static constexpr int kMaxPointsOnFocusLoss = 300;
    // A re-layout carries at most this many old points (the newest).
    static constexpr int kMaxRelayoutPoints = 1000;
    // The scale modes: 0 percent, 1 manual, 2 automatic.
    static constexpr int kScaleModes = 3;

    ChartSetup(int chartIndex, ChartSetupView &view);
    ChartSetup(const ChartSetup &) = delete;
    ChartSetup &operator=(const ChartSetup &) = delete;

    int chartIndex() const { return kind_.index; }
    const ChartWindowKind &kind() const { return kind_; }

    // The window's load without its placing: initChart, then the window
    // counts as open and its preview is due at once (the first window also
    // sets both preview-idle flags).
    void load();
    // Copies the committed settings into the edited copies and the view (the
    // boxes, the list, the scale option and the boxes it enables) and the
    // main chart's points into the preview.
    void initChart();
    // The window's close rule (ui/WindowLife.h; the window binds it): its
    // samples are its handlers, so the window goes once none of them runs.
    // The close marks the window closed (closeRequested), so the main loop
    // starts no further sample for it.
    ui::WindowLife &life() { return life_; }
    void closeRequested();
    int samplesRunning() const { return life_.runningHandlers(); }

    // One preview sample: reads the edited quantity and, unless the read
    // failed, adds it as the newest point and sets the value axis by the
    // edited scale mode. Edits made during the meter wait take effect in the
    // same sample (and so does a close: the point still goes in).
    void sample();

    // The "Parameter" list: a new quantity cuts the preview to one point
    // (the next sample fills it) and retitles it.
    void chooseDataType(int dataType);
    // The scale options; "% Scale" centres the band on the oldest point.
    // The range boxes take entries in manual scale, the margin in percent.
    void chooseScaleMode(int mode);
    bool minMaxEnabled() const { return edit_.EditScaleMode == 1; }
    bool marginEnabled() const { return edit_.EditScaleMode == 0; }

    // Checks an entry of a box: accepted, the box shows it in the box's form
    // and the edited copy takes it; refused (not one number, or outside the
    // limits), the box shows the edited value again. No message either way.
    bool checkBox(Box box, const QString &entry, CheckOn on);
    // What the box shows, as the core last told the view.
    QString boxText(Box box) const { return boxes_[static_cast<size_t>(box)]; }

    // "Save Settings": the settings store, the committed settings, the main
    // chart's caption, title and points.
    void SaveChartSettings();

    StripChartModel &preview() { return preview_; }
    const StripChartModel &preview() const { return preview_; }

    const EditedChart &edited() const { return edit_; }

private:
    void addPoint(double value);
    void setScaleAxis();
    void setMarginAxis(CheckOn on);
    void setAxis(double min, double max);
    void showAxisCaption();
    void showScaleMode();
    void setBox(Box box, const QString &text);
    double boxNumber(Box box) const;
    QString shownRate(double seconds, CheckOn on, bool refused) const;
    double firstPoint() const;

    const ChartWindowKind &kind_;
    ChartSetupView &view_;
    EditedChart edit_;
    StripChartModel preview_;
    std::array<QString, kBoxCount> boxes_;
    ui::WindowLife life_;
};

// Box texts: the count as number text (" 20"), the others by display pattern,
// always with "." as the point (the boxes are read back that way).
QString boxForm(double value, const QString &pattern);

}  // namespace kestiva::charts
