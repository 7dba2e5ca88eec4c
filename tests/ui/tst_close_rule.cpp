// The one close rule, window by window: the user's close box pressed while
// one of the window's handlers waits, at every kind of wait (a reply, a pause
// of a handler, a box or input, the file window, a procedure's pause between
// its polls), or before a window's queued load has run, offscreen against the
// meter emulator. Every window hides at once; a window whose handlers end at
// their next check sends nothing more and leaves the registry at once (what
// its close itself sends aside: the factory window's user login), also
// nothing of its timers however long one takes to tick, and a load queued
// before the close never runs; a verification's run goes on to its end; no
// window is deleted while its handler still runs (the deferred deletes are
// forced inside the wait), and each is deleted once the last one has
// returned. Handlers started as the user starts them (a list choice, a click)
// are run by the window kit. A click held in the wait the close comes in is
// dropped with its window, also when a route shows the window again before
// the click could run; one held in an earlier wait, while the window was
// still open, has run at that exchange's end.
//
// A row is a window (its registry name and factory), the handler it starts
// and the wait the close comes in; rows for more windows take a few lines.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "charts/ChartSetupWindow.h"
#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "config/SerialComCore.h"
#include "config/SerialComWindow.h"
#include "config/SimulationCore.h"
#include "config/SimulationWindow.h"
#include "config/UserWindowSupport.h"
#include "config/curves/CurveWindow.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryWindow.h"
#include "link/Link.h"
#include "logger/DataLoggerWindow.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "meter-emulator/MeterEmulator.h"
#include "paramtable/ParamTableWindow.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "shared/MeterAccess.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"
#include "support/FileWindowDriver.h"
#include "ui/ControlTableWindow.h"
#include "ui/PushCheckButton.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"
#include "verify/VerifyBench.h"
#include "verify/ZeroCheckWindow.h"

using namespace kestiva;
using test::Answer;
namespace WindowNames = ui::WindowNames;

namespace {

// The kinds of wait a close may come in. BeforeLoad: right after the show,
// before the window's queued load has run and while none of its handlers
// runs (as inside another piece of work's wait, which the window outlasts
// until that wait has returned).
enum class Wait { Reply, Pause, Prompt, FileWindow, Procedure, BeforeLoad };

// The meter fixture with the procedures sped up (verify/VerifyBench.h), the
// meter identified and the tables built as the program's start leaves them.
struct Rig {
    test::VerifyBench bench;
    std::function<void()> closeNow;  // the close, with its checks; the rows' file windows call it

    Rig() {
        shared::IdentifyMeter();
        shared::initSharedTables(shared::meter().MeterVersion);
        shared::UpdateUnits();
        bench.fixture.clearSent();
    }
    test::ScriptedPrompts &prompts() { return bench.prompts(); }
};

struct CloseRow {
    QString window;                   // the registry name
    std::function<QWidget *()> make;  // the registry's factory
    Wait wait;
    QString after;                                // Reply, Pause, Procedure: once the meter got it
    std::function<void(Rig &, QWidget *)> start;  // starts the handler that waits
    std::function<bool(Rig &)> ranOn = nullptr;   // a run that goes on: what it left
    // After the show: the window's own load to its end and its own timers
    // off, so that only the row's handler talks to the meter.
    std::function<bool(Rig &, QWidget *)> ready = nullptr;
    QStringList closeSends = {};  // what the window's close itself sends
    // A click of the user's that comes in the wait just before the close (it
    // is held there: the close must drop it).
    std::function<void(QWidget *)> heldClick = nullptr;
    // Where the click comes instead: in the reply wait of this earlier request,
    // while the window is open. It is held there and runs as that exchange
    // returns, before the handler's next request, sending clickSends.
    QString heldIn = {};
    QStringList clickSends = {};
    // A route shows the window again right after the close (a window whose
    // run goes on): the close is taken back, the click held before it is not.
    bool shownAgain = false;
};

template <class W>
W *as(QWidget *w) {
    return qobject_cast<W *>(w);
}

// The user's close box: the close as the window system asks for it, a
// spontaneous close event to the window's native window (QWidget::close and
// QWindow::close are closes from code).
void pressCloseBox(QWidget *w) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(w->windowHandle(), &event);
}

