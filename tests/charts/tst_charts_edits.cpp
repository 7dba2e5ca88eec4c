// A chart setup window's edits without the window: the opening from the
// committed settings, the checks of the five boxes, the margin's immediate
// axis, the scale options and the quantity list, and "Save Settings" into
// the settings store, the committed settings and the main chart, read back
// by a new start-up.

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QtTest>
#include <array>
#include <memory>

#include "charts/ChartSetup.h"
#include "charts/ChartSetupRecorder.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "shared/SharedState.h"
#include "shared/StripChartModel.h"
#include "support/MainWindowStarter.h"
#include "support/MeterFixture.h"

using namespace kestiva;
using namespace kestiva::charts;

namespace {

const QString kSection = QStringLiteral("Chart Settings");
const QString kAbsent = QStringLiteral("<absent>");

QString stored(const QString &key, int i) {
    return platform::Settings::get(kSection, key + QString::number(i), kAbsent);
}

void setPoints(shared::StripChartModel &chart, const QList<double> &values) {
    chart.setRowCount(int(values.size()));
    for (int k = 0; k < values.size(); ++k) {
        chart.setRowValue(k + 1, shared::chartValueText(values[k]));
    }
    chart.setCurrentRow(int(values.size()));
}

QList<double> points(const shared::StripChartModel &chart) {
    const QVector<double> n = chart.numbers();
    return QList<double>(n.begin(), n.end());
}

// The edited copy a box edits.
double edited(const ChartSetup &core, Box box) {
    switch (box) {
        case Box::NumPoints:
            return core.edited().EditNumPoints;
        case Box::SampleRate:
            return shared::charts()[size_t(core.chartIndex())].EditSampleTime;
        case Box::Min:
            return core.edited().EditChartMin;
        case Box::Max:
            return core.edited().EditChartMax;
        case Box::Margin:
            return core.edited().EditVerticalMargin;
    }
    return 0;
}

// Where the view differs from what the core holds (empty when it shows it all):
// the box texts, which boxes take entries, the quantity and the scale option.
QString viewMismatch(const test::ChartSetupRecorder &view, const ChartSetup &core) {
    QStringList out;
    for (int k = 0; k < kBoxCount; ++k) {
        const Box box = Box(k);
        if (view.text(box) != core.boxText(box)) {
            out << QStringLiteral("box %1 shows \"%2\", not \"%3\"")
                       .arg(k)
                       .arg(view.text(box), core.boxText(box));
        }
    }
    const bool range = core.minMaxEnabled();
    const bool margin = core.marginEnabled();
    if (view.isEnabled(Box::Min) != range || view.isEnabled(Box::Max) != range ||
        view.isEnabled(Box::Margin) != margin) {
        out << QStringLiteral("enabled boxes");
    }
    if (view.dataType != core.edited().EditDataType) {
        out << QStringLiteral("quantity %1").arg(view.dataType);
    }
    if (view.scaleMode != core.edited().EditScaleMode) {
        out << QStringLiteral("scale option %1").arg(view.scaleMode);
    }
    return out.join(QStringLiteral("; "));
}

struct GermanLocale {
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(before); }
    QLocale before;
};

}  // namespace

class ChartsEditsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingCopiesTheCommittedSettings();
    void boxChecks_data();
    void boxChecks();
    void acceptedPointsAndRateRetitleTheTimeAxis();
    void marginSetsTheAxisAtOnce_data();
    void marginSetsTheAxisAtOnce();
    void percentScaleCentresOnTheOldestPoint();

    void saveWritesNumberText();
    void saveKeepsTheSinglePrecisionPeriod();
    void twinsCommitTheirPeriods_data();
    void twinsCommitTheirPeriods();
    void saveRelaysTheMainChart();
    void savedSettingsReadBackAtStartUp();

private:
    std::unique_ptr<test::MeterFixture> fixture_;
};

void ChartsEditsTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
}

void ChartsEditsTest::cleanup() {
    QCOMPARE(fixture_->prompts().requests.size(), 0);  // the windows never show a box
    fixture_.reset();
}

