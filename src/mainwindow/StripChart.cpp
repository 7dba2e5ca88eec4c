/*
 * Holds each strip chart's rows as text in a list numbered from 1, with a current row that data
 * and setData address. initMainCharts copies chart i's stored settings into the shared chart
 * settings and resets the model. addMainChartReading then fills the chart with the first reading,
 * grows it to ChartNumPoints rows, scrolls it once full, and sets the value axis by the scale
 * mode. UpdateMainChart joins this to the meter read. Numbers go through one locale in both
 * directions, so text written into a row parses back.
 */
#include "StripChart.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "MeterAccess.h"
#include "platform/Settings.h"
#include "shared/Formats.h"
#include "shared/SharedState.h"

namespace kestiva::mainwindow {

namespace {

const QString kSection = QStringLiteral("Chart Settings");

// The default locale with group separators turned off, so that chartValueFromText reads back
// exactly what chartValueText wrote.
QLocale numberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// What a stored chart setting may be; anything else reads as its default.
constexpr int kMinNumPoints = 2;  // a line needs two points
constexpr int kMaxNumPoints = 1000;
constexpr double kMinSampleTime = 0.1;    // the main loop ticks every 100 ms
constexpr double kMaxSampleTime = 90060;  // 24:60:60 as hours, minutes and seconds
// The margin and the manual range are kept in single precision.
constexpr double kMaxFloat = std::numeric_limits<float>::max();

// Setting keys carry the chart index: "NumPoints" for chart 1 is looked up as "NumPoints1".
QString keyOf(const QString &key, int i) {
    return key + QString::number(i);
}

double settingNumber(const QString &key, int i, double def, double min, double max) {
    return platform::Settings::getNumber(kSection, keyOf(key, i), def, min, max);
}

int settingInt(const QString &key, int i, int def, int min, int max) {
    return platform::Settings::getInt(kSection, keyOf(key, i), def, min, max);
}

}  // namespace

// A new model starts in the reset state (one empty row, current row 1), which isReset reports.
StripChartModel::StripChartModel(QObject *parent) : QObject(parent) {
    rows_ << QString();
}

void StripChartModel::setRowCount(int n) {
    // Shrinking drops rows from the end, the newest values; growing appends empty rows.
    n = qMax(0, n);
    while (rows_.size() > n) {
        rows_.removeLast();
    }
    while (rows_.size() < n) {
        rows_ << QString();
    }
}

QString StripChartModel::data() const {
    return rowValue(currentRow_);
}

void StripChartModel::setData(const QString &text) {
    setRowValue(currentRow_, text);
}

QString StripChartModel::rowValue(int row) const {
    // Row 0 and rows past the count read as empty text rather than failing.
    return row >= 1 && row <= rowCount() ? rows_.at(row - 1) : QString();
}

void StripChartModel::setRowValue(int row, const QString &text) {
    if (row >= 1 && row <= rowCount()) {
        rows_[row - 1] = text;
    }
}

// addMainChartReading takes this state as the cue to fill the whole chart with the next reading.
void StripChartModel::reset() {
    rows_ = QStringList{QString()};
    currentRow_ = 1;
    refresh();
}

void StripChartModel::refresh() {
    emit changed();
}

// Uses 'g' with 15 significant digits, so 0.1 is written as "0.1" and not padded with trailing
// zeros.
QString chartValueText(double v) {
    return numberLocale().toString(v, 'g', 15);
}

bool chartValueFromText(const QString &text, double *v) {
    bool ok = false;
    // Surrounding spaces are trimmed before parsing; on failure *v is left untouched, so callers
    // keep their previous value.
    const double x = numberLocale().toDouble(text.trimmed(), &ok);
    if (ok) {
        *v = x;
    }
    return ok;
}

// -1 is the value UpdateMainChart checks to skip reading for an unknown quantity.
int chartParameter(int dataType) {
    switch (dataType) {
        case 0:
            return 0;
        case 1:
            return 20;
        case 2:
            return 12;
        default:
            return -1;
    }
}

QString chartTitle(int dataType) {
    switch (dataType) {
        case 0:
            return QStringLiteral("FLOW");
        case 1:
            return QStringLiteral("TOTAL");
        case 2:
            return QStringLiteral("TEMPERATURE");
        default:
            return QString();
    }
}

// With 20 points and a 2 s period, the product 40 is formatted with "#.0" between the fixed words.
QString chartTimeCaption(int numPoints, double sampleTime) {
    return QStringLiteral("TIME ( ") +
           shared::formatNumber(numPoints * sampleTime, QStringLiteral("#.0")) +
           QStringLiteral(" secs )");
}

double chartSampleTimeSetting(int i, double defaultValue) {
    return settingNumber(QStringLiteral("ChartSampleTime"), i, defaultValue, kMinSampleTime,
                         kMaxSampleTime);
}

QString initMainCharts(int i, StripChartModel &chart) {
    shared::ChartSettings &s = shared::state().charts[i];
    // The row count stays within 2..1000, with 20 as the default.
    s.ChartNumPoints = settingInt(QStringLiteral("NumPoints"), i, 20, kMinNumPoints, kMaxNumPoints);
    // This reading of the sample time serves the caption alone (default 20);
    // the main loop's period is read again by the start-up (default 2).
    const double captionTime = chartSampleTimeSetting(i, 20);
    s.ChartSampleTime = captionTime;
    // The limits are the float limits, so casting a stored value to float cannot overflow.
    s.ChartVerticalMargin = static_cast<float>(
        settingNumber(QStringLiteral("VerticalMargin"), i, 0.2, -kMaxFloat, kMaxFloat));
    // Mode 0 is the percent band, 1 the fixed ChartMin/ChartMax range and 2 (the default) the
    // running range of the written values.
    s.ChartScaleMode = settingInt(QStringLiteral("VerticalMarginFixed"), i, 2, 0, 2);
    s.ChartMin =
        static_cast<float>(settingNumber(QStringLiteral("ChartMin"), i, 25, -kMaxFloat, kMaxFloat));
    s.ChartMax =
        static_cast<float>(settingNumber(QStringLiteral("ChartMax"), i, 50, -kMaxFloat, kMaxFloat));
    const QString caption = chartTimeCaption(s.ChartNumPoints, captionTime);
    // By default chart 0 shows flow and chart 1 shows total.
    s.ChartDataType = settingInt(QStringLiteral("DataType"), i, i, 0, 2);

    chart.reset();
    chart.autoScale = false;
    chart.categoryTitle = caption;
    chart.categoryTitleVisible = true;
    const QString title = chartTitle(s.ChartDataType);
    // The title is only set for a known data type; any other type leaves the model's title
    // unchanged.
    if (!title.isEmpty()) {
        chart.title = title;
    }
    chart.refresh();
    return caption;
}

double &mainChartLastValue(int i) {
    // The index is masked with &1, so any i selects one of the two slots.
    static double last[2] = {0, 0};
    return last[i & 1];
}

void addMainChartReading(int i, double reading, StripChartModel &chart) {
    shared::ChartSettings &s = shared::state().charts[i];
    double runMin = 1000000;
    double runMax = -1000000;
    // Widens the running range over each value this call writes. Mode 2 uses this range for the
    // axis.
    auto take = [&](double v) {
        runMin = std::min(runMin, v);
        runMax = std::max(runMax, v);
    };
    // Returns before anything changes, including the axis range.
    if (reading <= kNoReadingValue || std::isnan(reading)) {
        return;
    }
    const int n = s.ChartNumPoints;
    // The first reading after a reset is written into all n rows, so the line starts flat, and it
    // becomes the percent band's reference.
    if (chart.isReset()) {
        if (chart.rowCount() < n) {
            chart.setRowCount(n);
            for (int row = 1; row <= n; ++row) {
                chart.setCurrentRow(row);
                chart.setData(chartValueText(reading));
            }
        }
        mainChartLastValue(i) = reading;
        take(reading);
    } else {
        // If the setting has grown since the last call, empty rows are added and writing moves to
        // the last row.
        if (chart.rowCount() < n) {
            chart.setRowCount(n);
            chart.setCurrentRow(chart.rowCount());
        }
        // Example with n 3 and rows 5, 6, 7: a reading of 8 leaves 6, 7, 8. The value 5 that drops
        // out does not count towards the range.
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
            // Here the reading overwrites the last row without scrolling, and only that value
            // feeds the running range.
            chart.setCurrentRow(chart.rowCount());
            chart.setData(chartValueText(reading));
            double v = 0;
            if (chartValueFromText(chart.data(), &v)) {
                take(v);
            }
        }
    }

