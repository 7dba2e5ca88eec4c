// The main loop's core against the meter emulator, without widgets: a view
// of plain values stands in for the main window. The rules of a tick: no
// work before the port is open or once the exit has begun, a nested tick
// does none, the work runs with the user's actions held; the value refresh
// (its texts and requests, the second total, the pause's blanks), the main
// chart and preview samples, the simulation hand-over; the due times' catch-up;
// the loop's state in the program's reset.

#include <QtTest>
#include <array>
#include <functional>
#include <memory>

#include "link/Link.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/MainLoopView.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/Formats.h"
#include "shared/SharedState.h"
#include "shared/StripChartModel.h"
#include "shared/UnitNames.h"
#include "support/MeterFixture.h"
#include "ui/ChartPreview.h"

using namespace kestiva;
using namespace kestiva::mainwindow;

namespace {

constexpr qint64 kFarAway = qint64(1) << 40;

// A chart setup window's preview: counts its samples and what it saw of
// the idle flag meanwhile.
class PreviewStandIn : public ui::ChartPreview {
public:
    explicit PreviewStandIn(int chart) : chart_(chart) {}
    void UpdateChart() override {
        ++samples;
        idleDuringSample = shared::charts()[chart_].ChartPreviewIdle;
    }
    int samples = 0;
    bool idleDuringSample = true;

private:
    int chart_;
};

// The main window as plain values.
class ViewStandIn : public MainLoopView {
public:
    void setControlText(int text, const QString &value) override {
        texts.at(text) = value;
        allWritesHeld = allWritesHeld && holding > 0;
    }
    QString controlText(int text) const override { return texts.at(text); }
    void holdUserActionsDuring(const std::function<void()> &work) override {
        ++holds;
        ++holding;
        work();
        --holding;
    }
    ui::ChartPreview *chartPreview(int chart) override {
        return previewLoaded[chart] ? &previews[chart] : nullptr;
    }
    bool simulationLoaded() const override { return simLoaded; }
    bool simulationPlugged() const override { return simPlugged; }
    void showSimulation() override { ++simShows; }
    void setMainTimerEnabled(bool on) override { timerOn = on; }

    std::array<QString, TextCount> texts;
    int holds = 0;
    int holding = 0;
    bool allWritesHeld = true;
    std::array<PreviewStandIn, 2> previews{PreviewStandIn(0), PreviewStandIn(1)};
    std::array<bool, 2> previewLoaded{};
    bool simLoaded = false;
    bool simPlugged = false;
    int simShows = 0;
    bool timerOn = true;
};

}  // namespace

class MainLoopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noWorkBeforeThePortOrOnceExiting_data();
    void noWorkBeforeThePortOrOnceExiting();
    void nestedTickDoesNoWork();
    void valuesThenAlarmsInsideTheHold();
    void secondTotal();
    void failedReadsShowTheirMarker_data();
    void failedReadsShowTheirMarker();
    void chartSamplesOfNoReading_data();
    void chartSamplesOfNoReading();
    void pauseBlanksAndSkipsSamples();
    void exitDuringTheWorkStopsTheSamples();
    void previewSamples_data();
    void previewSamples();
    void simulationHandOver_data();
    void simulationHandOver();
    void dueTimes();
    void resetWithTheProgram();

private:
    // Values and samples far away, so that only what a test makes due runs.
    void nothingDue();
    void valuesDue() { mainLoopState().ValueNextDue = platform::monotonicMs() - 1; }
    // The meter's values: flow 12.345, temperature 71.5, total 1234.56, the
    // second total 55.5, in flow unit 1 and temperature unit 1.
    void meterValues();
    QStringList sent() const { return fixture_->sent(); }

    std::unique_ptr<test::MeterFixture> fixture_;
    std::unique_ptr<ViewStandIn> view_;
    std::unique_ptr<MainLoop> loop_;
};

void MainLoopTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
    fixture_->enableComm();
    view_ = std::make_unique<ViewStandIn>();
    loop_ = std::make_unique<MainLoop>(*view_);
    nothingDue();
}

void MainLoopTest::cleanup() {
    loop_.reset();
    view_.reset();
    platform::pumpPending();
    fixture_.reset();
}

void MainLoopTest::nothingDue() {
    const qint64 never = platform::monotonicMs() + kFarAway;
    mainLoopState().ValueNextDue = never;
    for (shared::ChartSettings &c : shared::charts()) {
        c.MainChartNextDue = never;
        c.PreviewNextDue = never;
    }
}

