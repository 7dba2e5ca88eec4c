// The simulation window over a started main window, against the meter
// emulator: the hand-off by routing code 16, the load (its login, values and
// caption) with the main timer off, start and halt, the enable boxes, the
// value boxes beside the polling main loop, the login given back on the
// user's close, and the main timer around the load and the close.

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <utility>

#include "ConfigTestSupport.h"
#include "config/SimulationCore.h"
#include "config/SimulationWindow.h"
#include "link/ComLog.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "shared/SharedState.h"
#include "support/MainWindowStarter.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::config;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

// The fixture's access codes: the factory code is what the window logs in with, and kUser and
// kField are the user-level codes.
const QString kFactory = test::MeterFixture::kFactoryCode;
const QString kUser = test::MeterFixture::kUserPassword;
const QString kField = test::MeterFixture::kFieldServiceCode;
// The load's lines in order: the factory login, then flow (045), CSV (058), temperature (046) and
// the simulation state (100).
const QStringList kLoadLines = {"S 024 " + kFactory, "R 045", "R 058", "R 046", "R 100"};

// Actions 3 and 4 only at the factory level: a start or halt that works
// proves the window's login.
void simulationAtFactoryLevel(emu::MeterModel &m) {
    m.setAction(3, emu::kLevelFactory, [](emu::MeterModel &model) { model.startSimulation(); });
    m.setAction(4, emu::kLevelFactory, [](emu::MeterModel &model) { model.haltSimulation(); });
}

// The lines of a log from the first one equal to first, count of them.
QStringList linesFrom(const QStringList &lines, const QString &first, int count) {
    // A missing first line yields an empty list, so the compare fails instead of matching from the
    // log's start. mid() clips count at the end.
    const qsizetype at = lines.indexOf(first);
    return at < 0 ? QStringList() : lines.mid(at, count);
}

}  // namespace

// Each slot starts a main window with its main timer running, logged in at user level, and opens
// the simulation window through the main window's Check_sim button.
class SimulationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void startAndHalt_data();
    void startAndHalt();
    void enableBoxes();
    void closedWhileStarting();
    void noResponse_data();
    void noResponse();
    void valueBoxes_data();
    void valueBoxes();
    void valueBoxAnswersThatSendNothing();
    void emptyBoxWithoutReply_data();
    void emptyBoxWithoutReply();
    void valueReadsBesideTheMainLoop();
    void crTypedIntoAValue();
    void loginBackOnTheUsersClose_data();
    void loginBackOnTheUsersClose();
    void unloadFromCodeKeepsTheLogin();
    void withoutFactoryCode();
    void routedAgainWhileOpen();

private:
    // Routes code 16 through the main window; the window once loaded.
    SimulationWindow *openWindow();
    // The emulator's log of received lines. The main loop's polls are in it too, so tests filter
    // by prefix or position.
    QStringList sent() const { return meter_->sent(); }

    std::unique_ptr<test::MeterFixture> meter_;
    // The started main window. It owns tmrCharts and Check_sim, and its main loop keeps polling
    // while the simulation window is open.
    std::unique_ptr<mainwindow::MainWindow> main_;
    // Every line the meter received, with the main timer's state then.
    QList<std::pair<QString, bool>> timerAt_;
};

// The fixture is constructed rather than started, then checked with isValid. The user level and an
// accepted password give the window a login to hand back on close.
void SimulationTest::init() {
    meter_ = std::make_unique<test::MeterFixture>();
    QVERIFY(meter_->isValid());
    windows().registerWindow<SimulationWindow>(WindowNames::Simulation);
    main_ = test::startMainWindow(*meter_, test::MainTimer::Running);
    QVERIFY(main_);
    meter_->model().setAccessLevel(emu::kLevelUser);
    shared::access().EnteredPassword = kUser;
    shared::access().PasswordAccepted = true;
    timerAt_.clear();
    // Records each received line with whether tmrCharts was enabled at that moment. `this` is the
    // context, so cleanup's disconnect removes it.
    connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this, [this](const QString &line) {
        timerAt_ << std::pair(line, main_->tmrCharts().isEnabled());
    });
}