    switch (s.ChartScaleMode) {
        // Example: with reference 50 and margin 0.2, h is 0.2 × 50 / 200 = 0.05, so the axis runs
        // from 49.95 to 50.05. A zero h becomes ±1.
        case 0: {
            const double ref = mainChartLastValue(i);
            double h = s.ChartVerticalMargin * ref / 200.0;
            if (h == 0) {
                h = 1;
            }
            s.MainChartYMin = ref - h;
            s.MainChartYMax = ref + h;
            break;
        }
        case 1:
            s.MainChartYMin = s.ChartMin;
            s.MainChartYMax = s.ChartMax;
            break;
        default:
            s.MainChartYMin = runMin;
            s.MainChartYMax = runMax;
            break;
    }
    // The axis is always fixed to the computed range; views redraw through the changed signal.
    chart.autoScale = false;
    chart.axisMin = s.MainChartYMin;
    chart.axisMax = s.MainChartYMax;
    chart.refresh();
}

void UpdateMainChart(int i, StripChartModel &chart) {
    const int prm = chartParameter(shared::state().charts[i].ChartDataType);
    if (prm < 0) {
        return;  // an unknown quantity reads nothing and adds nothing
    }
    addMainChartReading(i, readParamValue(prm), chart);
}

void displayRange(double min, double max, double *lo, double *hi) {
    // A non-finite end falls back to the range 0..1.
    if (!std::isfinite(min) || !std::isfinite(max)) {
        *lo = 0;
        *hi = 1;
        return;
    }
    if (min > max) {
        std::swap(min, max);
    }
    if (min == max) {
        // Example: 50 and 50 pad by max(1e-6, 0.05), giving 49.95..50.05.
        const double pad = std::max(1e-6, std::fabs(min) * 1e-3);
        min -= pad;
        max += pad;
    }
    *lo = min;
    *hi = max;
}

}  // namespace kestiva::mainwindow
