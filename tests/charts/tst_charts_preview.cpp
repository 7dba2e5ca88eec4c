// A chart setup window's preview sample against the meter emulator, without
// the window: how the points are laid out by the edited count, what a failed
// reading leaves, the value axis of each scale mode, and edits made while the
// sample waits for the meter.

#include <QValueAxis>
#include <QtTest>
#include <functional>
#include <memory>

#include "charts/ChartSetup.h"
#include "charts/ChartSetupRecorder.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "shared/SharedState.h"
#include "shared/StripChartModel.h"
#include "support/MeterFixture.h"
#include "ui/StripChartView.h"

using namespace kestiva;
using namespace kestiva::charts;

namespace {

QList<double> points(const shared::StripChartModel &chart) {
    const QVector<double> n = chart.numbers();
    return QList<double>(n.begin(), n.end());
}

// Old points p1..po as 1, 2, ..., o.
QList<double> counting(int from, int to) {
    QList<double> out;
    for (int k = from; k <= to; ++k) {
        out << k;
    }
    return out;
}

void setPoints(shared::StripChartModel &chart, const QList<double> &values, int currentRow) {
    chart.setRowCount(int(values.size()));
    for (int k = 0; k < values.size(); ++k) {
        chart.setRowValue(k + 1, shared::chartValueText(values[k]));
    }
    chart.setCurrentRow(currentRow);
}

}  // namespace

class ChartsPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutByCount_data();
    void layoutByCount();
    void failedReadingChangesNothing_data();
    void failedReadingChangesNothing();
    void readsTheEditedQuantity_data();
    void readsTheEditedQuantity();
    void valueAxis_data();
    void valueAxis();
    void editsDuringTheMeterWaitActInTheSameSample();
    void quantityChangedDuringTheMeterWait();

private:
    // The edited copies come from the committed settings: sets these and
    // opens the core anew on them.
    void reopenWith(const std::function<void(shared::ChartSettings &)> &committed);
    // Pins the flow the meter reports and takes one sample.
    void sampleWith(const QString &flow);

    std::unique_ptr<test::MeterFixture> fixture_;
    test::ChartSetupRecorder view_;
    std::unique_ptr<ChartSetup> core_;
};

void ChartsPreviewTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
    core_ = std::make_unique<ChartSetup>(0, view_);
    core_->initChart();
}

void ChartsPreviewTest::cleanup() {
    core_.reset();
    QCOMPARE(fixture_->prompts().requests.size(), 0);  // no box is ever shown
    fixture_.reset();
}

void ChartsPreviewTest::reopenWith(const std::function<void(shared::ChartSettings &)> &committed) {
    committed(shared::charts()[0]);
    core_->initChart();
}

void ChartsPreviewTest::sampleWith(const QString &flow) {
    fixture_->model().setParam(0, flow);
    fixture_->clearSent();
    core_->sample();
}

// The layouts of one sample by the old points, the current row and the
// edited count n.
void ChartsPreviewTest::layoutByCount_data() {
    QTest::addColumn<QList<double>>("old");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<double>>("expected");
    const double v = 99;
    QTest::newRow("fresh: one point at row 1, 20 points")
        << QList<double>{7} << 1 << 20 << QList<double>(20, v);
    QTest::newRow("steady: 20 at row 20")
        << counting(1, 20) << 20 << 20 << counting(2, 20) + QList<double>{v};
    QTest::newRow("5 grows to 10")
        << counting(1, 5) << 5 << 10 << QList<double>{1, 1, 1, 1, 1, 2, 3, 4, 5, v};
    QTest::newRow("5 grows to 7") << counting(1, 5) << 5 << 7 << QList<double>{1, 1, 2, 3, 4, 5, v};
    QTest::newRow("5 grows to 6") << counting(1, 5) << 5 << 6 << QList<double>{1, 2, 3, 4, 5, v};
    QTest::newRow("10 shrinks to 5") << counting(1, 10) << 10 << 5 << QList<double>{7, 8, 9, 10, v};
    QTest::newRow("20 at row 1 moves like a steady sample")
        << counting(1, 20) << 1 << 20 << counting(2, 20) + QList<double>{v};
    QTest::newRow("no rows at all") << QList<double>{} << 1 << 3 << QList<double>{0, 0, v};
    QTest::newRow("a count below 1 acts as 1") << counting(1, 4) << 4 << 0 << QList<double>{v};
    // Only a hand-edited store gets here: the newest 1000 old points are kept.
    QTest::newRow("1200 old points into 1002")
        << counting(1, 1200) << 1200 << 1002
        << QList<double>{201} + counting(201, 1200) + QList<double>{v};
}

