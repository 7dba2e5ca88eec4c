// The chart setup windows in a started main window, offscreen against the
// meter emulator: "Charts" places them, the main loop feeds their previews,
// the controls reach the logic, "Save Settings" changes the main chart, and
// a close during the window's own running samples hides it at once and lets
// it go once they have ended.

#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>
#include <memory>

#include "charts/ChartSetupWindow.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "shared/Captions.h"
#include "shared/SharedState.h"
#include "support/MainWindowStarter.h"
#include "support/MeterFixture.h"
#include "support/Waits.h"
#include "ui/PushCheckButton.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::charts;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::max() / 2;

ChartSetupWindow *chartWindow(int i) {
    return qobject_cast<ChartSetupWindow *>(
        windows().loaded(i == 0 ? WindowNames::Chart1 : WindowNames::Chart2));
}

void focusOut(QWidget *w, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent event(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(w, &event);
}

void releaseEnter(QWidget *w) {
    QTest::keyRelease(w, Qt::Key_Return);
}

// Lets deleted windows go.
void settle() {
    platform::pumpPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class ChartsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadPlacesTheWindows();
    void chartsOpensBothSideBySide();
    void mainLoopFeedsThePreviews();
    void hiddenWindowSendsNoRequest();
    void controlsReachTheLogic();
    void captionAndAxisNameTheSpan_data();
    void captionAndAxisNameTheSpan();
    void saveChangesTheMainChart();
    void closeDuringASlowRead();
    void chartsDuringAHeldCloseOpensAFreshWindow();
    void closeDuringNestedSamples();
    void reopeningShowsTheCommittedSettings();

private:
    void pressCharts() { window_->Check_chart->press(); }
    // Only the previews fall due in the next tick.
    void tickPreviews();

    std::unique_ptr<test::MeterFixture> fixture_;
    std::unique_ptr<mainwindow::MainWindow> window_;
};

void ChartsWindowTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
    windows().registerWindow<ChartSetupWindow>(WindowNames::Chart1, 0);
    windows().registerWindow<ChartSetupWindow>(WindowNames::Chart2, 1);
    window_ = test::startMainWindow(*fixture_, test::MainTimer::Off);
    QVERIFY(window_ != nullptr);
    fixture_->clearSent();
}

void ChartsWindowTest::cleanup() {
    windows().unregisterWindow(WindowNames::Chart1);
    windows().unregisterWindow(WindowNames::Chart2);
    settle();
    window_.reset();
    settle();
    QCOMPARE(fixture_->prompts().requests.size(), 0);  // these windows never show a box
    fixture_.reset();
}

void ChartsWindowTest::tickPreviews() {
    mainwindow::mainLoopState().ValueNextDue = kNever;
    for (shared::ChartSettings &c : shared::charts()) {
        c.MainChartNextDue = kNever;
        c.PreviewNextDue = 0;
    }
    window_->mainLoopTick();
}

// The load: window 1 at 30, 30 twips, window 2 half the screen further right.
void ChartsWindowTest::loadPlacesTheWindows() {
    auto *one = qobject_cast<ChartSetupWindow *>(windows().window(WindowNames::Chart1));
    auto *two = qobject_cast<ChartSetupWindow *>(windows().window(WindowNames::Chart2));
    QVERIFY(one != nullptr && two != nullptr);
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    QCOMPARE(one->pos(), QPoint(ui::pixelsFromTwips(30), ui::pixelsFromTwips(30)));
    QCOMPARE(two->pos(), QPoint(ui::pixelsFromTwips(ui::twipsFromPixels(screenWidth) / 2 + 30),
                                ui::pixelsFromTwips(30)));
    QCOMPARE(one->windowTitle(), shared::VersionCaption() + " Chart 1");
    QCOMPARE(two->windowTitle(), shared::VersionCaption() + " Chart 2");
    QCOMPARE(one->Label_Flow->text(), "Chart 1 Setup");
    QCOMPARE(two->Label_Flow->text(), "Chart 2 Setup");
    QCOMPARE(one->size(), QSize(ui::pixelsFromTwips(9300), ui::pixelsFromTwips(5970)));
    for (const shared::ChartSettings &c : shared::charts()) {
        QVERIFY(c.ChartSetupOpen);
        QVERIFY(c.ChartPreviewIdle);
    }
}

