/*
 * Keeps a strip chart's values as 1-based text rows and provides the pure helpers every chart
 * uses. Row text is written and parsed with the system locale, without group separators, so the
 * chart setup windows can read back what the main window stored. numbers() turns the rows into a
 * plot series by carrying forward the last parsed value. reset and clear end by emitting
 * changed(), so views redraw once after every field is set. The band and range helpers give the
 * chart windows a usable axis from a reference value or from computed ends.
 */
#include "shared/StripChartModel.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "shared/Formats.h"

namespace kestiva::shared {

namespace {

QLocale numberLocale() {
    QLocale locale;
    // Keeps written values free of thousands separators, so 1234.5 does not become "1,234.5".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

StripChartModel::StripChartModel(QObject *parent) : QObject(parent) {
    // Starts in the reset state: one empty row, with the current row at 1.
    rows_ << QString();
}

void StripChartModel::setRowCount(int n) {
    n = qMax(0, n);
    // Shrinking drops rows from the end (the newest); growing appends empty rows.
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
    // Row numbers start at 1, so row 1 is rows_[0].
    return row >= 1 && row <= rowCount() ? rows_.at(row - 1) : QString();
}

void StripChartModel::setRowValue(int row, const QString &text) {
    if (row >= 1 && row <= rowCount()) {
        rows_[row - 1] = text;
    }
}

QVector<double> StripChartModel::numbers() const {
    QVector<double> out;
    out.reserve(rows_.size());
    double before = 0;
    // For example, the rows "5", "", "7" give 5, 5, 7; a leading empty row gives 0.
    for (const QString &text : rows_) {
        double v = 0;
        if (chartValueFromText(text, &v)) {
            before = v;
        }
        out << before;
    }
    return out;
}

void StripChartModel::reset() {
    rows_ = QStringList{QString()};
    currentRow_ = 1;
    refresh();
}

void StripChartModel::clear() {
    title.clear();
    caption.clear();
    categoryTitle.clear();
    categoryTitleVisible = false;
    autoScale = true;
    axisMin = 0;
    axisMax = 0;
    // Called last so that its refresh() emits changed() after the texts and scaling are already
    // cleared.
    reset();
}

void StripChartModel::refresh() {
    emit changed();
}

QString chartValueText(double v) {
    // Fifteen significant digits, so 0.1 is written as "0.1" and not with its binary rounding
    // noise.
    return numberLocale().toString(v, 'g', 15);
}

bool chartValueFromText(const QString &text, double *v) {
    bool ok = false;
    // Surrounding spaces are ignored; on failure *v is left unchanged.
    const double x = numberLocale().toDouble(text.trimmed(), &ok);
    if (ok) {
        *v = x;
    }
    return ok;
}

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

StripChartModel &mainChart(int i) {
    static StripChartModel charts[2];
    // Any index maps to 0 or 1 through its low bit: 2 gives chart 0 and -1 gives chart 1.
    return charts[i & 1];
}

QString chartTimeCaption(int numPoints, double sampleTime, const QString &pattern) {
    // The span is points × period; 20 points at 2 s gives 40.
    return QStringLiteral("TIME ( ") + shared::formatNumber(numPoints * sampleTime, pattern) +
           QStringLiteral(" secs )");
}

void percentBand(double margin, double reference, double *min, double *max) {
    // For example, margin 0.2 and reference 50 give a half-width of 0.05, so the band is 49.95 to
    // 50.05; a reference of 0 gives -1 to 1.
    double h = margin * reference / 200.0;
    if (h == 0) {
        h = 1;
    }
    *min = reference - h;
    *max = reference + h;
}

void displayRange(double min, double max, double *lo, double *hi) {
    // NaN or infinite ends fall back to 0 to 1.
    if (!std::isfinite(min) || !std::isfinite(max)) {
        *lo = 0;
        *hi = 1;
        return;
    }
    if (min > max) {
        std::swap(min, max);
    }
    if (min == max) {
        // The padding is one thousandth of the value, but at least 1e-6: 50 and 50 become 49.95 to
        // 50.05, and 0 and 0 become ±1e-6.
        const double pad = std::max(1e-6, std::fabs(min) * 1e-3);
        min -= pad;
        max += pad;
    }
    *lo = min;
    *hi = max;
}

}  // namespace kestiva::shared
