// The main window against the meter emulator, in-process and offscreen: the
// port window, the start-up, the main loop's values, alarms
// and timing, the password dialog and routing, reset total and the exit.

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>
#include <functional>
#include <memory>

#include <sys/stat.h>

#include "link/ComLog.h"
#include "link/Link.h"
#include "mainwindow/MainCharts.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "shared/Captions.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "shared/UnitNames.h"
#include "support/FileAccess.h"
#include "support/MeterFixture.h"
#include "support/QtBoxes.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::mainwindow;
using namespace kestiva::ui;
using test::Answer;

namespace {

// The fixture's codes. kFactory goes out in the exit login "S 24 <code>" and must not appear in
// clear in the communication log.
const QString kFactory = test::MeterFixture::kFactoryCode;
const QString kUser = test::MeterFixture::kUserPassword;

// A window of a later part of the program, as a route would show it.
void plugIn(const QString &name) {
    // A bare widget named after the window stands in the registry, so a test can see through
    // shown() whether a route opened it.
    windows().registerFactory(name, [name] {
        auto *w = new QWidget;
        w->setObjectName(name);
        return w;
    });
}

// A window the registry has not loaded counts as not shown, and so does a loaded but hidden one.
bool shown(const QString &name) {
    QWidget *w = windows().loaded(name);
    return w != nullptr && w->isVisible();
}

}  // namespace

// Each test gets a fresh fixture from init and drives one MainWindow against its emulator.
// startWindow gets through the port window and the start-up, then switches the main timer off so
// the test calls mainLoopTick itself.
class MainWindowMeterTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portWindowOkAndInvalidPort();
    void portWindowLockedDuringSearch();
    void portWindowCloseEndsStartUp();
    void portWindowCloseDuringSearch();

    void startUpRequestSequence();
    void startUpSamplePeriod_data();
    void startUpTellsOfAnUnusableAccessFile_data();
    void startUpTellsOfAnUnusableAccessFile();
    void startUpSamplePeriod();
    void versionGates_data();
    void versionGates();
    void secondTotalAndParameter124();
    void valuesShowWithUnits();
    void silentMeterValues();
    void pausedValuesAndNoChartPoint();
    void catchUpAfterStall();
    void alarmPanel();

    void passwordAcceptedRoutes();
    void passwordFactoryCodeOpensFactoryWindow();
    void passwordRefused();
    void passwordSilentMeter();
    void passwordLevelNotRead_data();
    void passwordLevelNotRead();
    void passwordCloseBox();
    void passwordCloseDuringTheMetersAnswer();
    void wrongPasswordOverTheMainWindow_data();
    void wrongPasswordOverTheMainWindow();
    void routingOnceAccepted();
    void resetTotal();
    void exitSequence();

private:
    void mapPorts(const QMap<int, QString> &ports);
    void pressOkWhenFound(std::function<void(portwindow::PortWindow *)> action = {});
    bool startWindow(emu::Preset preset = emu::Preset::KX4B_V2,
                     const std::function<void(emu::MeterModel &)> &setUp = {});
    QStringList sentLines() const { return emulator_->receivedLines(); }
    void tickValues();

    std::unique_ptr<test::MeterFixture> fixture_;
    // These three point into the fixture and go stale once cleanup resets it.
    test::TempSettings *settings_ = nullptr;  // the fixture's
    test::ScriptedPrompts *prompts_ = nullptr;
    emu::MeterEmulator *emulator_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    // Kept as a member so it outlives the startUp call it presses OK for.
    std::unique_ptr<platform::ClockTimer> okTimer_;
    // Raised by the program-end callback; one exit raises it once.
    int programEnds_ = 0;
};

void MainWindowMeterTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
    settings_ = &fixture_->settings();
    prompts_ = &fixture_->prompts();
    emulator_ = &fixture_->meter();
    programEnds_ = 0;
}

void MainWindowMeterTest::cleanup() {
    // The OK timer goes first, so it cannot fire against a window being torn down.
    okTimer_.reset();
    if (PasswordDialog *d = PasswordDialog::current()) {
        d->close();
    }
    // Every route target is unregistered, so the next test's plugIn calls start from an empty set.
    for (const QString &name :
         {WindowNames::UserConfigure, WindowNames::FactoryConfigure, WindowNames::DataLogger,
          WindowNames::ZeroCheck, WindowNames::SenQ, WindowNames::Simulation}) {
        windows().unregisterWindow(name);
    }
    // The window and its deferred deletes go before the fixture, whose emulator and settings it
    // uses.
    window_.reset();
    platform::pumpPending();
    // Every prompt a test expected must have been asked by now.
    QCOMPARE(prompts_->remaining(), 0);
    fixture_.reset();
}

void MainWindowMeterTest::mapPorts(const QMap<int, QString> &ports) {
    // Maps port numbers to device paths for the port search.
    QVERIFY(fixture_->mapPorts(ports));
}

// Polls every 5 ms until the port window exists, is visible and has finished searching. It then
// runs the action once, or presses OK if no action was given.
void MainWindowMeterTest::pressOkWhenFound(std::function<void(portwindow::PortWindow *)> action) {
    okTimer_ = std::make_unique<platform::ClockTimer>();
    okTimer_->setInterval(5);
    connect(okTimer_.get(), &platform::ClockTimer::timeout, this, [this, action] {
        portwindow::PortWindow *pw = window_ ? window_->portWindow() : nullptr;
        if (pw == nullptr || !pw->isVisible() || pw->searching()) {
            return;
        }
        // Stopped before the action runs, so an action that spins the event loop cannot be started
        // a second time.
        okTimer_->stop();
        if (action) {
            action(pw);
        } else {
            pw->Check_Ok->press();
        }
    });
    okTimer_->start();
}

