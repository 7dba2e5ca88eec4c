/*
 * Loads each strip chart's settings into the shared chart state and keeps the chart's rows as a
 * fixed-length scroll of value texts. initMainCharts has to run before the first reading, because
 * addMainChartReading sizes the rows from ChartNumPoints and picks the axis from ChartScaleMode.
 * UpdateMainChart is the path from the meter: the chart's data type gives a parameter, and a
 * numeric reply of that parameter is handed on. The axis range is gathered only from the values a
 * single call writes or moves.
 */
#include "mainwindow/MainCharts.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"

namespace kestiva::mainwindow {

using shared::chartParameter;
using shared::chartTimeCaption;
using shared::chartTitle;
using shared::chartValueFromText;
using shared::chartValueText;

QString initMainCharts(int i, StripChartModel &chart) {
    shared::ChartSettings &s = shared::charts()[i];
    namespace keys = shared::settings;
    s.ChartNumPoints = keys::chartNumPoints(i).readInt();
    // The period the main loop samples at (the start-up reads it again for
    // the loop), so that the caption names the span the chart shows.
    s.ChartSampleTime = keys::chartSampleTime(i).read();
    s.ChartVerticalMargin = static_cast<float>(keys::chartVerticalMargin(i).read());
    s.ChartScaleMode = keys::chartScaleMode(i).readInt();
    s.ChartMin = static_cast<float>(keys::chartMin(i).read());
    s.ChartMax = static_cast<float>(keys::chartMax(i).read());
    // The caption comes from the point count and sample time alone, and the same text serves as
    // both the caption and the category title.
    const QString caption = chartTimeCaption(s.ChartNumPoints, s.ChartSampleTime);
    s.ChartDataType = keys::chartDataType(i).readInt();

    chart.reset();
    chart.caption = caption;
    chart.autoScale = false;
    chart.categoryTitle = caption;
    chart.categoryTitleVisible = true;
    const QString title = chartTitle(s.ChartDataType);
    // An empty title leaves the chart's title as reset() left it.
    if (!title.isEmpty()) {
        chart.title = title;
    }
    chart.refresh();
    return caption;
}

void addMainChartReading(int i, double reading, StripChartModel &chart) {
    shared::ChartSettings &s = shared::charts()[i];
    // These are the start values of the range for this call. A single reading of 5 gives a minimum
    // of 5 and a maximum of 5.
    double runMin = 1000000;
    double runMax = -1000000;
    auto take = [&](double v) {
        runMin = std::min(runMin, v);
        runMax = std::max(runMax, v);
    };
    if (reading <= shared::NoReadingValue || std::isnan(reading)) {
        return;
    }
    const int n = s.ChartNumPoints;
    // After a reset, a chart with fewer than n rows gets every row filled with the first reading,
    // so it starts as a flat line. MainChartLastValue is set only here, and it is the centre of
    // mode 0's band.
    if (chart.isReset()) {
        if (chart.rowCount() < n) {
            chart.setRowCount(n);
            for (int row = 1; row <= n; ++row) {
                chart.setCurrentRow(row);
                chart.setData(chartValueText(reading));
            }
        }
        s.MainChartLastValue = reading;
        take(reading);
    } else {
        // The point count may have grown since the rows were made. The rows are extended and the
        // current row becomes the last, so the scroll below runs.
        if (chart.rowCount() < n) {
            chart.setRowCount(n);
            chart.setCurrentRow(chart.rowCount());
        }
        // For example, rows 1 to 3 holding 4, 5 and 6 become 5 and 6, and the new reading goes
        // into row 3.
        if (chart.currentRow() == n) {
            // Scroll one row towards row 1. A row that holds no number (an
            // empty row added when the count grew) takes the value moved
            // before it.
            double moved = 0;
            for (int k = 1; k <= chart.rowCount() - 1; ++k) {
                double v = 0;
                if (chartValueFromText(chart.rowValue(k + 1), &v)) {
                    moved = v;
                }
                chart.setRowValue(k, chartValueText(moved));
                take(moved);
            }
            chart.setCurrentRow(chart.rowCount());
            chart.setData(chartValueText(reading));
            take(reading);
        } else {
            // Without a scroll, the reading is written to the last row, and only the value read
            // back from that row enters the range.
            chart.setCurrentRow(chart.rowCount());
            chart.setData(chartValueText(reading));
            double v = 0;
            if (chartValueFromText(chart.data(), &v)) {
                take(v);
            }
        }
    }

    // Mode 0 centres a band of ChartVerticalMargin on the first reading after the reset. Mode 1
    // uses the fixed ChartMin and ChartMax. Any other mode uses the range gathered above.
    switch (s.ChartScaleMode) {
        case 0:
            shared::percentBand(s.ChartVerticalMargin, s.MainChartLastValue, &s.MainChartYMin,
                                &s.MainChartYMax);
            break;
        case 1:
            s.MainChartYMin = s.ChartMin;
            s.MainChartYMax = s.ChartMax;
            break;
        default:
            s.MainChartYMin = runMin;
            s.MainChartYMax = runMax;
            break;
    }
    chart.autoScale = false;
    chart.axisMin = s.MainChartYMin;
    chart.axisMax = s.MainChartYMax;
    chart.refresh();
}

void UpdateMainChart(int i, StripChartModel &chart) {
    const int prm = chartParameter(shared::charts()[i].ChartDataType);
    if (prm < 0) {
        return;  // an unknown quantity reads nothing and adds nothing
    }
    // A read that got no reply or no number adds nothing.
    if (const link::ReplyValue reading = shared::ReadParamValue(prm); reading.isNumber()) {
        addMainChartReading(i, reading.number(), chart);
    }
}

}  // namespace kestiva::mainwindow