void MainLoopTest::noWorkBeforeThePortOrOnceExiting_data() {
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<bool>("exiting");
    QTest::newRow("port not open") << false << false;
    QTest::newRow("exit begun") << true << true;
}

void MainLoopTest::noWorkBeforeThePortOrOnceExiting() {
    QFETCH(bool, portOpen);
    QFETCH(bool, exiting);
    shared::flags().CommEnabled = portOpen;
    if (exiting) {
        loop_->stopForExit();
    }
    valuesDue();
    shared::charts()[0].MainChartNextDue = platform::monotonicMs() - 1;
    shared::flags().SimulationRequested = true;
    view_->simPlugged = true;
    loop_->tick();
    QCOMPARE(view_->holds, 0);
    QVERIFY(sent().isEmpty());
    QCOMPARE(loop_->valueRefreshCount(), 0);
    QCOMPARE(loop_->chartSampleCount(), 0);
    QVERIFY(shared::flags().SimulationRequested);
    QCOMPARE(view_->simShows, 0);
}

// A tick that comes during the work's meter waits does nothing, and holds
// nothing; the next tick after the work takes up what fell due.
void MainLoopTest::nestedTickDoesNoWork() {
    valuesDue();
    bool nested = false;
    int nestedHolds = -1;
    int nestedRefreshes = -1;
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line == QLatin1String("R 000") && !nested) {
            nested = true;
            const int holds = view_->holds;
            const int refreshes = loop_->valueRefreshCount();
            valuesDue();  // due again: still no work while this one runs
            shared::charts()[1].MainChartNextDue = platform::monotonicMs() - 1;
            loop_->tick();
            nestedHolds = view_->holds - holds;
            nestedRefreshes = loop_->valueRefreshCount() - refreshes;
        }
    });
    loop_->tick();
    QCOMPARE(nestedHolds, 0);
    QCOMPARE(nestedRefreshes, 0);
    QCOMPARE(view_->holds, 1);
    QCOMPARE(loop_->valueRefreshCount(), 1);
    // The chart sample that fell due in the wait was taken by the same work
    // (its turn came after the values); the values due again come next tick.
    QCOMPARE(loop_->chartSampleCount(), 1);
    loop_->tick();
    QCOMPARE(loop_->valueRefreshCount(), 2);
    QCOMPARE(view_->holds, 2);
}

void MainLoopTest::meterValues() {
    emu::MeterModel &m = fixture_->model();
    m.setParam(0, "12.345");
    m.setParam(12, "71.5");
    m.setParam(20, "1234.56");
    m.setParam(214, "55.5");
    m.setParam(21, "3.5");
    m.setParam(215, "4.5");
    m.setParam(22, "1");
    m.setParam(38, "1");
}

void MainLoopTest::valuesThenAlarmsInsideTheHold() {
    meterValues();
    emu::MeterModel &m = fixture_->model();
    m.setParam(21, "3.5");
    m.setParam(106, "5");  // bits 0 and 2
    view_->texts[MainLoopView::AlarmLine0 + 3] = "kept";
    valuesDue();
    loop_->tick();
    const auto &names = shared::unitNames();
    QCOMPARE(view_->texts[MainLoopView::Flow],
             shared::formatMainValue(12.345) + " " + names.flowName(1));
    QCOMPARE(view_->texts[MainLoopView::Temperature],
             shared::formatMainValue(71.5) + " " + names.tempName(1));
    QCOMPARE(view_->texts[MainLoopView::Total],
             shared::formatMainValue(1234.56) + " " + names.totalName(1));
    QVERIFY(view_->texts[MainLoopView::ElapsedTime].endsWith(" Hr"));
    QCOMPARE(view_->texts[MainLoopView::TotalFrame], "Total");
    QCOMPARE(view_->texts[MainLoopView::ElapsedTimeFrame], "Elapsed Time");
    QCOMPARE(loop_->alarmLines(),
             (AlarmLines{"System Initializing", "Flow is below low limit", "", ""}));
    QCOMPARE(sent(),
             (QStringList{"R 022", "R 038", "R 036", "R 000", "R 012", "R 020", "R 021", "R 106"}));
    QVERIFY(view_->allWritesHeld);
    QCOMPARE(view_->holds, 1);
}