bool MainWindowMeterTest::startWindow(emu::Preset preset,
                                      const std::function<void(emu::MeterModel &)> &setUp) {
    // The preset goes in before the start-up reads the version; setUp then overrides single
    // parameters on top of it.
    emulator_->model().applyPreset(preset);
    if (setUp) {
        setUp(emulator_->model());
    }
    // Cleared so the log begins with the start-up's own requests.
    emulator_->clearLog();
    window_ = std::make_unique<MainWindow>();
    window_->setProgramEnd([this] { ++programEnds_; });
    // Armed before startUp, which returns only once the port window has been answered.
    pressOkWhenFound();
    const bool started = window_->startUp();
    // The tests drive the main loop tick by tick.
    window_->tmrCharts().setEnabled(false);
    return started;
}

// One tick with the values due now.
void MainWindowMeterTest::tickValues() {
    // Making the values due 1 ms ago means this tick refreshes them whatever the period.
    mainLoopState().ValueNextDue = platform::monotonicMs() - 1;
    window_->mainLoopTick();
}

// The combo holds "NONE" plus ports 1 to 100, 101 entries. OK on "NONE" raises the critical
// "Invalid Port !" box and leaves the window up with the port off. OK on port 1 opens the port,
// hides the window and stores "1".
void MainWindowMeterTest::portWindowOkAndInvalidPort() {
    // Stored beforehand so the test can see that the start-up leaves it as it was.
    platform::Settings::set("Comm Settings", "checksum_disabled", "0");
    window_ = std::make_unique<MainWindow>();
    prompts_->expectMessage(Answer::Ok, "Invalid Port !");
    bool stayed = false;
    pressOkWhenFound([&](portwindow::PortWindow *pw) {
        QCOMPARE(pw->Combo_com_select->currentIndex(), 1);  // preselected by the search
        QCOMPARE(pw->Combo_com_select->count(), 101);
        // The entries keep their texts; the tooltip names the resolved device.
        QCOMPARE(pw->Combo_com_select->itemText(1), "COM1");
        QCOMPARE(pw->Combo_com_select->itemData(1, Qt::ToolTipRole).toString(),
                 emulator_->devicePath());
        QCOMPARE(pw->Combo_com_select->itemData(100, Qt::ToolTipRole).toString(),
                 "/nonexistent/tty100");
        pw->Combo_com_select->setCurrentIndex(0);  // "NONE"
        pw->Check_Ok->press();
        // Read right after the refused press, before port 1 is chosen.
        stayed = pw->isVisible() && !shared::flags().CommEnabled;
        pw->Combo_com_select->setCurrentIndex(1);
        pw->Check_Ok->press();
    });
    QVERIFY(window_->startUp());
    QVERIFY(stayed);
    QCOMPARE(prompts_->requests.at(0).title, "Com Port Error");
    QCOMPARE(prompts_->requests.at(0).icon, test::Icon::Critical);
    QVERIFY(shared::flags().CommEnabled);
    QVERIFY(!window_->portWindow()->isVisible());
    QCOMPARE(platform::Settings::get("Comm Settings", "Port"), "1");
    QCOMPARE(platform::Settings::get("Comm Settings", "checksum_disabled"), "0");
    QVERIFY(link::portOpen());
}

// Port 1 is a silent emulator, so the search dwells there long enough for the 20 ms probe to catch
// it. While searching, OK and the combo are disabled, presses on OK and the command button change
// nothing, the window stays up, and port 2 is found.
void MainWindowMeterTest::portWindowLockedDuringSearch() {
    emu::MeterEmulator silent;
    QVERIFY(silent.start());
    silent.addFault({emu::Fault::NoReply});
    mapPorts({{1, silent.devicePath()}, {2, emulator_->devicePath()}});
    window_ = std::make_unique<MainWindow>();
    window_->setProgramEnd([] {});
    bool lockedSeen = false;
    bool hiddenDuringSearch = false;
    platform::ClockTimer probe;
    probe.setInterval(20);
    connect(&probe, &platform::ClockTimer::timeout, this, [&] {
        portwindow::PortWindow *pw = window_->portWindow();
        if (pw != nullptr && pw->searching()) {
            lockedSeen = !pw->Check_Ok->isEnabled() && !pw->Combo_com_select->isEnabled();
            pw->Check_Ok->press();
            pw->Command_ok->click();
            hiddenDuringSearch = hiddenDuringSearch || !pw->isVisible();
        }
    });
    probe.start();
    pressOkWhenFound();
    QVERIFY(window_->startUp());
    QVERIFY(lockedSeen);
    QVERIFY(!hiddenDuringSearch);
    QCOMPARE(window_->portWindow()->foundPort(), 2);
}

// Closing the port window makes startUp return false with the port off; only the search's single
// request reached the meter.
void MainWindowMeterTest::portWindowCloseEndsStartUp() {
    window_ = std::make_unique<MainWindow>();
    pressOkWhenFound([](portwindow::PortWindow *pw) { pw->close(); });
    QVERIFY(!window_->startUp());
    QVERIFY(!shared::flags().CommEnabled);
    QVERIFY(sentLines().size() == 1);  // only the search's "R 059"
}

