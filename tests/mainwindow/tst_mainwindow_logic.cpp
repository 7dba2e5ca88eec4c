// The main window's logic without a meter: alarm lines, the error code list,
// strip chart scaling and scrolling, routing.

#include <QSignalSpy>
#include <QtTest>

#include "mainwindow/Alarms.h"
#include "mainwindow/MainCharts.h"
#include "mainwindow/Routing.h"
#include "platform/Settings.h"
#include "shared/SharedState.h"
#include "support/TempSettings.h"
#include "ui/StripChartView.h"

#include <QValueAxis>

using namespace kestiva;
using namespace kestiva::mainwindow;
using namespace kestiva::ui;
using namespace kestiva::shared;

class MainWindowLogicTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void alarmReplies_data();
    void alarmReplies();
    void failedAlarmReadKeepsLowerLines();
    void errorCodeList();

    void chartDefaultsFromEmptySettings();
    void chartStoredSettings_data();
    void chartStoredSettings();
    void chartFirstReadingFillsFlatLine();
    void chartScrollsAndScales_data();
    void chartScrollsAndScales();
    void chartIgnoresNoReading();
    void chartGrowsAndFillsEmptyRows();
    void chartViewGetsAValidRange_data();
    void chartViewGetsAValidRange();

    void routeNames_data();
    void routeNames();

private:
    std::unique_ptr<test::TempSettings> settings_;
};

void MainWindowLogicTest::init() {
    settings_.reset();
    settings_ = std::make_unique<test::TempSettings>();
    shared::resetSharedState();
}

// Each row pairs a reply to "R 106" with the four panel lines it must leave. The value is read as
// bits, and lines follow bit order. For example, 5 = 1 + 4 is bits 0 and 2, and 258 = 256 + 2 puts
// the flow-high line before the simulation line. 32767 sets bits 0 to 14, but only four lines fit.
// -32768 reads like 32768 as bit 15, and 65792 = 65536 + 256 shows the simulation line and then
// the bit-15 line.
void MainWindowLogicTest::alarmReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("lines");
    // Only an integer 0 or "None" gives "No alarms"; the "0.0" row below leaves all four lines
    // empty instead.
    QTest::newRow("zero") << "R 106 0" << QStringList{"No alarms", "", "", ""};
    QTest::newRow("None text") << "R 106 None" << QStringList{"No alarms", "", "", ""};
    QTest::newRow("zero with point") << "R 106 0.0" << QStringList{"", "", "", ""};
    QTest::newRow("bits 0 and 2") << "R 106 5"
                                  << QStringList{"System Initializing", "Flow is below low limit",
                                                 "", ""};
    QTest::newRow("bits 0-14 show four")
        << "R 106 32767"
        << QStringList{"System Initializing", "Flow is over high limit", "Flow is below low limit",
                       "Temperature is over high limit"};
    QTest::newRow("bit 15") << "R 106 32768"
                            << QStringList{"Error Detected with Total", "", "", ""};
    QTest::newRow("negative word")
        << "R 106 -32768" << QStringList{"Error Detected with Total", "", "", ""};
    QTest::newRow("higher bit") << "R 106 65792"
                                << QStringList{"In simulation mode", "Error Detected with Total",
                                               "", ""};
    QTest::newRow("simulation and flow high")
        << "R 106 258" << QStringList{"Flow is over high limit", "In simulation mode", "", ""};
    QTest::newRow("not a number") << "R 106 abc" << QStringList{"Unknown alarm", "", "", ""};
    // A reply with no value reads like one with letters: "Unknown alarm" and three empty lines.
    QTest::newRow("no value") << "R 106" << QStringList{"Unknown alarm", "", "", ""};
}

void MainWindowLogicTest::alarmReplies() {
    QFETCH(QString, reply);
    QFETCH(QStringList, lines);
    // The panel starts with non-empty text, so the rows show that a good reply overwrites all four
    // lines, empty ones included.
    AlarmLines panel{"old 0", "old 1", "old 2", "old 3"};
    applyAlarmReply(true, reply, panel);
    QCOMPARE(QStringList(panel.begin(), panel.end()), lines);
}