void ChartsPreviewTest::layoutByCount() {
    QFETCH(QList<double>, old);
    QFETCH(int, currentRow);
    QFETCH(int, n);
    QFETCH(QList<double>, expected);
    reopenWith([n](shared::ChartSettings &c) { c.ChartNumPoints = n; });
    setPoints(core_->preview(), old, currentRow);
    sampleWith(QStringLiteral("99"));
    QCOMPARE(fixture_->sent(), QStringList{"R 0"});
    QCOMPARE(points(core_->preview()), expected);
    QCOMPARE(core_->preview().currentRow(), core_->preview().rowCount());
    QCOMPARE(core_->edited().EditNumPoints, std::max(1, n));
}

// A reading that failed or came back without a value, or with a value that
// holds no number, leaves the points, the current row and the axis as they
// were.
void ChartsPreviewTest::failedReadingChangesNothing_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("flow");
    QTest::newRow("silent meter") << int(emu::Fault::NoReply) << "10";
    QTest::newRow("the no-reading value") << int(emu::Fault::None) << "-1e9";
    QTest::newRow("below it") << int(emu::Fault::None) << "-2.5e9";
    QTest::newRow("no value after the number") << int(emu::Fault::None) << "";
    QTest::newRow("wrong parameter echoed") << int(emu::Fault::WrongNumber) << "10";
    QTest::newRow("NaN, its question off") << int(emu::Fault::None) << "NaN";
    QTest::newRow("Nan") << int(emu::Fault::None) << "Nan";
    QTest::newRow("no number") << int(emu::Fault::None) << "*";
}

void ChartsPreviewTest::failedReadingChangesNothing() {
    QFETCH(int, fault);
    QFETCH(QString, flow);
    reopenWith([](shared::ChartSettings &c) {
        c.ChartNumPoints = 5;
        c.ChartScaleMode = 2;
    });
    sampleWith(QStringLiteral("40"));
    const QList<double> before = points(core_->preview());
    QCOMPARE(before, QList<double>(5, 40));
    core_->preview().setCurrentRow(2);
    core_->preview().axisMin = -7;
    core_->preview().axisMax = 7;
    if (fault != int(emu::Fault::None)) {
        fixture_->meter().addFault({emu::Fault(fault), 1, 0});
    }
    shared::flags().NanDetectOff = true;  // no question to answer
    sampleWith(flow);
    QVERIFY(!fixture_->sent().isEmpty());
    QCOMPARE(points(core_->preview()), before);
    QCOMPARE(core_->preview().currentRow(), 2);
    QCOMPARE(core_->preview().axisMin, -7.0);
    QCOMPARE(core_->preview().axisMax, 7.0);
}

void ChartsPreviewTest::readsTheEditedQuantity_data() {
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("request");
    QTest::newRow("flow") << 0 << "R 0";
    QTest::newRow("total") << 1 << "R 20";
    QTest::newRow("temperature") << 2 << "R 12";
}

void ChartsPreviewTest::readsTheEditedQuantity() {
    QFETCH(int, dataType);
    QFETCH(QString, request);
    reopenWith([dataType](shared::ChartSettings &c) { c.ChartDataType = dataType; });
    sampleWith(QStringLiteral("1"));
    QCOMPARE(fixture_->sent(), QStringList{request});
    QCOMPARE(core_->preview().rowCount(), 20);
}