void MainWindowMeterTest::portWindowCloseDuringSearch() {
    // Closed while port 1 is being asked: the search stops there, the meter
    // on port 2 is never asked, and nothing is stored or shown.
    emu::MeterEmulator silent;
    QVERIFY(silent.start());
    silent.addFault({emu::Fault::NoReply});
    mapPorts({{1, silent.devicePath()}, {2, emulator_->devicePath()}});
    window_ = std::make_unique<MainWindow>();
    platform::ClockTimer probe;
    probe.setInterval(20);
    connect(&probe, &platform::ClockTimer::timeout, this, [&] {
        portwindow::PortWindow *pw = window_->portWindow();
        if (pw != nullptr && pw->searching() && pw->isVisible()) {
            pw->close();
        }
    });
    probe.start();
    QVERIFY(!window_->startUp());
    // The silent meter on port 1 was asked, and the meter on port 2 was not asked at all.
    QVERIFY(!silent.receivedLines().isEmpty());
    QVERIFY(sentLines().isEmpty());
    QVERIFY(prompts_->requests.isEmpty());
    QCOMPARE(platform::Settings::get("Comm Settings", "USBPort"), QString());
    QVERIFY(!shared::flags().CommEnabled);
}

void MainWindowMeterTest::startUpRequestSequence() {
    QVERIFY(startWindow(emu::Preset::KX4B_V2));
    // The start-up sends exactly these five requests in this order. The version text keeps its
    // leading space as the meter gives it.
    QCOMPARE(sentLines(), (QStringList{"R 059", "R 023", "R 277", "R 216", "R 124"}));
    QCOMPARE(shared::meter().MeterVersion, " KX4B V2.10");
    QCOMPARE(window_->windowTitle(), shared::VersionCaption());
    // The main timer ticks every 100 ms; values and charts are paced by their own due times.
    QVERIFY(window_->tmrCharts().interval() == 100);
    QCOMPARE(window_->lblXaxis[0]->text(), "TIME ( 40.0 secs )");
    // The loop's sample period, which the caption names the span of.
    QCOMPARE(shared::charts()[0].ChartSampleTime, 2.0);
    QCOMPARE(shared::charts()[1].EditSampleTime, 2.0);
}

// The stored sample time of a chart is its sampling period (default 2 s), and
// the caption under it names the span of its 20 points at that period; a
// stored time the loop cannot keep to gives the default.
void MainWindowMeterTest::startUpSamplePeriod_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("period");
    QTest::addColumn<QString>("caption");
    // Captions use the locale's decimal comma: 20 × 1.125 s = 22.5, shown as "22,5", and 20 × 0.1
    // s shows as "2,0". A stored "0,5" is not taken, so it gives the default 2 s and "40,0".
    QTest::newRow("1.125 s under the German locale") << "1.125" << 1.125 << "TIME ( 22,5 secs )";
    QTest::newRow("the loop's tick") << "0.1" << 0.1 << "TIME ( 2,0 secs )";
    QTest::newRow("zero") << "0" << 2.0 << "TIME ( 40,0 secs )";
    QTest::newRow("a millisecond") << "0.001" << 2.0 << "TIME ( 40,0 secs )";
    QTest::newRow("negative") << "-1" << 2.0 << "TIME ( 40,0 secs )";
    QTest::newRow("German decimal comma") << "0,5" << 2.0 << "TIME ( 40,0 secs )";
}

void MainWindowMeterTest::startUpSamplePeriod() {
    QFETCH(QString, stored);
    QFETCH(double, period);
    QFETCH(QString, caption);
    // The scope guard restores the default locale even when a QCOMPARE returns early.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(before); });
    platform::Settings::set("Chart Settings", "ChartSampleTime0", stored);

    const qint64 started = platform::monotonicMs();
    QVERIFY(startWindow());
    const shared::ChartSettings &chart = shared::charts()[0];
    QCOMPARE(chart.ChartSampleTime, period);
    QCOMPARE(chart.EditSampleTime, period);
    // The first chart sample falls due no sooner than one period after the start-up began.
    QVERIFY(chart.MainChartNextDue >= started + periodMs(period));
    QCOMPARE(window_->lblXaxis[0]->text(), caption);
    // The other chart keeps its defaults.
    QCOMPARE(shared::charts()[1].ChartSampleTime, 2.0);
    QCOMPARE(window_->lblXaxis[1]->text(), "TIME ( 40,0 secs )");
}

// An access file other users may read or write, or a FIFO or a folder in
// its place: the start-up says so in one box naming the file, and no codes
// are used (the exit leaves out the factory login); a FIFO is never opened
// (its open would wait for a writer for good).
void MainWindowMeterTest::startUpTellsOfAnUnusableAccessFile_data() {
    QTest::addColumn<QString>("kind");  // "file", "fifo" or "folder"
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("told");  // empty: nothing
    QTest::addColumn<QString>("mend");  // followed by the file's path
    const QString open = QStringLiteral("can be read or written by other users");
    const QString notFile = QStringLiteral("is not a regular file");
    // Only a regular file with mode 0600 passes. Group or other bits give the "other users" text
    // with "chmod 600 <path>" as the remedy; a FIFO or a folder gets the not-a-file text and no
    // remedy.
    QTest::newRow("owner only") << "file" << 0600 << QString() << QString();
    QTest::newRow("group reads") << "file" << 0640 << open << "chmod 600 ";
    QTest::newRow("everyone reads") << "file" << 0644 << open << "chmod 600 ";
    QTest::newRow("others write") << "file" << 0602 << open << "chmod 600 ";
    QTest::newRow("a FIFO") << "fifo" << 0600 << notFile << "";
    QTest::newRow("a folder") << "folder" << 0700 << notFile << "";
}