// The second curve's total and elapsed time (curve type 3, curve 2 chosen).
void MainLoopTest::secondTotal() {
    shared::meter().CurveType = 3;
    shared::meter().CurveSelect = 1;
    fixture_->model().setParam(214, "55.5");
    fixture_->model().setParam(215, "7.25");
    valuesDue();
    loop_->tick();
    QCOMPARE(view_->texts[MainLoopView::TotalFrame], "Total #2");
    QCOMPARE(view_->texts[MainLoopView::ElapsedTimeFrame], "Elapsed Time #2");
    QVERIFY(view_->texts[MainLoopView::Total].startsWith(shared::formatMainValue(55.5) + " "));
    QVERIFY(sent().contains("R 214") && sent().contains("R 215"));
    QVERIFY(!sent().contains("R 020") && !sent().contains("R 021"));
}

void MainLoopTest::failedReadsShowTheirMarker_data() {
    QTest::addColumn<int>("prm");           // -1: every request
    QTest::addColumn<QString>("value");     // what the meter holds for it; null: no reply
    QTest::addColumn<bool>("second");       // the second curve's total is shown
    QTest::addColumn<QList<int>>("boxes");  // the boxes that show the marker
    QTest::addColumn<QString>("marker");
    using V = MainLoopView;
    const QString silent;
    QTest::newRow("flow unanswered") << 0 << silent << false << QList<int>{V::Flow} << "no_resp/";
    QTest::newRow("temperature unanswered")
        << 12 << silent << false << QList<int>{V::Temperature} << "no_resp/";
    QTest::newRow("total unanswered")
        << 20 << silent << false << QList<int>{V::Total} << "no_resp/";
    QTest::newRow("second total unanswered")
        << 214 << silent << true << QList<int>{V::Total} << "no_resp/";
    QTest::newRow("flow without a value") << 0 << "" << false << QList<int>{V::Flow} << "????";
    QTest::newRow("flow Nan") << 0 << "Nan" << false << QList<int>{V::Flow} << "NaN";
    // A value that is no number is no reading: what the meter said stands
    // alone in its place.
    QTest::newRow("flow NaN, asked about") << 0 << "NaN" << false << QList<int>{V::Flow} << "NaN";
    QTest::newRow("temperature without a number")
        << 12 << "*" << false << QList<int>{V::Temperature} << "*";
    QTest::newRow("total NaN") << 20 << "NaN" << false << QList<int>{V::Total} << "NaN";
    QTest::newRow("second total without a number")
        << 214 << "abc" << true << QList<int>{V::Total} << "abc";
    QTest::newRow("elapsed time unanswered")
        << 21 << silent << false << QList<int>{V::ElapsedTime} << "no_resp/";
    QTest::newRow("second elapsed time unanswered")
        << 215 << silent << true << QList<int>{V::ElapsedTime} << "no_resp/";
    QTest::newRow("elapsed time without a number")
        << 21 << "*" << false << QList<int>{V::ElapsedTime} << "*";
    QTest::newRow("the meter gone")
        << -1 << silent << false << QList<int>{V::Flow, V::Temperature, V::Total, V::ElapsedTime}
        << "no_resp/";
}

// A value that could not be read shows the reader's failure text alone, in
// place of a number and its unit; the others show as read.
void MainLoopTest::failedReadsShowTheirMarker() {
    QFETCH(int, prm);
    QFETCH(QString, value);
    QFETCH(bool, second);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, marker);
    meterValues();
    if (second) {
        shared::meter().CurveType = 3;
        shared::meter().CurveSelect = 1;
    }
    if (value.isNull()) {
        fixture_->meter().addFault({emu::Fault::NoReply, 1, prm});
    } else {
        fixture_->model().setParam(prm, value);
    }
    if (value.contains(QStringLiteral("NaN"))) {
        fixture_->prompts().expectMessage(test::Answer::No);  // the NaN question
    }
    valuesDue();
    loop_->tick();
    QCOMPARE(fixture_->prompts().remaining(), 0);
    const auto &names = shared::unitNames();
    const std::pair<int, QString> read[] = {
        {MainLoopView::Flow, shared::formatMainValue(12.345) + " " + names.flowName(1)},
        {MainLoopView::Temperature, shared::formatMainValue(71.5) + " " + names.tempName(1)},
        {MainLoopView::Total,
         shared::formatMainValue(second ? 55.5 : 1234.56) + " " + names.totalName(1)},
    };
    for (const auto &[box, text] : read) {
        QCOMPARE(view_->texts[box], boxes.contains(box) ? marker : text);
    }
    // The elapsed time: its failure text alone, or a number and " Hr".
    const QString elapsed = view_->texts[MainLoopView::ElapsedTime];
    if (boxes.contains(MainLoopView::ElapsedTime)) {
        QCOMPARE(elapsed, marker);
    } else {
        QVERIFY2(elapsed.trimmed().startsWith(shared::formatNumber(second ? 4.5 : 3.5, "0.#")) &&
                     elapsed.endsWith(" Hr"),
                 qPrintable(elapsed));
    }
}