// The axis each scale mode sets; a range whose minimum is not below its
// maximum stays as computed, and only the drawn axis is made valid.
void ChartsPreviewTest::valueAxis_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<double>>("old");  // empty: a fresh preview
    QTest::addColumn<double>("reading");
    QTest::addColumn<float>("margin");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    const QList<double> some{10, 20, 30, 40, 50};
    QTest::newRow("percent: reference 100, margin 2")
        << 0 << some << 60.0 << 2.0F << 100.0 << 99.0 << 101.0;
    QTest::newRow("percent: reference 0") << 0 << some << 60.0 << 2.0F << 0.0 << -1.0 << 1.0;
    QTest::newRow("percent: margin 0, reference 50")
        << 0 << some << 60.0 << 0.0F << 50.0 << 49.0 << 51.0;
    QTest::newRow("percent: negative reference, kept as computed")
        << 0 << some << 60.0 << 2.0F << -100.0 << -99.0 << -101.0;
    QTest::newRow("manual, whatever the points") << 1 << some << 1e5 << 2.0F << 0.0 << 25.0 << 50.0;
    QTest::newRow("manual with equal limits") << 1 << some << 60.0 << 2.0F << 0.0 << 30.0 << 30.0;
    QTest::newRow("automatic") << 2 << some << 60.0 << 2.0F << 0.0 << 20.0 << 60.0;
    QTest::newRow("automatic, every point at 2e6")
        << 2 << QList<double>(5, 2e6) << 2e6 << 2.0F << 0.0 << 1e6 << 2e6;
    QTest::newRow("automatic, every point at -2e6")
        << 2 << QList<double>(5, -2e6) << -2e6 << 2.0F << 0.0 << -2e6 << -1e6;
    QTest::newRow("automatic, fresh: the reading at both ends")
        << 2 << QList<double>{} << 12.5 << 2.0F << 0.0 << 12.5 << 12.5;
}

void ChartsPreviewTest::valueAxis() {
    QFETCH(int, mode);
    QFETCH(QList<double>, old);
    QFETCH(double, reading);
    QFETCH(float, margin);
    QFETCH(double, reference);
    QFETCH(double, min);
    QFETCH(double, max);
    // Percent scale centres on the oldest point the opening finds.
    if (mode == 0) {
        setPoints(shared::mainChart(0), {reference}, 1);
    }
    reopenWith([&](shared::ChartSettings &c) {
        c.ChartNumPoints = 5;
        c.ChartScaleMode = mode;
        c.ChartVerticalMargin = margin;
        c.ChartMin = float(min);
        c.ChartMax = float(max);
    });
    QCOMPARE(core_->edited().PreviewRefValue, reference);
    if (!old.isEmpty()) {
        setPoints(core_->preview(), old, int(old.size()));
    }
    ui::StripChartView view(&core_->preview());
    sampleWith(QString::number(reading, 'g', 15));
    const shared::StripChartModel &p = core_->preview();
    QVERIFY(!p.autoScale);
    QCOMPARE(p.axisMin, min);
    QCOMPARE(p.axisMax, max);
    QCOMPARE(core_->edited().PreviewRefValue, reference);  // sampling never moves the centre
    QVERIFY(view.valueAxis()->min() < view.valueAxis()->max());
}

// Edits made while the sample waits for the meter (in a handler that runs
// in that wait) shape the same sample: its count, its mode, its range.
void ChartsPreviewTest::editsDuringTheMeterWaitActInTheSameSample() {
    setPoints(core_->preview(), counting(1, 20), 20);
    int handled = 0;
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line != QStringLiteral("R 0")) {
            return;
        }
        ++handled;
        QVERIFY(core_->samplesRunning() == 1);
        QVERIFY(core_->checkBox(Box::NumPoints, QStringLiteral("6"), CheckOn::Enter));
        core_->chooseScaleMode(1);
        QVERIFY(core_->checkBox(Box::Min, QStringLiteral("-5"), CheckOn::FocusLoss));
    });
    fixture_->meter().addFault({emu::Fault::LateReply, 1, 0, 60});
    sampleWith(QStringLiteral("99"));
    QCOMPARE(handled, 1);
    QCOMPARE(core_->samplesRunning(), 0);
    QCOMPARE(points(core_->preview()), (QList<double>{16, 17, 18, 19, 20, 99}));
    QCOMPARE(core_->preview().axisMin, -5.0);
    QCOMPARE(core_->preview().axisMax, 50.0);
}

// A reading of the quantity the user has just switched away from is not
// added: the cut preview waits for the new quantity.
void ChartsPreviewTest::quantityChangedDuringTheMeterWait() {
    setPoints(core_->preview(), counting(1, 20), 20);
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line == QStringLiteral("R 0")) {
            core_->chooseDataType(1);
        }
    });
    sampleWith(QStringLiteral("99"));
    QCOMPARE(core_->preview().rowCount(), 1);
    QCOMPARE(core_->preview().currentRow(), 1);
    QCOMPARE(core_->preview().title, "TOTAL");
    fixture_->model().setParam(20, QStringLiteral("1234.5"));
    fixture_->clearSent();
    core_->sample();
    QCOMPARE(fixture_->sent(), QStringList{"R 20"});
    QCOMPARE(points(core_->preview()), QList<double>(20, 1234.5));
}

QTEST_MAIN(ChartsPreviewTest)
#include "tst_charts_preview.moc"