// The boxes show the committed settings ("." whatever the locale, as they are
// read back so), the rate the unsaved preview period; the preview takes the
// main chart's points and, in percent scale, centres on the oldest.
void ChartsEditsTest::openingCopiesTheCommittedSettings() {
    const GermanLocale german;
    shared::ChartSettings &c = shared::charts()[1];
    c.ChartNumPoints = 30;
    c.ChartSampleTime = 2;
    c.EditSampleTime = 0.75;  // left by an earlier opening
    c.ChartDataType = 1;
    c.ChartScaleMode = 0;
    c.ChartVerticalMargin = 2.5F;
    c.ChartMin = -3.25F;
    c.ChartMax = 1e6F;
    shared::StripChartModel &main = shared::mainChart(1);
    setPoints(main, {4.5, 5.5, 6.5});
    main.setCurrentRow(2);

    test::ChartSetupRecorder view;
    ChartSetup core(1, view);
    core.initChart();
    QCOMPARE(core.boxText(Box::NumPoints), " 30");
    QCOMPARE(core.boxText(Box::SampleRate), "0.8");
    QCOMPARE(core.boxText(Box::Margin), "2.5");
    QCOMPARE(core.boxText(Box::Min), "-3.2500");
    QCOMPARE(core.boxText(Box::Max), "1000000.0000");
    QCOMPARE(core.edited().EditDataType, 1);
    QVERIFY(core.marginEnabled() && !core.minMaxEnabled());
    QCOMPARE(viewMismatch(view, core), QString());
    // The captions are display text in the user's locale.
    QCOMPARE(core.preview().caption, "TIME ( 60,0 secs )");
    QCOMPARE(main.caption, "TIME ( 60,0 secs )");
    QCOMPARE(core.preview().categoryTitle, "TIME ( 60,0 secs )");
    QCOMPARE(core.preview().title, "TOTAL");
    QVERIFY(!core.preview().autoScale);
    QCOMPARE(points(core.preview()), (QList<double>{4.5, 5.5, 6.5}));
    QCOMPARE(core.preview().currentRow(), 1);
    QCOMPARE(core.edited().PreviewRefValue, 4.5);
    // The main chart keeps its points and is left on its last row.
    QCOMPARE(points(main), (QList<double>{4.5, 5.5, 6.5}));
    QCOMPARE(main.currentRow(), 3);

    // Not in percent scale: the preview stays on its last row.
    c.ChartScaleMode = 2;
    core.initChart();
    QCOMPARE(core.preview().currentRow(), 3);
    QVERIFY(!core.marginEnabled() && !core.minMaxEnabled());
    QCOMPARE(viewMismatch(view, core), QString());
}

