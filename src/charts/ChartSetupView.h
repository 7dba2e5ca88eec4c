#pragma once
// What a chart setup window shows of its edits, as its core tells it: the
// five boxes' texts and which of them take entries, the "Parameter" list's
// choice and the checked scale option. The window implements it with its
// controls, tests with plain values. The preview draws itself from the
// core's StripChartModel.

#include <QString>

namespace kestiva::charts {

// The boxes the user types into.
enum class Box { NumPoints, SampleRate, Min, Max, Margin };
inline constexpr int kBoxCount = 5;

class ChartSetupView {
public:
    virtual ~ChartSetupView() = default;

    virtual void showBoxText(Box box, const QString &text) = 0;
    // Whether a box takes entries (the range in manual scale, the margin in
    // percent scale).
    virtual void enableBox(Box box, bool enabled) = 0;
    // The "Parameter" list's choice: 0 flow, 1 total, 2 temperature.
    virtual void showDataType(int dataType) = 0;
    // The checked scale option: 0 "% Scale", 1 "Manual Settings", 2 "Auto".
    virtual void showScaleMode(int mode) = 0;
};

}  // namespace kestiva::charts
