#pragma once
// Draws a strip chart's rows with Qt Charts: one line, the value axis as
// applied (made valid for drawing), the time axis over the rows.

#include <QChartView>

class QLabel;
class QLineSeries;
class QValueAxis;

namespace kestiva::shared {
class StripChartModel;
}

namespace kestiva::ui {

using shared::StripChartModel;

class StripChartView : public QChartView {
    Q_OBJECT
public:
    explicit StripChartView(StripChartModel *model, QWidget *parent = nullptr);

    // The chart drawn over the whole of the view, to its edges and square
    // cornered (by default Qt Charts leaves a margin round a rounded chart).
    void fillView();

    QValueAxis *valueAxis() const { return yAxis_; }
    QValueAxis *timeAxis() const { return xAxis_; }
    QLineSeries *series() const { return series_; }

private:
    void redraw();

    StripChartModel *model_;
    QLineSeries *series_;
    QValueAxis *xAxis_;
    QValueAxis *yAxis_;
};

// The label under a chart shows the chart's caption whenever the chart
// changes (a chart without a caption leaves the label's text as it is).
void showCaption(QLabel *label, const StripChartModel *model);

}  // namespace kestiva::ui
