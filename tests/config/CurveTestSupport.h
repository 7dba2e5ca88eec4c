#pragma once
// What the curve suites share: a meter with filled curves, and a curve
// window's controls as plain values, for driving CurveCore without widgets.

#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <memory>

#include "config/curves/CurveCore.h"
#include "platform/PrintDocument.h"
#include "support/MeterFixture.h"

namespace kestiva::test {

// The curves' reference temperatures in curveMeter().
inline constexpr double kCurveRefTemps[3] = {20.0, 21.5, -5.0};

// A started meter (startedMeter()) with its three curves filled, every
// point a reading, curve type 2, and PauseRefresh clear.
std::unique_ptr<MeterFixture> curveMeter();

class RecordingCurveView : public config::CurveView {
public:
    // The controls as the window's layout starts them for the curve.
    explicit RecordingCurveView(int curve);

    QMap<QPair<int, int>, QString> cells;
    QMap<int, QPair<int, QString>> columns;  // width in twips, heading
    QMap<int, QString> texts;
    QSet<int> hidden;
    QImage picture;              // what gridPicture() gives
    qint64 pictureTakenAt = -1;  // platform::monotonicMs() of the last gridPicture()
    QList<platform::PrintDocument> printed;
    QList<int> opened;  // openCurveWindow() calls
    int ended = 0;      // the window's deletions by its close rule (watchClose)

    void setColumn(int column, int widthTwips, const QString &heading) override {
        columns[column] = {widthTwips, heading};
    }
    void setCell(int row, int column, const QString &text) override { cells[{row, column}] = text; }
    QString cell(int row, int column) const override { return cells.value({row, column}); }
    void setControlText(Control control, const QString &text) override { texts[control] = text; }
    QString controlText(Control control) const override { return texts.value(control); }
    void showControl(Control control, bool shown) override;
    bool controlShown(Control control) const override { return !hidden.contains(control); }
    QImage gridPicture() override;
    void print(const platform::PrintDocument &document) override { printed.append(document); }
    void openCurveWindow(int curve) override { opened.append(curve); }

    // Counts in `ended` the deletions the core's close rule asks of its window.
    void watchClose(config::CurveCore &core) {
        core.life().setSteps({{}, {}, [this] { ++ended; }});
    }
};

}  // namespace kestiva::test