void MainLoopTest::chartSamplesOfNoReading_data() {
    QTest::addColumn<QString>("value");  // what the meter holds for the flow; null: no reply
    QTest::addColumn<bool>("plotted");
    QTest::newRow("a number") << "12.5" << true;
    QTest::newRow("a measured zero") << "0" << true;
    QTest::newRow("unanswered") << QString() << false;
    QTest::newRow("NaN, asked about") << "NaN" << false;
    QTest::newRow("Nan") << "Nan" << false;
    QTest::newRow("no number") << "*" << false;
}

// A main chart's sample plots what the meter measured: a read without reply
// or a value that holds no number adds no point, never a 0.
void MainLoopTest::chartSamplesOfNoReading() {
    QFETCH(QString, value);
    QFETCH(bool, plotted);
    shared::charts()[0].ChartDataType = 0;  // the flow
    if (value.isNull()) {
        fixture_->meter().addFault({emu::Fault::NoReply, 1, 0});
    } else {
        fixture_->model().setParam(0, value);
    }
    if (value.contains(QStringLiteral("NaN"))) {
        fixture_->prompts().expectMessage(test::Answer::No);  // the NaN question
    }
    shared::charts()[0].MainChartNextDue = platform::monotonicMs() - 1;
    loop_->tick();
    QCOMPARE(loop_->chartSampleCount(), 1);
    QCOMPARE(sent().value(0), QStringLiteral("R 0"));
    QCOMPARE(fixture_->prompts().remaining(), 0);
    const shared::StripChartModel &chart = shared::mainChart(0);
    QCOMPARE(!chart.isReset(), plotted);
    if (plotted) {
        const QVector<double> points = chart.numbers();
        QVERIFY(!points.isEmpty());
        QVERIFY(std::all_of(points.cbegin(), points.cend(),
                            [&value](double p) { return p == value.toDouble(); }));
    }
}

// While the configuration window pauses the loop: blanks, no request, and
// a chart sample's due time moves on without a sample.
void MainLoopTest::pauseBlanksAndSkipsSamples() {
    shared::flags().MainPollPaused = true;
    view_->texts[MainLoopView::Flow] = "old";
    view_->texts[MainLoopView::AlarmLine0] = "alarm kept";
    valuesDue();
    shared::charts()[0].MainChartNextDue = platform::monotonicMs() - 1;
    loop_->tick();
    for (const int box : {MainLoopView::Flow, MainLoopView::Temperature, MainLoopView::Total,
                          MainLoopView::ElapsedTime}) {
        QCOMPARE(view_->texts[box], QString(6, ' '));
    }
    QCOMPARE(view_->texts[MainLoopView::AlarmLine0], "alarm kept");
    QVERIFY(sent().isEmpty());
    QCOMPARE(loop_->valueRefreshCount(), 1);
    QCOMPARE(loop_->chartSampleCount(), 0);
    QVERIFY(shared::charts()[0].MainChartNextDue > platform::monotonicMs());
    QVERIFY(shared::mainChart(0).isReset());
}

// The close box during the values' meter wait: the work under way takes no
// chart sample and hands nothing over.
void MainLoopTest::exitDuringTheWorkStopsTheSamples() {
    valuesDue();
    for (shared::ChartSettings &c : shared::charts()) {
        c.MainChartNextDue = platform::monotonicMs() - 1;
    }
    shared::flags().SimulationRequested = true;
    view_->simPlugged = true;
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this,
            [this](const QString &line) {
                if (line == QLatin1String("R 000")) {
                    loop_->stopForExit();
                }
            });
    loop_->tick();
    QCOMPARE(loop_->valueRefreshCount(), 1);
    QCOMPARE(loop_->chartSampleCount(), 0);
    QVERIFY(shared::flags().SimulationRequested);
    QCOMPARE(view_->simShows, 0);
    QVERIFY(view_->timerOn);
}