// The user's choice of another entry in a list of a control-table window
// (the next one after the entry shown), as the list reports it.
void chooseAnother(QWidget *w, int ctl) {
    QComboBox *list = as<ui::ControlTableWindow>(w)->list(ctl);
    QVERIFY(list != nullptr && list->count() > 1);
    const int index = (list->currentIndex() + 1) % list->count();
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// A click on one of a control-table window's buttons or boxes, as the user
// makes it.
std::function<void(QWidget *)> clickOn(int ctl) {
    return [ctl](QWidget *w) {
        QWidget *control = as<ui::ControlTableWindow>(w)->control(ctl);
        QVERIFY(control != nullptr);
        if (auto *button = qobject_cast<ui::PushCheckButton *>(control)) {
            button->press();
        } else {
            QTest::mouseClick(control, Qt::LeftButton);
        }
    };
}

// The file window of a row: the close comes while it waits, then path is
// chosen with OK.
void closeInFileWindow(Rig &rig, const std::function<void()> &open, const QString &path) {
    rig.prompts().expectFileWindow();
    test::driveFileWindow(open, [&rig, path](filewindow::FileSelectWindow &files) {
        rig.closeNow();
        files.DirListBox->setPath(path.section(u'/', 0, -2));
        files.textFilename->setCurrentText(path.section(u'/', -1));
        files.Check_Ok->press();
    });
}

QString settingsFile(Rig &rig, const QString &name) {
    return rig.bench.fixture.settings().folder() + u'/' + name;
}

// ---- the windows ----

// The parameter table with its scan stopped, so that only the row's
// handler talks to the meter.
QWidget *paramTable() {
    paramtable::ParamTableWindow *w =
        ui::LoadedWindow::adoptAndLoad(new paramtable::ParamTableWindow);
    if (w != nullptr) {
        paramtable::ParamTableCore &core = w->core();
        core.Timer3.stop();
        platform::pumpUntil([&core] { return !core.scanPassRunning(); }, 5000);
    }
    return w;
}
paramtable::ParamTableCore &tableCore(QWidget *w) {
    return as<paramtable::ParamTableWindow>(w)->core();
}
QWidget *curve1() {
    return ui::LoadedWindow::adoptAndLoad(new config::CurveWindow(1));
}
QWidget *chart1() {
    return new charts::ChartSetupWindow(0);
}
QWidget *zeroCheck() {
    return ui::LoadedWindow::adoptAndLoad(new verify::ZeroCheckWindow);
}
QWidget *dataLogger() {
    return ui::LoadedWindow::adoptAndLoad(new logger::DataLoggerWindow);
}

void startZeroCheck(Rig &rig, QWidget *w) {
    rig.prompts().expectMessage(Answer::Ok, QStringLiteral("Sensor signal CSV is Stable"));
    as<verify::ZeroCheckWindow>(w)->Check_Start_Zero_Cal->press();
}
bool zeroCheckLogged(Rig &rig) {
    return rig.bench.records().size() == 1;
}

// The user configuration window, its page timer off.
QWidget *userWindow() {
    return new config::ConfigureWindow;
}
config::ConfigureCore &userCore(QWidget *w) {
    return as<config::ConfigureWindow>(w)->core();
}
bool userReady(Rig &rig, QWidget *w) {
    if (test::openUserWindow(rig.bench.fixture) != w) {
        return false;
    }
    config::ConfigureCore &core = userCore(w);
    core.Timer_page_update.setEnabled(false);
    return platform::pumpUntil([&core] { return !core.PageTickRunning; }, 5000);
}
// Loaded, its page timer left running (the live values every 750 ms).
bool userLive(Rig &rig, QWidget *w) {
    return test::openUserWindow(rig.bench.fixture) == w &&
           userCore(w).Timer_page_update.isEnabled();
}
// The user's choice of another NAMUR action: its set, then the re-read.
void chooseUserNamur(Rig &, QWidget *w) {
    chooseAnother(w, config::Ctl::Combo_namur);
}
void setUserCutoff(Rig &rig, QWidget *w) {
    rig.prompts().expectInput("3", "Enter Cutoff");
    userCore(w).setterClicked(config::Ctl::Text_cutoff);
}

// The field-bus window on the meter's Modbus.
QWidget *fieldBus() {
    return new config::SerialComWindow;
}
bool fieldBusReady(Rig &, QWidget *w) {
    config::SerialComCore &core = as<config::SerialComWindow>(w)->core();
    return platform::pumpUntil([&core] { return core.loadEnded(); }, 10000);
}
void setBusAddress(Rig &rig, QWidget *w) {
    rig.prompts().expectInput("25", "Enter Meter address");
    as<config::SerialComWindow>(w)->core().boxClicked(config::SerialCtl::Text_Address);
}

// The factory window, its readout off once loaded; its close logs the meter
// back in at the user level.
QWidget *factoryWindow() {
    return new factory::FactoryWindow;
}
factory::FactoryCore &factoryCore(QWidget *w) {
    return as<factory::FactoryWindow>(w)->core();
}
bool factoryReady(Rig &, QWidget *w) {
    factory::FactoryCore &core = factoryCore(w);
    if (!platform::pumpUntil([&core] { return core.loadEnded(); }, 20000) || !core.loadComplete()) {
        return false;
    }
    core.Timer1.setEnabled(false);
    return platform::pumpUntil(
        [&core] {
            return !core.Timer_page_Update.isEnabled() && core.life().runningHandlers() == 0;
        },
        5000);
}
// The user's choice of another digital input: its set, then the re-read.
void chooseFactoryInput(Rig &, QWidget *w) {
    chooseAnother(w, factory::Ctl::Combo_input_select);
}
void setFactoryCutoff(Rig &rig, QWidget *w) {
    rig.prompts().expectInput("3", "Enter Cutoff");
    factoryCore(w).clicked(factory::Ctl::Text_cutoff);
}
const QStringList kUserLogin = {"S 024 " + test::MeterFixture::kUserPassword};

// The simulation window, loaded (logged in at the factory level); the user's
// close logs the meter back in at the user level.
QWidget *simulationWindow() {
    return new config::SimulationWindow;
}
bool simulationReady(Rig &, QWidget *w) {
    config::SimulationCore &core = as<config::SimulationWindow>(w)->core();
    return platform::pumpUntil([&core] { return core.loadEnded(); }, 10000) && core.loggedIn();
}
void startSimulation(Rig &, QWidget *w) {
    clickOn(config::SimCtl::Check_Start_Sim)(w);
}

// The close before the window's queued load.
void closeBeforeLoad(Rig &rig, QWidget *) {
    rig.closeNow();
}

// The password dialog as the main window's "Configure" starts it.
QWidget *passwordDialog() {
    mainwindow::PasswordDialog::Start_Dialog(mainwindow::kMainWindowCaller, 8);
    return mainwindow::PasswordDialog::current();
}

// The periods of the window's own timers as they stand: what could still
// tick after its close. The other windows of the table have none of their
// own (the simulation window's is the main window's, not running here).
QList<int> ownTimerPeriods(QWidget *w) {
    if (auto *userWin = as<config::ConfigureWindow>(w)) {
        const config::ConfigureCore &c = userWin->core();
        return {c.Timer_page_update.interval(), c.timer_msg_flash.interval()};
    }
    if (auto *factoryWin = as<factory::FactoryWindow>(w)) {
        const factory::FactoryCore &c = factoryWin->core();
        return {c.Timer1.interval(), c.Timer_delay.interval(), c.Timer_msg_flash.interval(),
                c.Timer_page_Update.interval(), c.Timer_cal.interval()};
    }
    if (auto *loggerWin = as<logger::DataLoggerWindow>(w)) {
        const logger::DataLoggerCore &c = loggerWin->core();
        return {c.tmrUpdateGrid.interval(), c.Timer_log.interval(),
                c.Timer_save_to_file.interval()};
    }
    if (auto *tableWin = as<paramtable::ParamTableWindow>(w)) {
        const paramtable::ParamTableCore &c = tableWin->core();
        return {c.Timer_init.interval(), c.Timer3.interval()};
    }
    if (auto *busWin = as<config::SerialComWindow>(w)) {
        return {busWin->core().Timer1.interval()};
    }
    return {};
}

// How long the table watches the meter once the closed window's handler has
// returned: two and a half of its longest timer period, so that a tick after
// the close is seen, and at least a second for what the close left queued.
int quietAfterClose(const QList<int> &periods) {
    const int longest = periods.isEmpty() ? 0 : *std::max_element(periods.begin(), periods.end());
    return std::max(1000, longest * 5 / 2);
}

QList<std::pair<const char *, CloseRow>> closeRows() {
    using Row = CloseRow;
    const int flowPoint5 = 1;  // curve 1's grid column of the flows
    return {
        {"parameter table, reply wait",
         Row{WindowNames::ParamTable, paramTable, Wait::Reply, "R 050",
             [](Rig &, QWidget *w) { tableCore(w).displayClicked(); }}},
        {"parameter table, pause", Row{WindowNames::ParamTable, paramTable, Wait::Pause, "",
                                       [](Rig &, QWidget *w) { tableCore(w).displayClicked(); }}},
        {"parameter table, input box", Row{WindowNames::ParamTable, paramTable, Wait::Prompt, "",
                                           [](Rig &rig, QWidget *w) {
                                               rig.prompts().expectInput("5", "Enter Value");
                                               tableCore(w).tableClicked(
                                                   paramtable::ParamTableCore::gridRow(102),
                                                   paramtable::ParamTableCore::kValueColumn);
                                           }}},
        {"curve window, reply wait", Row{WindowNames::CalCurve1, curve1, Wait::Reply, "S 069 99.5",
                                         [=](Rig &rig, QWidget *w) {
                                             rig.prompts().expectInput("99.5");
                                             as<config::CurveWindow>(w)->core().cellClicked(
                                                 5, flowPoint5);
                                         }}},
        {"curve window, pause",
         Row{WindowNames::CalCurve1, curve1, Wait::Pause, "",
             [](Rig &, QWidget *w) { as<config::CurveWindow>(w)->Check_Print->press(); }}},
        {"curve window, input box", Row{WindowNames::CalCurve1, curve1, Wait::Prompt, "",
                                        [=](Rig &rig, QWidget *w) {
                                            rig.prompts().expectInput("99.5");
                                            as<config::CurveWindow>(w)->core().cellClicked(
                                                5, flowPoint5);
                                        }}},
        {"chart window, reply wait",
         Row{WindowNames::Chart1, chart1, Wait::Reply, "R 0",
             [](Rig &, QWidget *w) { as<charts::ChartSetupWindow>(w)->UpdateChart(); }}},
        {"zero check, reply wait", Row{WindowNames::ZeroCheck, zeroCheck, Wait::Reply, "R 268",
                                       startZeroCheck, zeroCheckLogged}},
        {"zero check, procedure wait", Row{WindowNames::ZeroCheck, zeroCheck, Wait::Procedure,
                                           "R 268", startZeroCheck, zeroCheckLogged}},
        {"zero check, box",
         Row{WindowNames::ZeroCheck, zeroCheck, Wait::Prompt, "", startZeroCheck, zeroCheckLogged}},
        {"zero check, held Browse, shown again",
         Row{.window = WindowNames::ZeroCheck,
             .make = zeroCheck,
             .wait = Wait::Reply,
             .after = "R 268",
             .start = startZeroCheck,
             .ranOn = zeroCheckLogged,
             .heldClick = [](QWidget *w) { as<verify::ZeroCheckWindow>(w)->Check_Browse->press(); },
             .shownAgain = true}},
        {"zero check, file window",
         Row{WindowNames::ZeroCheck, zeroCheck, Wait::FileWindow, "",
             [](Rig &rig, QWidget *w) {
                 closeInFileWindow(
                     rig, [w] { as<verify::ZeroCheckWindow>(w)->Check_Browse->press(); },
                     settingsFile(rig, "chosen log.txt"));
             },
             [](Rig &rig) {
                 return shared::flags().VerifyLogFilename == settingsFile(rig, "chosen log.txt");
             }}},
        {"data logger, reply wait",
         Row{WindowNames::DataLogger, dataLogger, Wait::Reply, "R 0",
             [](Rig &, QWidget *w) {
                 // The preview's refresh reads the flow within a second.
                 as<logger::DataLoggerWindow>(w)->choiceBoxes[1]->click();
                 platform::pumpUntil([w] { return w->isHidden(); }, 5000);
             }}},
        {"data logger, box", Row{WindowNames::DataLogger, dataLogger, Wait::Prompt, "",
                                 [](Rig &rig, QWidget *w) {
                                     rig.prompts().expectMessage(Answer::Ok,
                                                                 "choose at least one parameter");
                                     as<logger::DataLoggerWindow>(w)->Check_DataLogEnable->press();
                                 }}},
        {"data logger, file window",
         Row{WindowNames::DataLogger, dataLogger, Wait::FileWindow, "",
             [](Rig &rig, QWidget *w) {
                 closeInFileWindow(
                     rig,
                     [w] { as<logger::DataLoggerWindow>(w)->Check_excel_file_select->press(); },
                     settingsFile(rig, "log.xlsx"));
             }}},
        {"user configuration, reply wait", Row{WindowNames::UserConfigure, userWindow, Wait::Reply,
                                               "S 029", setUserCutoff, nullptr, userReady}},
        {"user configuration, pause",
         Row{WindowNames::UserConfigure, userWindow, Wait::Pause, "",
             [](Rig &, QWidget *w) { userCore(w).listChanged(config::Ctl::Combo_namur, 2); },
             nullptr, userReady}},
        {"user configuration, input box", Row{WindowNames::UserConfigure, userWindow, Wait::Prompt,
                                              "", setUserCutoff, nullptr, userReady}},
        {"user configuration, re-read after a list choice",
         Row{WindowNames::UserConfigure, userWindow, Wait::Reply, "R 127", chooseUserNamur, nullptr,
             userReady}},
        {"user configuration, held Reset Total, page timer on",
         Row{WindowNames::UserConfigure, userWindow, Wait::Reply, "R 127", chooseUserNamur, nullptr,
             userLive, QStringList(), clickOn(config::Ctl::Check_reset_total)}},
        {"user configuration, held Cutoff",
         Row{WindowNames::UserConfigure, userWindow, Wait::Reply, "R 127", chooseUserNamur, nullptr,
             userReady, QStringList(), clickOn(config::Ctl::Text_cutoff)}},
        {"user configuration, Cutoff held in an earlier wait",
         Row{.window = WindowNames::UserConfigure,
             .make = userWindow,
             .wait = Wait::Reply,
             .after = "R 127",
             .start =
                 [](Rig &rig, QWidget *w) {
                     rig.prompts().expectInput("3", "Enter Cutoff");
                     chooseUserNamur(rig, w);
                 },
             .ready = userReady,
             .heldClick = clickOn(config::Ctl::Text_cutoff),
             .heldIn = "R 032",
             .clickSends = {"S 029  3"}}},
        {"user configuration, closed before its load",
         Row{WindowNames::UserConfigure, userWindow, Wait::BeforeLoad, "", closeBeforeLoad}},
        {"field bus, reply wait", Row{WindowNames::SerialCom, fieldBus, Wait::Reply, "S 039",
                                      setBusAddress, nullptr, fieldBusReady}},
        {"field bus, input box", Row{WindowNames::SerialCom, fieldBus, Wait::Prompt, "",
                                     setBusAddress, nullptr, fieldBusReady}},
        {"factory window, reply wait",
         Row{WindowNames::FactoryConfigure, factoryWindow, Wait::Reply, "S 029", setFactoryCutoff,
             nullptr, factoryReady, kUserLogin}},
        {"factory window, load's pause",
         Row{WindowNames::FactoryConfigure, factoryWindow, Wait::Pause, "",
             [](Rig &, QWidget *w) {
                 // The load, queued after the show, waits first on its delay timer.
                 platform::pumpUntil([w] { return w->isHidden(); }, 5000);
             },
             nullptr, nullptr, kUserLogin}},
        {"factory window, input box",
         Row{WindowNames::FactoryConfigure, factoryWindow, Wait::Prompt, "", setFactoryCutoff,
             nullptr, factoryReady, kUserLogin}},
        {"factory window, re-read after a list choice",
         Row{WindowNames::FactoryConfigure, factoryWindow, Wait::Reply, "R 127", chooseFactoryInput,
             nullptr, factoryReady, kUserLogin}},
        {"factory window, held Reset Total",
         Row{WindowNames::FactoryConfigure, factoryWindow, Wait::Reply, "R 127", chooseFactoryInput,
             nullptr, factoryReady, kUserLogin, clickOn(factory::Ctl::Check_reset_total)}},
        {"simulation, reply wait",
         Row{WindowNames::Simulation, simulationWindow, Wait::Reply, "S 100", startSimulation,
             nullptr, simulationReady, kUserLogin}},
        {"simulation, held value box",
         Row{WindowNames::Simulation, simulationWindow, Wait::Reply, "S 100", startSimulation,
             nullptr, simulationReady, kUserLogin, clickOn(config::SimCtl::txtFlow)}},
        {"simulation, closed before its load",
         Row{WindowNames::Simulation, simulationWindow, Wait::BeforeLoad, "", closeBeforeLoad}},
        {"factory window, file window",
         Row{WindowNames::FactoryConfigure, factoryWindow, Wait::FileWindow, "",
             [](Rig &rig, QWidget *w) {
                 closeInFileWindow(
                     rig, [w] { factoryCore(w).clicked(factory::Ctl::Check_save_cfg); },
                     settingsFile(rig, "factory backup.txt"));
             },
             nullptr, factoryReady, kUserLogin}},
        {"password dialog, reply wait",
         Row{WindowNames::PasswordEntry, passwordDialog, Wait::Reply, "S 024",
             [](Rig &, QWidget *w) {
                 auto *dialog = as<mainwindow::PasswordDialog>(w);
                 dialog->Text_Password->setText(test::MeterFixture::kUserPassword);
                 dialog->CheckPassword();
             }}},
    };
}

// A prompt service that closes the window when the next box or input is
// asked (as the user would while it is open), then lets the script answer.
class CloseAtBox : public platform::PromptService {
public:
    CloseAtBox(test::ScriptedPrompts &inner, std::function<void()> close)
        : inner_(inner), close_(std::move(close)), guard_(*this) {}
    Answer message(const QString &text, const QString &title, platform::Buttons buttons,
                   platform::Icon icon) override {
        closeOnce();
        return inner_.message(text, title, buttons, icon);
    }
    platform::InputAnswer input(const QString &prompt, const QString &title,
                                const QString &defaultText, bool masked) override {
        closeOnce();
        return inner_.input(prompt, title, defaultText, masked);
    }
    platform::FileChoice chooseFile(const QString &defaultPath) override {
        return inner_.chooseFile(defaultPath);
    }
    platform::PrintOutcome print(const platform::PrintDocument &document) override {
        return inner_.print(document);
    }

private:
    void closeOnce() {
        if (std::function<void()> close = std::exchange(close_, nullptr)) {
            close();
        }
    }
    test::ScriptedPrompts &inner_;
    std::function<void()> close_;
    test::PromptServiceGuard guard_;
};

// What the close saw, checked once the handler has returned.
struct AtClose {
    bool closed = false;
    bool hidden = false;
    bool registryAsRuled = false;
    bool aliveInTheWait = false;
    bool exchangeRunning = false;
    int handlers = 0;  // the window's handlers running when the close came
    int held = 0;      // user actions held when the close came
    qsizetype sent = 0;
    QList<int> timerPeriods;  // the window's own timers then
};

QString listed(const QStringList &lines) {
    return u'[' + lines.join(QStringLiteral(", ")) + u']';
}

}  // namespace