void MainWindowMeterTest::startUpTellsOfAnUnusableAccessFile() {
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(QString, told);
    QFETCH(QString, mend);
    const QString path = platform::accessFilePath();
    QVERIFY(QFile::exists(path));
    std::unique_ptr<test::WatchedFifo> fifo;
    if (kind == "fifo") {
        // The FIFO or the folder takes the access file's own path.
        QVERIFY(QFile::remove(path));
        // WatchedFifo counts openings, so the end of the test can check the start-up never opened
        // it.
        fifo = std::make_unique<test::WatchedFifo>(path);
        QVERIFY(fifo->isValid());
    } else if (kind == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    // The mode is applied to whatever now stands at the path.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    if (!told.isEmpty()) {
        prompts_->expectMessage(Answer::Ok, told);
    }
    QVERIFY(startWindow());
    window_->show();
    tickValues();
    emulator_->clearLog();
    window_->close();  // the exit reads the codes again
    // The factory login goes out at exit only when the file passed and no box was shown.
    QCOMPARE(sentLines().contains("S 24 " + kFactory), told.isEmpty());
    QCOMPARE(prompts_->requests.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        const test::PromptRequest &box = prompts_->requests.first();
        QCOMPARE(box.buttons, test::Buttons::Ok);
        // The path appears once in the message and once more in the remedy when there is one.
        QCOMPARE(box.text.count(path), mend.isEmpty() ? 1 : 2);
        QVERIFY2(box.text.contains(path + " " + told) && box.text.contains(mend + path),
                 qPrintable(box.text));
    }
    if (fifo) {
        QCOMPARE(fifo->openings(), 0);
    }
}

void MainWindowMeterTest::versionGates_data() {
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("p277");
    QTest::addColumn<bool>("zeroVisible");
    // KX4_302 hides the zero check whatever 277 holds, and 3.05 shows it. On KX4B V2, parameter
    // 277 decides: 1 shows it and 0 hides it. Only the V2 start-up reads 277.
    QTest::newRow("3.02 hides") << int(emu::Preset::KX4_302) << "1" << false;
    QTest::newRow("3.05 keeps") << int(emu::Preset::KX4_305) << "0" << true;
    QTest::newRow("KX4B V2 with 277 at 1") << int(emu::Preset::KX4B_V2) << "1" << true;
    QTest::newRow("KX4B V2 with 277 at 0") << int(emu::Preset::KX4B_V2) << "0" << false;
}

void MainWindowMeterTest::versionGates() {
    QFETCH(int, preset);
    QFETCH(QString, p277);
    QFETCH(bool, zeroVisible);
    QVERIFY(startWindow(emu::Preset(preset), [&](emu::MeterModel &m) { m.setParam(277, p277); }));
    window_->show();
    QCOMPARE(window_->Check_Zero_Nul_Trace->isVisible(), zeroVisible);
    QVERIFY(window_->Check_sim->isVisible());
    QVERIFY(!window_->Check_Sen_Q->isVisible());
    QCOMPARE(sentLines().contains("R 277"), preset == int(emu::Preset::KX4B_V2));
}

// Curve type 3 in parameter 216 makes the start-up read 211 as well. With these settings the
// frames are titled "#2", total and elapsed time come from parameters 214 and 215, 020 is not
// read, and the simulation button is hidden.
void MainWindowMeterTest::secondTotalAndParameter124() {
    QVERIFY(startWindow(emu::Preset::KX4_305, [](emu::MeterModel &m) {
        m.setParam(216, "3");
        m.setParam(211, "1");
        m.setParam(124, "1");
        m.setParam(214, "55.5");
        m.setParam(215, "7.25");
    }));
    window_->show();
    QCOMPARE(shared::meter().CurveType, 3);
    QCOMPARE(shared::meter().CurveSelect, 1);
    QVERIFY(sentLines().contains("R 211"));
    QVERIFY(!window_->Check_sim->isVisible());
    tickValues();
    QCOMPARE(window_->Frame_total->title(), "Total #2");
    QCOMPARE(window_->Frame_elapsed_time->title(), "Elapsed Time #2");
    QVERIFY2(window_->txtTotal->text().startsWith(shared::formatMainValue(55.5) + " "),
             qPrintable(window_->txtTotal->text()));
    QVERIFY(window_->txtElapsedTime->text().endsWith(" Hr"));
    // The elapsed time uses format "0.#", and the row's blank unit leaves two spaces before "Hr".
    QCOMPARE(window_->txtElapsedTime->text(),
             shared::formatNumber(7.25, "0.#") + "  Hr");  // the row's unit is blank
    QVERIFY(sentLines().contains("R 214"));
    QVERIFY(!sentLines().contains("R 020"));
}

void MainWindowMeterTest::valuesShowWithUnits() {
    QVERIFY(startWindow(emu::Preset::KX4B_V2, [](emu::MeterModel &m) {
        m.setParam(0, "12.345");
        m.setParam(12, "71.5");
        m.setParam(20, "1234.56");
        m.setParam(22, "1");
        m.setParam(38, "1");
    }));
    // The flow shows "----" until the first value tick.
    QCOMPARE(window_->TxtFlow->text(), "----");
    emulator_->clearLog();
    tickValues();
    const auto &names = shared::unitNames();
    QCOMPARE(window_->TxtFlow->text(), shared::formatMainValue(12.345) + " " + names.flowName(1));
    QCOMPARE(window_->TxtTemperature->text(),
             shared::formatMainValue(71.5) + " " + names.tempName(1));
    QCOMPARE(window_->txtTotal->text(),
             shared::formatMainValue(1234.56) + " " + names.totalName(1));
    QCOMPARE(window_->Frame_total->title(), "Total");
    // Units first, then the four values, then the alarm word.
    QCOMPARE(sentLines(),
             (QStringList{"R 022", "R 038", "R 036", "R 000", "R 012", "R 020", "R 021", "R 106"}));
    // One tick gives exactly one refresh.
    QCOMPARE(window_->valueRefreshCount(), 1);
}