// Each check of one entry, from the committed defaults (20 points, rate 2,
// margin 0.2, range 25 to 50). Refused entries bring the edited value back.
void ChartsEditsTest::boxChecks_data() {
    QTest::addColumn<int>("chart");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("checks");  // "enter", "focus" or "enter focus"
    QTest::addColumn<bool>("accepted");   // by the first check
    QTest::addColumn<QString>("text");    // the box afterwards
    QTest::addColumn<double>("value");    // the edited copy afterwards
    const int points = int(Box::NumPoints);
    const int rate = int(Box::SampleRate);
    const int min = int(Box::Min);
    const int max = int(Box::Max);
    const int margin = int(Box::Margin);
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    row("points 500 on Enter, kept on leaving") << 0 << points << "500"
                                                << "enter focus" << true << " 500" << 500.0;
    row("points 500 on leaving alone") << 0 << points << "500"
                                       << "focus" << false << " 20" << 20.0;
    row("points 300 on leaving") << 0 << points << "300"
                                 << "focus" << true << " 300" << 300.0;
    row("points 1000 on Enter") << 0 << points << "1000"
                                << "enter" << true << " 1000" << 1000.0;
    row("points 5") << 0 << points << "5"
                    << "enter" << true << " 5" << 5.0;
    row("points 4") << 0 << points << "4"
                    << "enter" << false << " 20" << 20.0;
    row("points 1001") << 0 << points << "1001"
                       << "enter" << false << " 20" << 20.0;
    row("points 4.6 rounds to 5") << 0 << points << "4.6"
                                  << "enter" << true << " 5" << 5.0;
    row("points 4.5 rounds to 4") << 0 << points << "4.5"
                                  << "enter" << false << " 20" << 20.0;
    row("points 6.5 rounds to the even 6") << 0 << points << "6.5"
                                           << "enter" << true << " 6" << 6.0;
    row("points with blanks") << 0 << points << " 12 "
                              << "focus" << true << " 12" << 12.0;
    row("points abc") << 0 << points << "abc"
                      << "enter" << false << " 20" << 20.0;
    row("points 12abc") << 0 << points << "12abc"
                        << "enter" << false << " 20" << 20.0;
    row("points empty") << 0 << points << ""
                        << "focus" << false << " 20" << 20.0;

    row("rate 0.4") << 0 << rate << "0.4"
                    << "enter" << false << "2.0" << 2.0;
    row("rate 10.5") << 0 << rate << "10.5"
                     << "enter" << false << "2.0" << 2.0;
    row("rate 10") << 0 << rate << "10"
                   << "enter" << true << "10.0" << 10.0;
    row("rate 0.5") << 0 << rate << "0.5"
                    << "focus" << true << "0.5" << 0.5;
    row("rate 0.75 shows 0.8, keeps 0.75") << 0 << rate << "0.75"
                                           << "focus" << true << "0.8" << 0.75;
    row("rate 0.75 on Enter, then 0.8 on leaving")
        << 0 << rate << "0.75"
        << "enter focus" << true << "0.8" << double(0.8F);
    row("rate 0.7 in single precision") << 0 << rate << "0.7"
                                        << "enter" << true << "0.7" << double(0.7F);
    row("rate 1,5 (a comma is no point)") << 0 << rate << "1,5"
                                          << "enter" << false << "2.0" << 2.0;
    row("window 1: refused rate on leaving") << 0 << rate << "0.4"
                                             << "focus" << false << "2.0" << 2.0;
    row("window 2: refused rate on leaving") << 1 << rate << "0.4"
                                             << "focus" << false << "2.00" << 2.0;
    row("window 2: refused rate on Enter") << 1 << rate << "0.4"
                                           << "enter" << false << "2.0" << 2.0;

    row("min equal to max") << 0 << min << "50"
                            << "enter" << true << "50.0000" << 50.0;
    row("min above max") << 0 << min << "50.5"
                         << "enter" << false << "25.0000" << 25.0;
    row("max equal to min") << 0 << max << "25"
                            << "enter" << false << "50.0000" << 50.0;
    row("max just above min") << 0 << max << "25.0001"
                              << "focus" << true << "25.0001" << double(25.0001F);
    row("min -1000000") << 0 << min << "-1000000"
                        << "enter" << true << "-1000000.0000" << -1e6;
    row("min below -1000000") << 0 << min << "-1000000.5"
                              << "enter" << false << "25.0000" << 25.0;
    row("max 1000000") << 0 << max << "1e6"
                       << "focus" << true << "1000000.0000" << 1e6;
    row("max above 1000000") << 0 << max << "1000001"
                             << "enter" << false << "50.0000" << 50.0;
    row("min not a number") << 0 << min << "-"
                            << "enter" << false << "25.0000" << 25.0;

    row("margin 100") << 0 << margin << "100"
                      << "enter" << true << "100.0" << 100.0;
    row("margin 100.1") << 0 << margin << "100.1"
                        << "enter" << false << "0.2" << double(0.2F);
    row("margin -1") << 0 << margin << "-1"
                     << "focus" << false << "0.2" << double(0.2F);
    row("margin 0") << 0 << margin << "0"
                    << "focus" << true << "0.0" << 0.0;
}

void ChartsEditsTest::boxChecks() {
    QFETCH(int, chart);
    QFETCH(int, box);
    QFETCH(QString, entry);
    QFETCH(QString, checks);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(double, value);
    test::ChartSetupRecorder view;
    ChartSetup core(chart, view);
    core.initChart();
    const Box which = Box(box);
    QString typed = entry;
    bool first = true;
    for (const QString &check : checks.split(u' ')) {
        const bool ok = core.checkBox(
            which, typed, check == QStringLiteral("enter") ? CheckOn::Enter : CheckOn::FocusLoss);
        if (first) {
            QCOMPARE(ok, accepted);
            first = false;
        }
        typed = core.boxText(which);  // what the box shows is checked next
    }
    QCOMPARE(core.boxText(which), text);
    QCOMPARE(edited(core, which), value);
    QCOMPARE(viewMismatch(view, core), QString());
}

