#pragma once
// The main window's two strip charts: the start-up set-up from the "Chart
// Settings" section, and the adding of one reading with the value axis set by
// the chart's scale mode.

#include <QString>

#include "shared/StripChartModel.h"

namespace kestiva::mainwindow {

using shared::StripChartModel;

// Loads chart i's settings into the shared chart settings and resets the
// chart; the caption for the time label under the chart goes into the
// chart's caption and is returned. A stored
// setting that is not a number of its range reads as its default.
QString initMainCharts(int i, StripChartModel &chart);

// Adds one reading to chart i (steps after the read) and sets the axis. A
// reading at or below the no-reading value, or not a number, changes nothing.
void addMainChartReading(int i, double reading, StripChartModel &chart);

// Reads chart i's quantity from the meter and adds it.
void UpdateMainChart(int i, StripChartModel &chart);

}  // namespace kestiva::mainwindow