void SimulationTest::cleanup() {
    // Disconnects before main_ is reset, so no late line reaches the lambda that reads main_.
    disconnect(&meter_->meter(), nullptr, this, nullptr);
    windows().unregisterWindow(WindowNames::Simulation);
    if (main_) {
        // Stops the main timer so that the main loop does not poll during the pump and teardown.
        main_->tmrCharts().setEnabled(false);
    }
    platform::pumpUntil([] { return false; }, 50);
    main_.reset();
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

// Clears the log and the timer record first, so each holds only the route and the load.
SimulationWindow *SimulationTest::openWindow() {
    meter_->clearSent();
    timerAt_.clear();
    main_->Check_sim->press();
    // Waits up to 3 s for the window to appear, then up to 10 s for its load to end.
    if (!platform::pumpUntil([] { return windows().loaded(WindowNames::Simulation) != nullptr; },
                             3000)) {
        return nullptr;
    }
    auto *w = qobject_cast<SimulationWindow *>(windows().loaded(WindowNames::Simulation));
    if (w == nullptr || !platform::pumpUntil([w] { return w->core().loadEnded(); }, 10000)) {
        return nullptr;
    }
    return w;
}

void SimulationTest::load_data() {
    QTest::addColumn<QString>("state");  // what "R 100" answers (empty: the model's own)
    QTest::addColumn<bool>("silent");    // parameter 100 does not answer
    QTest::addColumn<QString>("caption");
    // An empty state keeps the model's own value for parameter 100, which shows the Start caption.
    QTest::newRow("not simulating") << "" << false << "&Start Simulation";
    // 130 is 0x80 plus 2. The 0x80 bit alone decides the Halt caption, as the next two rows show
    // with 128 and 7.
    QTest::newRow("simulating flow") << "130" << false << "&Halt Simulation";
    QTest::newRow("bit 0x80 alone") << "128" << false << "&Halt Simulation";
    QTest::newRow("mode bits without 0x80") << "7" << false << "&Start Simulation";
    QTest::newRow("no answer") << "" << true << "&Start Simulation";
}

void SimulationTest::load() {
    QFETCH(QString, state);
    QFETCH(bool, silent);
    QFETCH(QString, caption);
    if (!state.isEmpty()) {
        meter_->model().setParam(100, state);
    }
    if (silent) {
        meter_->meter().addFault({emu::Fault::NoReply, 1, 100});
    }
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    QVERIFY(shared::flags().SimulationOpen);
    QCOMPARE(w->windowTitle(), shared::productVersionCaption() + " Simulation");
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->button(SimCtl::Command_exit)->isHidden());
    // An unanswered state read is retried three times.
    QStringList load = kLoadLines;
    if (silent) {
        load << "R 100"
             << "R 100"
             << "R 100";
    }
    // Compares from the login onward, since main loop polls may come before it.
    QCOMPARE(linesFrom(sent(), load.first(), int(load.size())), load);
    // The factory login raised the meter's level during the load.
    QCOMPARE(meter_->model().accessLevel(), int(emu::kLevelFactory));
    QCOMPARE(w->controlText(SimCtl::txtFlow), "50");
    QCOMPARE(w->controlText(SimCtl::txtCSV), "1.5");
    QCOMPARE(w->controlText(SimCtl::txtTemperature), "75");
    QCOMPARE(w->button(SimCtl::Check_Start_Sim)->text(), caption);
    // After the load every enable box is unchecked and enabled.
    for (QCheckBox *check : {w->controlAs<QCheckBox>(SimCtl::Check_flow_sim),
                             w->controlAs<QCheckBox>(SimCtl::Check_temp_sim),
                             w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)}) {
        QVERIFY(!check->isChecked());
        QVERIFY(check->isEnabled());
    }
    // The login is masked in the communication log.
    bool loginLogged = false;
    // Scans the communication log file: the factory code never appears in plain text, and one
    // request shows it masked.
    for (const QString &line : link::ComLog().fileLines()) {
        QVERIFY2(!line.contains(kFactory), qPrintable(line));
        loginLogged = loginLogged || line.contains("Request:  S 024 *******");
    }
    QVERIFY(loginLogged);
    // The main timer was off whenever the load's requests reached the meter,
    // and runs again after the last: the main loop polls beside the window.
    for (const auto &[line, timerOn] : std::as_const(timerAt_)) {
        if (load.contains(line)) {
            QVERIFY2(!timerOn, qPrintable(line));
        }
    }
    // The timer runs again once the load is over.
    QVERIFY(main_->tmrCharts().isEnabled());
    const int loadEnd = int(sent().lastIndexOf("R 100"));
    // A later "R 106", sent after the load's last line, shows the main loop polling again.
    QVERIFY(platform::pumpUntil([&] { return sent().lastIndexOf("R 106") > loadEnd; }, 3000));
}

