// The exact bytes every window sends to the meter, in order, as the emulated
// meter receives them (the request, its CR and its checksum): each window's
// load, a refresh, its setters and its list choices, and the procedures that
// write requests of their own, each against a fresh emulated meter on the
// virtual clock, every box answered by one fixed script. The expected wire
// is kept in golden_wire.txt beside this file; any byte that differs fails
// the test and names the first line that does.
//
// When the wire is meant to change, record the file anew and read its diff:
//     KESTIVA_RECORD_WIRE=1 build/tests/app/tst_golden_wire

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "charts/ChartSetup.h"
#include "charts/ChartSetupRecorder.h"
#include "config/ConfigTestSupport.h"
#include "config/CurveTestSupport.h"
#include "config/DisplayCore.h"
#include "config/FieldBusTables.h"
#include "config/SerialComCore.h"
#include "config/SimulationCore.h"
#include "config/UserTables.h"
#include "config/curves/CurveCore.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryLists.h"
#include "factory/FactoryRig.h"
#include "factory/FactorySetters.h"
#include "logger/LoggerRig.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableCore.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "support/MainWindowStarter.h"
#include "support/MeterFixture.h"
#include "support/ScriptedPrompts.h"
#include "ui/PushCheckButton.h"
#include "verify/SenQCore.h"
#include "verify/VerifyViews.h"
#include "verify/ZeroCheckCore.h"

using namespace kestiva;

namespace {

// The answer every input box gets once the scripted typed list is used up.
const QString kTypedValue = QStringLiteral("12.5");

// Every box answered the same way: an input box with the next of `typed`,
// then kTypedValue, a message box with Yes or OK, a file choice with `file`.
// What was asked is counted, so that a scenario can tell that its boxes came.
class AnsweringPrompts : public platform::PromptService {
public:
    // The path returned by each file choice, even while it is still empty.
    QString file;
    // Answers consumed front first, one per input box, before falling back to kTypedValue.
    QStringList typed;
    // Counts of input and message boxes asked, which scenarios compare with what they expect, as
    // userWindow does against the setter count.
    int inputs = 0;
    int messages = 0;

    platform::Answer message(const QString &, const QString &, platform::Buttons buttons,
                             platform::Icon) override {
        ++messages;
        // A Yes/No or Yes/No/Cancel box is answered Yes, and every other button set is answered
        // Ok.
        return buttons == platform::Buttons::YesNo || buttons == platform::Buttons::YesNoCancel
                   ? platform::Answer::Yes
                   : platform::Answer::Ok;
    }
    platform::InputAnswer input(const QString &, const QString &, const QString &, bool) override {
        ++inputs;
        // Each call takes the next scripted answer. With typed = {"a"}, the first input returns
        // "a" and every later one returns "12.5"; the flag is false in every case.
        return {typed.isEmpty() ? kTypedValue : typed.takeFirst(), false};
    }
    platform::FileChoice chooseFile(const QString &) override {
        // Every file choice reports Chosen with the current file.
        return {platform::FileChoice::Kind::Chosen, file};
    }
    platform::PrintOutcome print(const platform::PrintDocument &) override {
        // Printing always reports Printed, so no scenario waits on a printer.
        return platform::PrintOutcome::Printed;
    }
};

// The request lines the meter received since its log was last cleared, as
// they came: "R 029<CR>35".
QStringList received(emu::MeterEmulator &meter) {
    QStringList lines;
    for (const QString &entry : meter.requestLog()) {
        // Only log entries containing " RX " are kept, as the text after that four-character
        // marker. An entry "… RX R 029<CR>35" yields "R 029<CR>35", and an entry without the
        // marker is dropped.
        const qsizetype at = entry.indexOf(QLatin1String(" RX "));
        if (at >= 0) {
            lines << entry.mid(at + 4);
        }
    }
    return lines;
}

// One scenario's wire, step by step: "== step" and the lines of that step.
// A step sends requests, unless it is one that must send nothing.
class Wire {
public:
    // What a step is expected to send, checked in step().
    enum class Sends { Requests, Nothing };

