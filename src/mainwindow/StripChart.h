#pragma once
// The main window's two strip charts: the chart's rows as the chart holds
// them (one value per row, as text, row 1 the oldest), the start-up set-up
// from the "Chart Settings" section, and the adding of one reading with the
// value axis set by the chart's scale mode.

#include <QObject>
#include <QString>
#include <QStringList>

namespace kestiva::mainwindow {

// What one strip chart holds. The chart setup windows read and re-lay these
// rows too. Rows are numbered from 1.
class StripChartModel : public QObject {
    Q_OBJECT
public:
    explicit StripChartModel(QObject *parent = nullptr);

    int rowCount() const { return int(rows_.size()); }
    void setRowCount(int n);  // new rows are empty; n below 0 counts as 0
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int row) { currentRow_ = row; }
    // The value of the current row (as text), as the chart control gives it.
    QString data() const;
    void setData(const QString &text);
    QString rowValue(int row) const;  // empty outside 1..rowCount
    void setRowValue(int row, const QString &text);

    // Reset state: one row and the current row at row 1.
    bool isReset() const { return currentRow_ == 1 && rowCount() == 1; }
    void reset();

    QString title;
    QString categoryTitle;
    bool categoryTitleVisible = false;
    bool autoScale = true;
    double axisMin = 0;  // the range as applied
    double axisMax = 0;

    // Tells the views to redraw.
    void refresh();

signals:
    void changed();

private:
    QStringList rows_;
    int currentRow_ = 1;
};

// A number as chart row text (the locale's separator, up to 15 digits) and back.
QString chartValueText(double v);
bool chartValueFromText(const QString &text, double *v);

// The parameter read for a chart quantity (0 flow, 1 total, 2 temperature);
// -1 for any other code.
int chartParameter(int dataType);
QString chartTitle(int dataType);  // "FLOW", "TOTAL", "TEMPERATURE"; empty otherwise

// "TIME ( " + points x period with "#.0" + " secs )".
QString chartTimeCaption(int numPoints, double sampleTime);

// Chart i's stored sample time in seconds ("ChartSampleTime<i>"), from 0.1 s
// up to 90060 s; defaultValue when it is missing or not such a number.
double chartSampleTimeSetting(int i, double defaultValue);

// Loads chart i's settings into the shared chart settings and resets the
// chart; returns the caption for the time label under the chart. A stored
// setting that is not a number of its range reads as its default.
QString initMainCharts(int i, StripChartModel &chart);

// The reference value of chart i's percent band (the reading with which the
// chart was filled after its reset).
double &mainChartLastValue(int i);

// Adds one reading to chart i (steps after the read) and sets the axis. A
// reading at or below the no-reading value, or not a number, changes nothing.
void addMainChartReading(int i, double reading, StripChartModel &chart);

// Reads chart i's quantity from the meter and adds it.
void UpdateMainChart(int i, StripChartModel &chart);

// A valid range for drawing the axis from the computed one: ends swapped when
// the minimum lies above the maximum, widened when they are equal.
void displayRange(double min, double max, double *lo, double *hi);

}  // namespace kestiva::mainwindow