// "Charts" shows window 1 at the top left and window 2 directly to its
// right; pressed again it only places them: the same windows, their edits kept.
void ChartsWindowTest::chartsOpensBothSideBySide() {
    pressCharts();
    ChartSetupWindow *one = chartWindow(0);
    ChartSetupWindow *two = chartWindow(1);
    QVERIFY(one != nullptr && two != nullptr);
    QVERIFY(one->isVisible() && two->isVisible());
    QCOMPARE(one->frameGeometry().topLeft(), QPoint(0, 0));
    QCOMPARE(two->frameGeometry().topLeft(), QPoint(one->frameGeometry().width(), 0));

    one->txtNumPoints->setText(QStringLiteral("500"));
    releaseEnter(one->txtNumPoints);
    one->move(200, 100);
    two->move(300, 300);
    pressCharts();
    QCOMPARE(chartWindow(0), one);
    QCOMPARE(chartWindow(1), two);
    QCOMPARE(one->frameGeometry().topLeft(), QPoint(0, 0));
    QCOMPARE(two->frameGeometry().topLeft(), QPoint(one->frameGeometry().width(), 0));
    QCOMPARE(one->txtNumPoints->text(), " 500");
    QCOMPARE(one->core().edited().EditNumPoints, 500);
}

// The main loop samples each open window by its own quantity, the preview
// idle flag clear only during the sample.
void ChartsWindowTest::mainLoopFeedsThePreviews() {
    pressCharts();
    fixture_->model().setParam(0, QStringLiteral("125.5"));
    fixture_->model().setParam(20, QStringLiteral("4321"));
    bool idleDuringSample = true;
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this,
            [&](const QString &) { idleDuringSample &= shared::charts()[0].ChartPreviewIdle; });
    tickPreviews();
    QCOMPARE(fixture_->sent(), (QStringList{"R 0", "R 20"}));
    QVERIFY(!idleDuringSample);
    QVERIFY(shared::charts()[0].ChartPreviewIdle && shared::charts()[1].ChartPreviewIdle);
    QCOMPARE(chartWindow(0)->core().preview().numbers(), QVector<double>(20, 125.5));
    QCOMPARE(chartWindow(1)->core().preview().numbers(), QVector<double>(20, 4321));
    QCOMPARE(chartWindow(0)->core().preview().title, "FLOW");
    QCOMPARE(chartWindow(1)->core().preview().title, "TOTAL");
    // The main charts are not touched.
    QVERIFY(window_->chartMain(0).isReset());
}

void ChartsWindowTest::hiddenWindowSendsNoRequest() {
    pressCharts();
    chartWindow(0)->hide();
    tickPreviews();
    QCOMPARE(fixture_->sent(), QStringList{"R 20"});
    QVERIFY(chartWindow(0)->core().preview().isReset());
}

// Enter's release and the loss of focus check a box; a switch to another
// window does not. The list and the options reach the logic.
void ChartsWindowTest::controlsReachTheLogic() {
    pressCharts();
    ChartSetupWindow *one = chartWindow(0);
    QLineEdit *points = one->txtNumPoints;
    points->setText(QStringLiteral("500"));
    releaseEnter(points);
    QCOMPARE(points->text(), " 500");
    QCOMPARE(one->lbl_XAxis->text(), "TIME ( 1000.0 secs )");
    focusOut(points);
    QCOMPARE(points->text(), " 500");
    points->setText(QStringLiteral("400"));
    focusOut(points, Qt::ActiveWindowFocusReason);
    QCOMPARE(points->text(), "400");
    focusOut(points, Qt::MouseFocusReason);
    QCOMPARE(points->text(), " 500");
    QCOMPARE(one->core().edited().EditNumPoints, 500);

    one->txtSampleRate->setText(QStringLiteral("0.4"));
    focusOut(one->txtSampleRate);
    QCOMPARE(one->txtSampleRate->text(), "2.0");
    ChartSetupWindow *two = chartWindow(1);
    two->txtSampleRate->setText(QStringLiteral("0.4"));
    focusOut(two->txtSampleRate);
    QCOMPARE(two->txtSampleRate->text(), "2.00");

    // Defaults: automatic scale; the manual range and the margin are off.
    QVERIFY(one->Option1[2]->isChecked());
    QVERIFY(!one->txtMin->isEnabled() && !one->txtVerticalMargin->isEnabled());
    one->Option1[1]->click();
    QCOMPARE(one->core().edited().EditScaleMode, 1);
    QVERIFY(one->txtMin->isEnabled() && one->txtMax->isEnabled());
    QVERIFY(!one->txtVerticalMargin->isEnabled());

    fixture_->model().setParam(0, QStringLiteral("80"));
    tickPreviews();
    one->Option1[0]->click();
    QVERIFY(one->txtVerticalMargin->isEnabled() && !one->txtMin->isEnabled());
    QCOMPARE(one->core().edited().PreviewRefValue, 80.0);

    QCOMPARE(one->cmbDataDisplayed->currentText(), "Flow");
    one->cmbDataDisplayed->setFocus();
    QTest::keyClick(one->cmbDataDisplayed, Qt::Key_Down);
    QCOMPARE(one->core().edited().EditDataType, 1);
    QCOMPARE(one->core().preview().rowCount(), 1);
    QCOMPARE(one->core().preview().title, "TOTAL");
}