void SimulationTest::startAndHalt_data() {
    QTest::addColumn<bool>("csv");
    QTest::addColumn<bool>("flow");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<int>("mode");
    // The mode adds CSV 1, flow 2 and temperature 4: flow and temperature give 2 + 4 = 6, CSV and
    // temperature give 1 + 4 = 5, nothing gives 0.
    QTest::newRow("flow and temperature") << false << true << true << 6;
    QTest::newRow("CSV") << true << false << false << 1;
    QTest::newRow("CSV and temperature") << true << false << true << 5;
    QTest::newRow("nothing checked") << false << false << false << 0;
}

void SimulationTest::startAndHalt() {
    QFETCH(bool, csv);
    QFETCH(bool, flow);
    QFETCH(bool, temperature);
    QFETCH(int, mode);
    // With start and halt allowed only at the factory level, a working start proves the window's
    // login.
    simulationAtFactoryLevel(meter_->model());
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    if (csv) {
        w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->click();
    }
    if (flow) {
        w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->click();
    }
    if (temperature) {
        w->controlAs<QCheckBox>(SimCtl::Check_temp_sim)->click();
    }
    meter_->clearSent();
    w->controlAs<ui::PushCheckButton>(SimCtl::Check_Start_Sim)->press();
    // A start sends the mode to 100, then action 3 to 57.
    QCOMPARE(test::linesStartingWith(sent(), "S "),
             (QStringList{QStringLiteral("S 100 %1").arg(mode), "S 57 3"}));
    QVERIFY(meter_->model().simulationRunning());
    QCOMPARE(meter_->model().simulationMode(), mode);
    QCOMPARE(w->button(SimCtl::Check_Start_Sim)->text(), "&Halt Simulation");
    for (QCheckBox *check : {w->controlAs<QCheckBox>(SimCtl::Check_flow_sim),
                             w->controlAs<QCheckBox>(SimCtl::Check_temp_sim),
                             w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)}) {
        // While the simulation runs, every enable box is off.
        QVERIFY(!check->isEnabled());
    }

    meter_->clearSent();
    w->controlAs<ui::PushCheckButton>(SimCtl::Check_Start_Sim)->press();
    QCOMPARE(test::linesStartingWith(sent(), "S "), QStringList{"S 57 4"});
    // After a halt, the state is read again.
    QVERIFY(sent().indexOf("R 100") > sent().indexOf("S 57 4"));
    QVERIFY(!meter_->model().simulationRunning());
    QCOMPARE(w->button(SimCtl::Check_Start_Sim)->text(), "&Start Simulation");
    // The boxes come back with their choices; CSV and flow still exclude each other.
    QVERIFY(w->controlAs<QCheckBox>(SimCtl::Check_temp_sim)->isEnabled());
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->isEnabled(), !csv);
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->isEnabled(), !flow);
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->isChecked(), csv);
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->isChecked(), flow);
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_temp_sim)->isChecked(), temperature);
}

void SimulationTest::enableBoxes() {
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    // CSV and flow exclude each other, while temperature is free. Each click is traced through the
    // enabled states that follow.
    w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->click();
    QVERIFY(!w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->isEnabled());
    QVERIFY(w->controlAs<QCheckBox>(SimCtl::Check_temp_sim)->isEnabled());
    w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->click();
    QVERIFY(w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->isEnabled());
    w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->click();
    QVERIFY(!w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->isEnabled());
    w->controlAs<QCheckBox>(SimCtl::Check_temp_sim)->click();
    QVERIFY(!w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->isEnabled());
    w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->click();
    QVERIFY(w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->isEnabled());
}