void MainLoopTest::previewSamples_data() {
    QTest::addColumn<bool>("setupOpen");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("samples");
    QTest::newRow("open and loaded") << true << true << false << 1;
    QTest::newRow("open, window gone") << true << false << false << 0;
    QTest::newRow("not open") << false << true << false << 0;
    QTest::newRow("open, loop paused") << true << true << true << 0;
}

void MainLoopTest::previewSamples() {
    QFETCH(bool, setupOpen);
    QFETCH(bool, loaded);
    QFETCH(bool, paused);
    QFETCH(int, samples);
    shared::ChartSettings &c = shared::charts()[1];
    c.ChartSetupOpen = setupOpen;
    c.EditSampleTime = 3;
    const qint64 before = platform::monotonicMs();
    c.PreviewNextDue = before - 1;
    view_->previewLoaded[1] = loaded;
    shared::flags().MainPollPaused = paused;
    loop_->tick();
    QCOMPARE(view_->previews[1].samples, samples);
    QCOMPARE(view_->previews[0].samples, 0);
    if (samples > 0) {
        QVERIFY(!view_->previews[1].idleDuringSample);
    }
    QVERIFY(c.ChartPreviewIdle);
    // An open preview's due time moves on by one period whether or not a
    // sample was taken; a closed one's stays.
    QCOMPARE(c.PreviewNextDue, setupOpen ? before - 1 + 3000 : before - 1);
}

void MainLoopTest::simulationHandOver_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<int>("shows");
    QTest::addColumn<bool>("timerOn");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("not open yet: handed the loop") << false << true << 1 << false << true;
    QTest::newRow("open: to the front, the loop runs on") << true << true << 1 << true << false;
    QTest::newRow("not plugged in: dropped") << false << false << 0 << true << false;
}

void MainLoopTest::simulationHandOver() {
    QFETCH(bool, loaded);
    QFETCH(bool, plugged);
    QFETCH(int, shows);
    QFETCH(bool, timerOn);
    QFETCH(bool, handedOver);
    view_->simLoaded = loaded;
    view_->simPlugged = plugged;
    shared::flags().SimulationRequested = true;
    loop_->tick();
    QVERIFY(!shared::flags().SimulationRequested);
    QCOMPARE(view_->simShows, shows);
    QCOMPARE(view_->timerOn, timerOn);
    QCOMPARE(shared::flags().SimulationOpen, handedOver);
    QVERIFY(sent().isEmpty());
}

void MainLoopTest::dueTimes() {
    // Values: one period per tick after a short stall, then on time again.
    qint64 due = 1000;
    int refreshes = 0;
    for (qint64 now = 4000; now < 6000; now += 100) {
        refreshes += takeValueRefresh(now, due, 500);
    }
    // Behind by 3 s at 4000: one refresh per tick until the due time is ahead.
    QVERIFY(due > 5900);
    QVERIFY2(refreshes >= 8 && refreshes <= 10, qPrintable(QString::number(refreshes)));

    // A long stall: the due time jumps to the present, no run of refreshes.
    due = 0;
    refreshes = 0;
    for (qint64 now = 60000; now < 61000; now += 100) {
        refreshes += takeValueRefresh(now, due, 500);
    }
    QVERIFY2(refreshes <= 3, qPrintable(QString::number(refreshes)));

    // A chart sample after a stall: one sample, then one period from now.
    qint64 sampleDue = 1000;
    QVERIFY(takeSample(4000, sampleDue, 2000));
    QCOMPARE(sampleDue, 6000);
    QVERIFY(!takeSample(4100, sampleDue, 2000));
    QVERIFY(takeSample(6001, sampleDue, 2000));
    QCOMPARE(sampleDue, 8000);
    QVERIFY(!takeSample(8000, sampleDue, 2000));  // "later than" is strict
}

// No main window is ever made in this suite: the loop's reset is there from
// the start.
void MainLoopTest::resetWithTheProgram() {
    mainLoopState().ValueNextDue = 12345;
    mainLoopState().SimLockValue = 1;
    mainLoopState().ValueRefreshPeriod = 3;
    shared::resetProgramState();
    QCOMPARE(mainLoopState().ValueNextDue, 0);
    QCOMPARE(mainLoopState().SimLockValue, 0);
    QCOMPARE(mainLoopState().ValueRefreshPeriod, 0.5);
}

QTEST_MAIN(MainLoopTest)
#include "tst_mainloop.moc"