// With no reply, every value field shows the failure text and the first alarm line shows "No
// response".
void MainWindowMeterTest::silentMeterValues() {
    QVERIFY(startWindow());
    emulator_->addFault({emu::Fault::NoReply});
    tickValues();
    // The failure text, never a number.
    QCOMPARE(window_->TxtFlow->text(), "no_resp/");
    QCOMPARE(window_->TxtTemperature->text(), "no_resp/");
    QCOMPARE(window_->txtTotal->text(), "no_resp/");
    QCOMPARE(window_->txtElapsedTime->text(), "no_resp/");
    QCOMPARE(window_->alarmLines()[0], "No response");
}

// While paused, no request goes out and the fields show six blanks. The chart that is due takes no
// point, but its due time still moves past now.
void MainWindowMeterTest::pausedValuesAndNoChartPoint() {
    QVERIFY(startWindow());
    shared::flags().MainPollPaused = true;
    emulator_->clearLog();
    shared::charts()[0].MainChartNextDue = platform::monotonicMs() - 1;
    tickValues();
    QCOMPARE(window_->TxtFlow->text(), "      ");
    QCOMPARE(window_->txtElapsedTime->text(), "      ");
    QVERIFY(sentLines().isEmpty());
    QVERIFY(window_->chartMain(0).isReset());
    QVERIFY(shared::charts()[0].MainChartNextDue > platform::monotonicMs());

    // Unpaused with the chart due, the first point fills all 20 rows; chart 0's default quantity
    // is titled FLOW.
    shared::flags().MainPollPaused = false;
    shared::charts()[0].MainChartNextDue = platform::monotonicMs() - 1;
    window_->mainLoopTick();
    QCOMPARE(window_->chartMain(0).rowCount(), 20);  // the first point fills the chart
    QCOMPARE(window_->chartMain(0).title, "FLOW");
}

void MainWindowMeterTest::catchUpAfterStall() {
    QVERIFY(startWindow());
    // The timer was off for 3 s: values refresh at every tick until caught
    // up; each chart takes one sample and then keeps its period from now.
    const qint64 now = platform::monotonicMs();
    mainLoopState().ValueNextDue = now - 3000;
    // A long sample period, so that however slowly the ticks run (sanitizer
    // builds, a loaded machine) no chart falls due a second time.
    for (auto &chart : shared::charts()) {
        chart.ChartSampleTime = 600;
        chart.MainChartNextDue = now - 3000;
    }
    int ticks = 0;
    // The loop stops once the values are caught up; 40 ticks bound it if they never are.
    while (mainLoopState().ValueNextDue < platform::monotonicMs() && ticks < 40) {
        const int before = window_->valueRefreshCount();
        window_->mainLoopTick();
        QCOMPARE(window_->valueRefreshCount(), before + 1);
        ++ticks;
    }
    // Needing at least 4 ticks shows the 3 s backlog is worked off one refresh per tick, not
    // dropped. The two charts took one sample each.
    QVERIFY2(ticks >= 4 && ticks < 40, qPrintable(QString::number(ticks)));
    QCOMPARE(window_->chartSampleCount(), 2);
    // Chart 0's next due time is counted from its sample, 600 s on, not from the old due time.
    QVERIFY(shared::charts()[0].MainChartNextDue > now + 1000);

    // Off for a minute: no run of refreshes.
    mainLoopState().ValueNextDue = platform::monotonicMs() - 60000;
    const int before = window_->valueRefreshCount();
    for (int k = 0; k < 4; ++k) {
        window_->mainLoopTick();
    }
    // A 60 s backlog yields at most 2 refreshes in 4 ticks: a gap that long is not worked off.
    QVERIFY(window_->valueRefreshCount() - before <= 2);

    // Nothing at all until the port is enabled.
    shared::flags().CommEnabled = false;
    emulator_->clearLog();
    tickValues();
    QVERIFY(sentLines().isEmpty());
}

void MainWindowMeterTest::alarmPanel() {
    QVERIFY(startWindow());
    emulator_->model().setParam(106, "0");
    window_->UpdateMainAlarms();
    QCOMPARE(window_->alarmLines()[0], "No alarms");
    emulator_->model().setParam(106, "41");  // bits 0, 3 and 5
    window_->UpdateMainAlarms();
    QCOMPARE(window_->alarmLines()[0], "System Initializing");
    QCOMPARE(window_->alarmLines()[1], "Temperature is over high limit");
    QCOMPARE(window_->alarmLines()[2], "Sensor is out of range");
    // The alarm labels take plain text, so no reply can render as markup.
    QCOMPARE(window_->lblAlarms[1]->textFormat(), Qt::PlainText);
    emulator_->addFault({emu::Fault::NoReply});
    window_->UpdateMainAlarms();
    QCOMPARE(window_->alarmLines()[0], "No response");
    QCOMPARE(window_->alarmLines()[2], "Sensor is out of range");
    emulator_->clearFaults();
    // A reply that is not a number, markup included, reads as "Unknown alarm" and clears the lines
    // below it.
    emulator_->model().setParam(106, "<b>x</b>");
    window_->UpdateMainAlarms();
    QCOMPARE(window_->alarmLines()[0], "Unknown alarm");
    QCOMPARE(window_->alarmLines()[1], "");
}