void SimulationTest::closedWhileStarting() {
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    QPointer<SimulationWindow> window(w);
    // Closes the window as the start's first set arrives. With nothing checked the mode is 0.
    const auto closer =
        test::onLine(meter_->meter(), this, "S 100 0", [window] { window->close(); });
    meter_->clearSent();
    w->controlAs<ui::PushCheckButton>(SimCtl::Check_Start_Sim)->press();
    disconnect(closer);
    QVERIFY(platform::pumpUntil([&] { return window.isNull(); }, 3000));
    // Only the mode set went out. No action followed, so the simulation never started.
    QCOMPARE(test::linesStartingWith(sent(), "S "), QStringList{"S 100 0"});
    QVERIFY(!meter_->model().simulationRunning());
}

void SimulationTest::noResponse_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("start") << false << "S 57 3"
                           << "&Start Simulation";
    QTest::newRow("halt") << true << "S 57 4"
                          << "&Halt Simulation";
}

void SimulationTest::noResponse() {
    QFETCH(bool, running);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    if (running) {
        meter_->model().startSimulation();
    }
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->button(SimCtl::Check_Start_Sim)->text(), caption);
    if (!running) {
        // Checks flow before the start, which turns CSV off. That is why CSV is enabled only in
        // the halt row.
        w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->click();
    }
    // Parameter 57 stops answering, so the start or halt gets no reply and the core shows an Ok
    // message.
    meter_->meter().addFault({emu::Fault::NoReply, 1, 57});
    meter_->prompts().expectMessage(test::Answer::Ok, "No response detected");
    meter_->clearSent();
    w->controlAs<ui::PushCheckButton>(SimCtl::Check_Start_Sim)->press();
    QVERIFY(sent().contains(action));
    QCOMPARE(meter_->prompts().requests.last().buttons, test::Buttons::Ok);
    // Nothing changed in the window.
    QCOMPARE(w->button(SimCtl::Check_Start_Sim)->text(), caption);
    QVERIFY(w->controlAs<QCheckBox>(SimCtl::Check_temp_sim)->isEnabled());
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_flow_sim)->isEnabled(), true);
    QCOMPARE(w->controlAs<QCheckBox>(SimCtl::Check_csv_sim)->isEnabled(), running);
}

void SimulationTest::valueBoxes_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("shown");
    // Each row gives the box, its parameter, the prompt's text and title, the typed answer, the
    // set line, and the text shown after the read-back.
    QTest::newRow("flow") << int(SimCtl::txtFlow) << 45 << "Enter Flow simulation value:"
                          << "Flow Simulation"
                          << "60"
                          << "S 045 60"
                          << "60";
    // "80.50" goes out as typed, and the box and meter both hold "80.5".
    QTest::newRow("temperature") << int(SimCtl::txtTemperature) << 46
                                 << "Enter Temperature simulation value:"
                                 << "Temperature Simulation"
                                 << "80.50"
                                 << "S 046 80.50"
                                 << "80.5";
    // A leading blank in the answer is kept in the set ("S 058  2.25"). The box shows the meter's
    // "2.25".
    QTest::newRow("CSV") << int(SimCtl::txtCSV) << 58 << "Enter CSV simulation value:"
                         << "CSV Simulation"
                         << " 2.25"
                         << "S 058  2.25"
                         << "2.25";
    // The refused text is sent, but the read-back leaves the load's 50 in the box.
    QTest::newRow("a value the meter refuses")
        << int(SimCtl::txtFlow) << 45 << "Enter Flow simulation value:"
        << "Flow Simulation"
        << "lots"
        << "S 045 lots"
        << "50";
}

void SimulationTest::valueBoxes() {
    QFETCH(int, box);
    QFETCH(int, prm);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    QFETCH(QString, answer);
    QFETCH(QString, request);
    QFETCH(QString, shown);
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    meter_->prompts().expectInput(answer);
    meter_->clearSent();
    QTest::mouseClick(w->box(box), Qt::LeftButton);
    QCOMPARE(meter_->prompts().requests.last().text, prompt);
    QCOMPARE(meter_->prompts().requests.last().title, title);
    // The prompt opens empty, with no default text.
    QCOMPARE(meter_->prompts().requests.last().defaultText, QString());
    QCOMPARE(test::linesStartingWith(sent(), "S "), QStringList{request});
    // Parameter numbers are written with three digits, so the read-back is "R 045", not "R 45".
    const QString read = QStringLiteral("R %1").arg(prm, 3, 10, QLatin1Char('0'));
    // The read-back follows the set.
    QVERIFY(sent().indexOf(read) > sent().indexOf(request));
    QCOMPARE(w->box(box)->text(), shown);
    // The box matches the meter's value, not the typed text.
    QCOMPARE(meter_->model().param(prm), shown);
}