class TstCloseRule : public QObject {
    Q_OBJECT

private slots:
    void closeDuringAWait_data();
    void closeDuringAWait();
};

void TstCloseRule::closeDuringAWait_data() {
    QTest::addColumn<int>("row");
    const auto rows = closeRows();
    for (int i = 0; i < rows.size(); ++i) {
        QTest::newRow(rows[i].first) << i;
    }
}

void TstCloseRule::closeDuringAWait() {
    QFETCH(int, row);
    const CloseRow r = closeRows().at(row).second;
    Rig rig;
    QVERIFY(rig.bench.fixture.isValid());
    ui::windows().registerFactory(r.window, r.make);
    const auto unregister = qScopeGuard([&r] {
        ui::windows().unregisterWindow(r.window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    QVERIFY(ui::windows().show(r.window));
    QPointer<QWidget> w = ui::windows().loaded(r.window);
    QVERIFY(w != nullptr && w->isVisible());
    auto *top = qobject_cast<ui::TopLevelWindow *>(w.data());
    QVERIFY(top != nullptr);
    const bool letsFinish =
        top->life().closePolicy() == ui::WindowLife::ClosePolicy::LetHandlersFinish;
    QCOMPARE(letsFinish, bool(r.ranOn));
    if (r.ready) {
        QVERIFY(r.ready(rig, w));
        QVERIFY(w != nullptr && w->isVisible());
    }
    rig.prompts().clear();
    rig.bench.fixture.clearSent();

    AtClose at;
    rig.closeNow = [&] {
        if (at.closed || w.isNull()) {
            return;
        }
        at.closed = true;
        at.sent = rig.bench.fixture.sent().size();
        at.exchangeRunning = link::exchangeRunning();
        at.handlers = top->life().runningHandlers();
        at.timerPeriods = ownTimerPeriods(w);
        if (r.heldClick && r.heldIn.isEmpty()) {
            r.heldClick(w);
        }
        at.held = ui::UserActionGate::heldCount();
        pressCloseBox(w);
        at.hidden = !w->isVisible();
        QWidget *registered = ui::windows().loaded(r.window);
        at.registryAsRuled = letsFinish ? registered == w : registered == nullptr;
        if (r.shownAgain) {
            QVERIFY(ui::windows().show(r.window));  // a route to it
        }
        // A handler of it is on the stack: whatever was left for deleting goes
        // now, but not the window. (With none, the window may go at once.)
        if (at.handlers > 0) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            at.aliveInTheWait = !w.isNull() && top->life().runningHandlers() > 0;
        }
    };

    // The trigger of the row's wait, and of the click held in an earlier one.
    QList<QMetaObject::Connection> hooks;
    std::unique_ptr<CloseAtBox> atBox;
    platform::ClockTimer inPause;
    bool afterSeen = r.after.isEmpty();
    bool heldInSeen = r.heldIn.isEmpty();
    int heldEarlier = 0;  // user actions held once the earlier click came
    if (!r.after.isEmpty()) {
        // A late reply keeps the wait open long enough to close in.
        emu::FaultRule late;
        late.fault = emu::Fault::LateReply;
        late.param = r.after.section(u' ', 1, 1).toInt();
        late.lateMs = 60;  // within the reply time-out: no retry
        rig.bench.fixture.meter().addFault(late);
    }
    hooks << connect(&rig.bench.fixture.meter(), &emu::MeterEmulator::lineReceived, this,
                     [&](const QString &line) {
                         if (!heldInSeen && line.startsWith(r.heldIn)) {
                             heldInSeen = true;
                             r.heldClick(w);
                             heldEarlier = ui::UserActionGate::heldCount();
                         }
                         if (afterSeen || !line.startsWith(r.after)) {
                             return;
                         }
                         afterSeen = true;
                         if (r.wait == Wait::Reply) {
                             platform::ClockTimer::singleShot(0, this, [&] { rig.closeNow(); });
                         }
                     });
    switch (r.wait) {
        case Wait::Pause:
        case Wait::Procedure:
            // A turn of the event loop inside the handler while no exchange
            // runs: its pause.
            connect(&inPause, &platform::ClockTimer::timeout, this, [&] {
                if (afterSeen && !w.isNull() && top->life().runningHandlers() > 0 &&
                    !link::exchangeRunning()) {
                    rig.closeNow();
                }
            });
            inPause.start(5);
            break;
        case Wait::Prompt:
            atBox = std::make_unique<CloseAtBox>(rig.prompts(), [&] { rig.closeNow(); });
            break;
        case Wait::Reply:
        case Wait::FileWindow:
        case Wait::BeforeLoad:
            break;
    }

    r.start(rig, w);
    QVERIFY2(at.closed, "the close never came in the wait");
    inPause.stop();
    for (const auto &c : hooks) {
        disconnect(c);
    }
    // The handler has returned (or returns once its run ends).
    QVERIFY(platform::pumpUntil([&] { return w.isNull() || top->life().runningHandlers() == 0; },
                                20000));
    const QStringList sent = rig.bench.fixture.sent();
    if (letsFinish) {
        QVERIFY(r.ranOn(rig));  // the run went on to its end
    } else {
        // What the meter got after the close, however long the window's
        // timers take to tick: the close's own requests alone.
        platform::pumpUntil([] { return false; }, quietAfterClose(at.timerPeriods));
        const QStringList sentAfterClose = rig.bench.fixture.sent().mid(at.sent);
        QVERIFY2(sentAfterClose == r.closeSends,
                 qPrintable(QStringLiteral("sent after the close: ") + listed(sentAfterClose) +
                            QStringLiteral(", the close's own: ") + listed(r.closeSends)));
    }
    QVERIFY(at.hidden);
    QVERIFY(at.registryAsRuled);
    if (r.wait == Wait::BeforeLoad) {
        QCOMPARE(at.handlers, 0);
    } else {
        QVERIFY2(at.handlers > 0, "no handler of the window ran when the close came");
        QVERIFY2(at.aliveInTheWait, "the window was deleted while its handler ran");
    }
    QCOMPARE(at.exchangeRunning, r.wait == Wait::Reply);
    if (!r.heldIn.isEmpty()) {
        // Held in that wait, it ran as the exchange returned, before the
        // handler's next request and before the close.
        QCOMPARE(heldEarlier, 1);
        const QStringList beforeClose = sent.mid(0, at.sent);
        const auto heldAt =
            std::find_if(beforeClose.begin(), beforeClose.end(),
                         [&r](const QString &line) { return line.startsWith(r.heldIn); });
        QVERIFY(heldAt != beforeClose.end());
        const QStringList next =
            beforeClose.mid(qsizetype(heldAt - beforeClose.begin()) + 1, r.clickSends.size());
        QVERIFY2(
            next == r.clickSends,
            qPrintable(QStringLiteral("after ") + *heldAt + QStringLiteral(", before the close: ") +
                       listed(next) + QStringLiteral(", the click held in its wait sends: ") +
                       listed(r.clickSends)));
    }
    QCOMPARE(at.held, r.heldClick && r.heldIn.isEmpty() ? 1 : 0);
    QCOMPARE(ui::UserActionGate::heldCount(), 0);
    QCOMPARE(rig.prompts().remaining(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (r.shownAgain) {
        // Shown again, it stays; closed while idle, it goes at once.
        QVERIFY(w != nullptr && w->isVisible());
        QVERIFY(ui::windows().loaded(r.window) == w);
        pressCloseBox(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY2(w.isNull(), "the window outlived its close");
    QVERIFY(ui::windows().loaded(r.window) == nullptr);
}

QTEST_MAIN(TstCloseRule)
#include "tst_close_rule.moc"