    explicit Wire(QStringList *out) : out_(out) {}
    // The lines received since the last step, under the step's name.
    void step(emu::MeterEmulator &meter, const QString &name, Sends sends = Sends::Requests) {
        // The log is read and then cleared, so each step records only what was sent since the step
        // before it.
        const QStringList lines = received(meter);
        meter.clearLog();
        *out_ << QStringLiteral("== ") + name << lines;
        ++steps_;
        // The condition is true exactly when expectation and result disagree. Requests with no
        // lines records " sent nothing", and Nothing with lines records " sent requests".
        if ((sends == Sends::Requests) == lines.isEmpty()) {
            wrongSteps_ << name + (lines.isEmpty() ? QStringLiteral(" sent nothing")
                                                   : QStringLiteral(" sent requests"));
        }
    }
    int steps() const { return steps_; }
    // The steps that sent nothing where they should send requests, or the other way round.
    const QStringList &wrongSteps() const { return wrongSteps_; }

private:
    QStringList *out_;
    // Counts every step taken; the test checks it is above zero so that a scenario which ran no
    // step fails.
    int steps_ = 0;
    QStringList wrongSteps_;
};

void settle() {
    // The predicate is never true, so this always pumps events for the full 50 and lets pending
    // replies and timers finish.
    platform::pumpUntil([] { return false; }, 50);
}

// ---- The configuration windows ----

// The user window's lists with a choice each (a code the meter takes).
const std::pair<int, int> kUserChoices[] = {
    {config::Ctl::cmbOutputSelect, 1},    {config::Ctl::cmbFrequencyOutput, 1},
    {config::Ctl::Combo_input_select, 2}, {config::Ctl::Combo_namur, 1},
    {config::Ctl::Combo_curve_type, 3},   {config::Ctl::Combo_curve_select, 1},
    {config::Ctl::Combo_curve_type, 1},   {config::Ctl::Combo_flo_unit, 1},
    {config::Ctl::Combo_temp_unit, 1},    {config::Ctl::Combo_press_unit, 2},
};

// The user configuration window's core, with its load, refresh, live reads, setters, lists, reset
// buttons and a backup round trip, each as its own step.
void userWindow(Wire &wire) {
    AnsweringPrompts prompts;
    test::CoreRig rig;
    QVERIFY(rig.start());
    // The prompt guard comes after the rig, so it is destroyed before the rig when the scenario
    // ends.
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = rig.meter->meter();
    meter.clearLog();
    QVERIFY(rig.open());
    // The page timer is turned off after opening, so its periodic reads do not mix into the steps
    // that follow.
    rig.core->Timer_page_update.setEnabled(false);
    settle();
    wire.step(meter, QStringLiteral("load"));

    rig.core->UpdateCfgScreen();
    wire.step(meter, QStringLiteral("refresh"));
    rig.core->updateProcessVariables();
    rig.core->updateAlarms();
    rig.core->UpdateFreqValues();
    wire.step(meter, QStringLiteral("live values, alarms, frequency output"));

    for (int box : config::userSetterBoxes()) {
        rig.core->setterClicked(box);
    }
    // Each setter asks for exactly one input box; a setter that asked none would send nothing and
    // go unnoticed.
    QCOMPARE(prompts.inputs, int(config::userSetterBoxes().size()));
    wire.step(meter, QStringLiteral("every setter"));

    for (const auto &[list, index] : kUserChoices) {
        // The view's selection is set before listChanged, so the core reads back the same index it
        // is told about.
        rig.view->selected[list] = index;
        rig.core->listChanged(list, index);
    }
    wire.step(meter, QStringLiteral("every list"));

    rig.core->resetTotal();
    rig.core->resetCrc();
    wire.step(meter, QStringLiteral("reset buttons"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user.cfg"));
    // Both the save and the recall are handed a chooser that ignores its argument and returns the
    // same temporary path.
    rig.core->saveConfig([&path](const QString &) { return path; });
    QVERIFY(QFile::exists(path));
    wire.step(meter, QStringLiteral("backup save"));
    rig.core->recallConfig([&path](const QString &) { return path; });
    wire.step(meter, QStringLiteral("backup recall"));
}

// The same window on a meter whose requests differ: the K factor of a
// "KX4 V", the spans of the second gas curve.
void userWindowOtherRequests(Wire &wire) {
    AnsweringPrompts prompts;
    test::CoreRig rig;
    QVERIFY(rig.start());
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = rig.meter->meter();
    // The version and parameters are set before open, so the load reads them as it would from such
    // a meter.
    test::setMeterVersion(*rig.meter, QStringLiteral("KX4 V3.05"));
    rig.meter->model().setParam(216, QStringLiteral("3"));
    rig.meter->model().setParam(211, QStringLiteral("1"));
    meter.clearLog();
    QVERIFY(rig.open());
    rig.core->Timer_page_update.setEnabled(false);
    settle();
    wire.step(meter, QStringLiteral("load"));
    rig.core->updateProcessVariables();
    wire.step(meter, QStringLiteral("live values"));
    for (int box : {config::Ctl::Text_20maFlo, config::Ctl::Text_4maFlo, config::Ctl::Text_kfact}) {
        rig.core->setterClicked(box);
    }
    wire.step(meter, QStringLiteral("setters by model and gas curve"));
}

void fieldBusWindow(Wire &wire, bool bacnet) {
    AnsweringPrompts prompts;
    std::unique_ptr<test::MeterFixture> fixture = test::startedMeter();
    QVERIFY(fixture);
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = fixture->meter();
    if (bacnet) {
        fixture->model().setParam(125, QStringLiteral("5"));
    }
    test::FormRecorder view(&config::serialComListEntries);
    config::SerialComCore core(view);
    meter.clearLog();
    core.load();
    QVERIFY(core.loadEnded());
    // The load is complete only once the core's guard has stopped; stepping earlier would split
    // its requests across steps.
    QVERIFY(platform::pumpUntil([&core] { return !core.guardRunning(); }, 5000));
    wire.step(meter, QStringLiteral("load"));

    for (int box : {config::SerialCtl::Text_Address, config::SerialCtl::Text_bacnet_max_master,
                    config::SerialCtl::Text_bacnet_id, config::SerialCtl::Text_bacnet_name}) {
        core.boxClicked(box);
    }
    wire.step(meter, QStringLiteral("every box"));

    view.choose(config::SerialCtl::Combo_baud, 2);
    core.listChosen(config::SerialCtl::Combo_baud, 2);
    view.choose(config::SerialCtl::Combo_parity, 0);
    core.listChosen(config::SerialCtl::Combo_parity, 0);
    // Chooses the bus type other than the one the meter was started on, so the change sends
    // requests.
    const int bus = bacnet ? config::BusType::Modbus : config::BusType::BACnet;
    view.choose(config::SerialCtl::Combo_bus_type, bus);
    core.listChosen(config::SerialCtl::Combo_bus_type, bus);
    wire.step(meter, QStringLiteral("every list"));
    core.close();
}

void displayWindow(Wire &wire) {
    std::unique_ptr<test::MeterFixture> fixture = test::startedMeter();
    QVERIFY(fixture);
    emu::MeterEmulator &meter = fixture->meter();
    test::FormRecorder view(&config::displayListEntries);
    config::DisplayCore core(view);
    meter.clearLog();
    core.load();
    QVERIFY(core.loadEnded());
    wire.step(meter, QStringLiteral("load"));
    for (const config::DisplayLine &line : config::displayLines()) {
        // Each display line's list is chosen at index 1, in the view first and then in the core.
        view.choose(line.list, 1);
        core.listChosen(line.list, 1);
    }
    wire.step(meter, QStringLiteral("every list"));
    core.close();
}

void simulationWindow(Wire &wire) {
    AnsweringPrompts prompts;
    std::unique_ptr<test::MeterFixture> fixture = test::startedMeter();
    QVERIFY(fixture);
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = fixture->meter();
    // Every list of this view has no entries.
    test::FormRecorder view([](int) -> const QStringList & {
        static const QStringList none;
        return none;
    });
    config::SimulationCore core(view, [] { return nullptr; });
    meter.clearLog();
    core.load();
    QVERIFY(core.loadEnded());
    wire.step(meter, QStringLiteral("load"));
    for (const config::SimulationBox &box : config::simulationBoxes()) {
        core.valueBoxClicked(box.box);
    }
    wire.step(meter, QStringLiteral("every box"));
    view.checked = {config::SimCtl::Check_flow_sim, config::SimCtl::Check_temp_sim};
    // The flow and temperature simulations are both checked before the exclusive-box handler runs.
    core.exclusiveBoxClicked();
    core.startClicked();
    // The second start click halts what the first one started.
    core.startClicked();
    wire.step(meter, QStringLiteral("start and halt"));
    core.userClose();
    // A user close followed by the life's close; the requests of both go into the "close" step.
    core.life().close();
    wire.step(meter, QStringLiteral("close"));
}

void curveWindows(Wire &wire) {
    AnsweringPrompts prompts;
    std::unique_ptr<test::MeterFixture> fixture = test::curveMeter();
    QVERIFY(fixture);
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = fixture->meter();
    // Curves 1 to 3 each get a fresh view and core on the same meter, with the log cleared before
    // each load.
    for (int curve = 1; curve <= 3; ++curve) {
        test::RecordingCurveView view(curve);
        config::CurveCore core(curve, view);
        meter.clearLog();
        core.load();
        wire.step(meter, QStringLiteral("curve %1: load").arg(curve));
        core.cellClicked(3, 0);
        core.cellClicked(5, 1);
        core.refTempClicked();
        core.kFactorClicked();
        wire.step(meter,
                  QStringLiteral("curve %1: a point, the reference, the K factor").arg(curve));
        core.close();
    }
}

// ---- The factory window ----

// The factory core on a meter of the version's model, loaded; its timers off
// after the load so that each step sends its own requests alone.
void factoryWindow(Wire &wire, const QString &version, bool everything) {
    AnsweringPrompts prompts;
    test::FactoryRig rig;
    QVERIFY(rig.start(version));
    test::PromptServiceGuard guard(prompts);
    emu::MeterModel &model = rig.meter->model();
    // The meter is set to the factory access level before loading.
    model.setAccessLevel(emu::kLevelFactory);
    // The live values the calculations write from, held still.
    for (const auto &[prm, value] :
         std::initializer_list<std::pair<int, const char *>>{{15, "2.5"},
                                                             {234, "2.25"},
                                                             {117, "1.5"},
                                                             {120, "110.25"},
                                                             {149, "1.2"},
                                                             {244, "1.3"}}) {
        model.setParam(prm, QString::fromLatin1(value));
    }
    emu::MeterEmulator &meter = rig.meter->meter();
    meter.clearLog();
    QVERIFY(rig.load());
    rig.core->Timer1.setEnabled(false);
    // Timer1 is switched off first, and then the test waits until the page update timer has
    // switched itself off, so the load's reads have ended.
    QVERIFY(platform::pumpUntil([&rig] { return !rig.core->Timer_page_Update.isEnabled(); }, 5000));
    wire.step(meter, QStringLiteral("load"));

    rig.core->UpdateCfgScreen();
    QVERIFY(platform::pumpUntil([&rig] { return !rig.core->Timer_page_Update.isEnabled(); }, 5000));
    wire.step(meter, QStringLiteral("refresh"));
    rig.core->readoutTick();
    wire.step(meter, QStringLiteral("readout"));

    for (const config::SetterRow &row : factory::factorySetterRows()) {
        rig.core->clicked(row.box);
        // A setter may restart Timer1, so it is stopped again after each click.
        rig.core->Timer1.setEnabled(false);
    }
    wire.step(meter, QStringLiteral("every setter"));

    for (const factory::ListRow &row : factory::listRows()) {
        // The curve type list takes index 2 and every other list takes index 1.
        const int index = row.list == factory::Ctl::Combo_curve_type ? 2 : 1;
        rig.view->selected[row.list] = index;
        rig.core->chosen(row.list, index);
        QVERIFY(
            platform::pumpUntil([&rig] { return !rig.core->Timer_page_Update.isEnabled(); }, 5000));
        rig.core->Timer1.setEnabled(false);
    }
    wire.step(meter, QStringLiteral("every list"));

    for (int button : {factory::Ctl::Check_adcf_calc, factory::Ctl::Check_adc24_cal,
                       factory::Ctl::Check_tsi_calc, factory::Ctl::Check_rtd9_ratio_cal,
                       factory::Ctl::Check_hiressmpl, factory::Ctl::Check_loressmpl}) {
        rig.core->clicked(button);
        rig.core->Timer1.setEnabled(false);
    }
    wire.step(meter, QStringLiteral("sensor factors"));

    // Only the KX4B scenario passes true here; the other models skip the output test and the
    // backup steps.
    if (everything) {
        rig.core->clicked(factory::Ctl::Check_420_test);
        // The output test runs on the virtual clock until OutputTestRunning clears, waiting up to
        // 60000.
        QVERIFY(platform::pumpUntil([&rig] { return !rig.core->OutputTestRunning; }, 60000));
        rig.core->Timer1.setEnabled(false);
        wire.step(meter, QStringLiteral("4-20 mA output test"));

        QTemporaryDir dir;
        prompts.file = dir.filePath(QStringLiteral("factory.cfg"));
        factory::FactoryActions &actions = *factory::FactoryActions::of(*rig.core);
        actions.SaveCfgToFile();
        QVERIFY(QFile::exists(prompts.file));
        rig.core->Timer1.setEnabled(false);
        wire.step(meter, QStringLiteral("backup save"));
        actions.RecallCfgFromFile();
        rig.core->Timer1.setEnabled(false);
        wire.step(meter, QStringLiteral("backup recall"));
        actions.CheckCfgAgainstFile();
        rig.core->Timer1.setEnabled(false);
        wire.step(meter, QStringLiteral("backup compare"));
    }

    rig.core->closeBox();
    settle();
    wire.step(meter, QStringLiteral("close"));
}

// ---- The parameter table ----

class PlainTableView : public paramtable::ParamTableView {
public:
    // Table and scan cells share one map. Scan cells are stored at row -row-1, so scan row 0 lands
    // on -1 and never meets a table row, which is 0 or above.
    QMap<std::pair<int, int>, QString> cells;
    void setTableCell(int row, int column, const QString &text) override {
        cells[{row, column}] = text;
    }
    QString tableCell(int row, int column) const override { return cells.value({row, column}); }
    void setScanCell(int row, int column, const QString &text) override {
        cells[{-row - 1, column}] = text;
    }
    QString scanCell(int row, int column) const override { return cells.value({-row - 1, column}); }
};

void paramTable(Wire &wire) {
    AnsweringPrompts prompts;
    std::unique_ptr<test::MeterFixture> fixture = test::startedMeter();
    QVERIFY(fixture);
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = fixture->meter();
    PlainTableView view;
    paramtable::ParamTableCore core(view);
    using Core = paramtable::ParamTableCore;
    // The toggle is clicked only while Timer3 is active, so scanning is never turned on by
    // mistake. The wait then lets any pass already running end.
    const auto scanOff = [&core] {
        if (core.Timer3.isActive()) {
            core.scanToggleClicked();
        }
        QVERIFY(platform::pumpUntil([&core] { return !core.scanPassRunning(); }, 10000));
    };
    meter.clearLog();
    core.load();
    // Waits for the first full read to have ended, and for no further one to be running.
    QVERIFY(platform::pumpUntil(
        [&core] { return core.fullReadCount() == 1 && !core.fullReadRunning(); }, 60000));
    scanOff();
    settle();
    wire.step(meter, QStringLiteral("load with the first full read"));

    const int passes = core.scanPassCount();
    core.scanToggleClicked();
    // Waits until at least one more scan pass has completed, taking the count from before the
    // toggle.
    QVERIFY(platform::pumpUntil([&] { return core.scanPassCount() > passes; }, 10000));
    scanOff();
    wire.step(meter, QStringLiteral("scan"));

    for (int row : {24, 42}) {
        // Parameter rows 24 and 42 are mapped to their grid rows, and their value cells are
        // clicked; each edit asks for one input.
        core.tableClicked(Core::gridRow(row), Core::kValueColumn);
        scanOff();
    }
    QCOMPARE(prompts.inputs, 2);
    wire.step(meter, QStringLiteral("edits"));
    core.close();
}

// ---- The verifications ----

void verifyLogIn(test::MeterFixture &fixture) {
    // Both verification logs point at one file in the fixture's settings folder, and the shared
    // flag is set to the same path.
    const QString path = fixture.settings().folder() + QStringLiteral("/verify log.txt");
    shared::settings::verifyLogFileForZeroCheck().write(path);
    shared::settings::verifyLogFileForSenQ().write(path);
    shared::flags().VerifyLogFilename = path;
}

void zeroCheckWindow(Wire &wire) {
    AnsweringPrompts prompts;
    std::unique_ptr<test::MeterFixture> fixture = test::startedMeter();
    QVERIFY(fixture);
    test::PromptServiceGuard guard(prompts);
    fixture->model().setParam(263, QStringLiteral("3"));
    fixture->model().setParam(12, QStringLiteral("70.25"));
    verifyLogIn(*fixture);
    shared::access().EnteredPassword = test::MeterFixture::kFieldServiceCode;
    emu::MeterEmulator &meter = fixture->meter();
    test::ZeroCheckRecorder view;
    verify::ZeroCheckCore core(view);
    meter.clearLog();
    // The load is expected to send nothing, which is why it shares a step with the in-situ check.
    core.load();  // sends nothing
    core.selectMode(verify::ZeroMode::InSitu);
    core.startOrStop();
    // Waits up to 60000 for the in-situ check to finish before its requests are recorded.
    QVERIFY(platform::pumpUntil([&core] { return core.ZeroCheckIdle(); }, 60000));
    wire.step(meter, QStringLiteral("load, zero check in situ"));
    // The meter at the user level refuses the set: its first poll reads no
    // time remaining, and nothing more of the set is read.
    core.selectMode(verify::ZeroMode::SetBaseline);
    core.startOrStop();
    QVERIFY(platform::pumpUntil([&core] { return core.ZeroCheckIdle(); }, 60000));
    // The refused set leaves the result at kNotStarted.
    QCOMPARE(view.result, verify::kNotStarted);
    wire.step(meter, QStringLiteral("field baseline"));
}

void senQWindow(Wire &wire) {
    AnsweringPrompts prompts;
    std::unique_ptr<test::MeterFixture> fixture = test::startedMeter();
    QVERIFY(fixture);
    test::PromptServiceGuard guard(prompts);
    // 8 s: busy at the first status poll, as a meter that runs the action
    // is, and done by the second.
    fixture->model().setSenQBehaviour({8, 3.125, 1.25});
    fixture->model().setParam(12, QStringLiteral("70.25"));
    fixture->model().setAccessLevel(emu::kLevelFactory);
    verifyLogIn(*fixture);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    emu::MeterEmulator &meter = fixture->meter();
    test::SenQRecorder view;
    verify::SenQCore core(view);
    meter.clearLog();
    // Each SEN-Q call below is recorded as its own step.
    core.load();
    wire.step(meter, QStringLiteral("load"));
    core.chooseTestType(1);
    wire.step(meter, QStringLiteral("test type"));
    core.SEN_Q_Verify();
    wire.step(meter, QStringLiteral("verify"));
    core.SEN_Q_Set();
    wire.step(meter, QStringLiteral("set"));
}

// ---- The data logger, the chart setup, the main window ----

void dataLogger(Wire &wire) {
    test::LoggerRig rig;
    QVERIFY(rig.isValid());
    AnsweringPrompts prompts;
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = rig.fixture().meter();
    meter.clearLog();
    // The logger is loaded with "1"; this alone sends nothing.
    rig.load(QStringLiteral("1"));  // sends nothing
    rig.choose({test::Choice::Flow, test::Choice::GasTemp, test::Choice::Total});
    rig.core().refreshTick();
    wire.step(meter, QStringLiteral("load, choice and preview"));
    rig.core().applyChosenFile(rig.file(QStringLiteral("log.xlsx")));
    rig.core().ToggleDataLogging();
    // The first toggle must have started logging before the three ticks are run.
    QVERIFY(rig.log().LoggingActive);
    rig.ticks(3);
    rig.core().ToggleDataLogging();
    // The background save must finish before the step, so the whole logging run is over when the
    // log is read.
    rig.core().book().waitForBackgroundSave();
    // The rows take the preview's values: logging sends nothing of its own.
    wire.step(meter, QStringLiteral("logging"), Wire::Sends::Nothing);
}

void chartSetup(Wire &wire) {
    // A fixture constructed directly and only checked for validity, unlike the started fixtures of
    // the other scenarios.
    std::unique_ptr<test::MeterFixture> fixture = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture->isValid());
    emu::MeterEmulator &meter = fixture->meter();
    for (int chart = 0; chart < 2; ++chart) {
        test::ChartSetupRecorder view;
        charts::ChartSetup core(chart, view);
        meter.clearLog();
        core.load();
        core.sample();
        // The chart number in step names is 1-based, while the ChartSetup index is 0-based.
        wire.step(meter, QStringLiteral("chart %1: load and a sample").arg(chart + 1));
        core.chooseDataType(1);
        core.sample();
        core.chooseDataType(2);
        core.sample();
        wire.step(meter, QStringLiteral("chart %1: other quantities").arg(chart + 1));
        core.closeRequested();
    }
}

void mainWindow(Wire &wire) {
    AnsweringPrompts prompts;
    test::MeterFixture fixture;
    QVERIFY(fixture.isValid());
    test::PromptServiceGuard guard(prompts);
    emu::MeterEmulator &meter = fixture.meter();
    meter.clearLog();
    int ends = 0;
    std::unique_ptr<mainwindow::MainWindow> w =
        test::startMainWindow(fixture, test::MainTimer::Off, &ends);
    QVERIFY(w);
    wire.step(meter, QStringLiteral("start-up"));
    w->tmrCharts().setEnabled(true);
    // The chart timer runs for 2600 and is then stopped. The next wait lets every active tick
    // finish before the step.
    platform::pumpUntil([] { return false; }, 2600);
    w->tmrCharts().setEnabled(false);
    QVERIFY(platform::pumpUntil([&w] { return w->tmrCharts().activeTicks() == 0; }, 5000));
    wire.step(meter, QStringLiteral("main loop"));
    w->UpdateMainAlarms();
    // The password typed at reset total's input box.
    prompts.typed = {test::MeterFixture::kUserPassword};
    w->Check_reset_total->press();
    settle();
    wire.step(meter, QStringLiteral("alarms and reset total"));
    w->exitSequence();
    settle();
    wire.step(meter, QStringLiteral("exit"));
    // The exit sequence must end the window exactly once.
    QCOMPARE(ends, 1);
    w.reset();
}

// ---- The scenarios and the recorded file ----

using Scenario = std::function<void(Wire &)>;

// The names are both the test's row names and the scenarios' headers in the recorded file, so
// renaming one changes what it is compared against.
const QList<std::pair<QString, Scenario>> &scenarios() {
    static const QList<std::pair<QString, Scenario>> list = {
        {"user configuration window", userWindow},
        {"user configuration window, KX4 V, second gas curve", userWindowOtherRequests},
        {"field bus, Modbus", [](Wire &w) { fieldBusWindow(w, false); }},
        {"field bus, BACnet", [](Wire &w) { fieldBusWindow(w, true); }},
        {"display lines", displayWindow},
        {"simulation", simulationWindow},
        {"calibration curves", curveWindows},
        {"factory window, KX4B", [](Wire &w) { factoryWindow(w, "KX4B V2.10", true); }},
        {"factory window, KX5", [](Wire &w) { factoryWindow(w, "KX5 V3.10", false); }},
        {"factory window, KX4 V", [](Wire &w) { factoryWindow(w, "KX4 V3.05", false); }},
        {"parameter table", paramTable},
        {"zero check", zeroCheckWindow},
        {"SEN-Q", senQWindow},
        {"data logger", dataLogger},
        {"chart setup", chartSetup},
        {"main window", mainWindow},
    };
    return list;
}

// The file's path comes from a build definition.
const QString kFile = QStringLiteral(KESTIVA_GOLDEN_WIRE);

// The file: "[scenario]" lines, each followed by its wire.
QMap<QString, QStringList> readExpected() {
    // A missing or unreadable file gives an empty map, which initTestCase rejects unless
    // recording.
    QMap<QString, QStringList> expected;
    QFile f(kFile);
    if (!f.open(QIODevice::ReadOnly)) {
        return expected;
    }
    QString current;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        // A bracketed line starts a scenario and creates its entry even when no wire follows.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2);
            expected[current];
        } else if (!current.isEmpty() && !line.isEmpty() && !line.startsWith(u'#')) {
            expected[current] << line;
        }
    }
    return expected;
}

}  // namespace

class GoldenWireTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // With the variable set, the test records instead of comparing, and cleanupTestCase writes
        // the file.
        recording_ = qEnvironmentVariableIsSet("KESTIVA_RECORD_WIRE");
        expected_ = readExpected();
        if (!recording_) {
            // Outside recording, an empty result means the file is missing or holds no scenario.
            QVERIFY2(!expected_.isEmpty(), qPrintable(kFile));
        }
    }

    void wire_data() {
        QTest::addColumn<QString>("name");
        for (const auto &[name, scenario] : scenarios()) {
            // One data row per scenario, named after it.
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    void wire() {
        QFETCH(QString, name);
        QStringList got;
        Wire recorder(&got);
        // Runs the scenario named by the current row.
        for (const auto &[n, scenario] : scenarios()) {
            if (n == name) {
                scenario(recorder);
            }
        }
        // A failed check inside a scenario returns from the scenario only, so the test stops here
        // rather than compare a partial wire.
        if (QTest::currentTestFailed()) {
            return;
        }
        // It ran its steps, each of which sent requests (the last one too),
        // but for those that must send nothing.
        QVERIFY2(recorder.steps() > 0, qPrintable(name + ": no step"));
        QVERIFY2(recorder.wrongSteps().isEmpty(),
                 qPrintable(name + ": " + recorder.wrongSteps().join(QStringLiteral(", "))));
        if (recording_) {
            // Recording keeps the header and the wire for cleanupTestCase, and compares nothing.
            recorded_ << QStringLiteral("[%1]").arg(name) << got;
            return;
        }
        QVERIFY2(expected_.contains(name), qPrintable(name + " is not in " + kFile));
        const QStringList &want = expected_.value(name);
        // Runs to the longer length, so extra or missing lines also fail. Past either end, value()
        // gives an empty string, which the message shows as "(nothing)".
        for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
            if (want.value(i) != got.value(i)) {
                QString step;
                // Searches back from the first differing line, or from got's last line when got is
                // shorter, for the step it falls in. If got is empty, the step stays empty.
                for (qsizetype k = std::min(i, got.size() - 1); k >= 0; --k) {
                    if (got[k].startsWith("== ")) {
                        step = got[k];
                        break;
                    }
                }
                // The line number is 1-based and counts the step header lines.
                QFAIL(qPrintable(QStringLiteral("%1, %2, line %3: sent \"%4\", recorded \"%5\"")
                                     .arg(name, step)
                                     .arg(i + 1)
                                     .arg(got.value(i, QStringLiteral("(nothing)")),
                                          want.value(i, QStringLiteral("(nothing)")))));
            }
        }
    }

    // Every scenario in the file is one the test runs: a scenario dropped or
    // renamed here would leave its recorded wire behind, checked by nothing.
    void everyRecordedScenarioRuns() {
        // Recording rewrites the file from the scenarios that run, so there is nothing stale to
        // check.
        if (recording_) {
            return;  // the file is written anew from what runs
        }
        QStringList run;
        for (const auto &[name, scenario] : scenarios()) {
            run << name;
        }
        QStringList stale;
        // Every scenario header in the file must name a scenario in scenarios().
        for (const QString &name : expected_.keys()) {
            if (!run.contains(name)) {
                stale << QStringLiteral("[%1]").arg(name);
            }
        }
        QVERIFY2(stale.isEmpty(), qPrintable(kFile +
                                             QStringLiteral(" holds scenarios that no "
                                                            "longer run: ") +
                                             stale.join(QStringLiteral(", "))));
    }

    void cleanupTestCase() {
        // Only a recording run writes the file.
        if (!recording_) {
            return;
        }
        QFile f(kFile);
        // Truncate replaces the whole file, dropping scenarios that no longer run.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "# What each window sends to the meter, as tst_golden_wire records it:\n"
            "# [scenario], then \"== step\" and the request lines of that step as the\n"
            "# meter received them (CR shown as <CR>, the checksum after it).\n");
        // The lines are joined with newlines, written as Latin-1 (the encoding readExpected reads
        // back), and end with a newline.
        f.write(recorded_.join(u'\n').toLatin1() + '\n');
    }

private:
    // Set once in initTestCase and read by every test function after it.
    bool recording_ = false;
    QMap<QString, QStringList> expected_;
    // Headers and wires gathered over all rows, in run order.
    QStringList recorded_;
};

// Provides main, which creates the application object that the event pumping relies on.
QTEST_MAIN(GoldenWireTest)
#include "tst_golden_wire.moc"