void SimulationTest::valueBoxAnswersThatSendNothing() {
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    // A cancel and an empty answer each send nothing.
    meter_->prompts().expectInputCancel("Enter Flow simulation value:");
    meter_->prompts().expectInput("", "Enter CSV simulation value:");
    meter_->clearSent();
    w->core().valueBoxClicked(SimCtl::txtFlow);
    w->core().valueBoxClicked(SimCtl::txtCSV);
    // The "S 0" prefix matches the value sets (S 045, S 046, S 058), not other main-loop lines.
    QVERIFY(test::linesStartingWith(sent(), "S 0").isEmpty());
    QVERIFY(!sent().contains("R 045"));
    QVERIFY(!sent().contains("R 058"));
    // The flow box keeps the load's 50.
    QCOMPARE(w->controlText(SimCtl::txtFlow), "50");
}

void SimulationTest::emptyBoxWithoutReply_data() {
    QTest::addColumn<bool>("atLoad");
    QTest::newRow("a read of the load") << true;
    QTest::newRow("the read after a set") << false;
}

void SimulationTest::emptyBoxWithoutReply() {
    QFETCH(bool, atLoad);
    if (atLoad) {
        // Parameter 58 stops answering during the load, so the CSV box is written empty and the
        // load still goes on to temperature.
        meter_->meter().addFault({emu::Fault::NoReply, 1, 58});
    }
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    if (atLoad) {
        // Not the flow read's text before it.
        QCOMPARE(w->controlText(SimCtl::txtCSV), "");
        QCOMPARE(w->controlText(SimCtl::txtTemperature), "75");
        return;
    }
    // Here the fault hits the flow read-back after a set instead.
    meter_->meter().addFault({emu::Fault::NoReply, 1, 45});
    meter_->prompts().expectInput("123456789");
    w->core().valueBoxClicked(SimCtl::txtFlow);
    QCOMPARE(w->controlText(SimCtl::txtFlow), "");  // not the typed text from its sixth character
}

void SimulationTest::valueReadsBesideTheMainLoop() {
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    QVERIFY(main_->tmrCharts().isEnabled());
    const int refreshes = main_->valueRefreshCount();
    // Twelve sets alternate between flow and temperature, with 60 ms of event loop after each, so
    // the main timer can fire between them.
    for (int i = 0; i < 12; ++i) {
        const QString value = QString::number(200 + i);
        meter_->prompts().expectInput(value);
        w->core().valueBoxClicked(i % 2 == 0 ? SimCtl::txtFlow : SimCtl::txtTemperature);
        QCOMPARE(w->controlText(i % 2 == 0 ? SimCtl::txtFlow : SimCtl::txtTemperature), value);
        platform::pumpUntil([] { return false; }, 60);
    }
    // The main loop's refresh count grew while the sets went on.
    QVERIFY(main_->valueRefreshCount() > refreshes);  // the main loop polled meanwhile
}

void SimulationTest::crTypedIntoAValue() {
    meter_->model().startSimulation();
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    // An answer with a carriage return and a halt request after it.
    meter_->prompts().expectInput("55\rS 57 4");
    meter_->clearSent();
    w->core().valueBoxClicked(SimCtl::txtFlow);
    // Nothing is set: the simulation keeps running, and the flow value and box stay at 50.
    QVERIFY(test::linesStartingWith(sent(), "S ").isEmpty());
    QVERIFY(meter_->model().simulationRunning());
    QCOMPARE(meter_->model().param(45), "50");
    QCOMPARE(w->controlText(SimCtl::txtFlow), "50");
}

void SimulationTest::loginBackOnTheUsersClose_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("defaultUser");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("level");
    // entered is what the user typed, and "-" stands for none known. level is the meter's access
    // level after the close.
    QTest::newRow("the password entered") << kUser << kUser << "S 024 " + kUser << 1;
    QTest::newRow("the field service code entered") << kField << kUser << "S 024 " + kField << 2;
    QTest::newRow("none known: the default user password") << "-" << kUser << "S 024 " + kUser << 1;
    // With no code known and no default, the request is "S 24 ?" and the level drops to 0.
    QTest::newRow("none known and no default") << ""
                                               << ""
                                               << "S 24 ?" << 0;
}