// 7 sets bits 0, 1 and 2 and fills three lines. A failed read (first argument false) then replaces
// only the first line with "No response" and leaves the lower ones as they were.
void MainWindowLogicTest::failedAlarmReadKeepsLowerLines() {
    AlarmLines panel;
    applyAlarmReply(true, "R 106 7", panel);
    applyAlarmReply(false, QString(), panel);
    QCOMPARE(
        QStringList(panel.begin(), panel.end()),
        (QStringList{"No response", "Flow is over high limit", "Flow is below low limit", ""}));
}

// The list runs from code 12 to code 37, 16 entries compared character for character, spacing
// included. Its text form ends every entry, the last one too, with CRLF, so there are as many
// CRLFs as entries.
void MainWindowLogicTest::errorCodeList() {
    const QStringList lines = errorCodeListLines();
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.first(), "12 = Power up initialization");
    QCOMPARE(lines.last(), "37 = Invalid Total");
    QVERIFY(lines.contains("15 = Temperature above  high limit"));
    QVERIFY(lines.contains("25 = Simulatio mode"));
    const QString text = errorCodeListText();
    QVERIFY(text.endsWith("37 = Invalid Total\r\n"));
    QCOMPARE(text.count("\r\n"), 16);
}

// The caption under each chart and its axis title name the span the chart
// shows: its points times the period the main loop samples at (2 s unless
// stored).
void MainWindowLogicTest::chartDefaultsFromEmptySettings() {
    StripChartModel chart;
    // initMainCharts returns the caption. With nothing stored, 20 points times 2.0 s gives "40.0
    // secs" for either chart.
    QCOMPARE(initMainCharts(0, chart), "TIME ( 40.0 secs )");
    QCOMPARE(chart.categoryTitle, "TIME ( 40.0 secs )");
    QCOMPARE(initMainCharts(1, chart), "TIME ( 40.0 secs )");
    const auto &c0 = shared::charts()[0];
    const auto &c1 = shared::charts()[1];
    QCOMPARE(c0.ChartNumPoints, 20);
    QCOMPARE(c0.ChartScaleMode, 2);
    QCOMPARE(c0.ChartDataType, 0);
    // Chart 1 defaults to data type 1, titled TOTAL, while chart 0 defaults to type 0. The title
    // checked below is chart 1's because it was initialised last.
    QCOMPARE(c1.ChartDataType, 1);
    QCOMPARE(chart.title, "TOTAL");
    QCOMPARE(chart.categoryTitle, "TIME ( 40.0 secs )");
    QCOMPARE(chart.caption, chart.categoryTitle);
    QCOMPARE(c0.ChartSampleTime, 2.0);
    QVERIFY(chart.isReset());

    // Stored values are read again for the given index on each initMainCharts call. Chart 1 gets
    // 30 × 5 s = 150.0 secs. Chart 0 gets 10 × 0.5 s = 5.0 secs, and its data type 2 titles it
    // TEMPERATURE.
    platform::Settings::set("Chart Settings", "NumPoints1", "30");
    platform::Settings::set("Chart Settings", "ChartSampleTime1", "5");
    QCOMPARE(initMainCharts(1, chart), "TIME ( 150.0 secs )");
    QCOMPARE(chart.categoryTitle, "TIME ( 150.0 secs )");

    platform::Settings::set("Chart Settings", "NumPoints0", "10");
    platform::Settings::set("Chart Settings", "ChartSampleTime0", "0.5");
    platform::Settings::set("Chart Settings", "DataType0", "2");
    QCOMPARE(initMainCharts(0, chart), "TIME ( 5.0 secs )");
    QCOMPARE(chart.title, "TEMPERATURE");
}