// The caption under each main chart and its time axis's title name the span
// the chart shows, its points times the period the main loop takes them at,
// from the start-up on and once the chart setup windows have opened.
void ChartsWindowTest::captionAndAxisNameTheSpan_data() {
    QTest::addColumn<QString>("points");  // stored for both charts; empty: none
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no stored settings: 20 points every 2 s") << ""
                                                             << ""
                                                             << "TIME ( 40.0 secs )";
    QTest::newRow("30 points every 5 s") << "30"
                                         << "5"
                                         << "TIME ( 150.0 secs )";
}

void ChartsWindowTest::captionAndAxisNameTheSpan() {
    QFETCH(QString, points);
    QFETCH(QString, period);
    QFETCH(QString, caption);
    if (!points.isEmpty()) {
        // The settings stored before the start-up: the window of init() goes.
        window_.reset();
        settle();
        for (const QString &i : {QStringLiteral("0"), QStringLiteral("1")}) {
            platform::Settings::set("Chart Settings", "NumPoints" + i, points);
            platform::Settings::set("Chart Settings", "ChartSampleTime" + i, period);
        }
        window_ = test::startMainWindow(*fixture_, test::MainTimer::Off);
        QVERIFY(window_ != nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(window_->lblXaxis[i]->text(), caption);
        QCOMPARE(window_->chartMain(i).categoryTitle, caption);
        QVERIFY(window_->chartMain(i).categoryTitleVisible);
        QCOMPARE(shared::charts()[i].ChartNumPoints * shared::charts()[i].ChartSampleTime,
                 points.isEmpty() ? 40.0 : 150.0);
    }
    pressCharts();
    for (int i = 0; i < 2; ++i) {
        QVERIFY(chartWindow(i) != nullptr && chartWindow(i)->isVisible());
        QCOMPARE(window_->lblXaxis[i]->text(), caption);
        QCOMPARE(window_->chartMain(i).categoryTitle, caption);
    }
}

// "Save Settings" stores the boxes and re-lays the main chart; the label
// under it and its time axis follow at once.
void ChartsWindowTest::saveChangesTheMainChart() {
    pressCharts();
    ChartSetupWindow *two = chartWindow(1);
    fixture_->model().setParam(20, QStringLiteral("17.25"));
    two->txtNumPoints->setText(QStringLiteral("10"));
    releaseEnter(two->txtNumPoints);
    two->txtSampleRate->setText(QStringLiteral("0.75"));
    focusOut(two->txtSampleRate);
    tickPreviews();
    two->Check_Save->press();
    QCOMPARE(platform::Settings::get("Chart Settings", "NumPoints1"), " 10");
    QCOMPARE(platform::Settings::get("Chart Settings", "ChartSampleTime1"), " .75");
    QCOMPARE(window_->chartMain(1).numbers(), QVector<double>(10, 17.25));
    QCOMPARE(window_->lblXaxis[1]->text(), "TIME ( 8.0 secs )");
    QCOMPARE(window_->chartMain(1).categoryTitle, "TIME ( 8.0 secs )");
    // Window 1's opening put the period in force into its caption.
    QCOMPARE(window_->lblXaxis[0]->text(), "TIME ( 40.0 secs )");
    QCOMPARE(window_->chartMain(0).categoryTitle, "TIME ( 40.0 secs )");
    QVERIFY(two->isVisible());  // the window stays open
}

// A close during a slow read of the preview: the window hides and leaves the
// registry at once; the sample's read ends (its point goes in) and the window
// goes once it has returned.
void ChartsWindowTest::closeDuringASlowRead() {
    pressCharts();
    QPointer<ChartSetupWindow> one = chartWindow(0);
    fixture_->meter().addFault({emu::Fault::LateReply, 1, 0, 60});
    bool closedInWait = false;
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line == QStringLiteral("R 0") && !closedInWait) {
            closedInWait = true;
            one->close();
            QVERIFY(one != nullptr && !one->isVisible());
            QVERIFY(chartWindow(0) == nullptr);
            QVERIFY(!shared::charts()[0].ChartSetupOpen);
        }
    });
    tickPreviews();
    QVERIFY(closedInWait);
    QVERIFY(one != nullptr);  // the read has ended; the window goes back in the event loop
    QCOMPARE(one->core().preview().rowCount(), 20);  // the sample went through
    settle();
    QVERIFY(one.isNull());
    QVERIFY(shared::charts()[1].ChartSetupOpen);  // the other window is not touched
    QVERIFY(chartWindow(1) != nullptr);
    // No sample for the closed window any more.
    fixture_->clearSent();
    tickPreviews();
    QCOMPARE(fixture_->sent(), QStringList{"R 20"});
}