// The dialog is a top-level window kept on top, centred on the main window within 5 px, with
// masked input, and the main window is disabled while it is open. Enter with the user password
// sends "S 024 <password>", reads the level with "R 017", accepts it and opens the user window.
void MainWindowMeterTest::passwordAcceptedRoutes() {
    plugIn(WindowNames::UserConfigure);
    QVERIFY(startWindow());
    window_->show();
    window_->Check_cfg->press();
    PasswordDialog *dialog = PasswordDialog::current();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!window_->isEnabled());
    QVERIFY(dialog->isEnabled());
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(dialog->parentWidget() == nullptr);
    QCOMPARE(dialog->Text_Password->echoMode(), QLineEdit::Password);
    dialog->Text_Password->setText("ab1");
    QCOMPARE(dialog->Text_Password->displayText(), "***");
    dialog->Text_Password->clear();
    const QPoint centre = window_->frameGeometry().center();
    QVERIFY(qAbs(dialog->frameGeometry().center().x() - centre.x()) <= 5);
    QVERIFY(qAbs(dialog->frameGeometry().center().y() - centre.y()) <= 5);
    QCOMPARE(dialog->windowTitle(), "Password Entry");

    emulator_->clearLog();
    // Typed key by key and sent with Return, as a user would.
    QTest::keyClicks(dialog->Text_Password, kUser);
    QTest::keyClick(dialog->Text_Password, Qt::Key_Return);
    QVERIFY(PasswordDialog::current() == nullptr);
    QVERIFY(shared::access().PasswordAccepted);
    QVERIFY(window_->isEnabled());
    QVERIFY(shown(WindowNames::UserConfigure));
    QCOMPARE(sentLines(), (QStringList{"S 024 " + kUser, "R 017"}));
}

// The factory code entered in the dialog opens the factory window instead of the user one.
void MainWindowMeterTest::passwordFactoryCodeOpensFactoryWindow() {
    plugIn(WindowNames::UserConfigure);
    plugIn(WindowNames::FactoryConfigure);
    QVERIFY(startWindow());
    window_->Check_cfg->press();
    PasswordDialog *dialog = PasswordDialog::current();
    QVERIFY(dialog);
    dialog->Text_Password->setText(kFactory);
    dialog->Check_Enter->press();
    QVERIFY(shown(WindowNames::FactoryConfigure));
    QVERIFY(!shown(WindowNames::UserConfigure));
    // The password never reaches the communication log in clear.
    for (const QString &line : link::ComLog().fileLines()) {
        QVERIFY2(!line.contains(kFactory), qPrintable(line));
    }
}

// A refused password closes the dialog, re-enables the main window and opens nothing, yet it stays
// in EnteredPassword.
void MainWindowMeterTest::passwordRefused() {
    plugIn(WindowNames::UserConfigure);
    QVERIFY(startWindow());
    window_->Check_cfg->press();
    PasswordDialog::current()->Text_Password->setText("wrong");
    prompts_->expectMessage(Answer::Ok, "Wrong password");
    PasswordDialog::current()->Check_Enter->press();
    QVERIFY(PasswordDialog::current() == nullptr);
    QVERIFY(!shared::access().PasswordAccepted);
    QVERIFY(window_->isEnabled());
    QVERIFY(!shown(WindowNames::UserConfigure));
    QCOMPARE(shared::access().EnteredPassword, "wrong");
    // The next click meets a fresh dialog with an empty box; an empty
    // password goes out as it is.
    window_->Check_cfg->press();
    QVERIFY(PasswordDialog::current() != nullptr);
    QCOMPARE(PasswordDialog::current()->Text_Password->text(), "");
    emulator_->clearLog();
    prompts_->expectMessage(Answer::Ok, "Wrong password");
    PasswordDialog::current()->Check_Enter->press();
    // The empty password goes out as "S 024 " with its trailing space.
    QCOMPARE(sentLines().value(0), "S 024 ");
}

// With no reply, "No Answer Detected" comes and then "Wrong password", in that order; the password
// is still kept.
void MainWindowMeterTest::passwordSilentMeter() {
    QVERIFY(startWindow());
    window_->Check_Log->press();
    emulator_->addFault({emu::Fault::NoReply});
    PasswordDialog::current()->Text_Password->setText(kUser);
    prompts_->expectMessage(Answer::Ok, "No Answer Detected");
    prompts_->expectMessage(Answer::Ok, "Wrong password");
    PasswordDialog::current()->Check_Enter->press();
    QVERIFY(window_->isEnabled());
    QVERIFY(!shared::access().PasswordAccepted);
    QCOMPARE(shared::access().EnteredPassword, kUser);
}

void MainWindowMeterTest::passwordLevelNotRead_data() {
    QTest::addColumn<bool>("dialog");  // the password dialog, else the reset total's prompt
    QTest::addColumn<bool>("nan");     // the level answered "NaN", else unanswered
    QTest::newRow("dialog, level unanswered") << true << false;
    QTest::newRow("dialog, level NaN") << true << true;
    QTest::newRow("prompt, level unanswered") << false << false;
    QTest::newRow("prompt, level NaN") << false << true;
}