void SimulationTest::loginBackOnTheUsersClose() {
    QFETCH(QString, entered);
    QFETCH(QString, defaultUser);
    QFETCH(QString, request);
    QFETCH(int, level);
    // The access codes the window uses for its login and its hand-back.
    QVERIFY(meter_->writeAccessCodes(kFactory, defaultUser, kField,
                                     test::MeterFixture::kSheetPassword));
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    shared::access().EnteredPassword = entered;
    QPointer<SimulationWindow> window(w);
    timerAt_.clear();
    meter_->clearSent();
    // The exit button is the user's close, which sends the login back.
    w->button(SimCtl::Command_exit)->click();
    QVERIFY(platform::pumpUntil([&] { return window.isNull(); }, 3000));
    QCOMPARE(test::linesStartingWith(sent(), "S "), QStringList{request});
    QCOMPARE(meter_->model().accessLevel(), level);
    // The hand-back request reached the meter while the main timer was off.
    for (const auto &[line, timerOn] : std::as_const(timerAt_)) {
        if (line == request) {
            QVERIFY(!timerOn);
        }
    }
    // After the close the simulation flag is cleared, the main timer runs again, and the window is
    // unloaded.
    QVERIFY(!shared::flags().SimulationOpen);
    QVERIFY(main_->tmrCharts().isEnabled());
    QVERIFY(windows().loaded(WindowNames::Simulation) == nullptr);
}

void SimulationTest::unloadFromCodeKeepsTheLogin() {
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    QPointer<SimulationWindow> window(w);
    meter_->clearSent();
    // A close from code sends no login. The meter stays at the factory level.
    w->close();
    QVERIFY(platform::pumpUntil([&] { return window.isNull(); }, 3000));
    // Pumps 300 ms more after deletion, so any late set would show up in the log.
    platform::pumpUntil([] { return false; }, 300);
    QVERIFY(test::linesStartingWith(sent(), "S ").isEmpty());
    QCOMPARE(meter_->model().accessLevel(), int(emu::kLevelFactory));
    QVERIFY(!shared::flags().SimulationOpen);
    QVERIFY(main_->tmrCharts().isEnabled());
}

void SimulationTest::withoutFactoryCode() {
    // With no factory code, the load skips the login and only reads the four values.
    QVERIFY(meter_->writeAccessCodes(QString(), kUser, kField, test::MeterFixture::kSheetPassword));
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    QCOMPARE(linesFrom(sent(), "R 045", 4), (QStringList{"R 045", "R 058", "R 046", "R 100"}));
    QVERIFY(!w->core().loggedIn());
    QPointer<SimulationWindow> window(w);
    // The user's close then sends nothing, and the meter keeps the user level.
    w->button(SimCtl::Command_exit)->click();
    QVERIFY(platform::pumpUntil([&] { return window.isNull(); }, 3000));
    QVERIFY(test::linesStartingWith(sent(), "S ").isEmpty());
    QCOMPARE(meter_->model().accessLevel(), int(emu::kLevelUser));
    QVERIFY(main_->tmrCharts().isEnabled());
}

void SimulationTest::routedAgainWhileOpen() {
    SimulationWindow *w = openWindow();
    QVERIFY(w);
    meter_->clearSent();
    // Pressing Check_sim again while the window is open clears the request without loading
    // anything.
    main_->Check_sim->press();
    QVERIFY(platform::pumpUntil([] { return !shared::flags().SimulationRequested; }, 2000));
    QCOMPARE(windows().loaded(WindowNames::Simulation), w);
    QVERIFY(main_->tmrCharts().isEnabled());
    QVERIFY(shared::flags().SimulationOpen);
    // The main loop goes on; the window is not loaded again.
    const int refreshes = main_->valueRefreshCount();
    // The main loop refreshes at least twice more, and the window sends no value read and no set.
    QVERIFY(platform::pumpUntil([&] { return main_->valueRefreshCount() > refreshes + 1; }, 3000));
    QVERIFY(!sent().contains("R 045"));
    QVERIFY(test::linesStartingWith(sent(), "S ").isEmpty());
}

QTEST_MAIN(SimulationTest)
#include "tst_simulation.moc"
