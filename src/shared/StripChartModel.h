#pragma once
// A strip chart's rows as the chart holds them (one value per row, as text,
// row 1 the oldest) and the pure rules every chart shares: the row text of a
// number, the quantity's parameter and title, the time caption, the drawn axis.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kestiva::shared {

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
    // Every row's value as a number, row 1 first; a row that holds no number
    // (an empty row added when the count grew) reads as the value before it,
    // 0 before the first.
    QVector<double> numbers() const;

    // Reset state: one row and the current row at row 1.
    bool isReset() const { return currentRow_ == 1 && rowCount() == 1; }
    void reset();
    // Everything as a new chart has it: reset, no texts, automatic scaling.
    void clear();

    QString title;
    QString caption;  // the label under the chart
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

// The main window's two strip charts (index 0 and 1), which the chart setup
// windows read and re-lay too.
StripChartModel &mainChart(int i);

// A number as chart row text (the locale's separator, up to 15 digits) and back.
QString chartValueText(double v);
bool chartValueFromText(const QString &text, double *v);

// The parameter read for a chart quantity (0 flow, 1 total, 2 temperature);
// -1 for any other code.
int chartParameter(int dataType);
QString chartTitle(int dataType);  // "FLOW", "TOTAL", "TEMPERATURE"; empty otherwise

// "TIME ( " + points x period with the pattern ("#.0" at start-up, "0.0"
// in the chart setup windows; the locale's decimal separator) + " secs )".
QString chartTimeCaption(int numPoints, double sampleTime,
                         const QString &pattern = QStringLiteral("#.0"));

// The percent band's range around a reference value: the half-width is
// margin (in percent, the whole band) x reference / 200, and 1 when that is
// exactly 0. A negative reference gives a minimum above the maximum.
void percentBand(double margin, double reference, double *min, double *max);

// A valid range for drawing the axis from the computed one: ends swapped when
// the minimum lies above the maximum, widened when they are equal.
void displayRange(double min, double max, double *lo, double *hi);

}  // namespace kestiva::shared