// An accepted count or rate retitles the time caption under the preview (the
// main chart's only at the save); an accepted rate makes the preview due now.
void ChartsEditsTest::acceptedPointsAndRateRetitleTheTimeAxis() {
    test::ChartSetupRecorder view;
    ChartSetup core(0, view);
    core.initChart();
    const QString committedCaption = shared::mainChart(0).caption;
    QCOMPARE(committedCaption, "TIME ( 40.0 secs )");
    QVERIFY(core.checkBox(Box::NumPoints, QStringLiteral("500"), CheckOn::Enter));
    QCOMPARE(core.preview().caption, "TIME ( 1000.0 secs )");
    shared::charts()[0].PreviewNextDue = 0;
    const qint64 before = platform::monotonicMs();
    QVERIFY(core.checkBox(Box::SampleRate, QStringLiteral("0.75"), CheckOn::FocusLoss));
    QCOMPARE(core.preview().caption, "TIME ( 375.0 secs )");
    QVERIFY(shared::charts()[0].PreviewNextDue >= before);
    // A refused rate leaves the due time.
    shared::charts()[0].PreviewNextDue = 0;
    QVERIFY(!core.checkBox(Box::SampleRate, QStringLiteral("11"), CheckOn::Enter));
    QCOMPARE(shared::charts()[0].PreviewNextDue, qint64(0));
    QCOMPARE(shared::mainChart(0).caption, committedCaption);
}

// The margin sets the axis at once around the points (on Enter) or around
// the oldest point (on leaving the box), half-width oldest x margin / 200.
void ChartsEditsTest::marginSetsTheAxisAtOnce_data() {
    QTest::addColumn<QList<double>>("shown");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("Enter: lowest and highest") << QList<double>{10, 20, 30} << true << 9.9 << 30.1;
    QTest::newRow("leaving: the oldest point") << QList<double>{10, 20, 30} << false << 9.9 << 10.1;
    QTest::newRow("oldest 0: no half-width") << QList<double>{0, 5, 10} << true << 0.0 << 10.0;
}

void ChartsEditsTest::marginSetsTheAxisAtOnce() {
    QFETCH(QList<double>, shown);
    QFETCH(bool, enter);
    QFETCH(double, min);
    QFETCH(double, max);
    test::ChartSetupRecorder view;
    // Opened in percent scale on a main chart whose oldest point is 77.
    setPoints(shared::mainChart(0), {77});
    ChartSetup core(0, view);
    core.initChart();
    QCOMPARE(core.edited().PreviewRefValue, 77.0);
    setPoints(core.preview(), shown);
    QVERIFY(core.checkBox(Box::Margin, QStringLiteral("2"),
                          enter ? CheckOn::Enter : CheckOn::FocusLoss));
    QVERIFY(std::abs(core.preview().axisMin - min) < 1e-6);
    QVERIFY(std::abs(core.preview().axisMax - max) < 1e-6);
    QVERIFY(!core.preview().autoScale);
    QCOMPARE(core.preview().currentRow(), 1);
    QCOMPARE(core.edited().PreviewRefValue, 77.0);
    QCOMPARE(points(core.preview()), shown);
}

// "% Scale" centres the band on the oldest point shown; a later change of
// quantity keeps that centre while cutting the preview to one point.
void ChartsEditsTest::percentScaleCentresOnTheOldestPoint() {
    test::ChartSetupRecorder view;
    ChartSetup core(0, view);
    core.initChart();
    core.chooseScaleMode(2);
    setPoints(core.preview(), {10, 20, 30});
    core.chooseScaleMode(1);
    QVERIFY(core.minMaxEnabled() && !core.marginEnabled());
    QCOMPARE(viewMismatch(view, core), QString());
    QCOMPARE(core.edited().PreviewRefValue, 0.0);
    QCOMPARE(core.preview().currentRow(), 3);
    core.chooseScaleMode(0);
    QVERIFY(core.marginEnabled() && !core.minMaxEnabled());
    QCOMPARE(viewMismatch(view, core), QString());
    QCOMPARE(core.edited().PreviewRefValue, 10.0);
    QCOMPARE(core.preview().currentRow(), 1);

    core.chooseDataType(2);
    QCOMPARE(viewMismatch(view, core), QString());
    QCOMPARE(core.preview().rowCount(), 1);
    QCOMPARE(core.preview().currentRow(), 1);
    QCOMPARE(core.preview().title, "TEMPERATURE");
    QCOMPARE(core.edited().PreviewRefValue, 10.0);
    // Choosing the quantity shown changes nothing.
    core.preview().setRowCount(3);
    core.preview().setCurrentRow(3);
    core.chooseDataType(2);
    QCOMPARE(core.preview().rowCount(), 3);
}