// A level the meter did not give as a number is no refusal: "No Answer
// Detected" says so (the dialog then says "Wrong password", as for a
// password without reply), the password is kept, and nothing is done.
void MainWindowMeterTest::passwordLevelNotRead() {
    QFETCH(bool, dialog);
    QFETCH(bool, nan);
    QVERIFY(startWindow());
    // The level read is parameter 17. NanDetectOff keeps a NaN there from raising the NaN
    // question, so only the expected boxes come.
    shared::flags().NanDetectOff = true;  // no NaN question
    emulator_->addFault({nan ? emu::Fault::NaN : emu::Fault::NoReply, 1, 17});
    if (dialog) {
        window_->Check_Log->press();
        PasswordDialog::current()->Text_Password->setText(kUser);
        prompts_->expectMessage(Answer::Ok, "No Answer Detected");
        prompts_->expectMessage(Answer::Ok, "Wrong password");
        PasswordDialog::current()->Check_Enter->press();
        QVERIFY(!shared::access().PasswordAccepted);
    } else {
        prompts_->expectInput(kUser, "Enter Password:");
        prompts_->expectMessage(Answer::Ok, "No Answer Detected");
        emulator_->clearLog();
        window_->Check_reset_total->press();
        // "S 57 2" is the reset request, as resetTotal shows; here it must not go out.
        QVERIFY(!sentLines().contains("S 57 2"));
    }
    QCOMPARE(prompts_->remaining(), 0);
    QCOMPARE(shared::access().EnteredPassword, kUser);
    QVERIFY(window_->isEnabled());
}

// With the close box, the dialog is gone once pending events run. The main window is enabled, the
// zero check is not opened and nothing is sent.
void MainWindowMeterTest::passwordCloseBox() {
    plugIn(WindowNames::ZeroCheck);
    QVERIFY(startWindow(emu::Preset::KX4_305));
    window_->Check_Zero_Nul_Trace->press();
    QVERIFY(!window_->isEnabled());
    emulator_->clearLog();
    PasswordDialog::current()->close();
    platform::pumpPending();
    QVERIFY(PasswordDialog::current() == nullptr);
    QVERIFY(window_->isEnabled());
    QVERIFY(!shown(WindowNames::ZeroCheck));
    QVERIFY(sentLines().isEmpty());
}

// The close box while the meter is asked for the password (and a second
// Enter meanwhile): the dialog is hidden and gone from the screen at once,
// the main window enabled, nothing routed; it is deleted only once the check
// has returned, and the password went out once.
void MainWindowMeterTest::passwordCloseDuringTheMetersAnswer() {
    plugIn(WindowNames::UserConfigure);
    QVERIFY(startWindow());
    window_->show();
    window_->Check_cfg->press();
    QPointer<PasswordDialog> dialog = PasswordDialog::current();
    QVERIFY(dialog);
    dialog->Text_Password->setText(kUser);
    bool hiddenAtOnce = false;
    bool aliveDuringTheWait = false;
    bool mainEnabledAtOnce = false;
    // The slot runs inside the wait for the reply to "S 024", so its presses and its close land in
    // the middle of the check.
    connect(emulator_, &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line.startsWith(QLatin1String("S 024")) && dialog) {
            QTimer::singleShot(0, dialog, [&] {
                dialog->Check_Enter->press();  // a second Enter: nothing
                QTest::keyClick(dialog->Text_Password, Qt::Key_Return);
                dialog->close();
                hiddenAtOnce = !dialog->isVisible() && PasswordDialog::current() == nullptr;
                mainEnabledAtOnce = window_->isEnabled();
                // Pending events and deferred deletes are run by hand, to show the dialog outlives
                // them while its check is still running.
                platform::pumpPending();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                aliveDuringTheWait = !dialog.isNull();
            });
        }
    });
    emulator_->clearLog();
    dialog->Check_Enter->press();
    QVERIFY(hiddenAtOnce);
    QVERIFY(mainEnabledAtOnce);
    QVERIFY(aliveDuringTheWait);
    platform::pumpPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once the check has returned, the same flush deletes it.
    QVERIFY(dialog.isNull());
    QVERIFY(!shown(WindowNames::UserConfigure));
    QCOMPARE(sentLines().count("S 024 " + kUser), 1);
    QVERIFY(window_->isEnabled());
}

void MainWindowMeterTest::wrongPasswordOverTheMainWindow_data() {
    QTest::addColumn<bool>("fromDialog");
    QTest::newRow("the password dialog's") << true;
    QTest::newRow("the reset total's prompt's") << false;
}

// "Wrong password" through the program's own boxes, as a user meets it: the
// password dialog has hidden when the box comes, and the box stands centred
// over the main window that called the dialog (not on the screen's centre
// with the main window greyed behind it), as the same box of the reset
// total's prompt does.
void MainWindowMeterTest::wrongPasswordOverTheMainWindow() {
    QFETCH(bool, fromDialog);
    QVERIFY(startWindow());
    window_->move(0, 0);  // its centre far from the screen's
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // QtBoxes records the real boxes as they are shown; typeNext answers the next input box with
    // "nope".
    test::QtBoxes boxes;
    if (fromDialog) {
        QTest::mouseClick(window_->Check_cfg, Qt::LeftButton);
        QPointer<PasswordDialog> dialog = PasswordDialog::current();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::keyClicks(dialog->Text_Password, QStringLiteral("wrong"));
        QTest::keyClick(dialog->Text_Password, Qt::Key_Return);
        // Waiting for the dialog to go first shows that it has hidden before the box comes.
        QVERIFY(platform::pumpUntil([] { return PasswordDialog::current() == nullptr; }, 10000));
    } else {
        boxes.typeNext(QStringLiteral("nope"));
        QTest::mouseClick(window_->Check_reset_total, Qt::LeftButton);
    }
    QVERIFY(
        platform::pumpUntil([&boxes] { return boxes.texts().contains("Wrong password"); }, 10000));
    const test::QtBoxes::Box &box = boxes.boxes.last();
    QCOMPARE(box.text, QStringLiteral("Wrong password"));
    // The box belongs to the main window and is centred on it.
    QCOMPARE(box.window.data(), window_.get());
    QVERIFY(box.centred);
    QVERIFY(window_->isEnabled());
}

