/*
 * Holds a chart setup window's logic for one of two main strip charts. load and initChart copy the
 * committed settings from shared::charts() into the edited copies and the box texts, and copy the
 * main chart's rows into the preview. Each sample reads the edited quantity from the meter, adds
 * it to the preview through addPoint and sets the value axis with setScaleAxis. checkBox accepts
 * or refuses each box entry. SaveChartSettings writes the settings store, the committed settings
 * and the main chart. Saving, and the range checks, read the box texts kept in boxes_ rather than
 * the edited copies, so every box change goes through setBox.
 */
#include "charts/ChartSetup.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "platform/EventLoop.h"
#include "platform/Numbers.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"

namespace kestiva::charts {

namespace {

using shared::chartTimeCaption;
using shared::chartTitle;
using shared::chartValueText;

// The automatic axis searches from these ends, so it never reaches beyond them.
constexpr double kAutoSearchMin = 1000000;
constexpr double kAutoSearchMax = -1000000;
// Bounds both manual range boxes, from -1000000 to 1000000, ends included.
constexpr double kManualLimit = 1000000;
constexpr double kMinRate = 0.5;
constexpr double kMaxRate = 10;
// A percentage; with within() the margin box accepts 0 to 100 inclusive.
constexpr double kMaxMargin = 100;

// All box patterns go to formatNumber with the C locale, so the text has "." as the point whatever
// the user's locale.
const QString kRatePattern = QStringLiteral("0.0");
const QString kRangePattern = QStringLiteral("0.0000");
const QString kMarginPattern = QStringLiteral("0.0");
// The caption under the preview and the main chart ("TIME ( 40.0 secs )");
// the preview's time axis title uses the start-up's "#.0".
const QString kCaptionPattern = QStringLiteral("0.0");

// Chart 0 sets both preview-idle flags on load. Chart 1 commits the box's period on save and shows
// a refused rate with two decimals on loss of focus.
const std::array<ChartWindowKind, 2> kKinds{{
    {0, QStringLiteral("Chart 1"), QStringLiteral("Chart 1 Setup"), true, false,
     QStringLiteral("0.0")},
    {1, QStringLiteral("Chart 2"), QStringLiteral("Chart 2 Setup"), false, true,
     QStringLiteral("0.00")},
}};

// No bounds check; callers pass chartIndex(), which comes from kKinds and is 0 or 1.
shared::ChartSettings &committed(int i) {
    return shared::charts()[static_cast<size_t>(i)];
}

// The lowest and highest of the points, searched from the automatic axis's ends.
std::pair<double, double> pointRange(const QVector<double> &points) {
    // Example: points {3, 7} give (3, 7). No points give (1000000, -1000000), a minimum above the
    // maximum, which setAxis keeps.
    double lo = kAutoSearchMin;
    double hi = kAutoSearchMax;
    for (const double v : points) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

// Copies every row of one chart into the other: the row count, then each
// value, both current rows ending on the last row.
void copyRows(StripChartModel &from, StripChartModel &to) {
    // Rows are numbered from 1. With zero rows the target gets zero rows, but both current rows
    // are still set to 1.
    const int rows = from.rowCount();
    to.setRowCount(rows);
    for (int k = 1; k <= rows; ++k) {
        to.setRowValue(k, from.rowValue(k));
    }
    from.setCurrentRow(std::max(1, rows));
    to.setCurrentRow(std::max(1, rows));
}

}  // namespace

// Masking with 1 maps any index to an entry: even indexes take the first kind, odd ones the
// second.
const ChartWindowKind &chartWindowKind(int chartIndex) {
    return kKinds[static_cast<size_t>(chartIndex & 1)];
}

QString boxForm(double value, const QString &pattern) {
    return shared::formatNumber(value, pattern, QLocale::c());
}

// kind_ refers to an entry of the static kKinds, so it stays valid as long as the program runs.
// The closing signal clears the committed ChartSetupOpen flag.
ChartSetup::ChartSetup(int chartIndex, ChartSetupView &view)
    : kind_(chartWindowKind(chartIndex)), view_(view) {
    QObject::connect(&life_, &ui::WindowLife::closing, &life_, [this] { closeRequested(); });
}

// initChart runs first, so the boxes and preview are filled before the window counts as open.
// Setting PreviewNextDue to the current monotonic time makes the first sample due at once.
void ChartSetup::load() {
    initChart();
    shared::ChartSettings &c = committed(chartIndex());
    c.ChartSetupOpen = true;
    c.PreviewNextDue = platform::monotonicMs();
    if (kind_.setsBothIdleFlags) {
        for (shared::ChartSettings &any : shared::charts()) {
            any.ChartPreviewIdle = true;
        }
    }
}

void ChartSetup::initChart() {
    const int i = chartIndex();
    const shared::ChartSettings &c = committed(i);
    edit_.EditNumPoints = c.ChartNumPoints;
    // setBox both stores the text and shows it; the save later reads the count back from this
    // stored text.
    setBox(Box::NumPoints, shared::numberText(edit_.EditNumPoints));
    // The preview period is not reset: an unsaved rate from an earlier
    // opening stays in force.
    setBox(Box::SampleRate, boxForm(c.EditSampleTime, kRatePattern));
    edit_.EditDataType = c.ChartDataType;
    edit_.EditVerticalMargin = c.ChartVerticalMargin;
    setBox(Box::Margin, boxForm(edit_.EditVerticalMargin, kMarginPattern));
    edit_.EditScaleMode = c.ChartScaleMode;
    edit_.EditChartMin = c.ChartMin;
    edit_.EditChartMax = c.ChartMax;
    setBox(Box::Min, boxForm(edit_.EditChartMin, kRangePattern));
    setBox(Box::Max, boxForm(edit_.EditChartMax, kRangePattern));
    view_.showDataType(edit_.EditDataType);
    showScaleMode();

    // Caption and time-axis title differ only in the number pattern: the caption uses "0.0", the
    // title the default of chartTimeCaption.
    const QString caption = chartTimeCaption(c.ChartNumPoints, c.ChartSampleTime, kCaptionPattern);
    StripChartModel &main = shared::mainChart(i);
    main.caption = caption;
    preview_.caption = caption;

    preview_.reset();
    preview_.autoScale = false;
    preview_.categoryTitle = chartTimeCaption(c.ChartNumPoints, c.ChartSampleTime);
    preview_.categoryTitleVisible = true;
    preview_.title = chartTitle(edit_.EditDataType);
    // Leaves the preview's current row on its last row. In percent mode it is then moved to row 1
    // and the band is centred on the oldest copied point.
    copyRows(main, preview_);
    if (edit_.EditScaleMode == 0) {
        preview_.setCurrentRow(1);
        edit_.PreviewRefValue = firstPoint();
    }
    // The value axis is set by the first sample.
    preview_.refresh();
    main.refresh();
}

void ChartSetup::closeRequested() {
    committed(chartIndex()).ChartSetupOpen = false;
}

void ChartSetup::sample() {
    // Counted as a running handler for the whole sample, including the meter wait, so the window
    // is not closed under it.
    const ui::WindowLife::Handler running(life_);
    const int dataType = edit_.EditDataType;
    const int prm = shared::chartParameter(dataType);
    if (prm < 0) {
        return;  // an unknown quantity reads nothing
    }
    // The read waits for the meter; the box checks and the list can change the edited values in
    // the meantime.
    const link::ReplyValue reading = shared::ReadParamValue(prm);
    const double value = reading.number();
    // A non-number, a value at or below NoReadingValue, or NaN adds no point and leaves the axis
    // as it was.
    if (!reading.isNumber() || value <= shared::NoReadingValue || std::isnan(value)) {
        return;
    }
    // The quantity changed during the meter wait: the preview now shows
    // another quantity and waits for a reading of that one.
    if (edit_.EditDataType != dataType) {
        return;
    }
    addPoint(value);
    setScaleAxis();
}

void ChartSetup::addPoint(double value) {
    // A count of zero or less is treated as one row.
    const int n = std::max(1, edit_.EditNumPoints);
    const QString text = chartValueText(value);
    // One row with current row 1 is the state chooseDataType leaves. Example: with n = 20, the
    // first reading fills all 20 rows.
    if (preview_.rowCount() == 1 && preview_.currentRow() == 1) {
        // Fresh: every row takes the reading.
        preview_.setRowCount(n);
        for (int k = 1; k <= n; ++k) {
            preview_.setRowValue(k, text);
        }
    } else if (preview_.currentRow() == n) {
        // Steady: one row towards row 1, the reading into the last row.
        const QVector<double> points = preview_.numbers();
        for (int k = 1; k < points.size(); ++k) {
            preview_.setRowValue(k, chartValueText(points[k]));
        }
        preview_.setRowValue(preview_.rowCount(), text);
    } else {
        // Re-layout to n rows: the old points (the newest 1000 at most) keep
        // their order and end next to the new one, the oldest repeated in
        // front when the preview grows, the oldest dropped when it shrinks.
        const QVector<double> all = preview_.numbers();
        const QVector<double> old =
            all.mid(std::max<qsizetype>(0, all.size() - kMaxRelayoutPoints));
        const int o = static_cast<int>(old.size());
        const auto slot = [&old](int k) { return k >= 1 && k <= old.size() ? old[k - 1] : 0.0; };
        preview_.setRowCount(n);
        // Example: old = {a, b, c} and n = 6 give a, a, a, b, c, new. With no old points at all,
        // slot returns 0.0, so rows 1 to n-1 become 0.
        if (n >= o + 2) {
            for (int k = n - 1; k >= n - o; --k) {
                preview_.setRowValue(k, chartValueText(slot(o - n + k + 1)));
            }
            for (int k = 1; k <= n - o - 1; ++k) {
                preview_.setRowValue(k, chartValueText(slot(1)));
            }
        } else {
            // Example: old = {a, b, c, d, e} and n = 3 give d, e, new. With n = o+1, every old
            // point is kept in place.
            for (int k = 1; k <= n - 1; ++k) {
                preview_.setRowValue(k, chartValueText(slot(k + o - n + 1)));
            }
        }
        preview_.setRowValue(n, text);
        // Adopts the clamped count, so a stored count below 1 becomes 1.
        edit_.EditNumPoints = preview_.rowCount();
    }
    // Ends on the last row, so the next sample takes the steady shift if the count is unchanged.
    preview_.setCurrentRow(preview_.rowCount());
}

void ChartSetup::setScaleAxis() {
    switch (edit_.EditScaleMode) {
        case 0: {
            double min = 0;
            double max = 0;
            shared::percentBand(edit_.EditVerticalMargin, edit_.PreviewRefValue, &min, &max);
            setAxis(min, max);
            break;
        }
        case 1:
            setAxis(edit_.EditChartMin, edit_.EditChartMax);
            break;
        // Mode 2 and any stored mode other than 0 or 1 scale to the lowest and highest points.
        default: {
            const auto [lo, hi] = pointRange(preview_.numbers());
            setAxis(lo, hi);
            break;
        }
    }
}

void ChartSetup::setMarginAxis(CheckOn on) {
    const double first = firstPoint();
    // Half the margin percent of the oldest point, passed through float. Example: a first point of
    // 50 with a 10 % margin gives 2.5, so on loss of focus the axis runs from 47.5 to 52.5. A
    // negative first point gives a negative m and an inverted range.
    const double m = static_cast<float>(first * edit_.EditVerticalMargin / 200.0);
    if (on == CheckOn::Enter) {
        const auto [lo, hi] = pointRange(preview_.numbers());
        setAxis(lo - m, hi + m);
    } else {
        setAxis(first - m, first + m);
    }
    // Moving off the last row sends the next addPoint to the re-layout branch, or to the fresh
    // branch when there is one row, instead of the steady shift.
    preview_.setCurrentRow(1);
}

void ChartSetup::setAxis(double min, double max) {
    // Kept as computed (the minimum may lie above the maximum); the view
    // draws a valid range from it.
    preview_.autoScale = false;
    preview_.axisMin = min;
    preview_.axisMax = max;
    preview_.refresh();
}

double ChartSetup::firstPoint() const {
    const QVector<double> points = preview_.numbers();
    // An empty preview counts as 0, for both the percent band's centre and the margin axis.
    return points.isEmpty() ? 0.0 : points.first();
}

void ChartSetup::chooseDataType(int dataType) {
    // Reselecting the same quantity keeps the preview's points.
    if (dataType == edit_.EditDataType) {
        return;
    }
    edit_.EditDataType = dataType;
    view_.showDataType(dataType);
    // One row with current row 1 makes the next sample's addPoint fill every row with the first
    // reading of the new quantity.
    preview_.setRowCount(1);
    preview_.setCurrentRow(1);
    preview_.title = chartTitle(dataType);
    preview_.refresh();
}

// There is no check for the same mode, so choosing "% Scale" again re-centres the band on the
// current oldest point.
void ChartSetup::chooseScaleMode(int mode) {
    edit_.EditScaleMode = mode;
    showScaleMode();
    if (mode == 0) {
        preview_.setCurrentRow(1);
        edit_.PreviewRefValue = firstPoint();
    }
}

void ChartSetup::showScaleMode() {
    // A stored mode outside the options checks none of them anew.
    if (edit_.EditScaleMode >= 0 && edit_.EditScaleMode < kScaleModes) {
        view_.showScaleMode(edit_.EditScaleMode);
    }
    view_.enableBox(Box::Min, minMaxEnabled());
    view_.enableBox(Box::Max, minMaxEnabled());
    view_.enableBox(Box::Margin, marginEnabled());
}

void ChartSetup::setBox(Box box, const QString &text) {
    boxes_[static_cast<size_t>(box)] = text;
    view_.showBoxText(box, text);
}

void ChartSetup::showAxisCaption() {
    // Uses the shared edited period rather than the committed one, so the caption shows the span
    // at the unsaved rate.
    preview_.caption = chartTimeCaption(edit_.EditNumPoints, committed(chartIndex()).EditSampleTime,
                                        kCaptionPattern);
    preview_.refresh();
}

double ChartSetup::boxNumber(Box box) const {
    return platform::LeadingNumber(boxText(box));
}

QString ChartSetup::shownRate(double seconds, CheckOn on, bool refused) const {
    // Only a refused entry on loss of focus uses the kind's pattern; chart 2 then shows the old
    // rate with two decimals.
    const QString &pattern =
        refused && on == CheckOn::FocusLoss ? kind_.refusedRateText : kRatePattern;
    return boxForm(seconds, pattern);
}

bool ChartSetup::checkBox(Box box, const QString &entry, CheckOn on) {
    shared::ChartSettings &c = committed(chartIndex());
    const std::optional<double> typed = shared::entryNumber(entry);
    const auto within = [&typed](double lo, double hi) {
        return typed.has_value() && *typed >= lo && *typed <= hi;
    };
    switch (box) {
        case Box::NumPoints: {
            // Whole counts, halves to the even neighbour (4.5 gives 4).
            const double count = typed ? std::nearbyint(*typed) : 0;
            // Example: 500 is accepted with Enter but refused on loss of focus, and the box then
            // shows the edited count again.
            const int most = on == CheckOn::Enter ? kMaxPointsOnEnter : kMaxPointsOnFocusLoss;
            const bool ok = typed.has_value() && count >= kMinPoints && count <= most;
            if (ok) {
                edit_.EditNumPoints = static_cast<int>(count);
                showAxisCaption();
            }
            setBox(box, shared::numberText(edit_.EditNumPoints));
            return ok;
        }
        case Box::SampleRate: {
            const bool ok = within(kMinRate, kMaxRate);
            if (ok) {
                // Stored in the shared EditSampleTime, which outlives the window, and the preview
                // becomes due at once at the new rate.
                c.EditSampleTime = static_cast<float>(*typed);
                c.PreviewNextDue = platform::monotonicMs();
                showAxisCaption();
            }
            setBox(box, shownRate(ok ? *typed : c.EditSampleTime, on, !ok));
            return ok;
        }
        case Box::Min: {
            // Compared with the other box's text. Example: with Min at 10, a Max of 10 is refused
            // and 10.5 is accepted; a Min may equal the Max.
            const bool ok = within(-kManualLimit, kManualLimit) && *typed <= boxNumber(Box::Max);
            if (ok) {
                edit_.EditChartMin = static_cast<float>(*typed);
            }
            setBox(box, boxForm(ok ? *typed : edit_.EditChartMin, kRangePattern));
            return ok;
        }
        case Box::Max: {
            const bool ok = within(-kManualLimit, kManualLimit) && *typed > boxNumber(Box::Min);
            if (ok) {
                edit_.EditChartMax = static_cast<float>(*typed);
            }
            setBox(box, boxForm(ok ? *typed : edit_.EditChartMax, kRangePattern));
            return ok;
        }
        case Box::Margin: {
            const bool ok = within(0, kMaxMargin);
            if (ok) {
                edit_.EditVerticalMargin = static_cast<float>(*typed);
                // An accepted margin re-sets the preview's axis at once; Enter spans all points,
                // loss of focus only the oldest.
                setMarginAxis(on);
            }
            setBox(box, boxForm(ok ? *typed : edit_.EditVerticalMargin, kMarginPattern));
            return ok;
        }
    }
    // Reached only for a Box value outside the five cases.
    return false;
}

void ChartSetup::SaveChartSettings() {
    namespace keys = shared::settings;
    const int i = chartIndex();
    shared::ChartSettings &c = committed(i);

    // The box text is rounded with lround (halves away from zero), and the count is kept at 1 or
    // more.
    c.ChartNumPoints = std::max(1, static_cast<int>(std::lround(boxNumber(Box::NumPoints))));
    keys::chartNumPoints(i).write(shared::numberText(c.ChartNumPoints));

    // The edited period is written to the store for both charts; only the committed period depends
    // on the kind.
    keys::chartSampleTime(i).write(shared::numberText(c.EditSampleTime));
    if (kind_.commitsShownRate) {
        // The period the box shows, rounded to its decimals.
        c.ChartSampleTime = static_cast<float>(boxNumber(Box::SampleRate));
        const qint64 now = platform::monotonicMs();
        c.PreviewNextDue = now;
        c.MainChartNextDue = now;
    } else {
        c.ChartSampleTime = c.EditSampleTime;
    }

    c.ChartVerticalMargin = edit_.EditVerticalMargin;
    keys::chartVerticalMargin(i).write(shared::singleNumberText(c.ChartVerticalMargin));
    c.ChartScaleMode = edit_.EditScaleMode;
    keys::chartScaleMode(i).write(shared::numberText(c.ChartScaleMode));
    // Min and Max are committed from the box texts, which after accepted entries hold the same
    // values as the edited copies.
    c.ChartMin = static_cast<float>(boxNumber(Box::Min));
    keys::chartMin(i).write(shared::singleNumberText(c.ChartMin));
    c.ChartMax = static_cast<float>(boxNumber(Box::Max));
    keys::chartMax(i).write(shared::singleNumberText(c.ChartMax));

    StripChartModel &main = shared::mainChart(i);
    main.caption = chartTimeCaption(c.ChartNumPoints, c.ChartSampleTime, kCaptionPattern);
    // Its time axis names the new span too, as the start-up wrote it.
    main.categoryTitle = chartTimeCaption(c.ChartNumPoints, c.ChartSampleTime);
    // The data type is written to the store only when it changed.
    if (edit_.EditDataType != c.ChartDataType) {
        c.ChartDataType = edit_.EditDataType;
        keys::chartDataType(i).write(shared::numberText(c.ChartDataType));
    }
    main.title = chartTitle(c.ChartDataType);
    // The main chart's own next sample sets its axis by the committed mode
    // and adapts the copied points to the committed count.
    copyRows(preview_, main);
    main.refresh();
}

}  // namespace kestiva::charts