// 20 points, rate 2, margin 2, percent scale, range 25 to 50, the quantity
// unchanged: each value as number text with its blank (kept in the INI file),
// and no "DataType".
void ChartsEditsTest::saveWritesNumberText() {
    test::ChartSetupRecorder view;
    ChartSetup core(0, view);
    core.initChart();
    QVERIFY(core.checkBox(Box::Margin, QStringLiteral("2"), CheckOn::Enter));
    core.chooseScaleMode(0);
    core.SaveChartSettings();
    QCOMPARE(stored("NumPoints", 0), " 20");
    QCOMPARE(stored("ChartSampleTime", 0), " 2");
    QCOMPARE(stored("VerticalMargin", 0), " 2");
    QCOMPARE(stored("VerticalMarginFixed", 0), " 0");
    QCOMPARE(stored("ChartMin", 0), " 25");
    QCOMPARE(stored("ChartMax", 0), " 50");
    QCOMPARE(stored("DataType", 0), kAbsent);
    QCOMPARE(stored("NumPoints", 1), kAbsent);  // the other chart's keys stay

    QFile ini(platform::Settings::filePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY2(text.contains("NumPoints0=\" 20\""), text.constData());

    const shared::ChartSettings &c = shared::charts()[0];
    QCOMPARE(c.ChartNumPoints, 20);
    QCOMPARE(c.ChartVerticalMargin, 2.0F);
    QCOMPARE(c.ChartScaleMode, 0);
    QCOMPARE(c.ChartMin, 25.0F);
    QCOMPARE(c.ChartMax, 50.0F);

    // A change of quantity writes it.
    core.chooseDataType(2);
    core.SaveChartSettings();
    QCOMPARE(stored("DataType", 0), " 2");
    QCOMPARE(c.ChartDataType, 2);
}

// The preview period is single precision and is stored with 15 digits; the
// margin and the range are stored with the 7 digits of their precision.
void ChartsEditsTest::saveKeepsTheSinglePrecisionPeriod() {
    test::ChartSetupRecorder view;
    ChartSetup core(0, view);
    core.initChart();
    QVERIFY(core.checkBox(Box::SampleRate, QStringLiteral("0.7"), CheckOn::Enter));
    QVERIFY(core.checkBox(Box::Min, QStringLiteral("0.7"), CheckOn::Enter));
    QVERIFY(core.checkBox(Box::Margin, QStringLiteral("0.3"), CheckOn::Enter));
    core.SaveChartSettings();
    QCOMPARE(stored("ChartSampleTime", 0), " .699999988079071");
    QCOMPARE(shared::charts()[0].ChartSampleTime, 0.699999988079071);
    QCOMPARE(stored("ChartMin", 0), " .7");
    QCOMPARE(shared::charts()[0].ChartMin, 0.7F);
    QCOMPARE(stored("VerticalMargin", 0), " .3");
}

// 0.75 s left by focus: window 1 commits the preview period, window 2 the
// period its box shows and makes both its samples due now.
void ChartsEditsTest::twinsCommitTheirPeriods_data() {
    QTest::addColumn<int>("chart");
    QTest::addColumn<double>("period");
    QTest::addColumn<bool>("dueNow");
    QTest::addColumn<QString>("caption");
    QTest::newRow("window 1") << 0 << 0.75 << false << "TIME ( 15.0 secs )";
    QTest::newRow("window 2") << 1 << double(0.8F) << true << "TIME ( 16.0 secs )";
}

void ChartsEditsTest::twinsCommitTheirPeriods() {
    QFETCH(int, chart);
    QFETCH(double, period);
    QFETCH(bool, dueNow);
    QFETCH(QString, caption);
    test::ChartSetupRecorder view;
    ChartSetup core(chart, view);
    core.initChart();
    QVERIFY(core.checkBox(Box::SampleRate, QStringLiteral("0.75"), CheckOn::FocusLoss));
    QCOMPARE(core.boxText(Box::SampleRate), "0.8");
    shared::ChartSettings &c = shared::charts()[size_t(chart)];
    c.PreviewNextDue = 5;
    c.MainChartNextDue = 5;
    const qint64 before = platform::monotonicMs();
    core.SaveChartSettings();
    QCOMPARE(stored("ChartSampleTime", chart), " .75");
    QCOMPARE(c.ChartSampleTime, period);
    QCOMPARE(c.EditSampleTime, 0.75);
    if (dueNow) {
        QVERIFY(c.PreviewNextDue >= before);
        QVERIFY(c.MainChartNextDue >= before);
    } else {
        QCOMPARE(c.PreviewNextDue, qint64(5));
        QCOMPARE(c.MainChartNextDue, qint64(5));
    }
    QCOMPARE(shared::mainChart(chart).caption, caption);
}

// The main chart takes the preview's points, title and caption, ends on its
// last row, and keeps its reference value and applied range.
void ChartsEditsTest::saveRelaysTheMainChart() {
    shared::ChartSettings &c = shared::charts()[0];
    c.MainChartLastValue = 42;
    c.MainChartYMin = 41;
    c.MainChartYMax = 43;
    shared::StripChartModel &main = shared::mainChart(0);
    setPoints(main, QList<double>(20, 42));
    main.axisMin = 41;
    main.axisMax = 43;

    test::ChartSetupRecorder view;

    ChartSetup core(0, view);
    core.initChart();
    core.chooseDataType(2);
    fixture_->model().setParam(12, QStringLiteral("71.5"));
    QVERIFY(core.checkBox(Box::NumPoints, QStringLiteral("8"), CheckOn::Enter));
    core.sample();
    QCOMPARE(points(core.preview()), QList<double>(8, 71.5));
    QCOMPARE(points(main), QList<double>(20, 42));  // nothing reaches it before the save

    core.SaveChartSettings();
    QCOMPARE(points(main), QList<double>(8, 71.5));
    QCOMPARE(main.currentRow(), 8);
    QCOMPARE(main.title, "TEMPERATURE");
    QCOMPARE(main.caption, "TIME ( 16.0 secs )");
    QCOMPARE(c.ChartNumPoints, 8);
    QCOMPARE(c.ChartDataType, 2);
    QCOMPARE(c.MainChartLastValue, 42.0);
    QCOMPARE(c.MainChartYMin, 41.0);
    QCOMPARE(c.MainChartYMax, 43.0);
    QCOMPARE(main.axisMin, 41.0);
    QCOMPARE(main.axisMax, 43.0);
    QCOMPARE(stored("DataType", 0), " 2");
}

// What both windows saved is what a new start-up reads, under a locale with
// a decimal comma too.
void ChartsEditsTest::savedSettingsReadBackAtStartUp() {
    struct Saved {
        QStringList entries;  // points, rate, margin, min, max (each with Enter)
        int mode;
        int dataType;
        // Read back at start-up.
        double period;
        float margin, min, max;
        QString title;
        QString caption;
    };
    const std::array<Saved, 2> saved{{
        {{"500", "0.7", "2.5", "-3.25", "1000000"},
         1,
         2,
         0.699999988079071,
         2.5F,
         -3.25F,
         1e6F,
         "TEMPERATURE",
         "TIME ( 350,0 secs )"},
        {{"7", "10", "0", "0.1", "0.2"}, 2, 0, 10, 0, 0.1F, 0.2F, "FLOW", "TIME ( 70,0 secs )"},
    }};
    const std::array<Box, 5> boxes{Box::NumPoints, Box::SampleRate, Box::Margin, Box::Min,
                                   Box::Max};

    auto window = test::startMainWindow(*fixture_, test::MainTimer::Off);
    QVERIFY(window != nullptr);
    QCOMPARE(shared::charts()[1].ChartDataType, 1);  // the default: the chart index
    for (int i = 0; i < 2; ++i) {
        const Saved &s = saved[size_t(i)];
        test::ChartSetupRecorder view;
        ChartSetup core(i, view);
        core.initChart();
        for (size_t k = 0; k < boxes.size(); ++k) {
            QVERIFY(core.checkBox(boxes[k], s.entries[qsizetype(k)], CheckOn::Enter));
        }
        core.chooseScaleMode(s.mode);
        core.chooseDataType(s.dataType);
        core.SaveChartSettings();
    }
    window.reset();
    platform::pumpPending();

    shared::charts() = {};
    const GermanLocale german;
    window = test::startMainWindow(*fixture_, test::MainTimer::Off);
    QVERIFY(window != nullptr);
    for (int i = 0; i < 2; ++i) {
        const Saved &s = saved[size_t(i)];
        const shared::ChartSettings &c = shared::charts()[size_t(i)];
        QCOMPARE(c.ChartNumPoints, s.entries[0].toInt());
        QCOMPARE(c.ChartSampleTime, s.period);
        QCOMPARE(c.EditSampleTime, s.period);
        QCOMPARE(c.ChartVerticalMargin, s.margin);
        QCOMPARE(c.ChartScaleMode, s.mode);
        QCOMPARE(c.ChartMin, s.min);
        QCOMPARE(c.ChartMax, s.max);
        QCOMPARE(c.ChartDataType, s.dataType);
        QCOMPARE(window->chartMain(i).title, s.title);
        QCOMPARE(window->lblXaxis[size_t(i)]->text(), s.caption);
    }
    window.reset();
    platform::pumpPending();
}

QTEST_MAIN(ChartsEditsTest)
#include "tst_charts_edits.moc"
