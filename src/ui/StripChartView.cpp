/*
 * Redraws a line chart from a strip chart model each time the model changes. Every row whose value
 * text parses becomes a point at its row number, and the time axis spans the rows. The value axis
 * takes the model's set range or the points' own range, both passed through displayRange.
 * showCaption ties a label to the same change signal.
 */
#include "ui/StripChartView.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>

#include "shared/StripChartModel.h"

namespace kestiva::ui {

StripChartView::StripChartView(StripChartModel *model, QWidget *parent)
    // Given its chart at construction: a view made without one creates a
    // default chart, and setChart() would release that one without deleting it.
    : QChartView(new QChart, parent),
      model_(model),
      series_(new QLineSeries),
      xAxis_(new QValueAxis),
      yAxis_(new QValueAxis) {
    QChart *chart = this->chart();
    chart->legend()->hide();
    chart->addSeries(series_);
    chart->addAxis(xAxis_, Qt::AlignBottom);
    chart->addAxis(yAxis_, Qt::AlignLeft);
    series_->attachAxis(xAxis_);
    series_->attachAxis(yAxis_);
    xAxis_->setLabelFormat(QStringLiteral("%d"));
    chart->setMargins(QMargins(2, 2, 2, 2));
    setRenderHint(QPainter::Antialiasing);
    // Connected before the first redraw, so the view shows the model as it is now and then follows
    // each change.
    connect(model_, &StripChartModel::changed, this, &StripChartView::redraw);
    redraw();
}

void StripChartView::fillView() {
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
}

void StripChartView::redraw() {
    QList<QPointF> points;
    const int rows = model_->rowCount();
    points.reserve(rows);
    // Rows count from 1. A row whose text is no chart value gives no point, so the line joins its
    // neighbours.
    for (int row = 1; row <= rows; ++row) {
        double v = 0;
        if (shared::chartValueFromText(model_->rowValue(row), &v)) {
            points << QPointF(row, v);
        }
    }
    series_->replace(points);
    chart()->setTitle(model_->title);
    xAxis_->setTitleText(model_->categoryTitle);
    xAxis_->setTitleVisible(model_->categoryTitleVisible);
    // At least 1 to 2, so a model with zero or one row still gets an axis of nonzero width.
    xAxis_->setRange(1, qMax(2, rows));
    double lo = 0;
    double hi = 1;
    if (model_->autoScale) {
        // Not used by the main charts; draws the points' own range.
        double mn = 0;
        double mx = 0;
        // With no points, mn and mx stay 0 and displayRange gets an empty range.
        for (int k = 0; k < points.size(); ++k) {
            mn = k == 0 ? points[k].y() : qMin(mn, points[k].y());
            mx = k == 0 ? points[k].y() : qMax(mx, points[k].y());
        }
        shared::displayRange(mn, mx, &lo, &hi);
    } else {
        shared::displayRange(model_->axisMin, model_->axisMax, &lo, &hi);
    }
    yAxis_->setRange(lo, hi);
}

void showCaption(QLabel *label, const StripChartModel *model) {
    QObject::connect(model, &StripChartModel::changed, label, [label, model] {
        if (!model->caption.isEmpty()) {
            label->setText(model->caption);
        }
    });
}

}  // namespace kestiva::ui