// "Charts" while a closed window's sample still runs opens a fresh window 1, which stays
// open when the old one goes. The click comes during the sample's meter
// wait, in the main loop's work: it runs once that work has returned.
void ChartsWindowTest::chartsDuringAHeldCloseOpensAFreshWindow() {
    pressCharts();
    QPointer<ChartSetupWindow> old = chartWindow(0);
    QPointer<ChartSetupWindow> fresh;
    bool pressed = false;
    fixture_->meter().addFault({emu::Fault::LateReply, 1, 0, 60});
    connect(&fixture_->meter(), &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line == QStringLiteral("R 0") && !pressed) {
            pressed = true;
            old->close();
            pressCharts();
            QCOMPARE(chartWindow(0), nullptr);  // held: nothing opened inside the wait
        }
    });
    tickPreviews();
    QVERIFY(pressed);
    QVERIFY(platform::pumpUntil(
        [&] {
            fresh = chartWindow(0);
            return fresh != nullptr;
        },
        2000));
    QVERIFY(fresh != old);
    settle();
    QVERIFY(old.isNull());
    QVERIFY(fresh != nullptr && fresh->isVisible());
    QCOMPARE(chartWindow(0), fresh.data());
    QVERIFY(shared::charts()[0].ChartSetupOpen);
}

// A second sample started in the first one's meter wait (once the meter has
// answered it), and the close in the second's: the window goes only after
// both have ended (clean under ASan).
void ChartsWindowTest::closeDuringNestedSamples() {
    pressCharts();
    QPointer<ChartSetupWindow> one = chartWindow(0);
    int reads = 0;
    int replies = 0;
    int deepest = 0;
    emu::MeterEmulator &meter = fixture_->meter();
    connect(&meter, &emu::MeterEmulator::replySent, this, [&](const QString &reply) {
        if (reply.startsWith(QStringLiteral("R 0 ")) && ++replies == 1 && one != nullptr) {
            one->UpdateChart();  // nested in the first sample's wait
        }
    });
    connect(&meter, &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line != QStringLiteral("R 0") || one.isNull()) {
            return;
        }
        ++reads;
        deepest = std::max(deepest, one->core().samplesRunning());
        if (reads == 2) {
            one->close();
            one->UpdateChart();  // refused: the close was asked for
        }
    });
    fixture_->model().setParam(0, QStringLiteral("3"));
    tickPreviews();
    QCOMPARE(reads, 2);
    QCOMPARE(deepest, 2);
    QVERIFY(one != nullptr);
    QCOMPARE(one->core().samplesRunning(), 0);
    QCOMPARE(one->core().preview().numbers(), QVector<double>(20, 3));
    settle();
    QVERIFY(one.isNull());
    QVERIFY(chartWindow(0) == nullptr);
}

// Closed without saving and opened again: the boxes show the committed
// settings, except the rate, which shows the unsaved preview period.
void ChartsWindowTest::reopeningShowsTheCommittedSettings() {
    pressCharts();
    QPointer<ChartSetupWindow> one = chartWindow(0);
    one->txtNumPoints->setText(QStringLiteral("50"));
    releaseEnter(one->txtNumPoints);
    one->txtSampleRate->setText(QStringLiteral("0.75"));
    focusOut(one->txtSampleRate);
    one->Option1[1]->click();
    one->txtMin->setText(QStringLiteral("-4"));
    releaseEnter(one->txtMin);
    one->close();
    QVERIFY(chartWindow(0) == nullptr);  // no sample ran: it goes at once
    QVERIFY(!shared::charts()[0].ChartSetupOpen);
    settle();
    QVERIFY(one.isNull());
    QCOMPARE(platform::Settings::get("Chart Settings", "NumPoints0", "none"), "none");

    pressCharts();
    ChartSetupWindow *again = chartWindow(0);
    QVERIFY(again != nullptr);
    QCOMPARE(again->txtNumPoints->text(), " 20");
    QCOMPARE(again->txtSampleRate->text(), "0.8");
    QCOMPARE(again->txtMin->text(), "25.0000");
    QVERIFY(again->Option1[2]->isChecked());
    QCOMPARE(shared::charts()[0].EditSampleTime, 0.75);
    QVERIFY(shared::charts()[0].ChartSetupOpen);
}

QTEST_MAIN(ChartsWindowTest)
#include "tst_charts_window.moc"