// Each stored chart setting is used when it is a number of its range, and
// reads as its default otherwise.
void MainWindowLogicTest::chartStoredSettings_data() {
    QTest::addColumn<QString>("key");  // of chart 0
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("expected");
    // Points are kept from 2 to 1000, and 1, 1001 or a negative count gives 20. Sample time zero,
    // negative, 1 ms or letters gives 2.0. Scale modes 0, 1 and 2 are kept, and anything else
    // gives 2. A data type past 2 gives chart 0's own 0. The margin is taken even when negative,
    // but beyond float range it gives 0.2. A NaN minimum gives 25 and an infinite maximum gives
    // 50.
    QTest::newRow("points") << "NumPoints0"
                            << "10" << 10.0;
    QTest::newRow("points, fewest") << "NumPoints0"
                                    << "2" << 2.0;
    QTest::newRow("points, most") << "NumPoints0"
                                  << "1000" << 1000.0;
    QTest::newRow("points, one") << "NumPoints0"
                                 << "1" << 20.0;
    QTest::newRow("points, too many") << "NumPoints0"
                                      << "1001" << 20.0;
    QTest::newRow("points, negative") << "NumPoints0"
                                      << "-5" << 20.0;
    QTest::newRow("sample time") << "ChartSampleTime0"
                                 << "1.5" << 1.5;
    QTest::newRow("sample time, zero") << "ChartSampleTime0"
                                       << "0" << 2.0;
    QTest::newRow("sample time, 1 ms") << "ChartSampleTime0"
                                       << "0.001" << 2.0;
    QTest::newRow("sample time, negative") << "ChartSampleTime0"
                                           << "-1" << 2.0;
    QTest::newRow("sample time, letters") << "ChartSampleTime0"
                                          << "abc" << 2.0;
    QTest::newRow("scale mode") << "VerticalMarginFixed0"
                                << "1" << 1.0;
    QTest::newRow("scale mode, percent") << "VerticalMarginFixed0"
                                         << "0" << 0.0;
    QTest::newRow("scale mode, unknown") << "VerticalMarginFixed0"
                                         << "3" << 2.0;
    QTest::newRow("scale mode, letters") << "VerticalMarginFixed0"
                                         << "junk" << 2.0;
    QTest::newRow("quantity") << "DataType0"
                              << "2" << 2.0;
    QTest::newRow("quantity, unknown") << "DataType0"
                                       << "3" << 0.0;
    QTest::newRow("margin") << "VerticalMargin0"
                            << "0.5" << 0.5;
    QTest::newRow("margin, negative") << "VerticalMargin0"
                                      << "-4" << -4.0;
    QTest::newRow("margin, beyond single precision") << "VerticalMargin0"
                                                     << "1e39" << 0.2;
    QTest::newRow("minimum") << "ChartMin0"
                             << "-1e30" << double(-1e30f);
    QTest::newRow("minimum, nan") << "ChartMin0"
                                  << "nan" << 25.0;
    QTest::newRow("maximum") << "ChartMax0"
                             << "1e6" << 1e6;
    QTest::newRow("maximum, infinity") << "ChartMax0"
                                       << "inf" << 50.0;
}

void MainWindowLogicTest::chartStoredSettings() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(double, expected);
    platform::Settings::set("Chart Settings", key, stored);
    StripChartModel chart;
    initMainCharts(0, chart);
    const shared::ChartSettings &c = shared::charts()[0];
    // The map turns the key under test into the field it sets, so one comparison serves every row;
    // an unknown key fails on contains first.
    const QMap<QString, double> read{{"NumPoints0", c.ChartNumPoints},
                                     {"ChartSampleTime0", c.ChartSampleTime},
                                     {"VerticalMarginFixed0", c.ChartScaleMode},
                                     {"DataType0", c.ChartDataType},
                                     {"VerticalMargin0", c.ChartVerticalMargin},
                                     {"ChartMin0", c.ChartMin},
                                     {"ChartMax0", c.ChartMax}};
    QVERIFY(read.contains(key));
    // The margin is single precision, as stored.
    QCOMPARE(float(read.value(key)), float(expected));
}

void MainWindowLogicTest::chartFirstReadingFillsFlatLine() {
    StripChartModel chart;
    initMainCharts(0, chart);
    // The first reading fills all 20 rows, so the line starts flat instead of climbing from empty
    // rows. Minimum, maximum and axis start all equal it.
    addMainChartReading(0, 125.5, chart);
    QCOMPARE(chart.rowCount(), 20);
    for (int row = 1; row <= 20; ++row) {
        QCOMPARE(chart.rowValue(row), chartValueText(125.5));
    }
    QCOMPARE(shared::charts()[0].MainChartLastValue, 125.5);
    QCOMPARE(shared::charts()[0].MainChartYMin, 125.5);
    QCOMPARE(shared::charts()[0].MainChartYMax, 125.5);
    QCOMPARE(chart.axisMin, 125.5);
}