// With a password accepted and EnteredPassword "-", the logger and the zero check open with no
// dialog and no request.
void MainWindowMeterTest::routingOnceAccepted() {
    plugIn(WindowNames::DataLogger);
    plugIn(WindowNames::ZeroCheck);
    plugIn(WindowNames::Simulation);
    QVERIFY(startWindow(emu::Preset::KX4_305));
    shared::access().PasswordAccepted = true;
    shared::access().EnteredPassword = "-";
    emulator_->clearLog();
    window_->Check_Log->press();
    QVERIFY(PasswordDialog::current() == nullptr);
    QVERIFY(shown(WindowNames::DataLogger));
    window_->Check_Zero_Nul_Trace->press();
    QVERIFY(shown(WindowNames::ZeroCheck));
    QVERIFY(sentLines().isEmpty());  // no password asked or sent

    // Simulation opens nothing itself; the next tick hands over the loop.
    window_->tmrCharts().setEnabled(true);
    // The simulation button only raises a flag. The next tick opens the window, marks it open and
    // stops the main timer.
    window_->Check_sim->press();
    QVERIFY(shared::flags().SimulationRequested);
    QVERIFY(!shown(WindowNames::Simulation));
    window_->mainLoopTick();
    QVERIFY(!shared::flags().SimulationRequested);
    QVERIFY(shared::flags().SimulationOpen);
    QVERIFY(!window_->tmrCharts().isEnabled());
    QVERIFY(shown(WindowNames::Simulation));

    // Without a simulation window the request is dropped and the loop goes on.
    windows().unregisterWindow(WindowNames::Simulation);
    window_->tmrCharts().setEnabled(true);
    window_->Check_sim->press();
    window_->mainLoopTick();
    QVERIFY(!shared::flags().SimulationRequested);
    // The request is cleared and the timer stays on.
    QVERIFY(window_->tmrCharts().isEnabled());
    window_->tmrCharts().setEnabled(false);
}

void MainWindowMeterTest::resetTotal() {
    QVERIFY(startWindow());
    // No password known: ask (masked), refuse, forget.
    prompts_->expectInput("nope", "Enter Password:");
    prompts_->expectMessage(Answer::Ok, "Wrong password");
    emulator_->clearLog();
    window_->Check_reset_total->press();
    QVERIFY(prompts_->requests.at(0).masked);
    QCOMPARE(prompts_->requests.at(0).title, platform::applicationTitle());
    // A refused password is replaced by "-", so the next press asks again.
    QCOMPARE(shared::access().EnteredPassword, "-");
    QVERIFY(!sentLines().contains("S 57 2"));

    // Asked again, accepted: the total is reset.
    prompts_->expectInput(kUser, "Enter Password:");
    emulator_->clearLog();
    window_->Check_reset_total->press();
    // An accepted password is sent, the level is read, then the reset request goes out.
    QCOMPARE(sentLines(), (QStringList{"S 024 " + kUser, "R 017", "S 57 2"}));
    QVERIFY(shared::access().AccessLevel > 0);

    // A known password (even one the dialog refused) is not asked again.
    shared::access().EnteredPassword = "refused-in-dialog";
    emulator_->clearLog();
    window_->Check_reset_total->press();
    // A known password, even one refused before, goes straight to the reset request with no check.
    QCOMPARE(sentLines(), QStringList{"S 57 2"});

    // With no reply the box says "No response detected"; cleanup checks it was the last prompt
    // expected.
    emulator_->addFault({emu::Fault::NoReply});
    prompts_->expectMessage(Answer::Ok, "No response detected");
    window_->Check_reset_total->press();
}

// The exit logs in with the factory code, sends "S 57 4", then "S 24 ?", and the program-end
// callback runs once.
void MainWindowMeterTest::exitSequence() {
    QVERIFY(startWindow());
    window_->show();
    emulator_->clearLog();
    window_->close();
    QCOMPARE(programEnds_, 1);
    QCOMPARE(sentLines(), (QStringList{"S 24 " + kFactory, "S 57 4", "S 24 ?"}));
    bool maskedSeen = false;
    for (const QString &line : link::ComLog().fileLines()) {
        QVERIFY2(!line.contains(kFactory), qPrintable(line));
        // The log holds the login with the code masked out.
        maskedSeen = maskedSeen || line.contains("Request:  S 24 *******");
    }
    QVERIFY(maskedSeen);

    // Without a factory code on this computer the login is left out.
    platform::writeAccessCodes(platform::AccessCodes{});
    MainWindow second;
    int ends = 0;
    second.setProgramEnd([&] { ++ends; });
    emulator_->clearLog();
    // exitSequence also runs on a window never started. Without a factory code it drops the login
    // and still ends the program once.
    second.exitSequence();
    QCOMPARE(sentLines(), (QStringList{"S 57 4", "S 24 ?"}));
    QCOMPARE(ends, 1);
}

QTEST_MAIN(MainWindowMeterTest)
#include "tst_mainwindow_meter.moc"