void MainWindowLogicTest::chartScrollsAndScales_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    // Four points; the reference value is the first reading.
    QTest::newRow("auto") << 2 << QList<double>{10, 20, 5, 7} << 5.0 << 20.0;
    // After seven readings the rows hold 7, 8, 9, 6; 10, 20 and 5 have scrolled out, giving 6 to
    // 9.
    QTest::newRow("auto scrolled out") << 2 << QList<double>{10, 20, 5, 7, 8, 9, 6} << 6.0 << 9.0;
    // Percent mode bounds only the first reading: 100 gives 99.9 to 100.1, and the later 300 lies
    // outside. A zero reference gives -1 to 1, and a negative one gives a reversed pair, minimum
    // -99.9 above maximum -100.1.
    QTest::newRow("percent") << 0 << QList<double>{100, 300} << 99.9 << 100.1;
    QTest::newRow("percent zero ref") << 0 << QList<double>{0, 5} << -1.0 << 1.0;
    QTest::newRow("percent negative ref") << 0 << QList<double>{-100, 3} << -99.9 << -100.1;
    // Manual mode uses the stored minimum and maximum, here their defaults 25 and 50, whatever the
    // readings.
    QTest::newRow("manual") << 1 << QList<double>{100, 300} << 25.0 << 50.0;
    QTest::newRow("unknown mode stored: auto") << 7 << QList<double>{3, 4} << 3.0 << 4.0;
    // Auto mode with readings in the millions does not return their bare extremes: 2e6 and 3e6
    // give 1e6 to 3e6, mirrored for negatives.
    QTest::newRow("auto huge") << 2 << QList<double>{2e6, 3e6} << 1e6 << 3e6;
    QTest::newRow("auto very negative") << 2 << QList<double>{-2e6, -3e6} << -3e6 << -1e6;
}

void MainWindowLogicTest::chartScrollsAndScales() {
    QFETCH(int, mode);
    QFETCH(QList<double>, readings);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    // Four points keep the scrolling short enough to trace by hand.
    platform::Settings::set("Chart Settings", "NumPoints0", "4");
    platform::Settings::set("Chart Settings", "VerticalMarginFixed0", QString::number(mode));
    StripChartModel chart;
    initMainCharts(0, chart);
    for (double r : readings) {
        addMainChartReading(0, r, chart);
    }
    const auto &c = shared::charts()[0];
    // The margin is single precision, as stored.
    QVERIFY2(qAbs(c.MainChartYMin - yMin) < 1e-6, qPrintable(QString::number(c.MainChartYMin)));
    QVERIFY2(qAbs(c.MainChartYMax - yMax) < 1e-6, qPrintable(QString::number(c.MainChartYMax)));
    // MainChartLastValue keeps the first reading, the reference value of the rows above, not the
    // latest one.
    QCOMPARE(shared::charts()[0].MainChartLastValue, readings.first());
    // Filled flat with the first reading, then each reading enters at the
    // last row and the others move one row towards row 1.
    QStringList expected(4, chartValueText(readings.first()));
    for (int k = 1; k < readings.size(); ++k) {
        expected.removeFirst();
        expected << chartValueText(readings.at(k));
    }
    QStringList rows;
    for (int row = 1; row <= chart.rowCount(); ++row) {
        rows << chart.rowValue(row);
    }
    QCOMPARE(rows, expected);
}

// -1e9, -2e9 and NaN count as no reading. The first leaves the chart reset, and after a real 5 the
// others move neither the last row nor the maximum.
void MainWindowLogicTest::chartIgnoresNoReading() {
    StripChartModel chart;
    initMainCharts(0, chart);
    addMainChartReading(0, -1e9, chart);
    QVERIFY(chart.isReset());
    addMainChartReading(0, 5, chart);
    const double yMax = shared::charts()[0].MainChartYMax;
    addMainChartReading(0, -2e9, chart);
    addMainChartReading(0, std::nan(""), chart);
    QCOMPARE(chart.rowValue(20), chartValueText(5));
    QCOMPARE(shared::charts()[0].MainChartYMax, yMax);
}

void MainWindowLogicTest::chartGrowsAndFillsEmptyRows() {
    // A chart re-laid with fewer rows than its points: the new rows are
    // empty and take the value scrolled before them.
    StripChartModel chart;
    initMainCharts(0, chart);
    // The chart is told to hold 4 points while the model has only 2 rows, the current one being
    // row 2.
    shared::charts()[0].ChartNumPoints = 4;
    chart.setRowCount(2);
    chart.setRowValue(1, chartValueText(1));
    chart.setRowValue(2, chartValueText(2));
    chart.setCurrentRow(2);
    // Adding 9: the 1 scrolls out, the 2 moves to row 1, both new rows take that 2, and 9 enters
    // row 4. The minimum becomes 2 because 1 is gone.
    addMainChartReading(0, 9, chart);
    QCOMPARE(chart.rowCount(), 4);
    QCOMPARE(chart.rowValue(1), chartValueText(2));
    QCOMPARE(chart.rowValue(2), chartValueText(2));
    QCOMPARE(chart.rowValue(3), chartValueText(2));
    QCOMPARE(chart.rowValue(4), chartValueText(9));
    QCOMPARE(shared::charts()[0].MainChartYMin, 2.0);
}

// The reversed pair matches what percent mode gives a negative reference; the empty one matches a
// flat line.
void MainWindowLogicTest::chartViewGetsAValidRange_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("normal") << 1.0 << 2.0;
    QTest::newRow("reversed") << -99.9 << -100.1;
    QTest::newRow("empty") << 7.0 << 7.0;
}

// The view must reorder or widen its axis so that min < max and both given ends lie inside,
// without writing back to the model.
void MainWindowLogicTest::chartViewGetsAValidRange() {
    QFETCH(double, min);
    QFETCH(double, max);
    StripChartModel model;
    StripChartView view(&model);
    // With autoScale off the view takes axisMin and axisMax as given.
    model.autoScale = false;
    model.axisMin = min;
    model.axisMax = max;
    model.refresh();
    QVERIFY(view.valueAxis()->min() < view.valueAxis()->max());
    QVERIFY(view.valueAxis()->min() <= qMin(min, max));
    QVERIFY(view.valueAxis()->max() >= qMax(min, max));
    // The computed range itself is kept as it was.
    QCOMPARE(model.axisMin, min);
}

// Code 8 opens the factory window only when the entered code equals the factory code exactly, case
// included. "-" gives the user window, and so does an empty code against an empty factory code.
// Codes 3, 10 and 17 each have a fixed window, while 16 and unlisted codes give an empty name and
// open nothing.
void MainWindowLogicTest::routeNames_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("window");
    QTest::newRow("configure user") << 8 << "1234"
                                    << "F4CT"
                                    << "Form_Configure";
    QTest::newRow("configure factory") << 8 << "F4CT"
                                       << "F4CT"
                                       << "Form_Configure_2";
    QTest::newRow("factory code differs in case") << 8 << "f4ct"
                                                  << "F4CT"
                                                  << "Form_Configure";
    QTest::newRow("after factory window closed") << 8 << "-"
                                                 << "F4CT"
                                                 << "Form_Configure";
    QTest::newRow("no factory code") << 8 << ""
                                     << ""
                                     << "Form_Configure";
    QTest::newRow("sen-q") << 3 << "x"
                           << "F"
                           << "Form_SENQ";
    QTest::newRow("logger") << 10 << "x"
                            << "F"
                            << "Form_Datalog_Excel";
    QTest::newRow("zero") << 17 << "x"
                          << "F"
                          << "Form_Zero_check";
    QTest::newRow("simulation opens nothing") << 16 << "x"
                                              << "F"
                                              << "";
    QTest::newRow("unknown") << 5 << "x"
                             << "F"
                             << "";
}

void MainWindowLogicTest::routeNames() {
    QFETCH(int, code);
    QFETCH(QString, entered);
    QFETCH(QString, factory);
    QFETCH(QString, window);
    QCOMPARE(routeWindowName(code, entered, factory), window);
}

QTEST_MAIN(MainWindowLogicTest)
#include "tst_mainwindow_logic.moc"
