// The user configuration window itself, offscreen against the meter
// emulator: routing code 8, the load and first activation, the buttons and
// value boxes, and the close while handlers still wait for the meter (hidden
// and released at once, nothing more sent after the exchange under way).

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "ConfigTestSupport.h"
#include "UserWindowSupport.h"
#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "support/MainWindowStarter.h"
#include "support/UserInput.h"
#include "support/Waits.h"
#include "ui/PushCheckButton.h"
#include "ui/TopLevelWindow.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::config;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

const QString kUser = test::MeterFixture::kUserPassword;

// A window of a later part of the program, as a button would show it.
void plugIn(const QString &name) {
    windows().registerFactory(name, [name] {
        auto *w = new QWidget;
        w->setObjectName(name);
        w->resize(200, 100);
        return w;
    });
}

}  // namespace

class ConfigWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void routeOpensTheWindow();
    void designedPlaces_data();
    void designedPlaces();
    void accessLevelGates_data();
    void accessLevelGates();
    void passwordLevel_data();
    void passwordLevel();
    void openingEchoesOnlyTheUnguardedLists_data();
    void openingEchoesOnlyTheUnguardedLists();
    void failedCodeReadSendsNothing_data();
    void failedCodeReadSendsNothing();
    void valueBoxClicks();
    void userListChoice();
    void unitReadBack_data();
    void unitReadBack();
    void buttons();
    void closeWhileRunning_data();
    void closeWhileRunning();
    void closeFromCode();
    void secondPickWhileTheFirstGoesOut();
    void pickDuringTheRefreshsReadOfItsList_data();
    void pickDuringTheRefreshsReadOfItsList();
    void pickPutBackWhileTheWindowLoads_data();
    void pickPutBackWhileTheWindowLoads();
    void keysStayWithTheClickedList_data();
    void keysStayWithTheClickedList();

private:
    ConfigureWindow *openWindow();
    // Calls action once, when the meter receives the line.
    void onLine(const QString &line, std::function<void()> action);

    std::unique_ptr<test::MeterFixture> meter_;
    QList<QMetaObject::Connection> hooks_;
};

void ConfigWindowTest::init() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    windows().registerWindow<ConfigureWindow>(WindowNames::UserConfigure);
}

void ConfigWindowTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    for (const QString &name : {WindowNames::UserConfigure, WindowNames::SerialCom,
                                WindowNames::Display, WindowNames::CalCurve1}) {
        windows().unregisterWindow(name);
    }
    platform::pumpUntil([] { return false; }, 50);
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

ConfigureWindow *ConfigWindowTest::openWindow() {
    return test::openUserWindow(*meter_);
}

void ConfigWindowTest::onLine(const QString &line, std::function<void()> action) {
    hooks_ << test::onLine(meter_->meter(), this, line, std::move(action));
}

void ConfigWindowTest::routeOpensTheWindow() {
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(*meter_, test::MainTimer::Running);
    QVERIFY(main);
    shared::access().PasswordAccepted = true;
    shared::access().EnteredPassword = kUser;
    meter_->clearSent();
    main->Check_cfg->press();
    QPointer<ConfigureWindow> w =
        qobject_cast<ConfigureWindow *>(windows().loaded(WindowNames::UserConfigure));
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(
        platform::pumpUntil([&] { return w->core().loaded() && !w->core().ConfigLoading; }, 20000));
    for (int ctl = 0; ctl < Ctl::Count; ++ctl) {
        QVERIFY2(w->control(ctl) != nullptr, qPrintable(QString::number(ctl)));
    }
    QCOMPARE(w->windowTitle(), shared::VersionCaption() + " Configure");
    QCOMPARE(w->size(), QSize(1155, 688));
    QCOMPARE(meter_->sent().value(0), "R 017");
    QVERIFY(shared::flags().MainPollPaused);
    QCOMPARE(w->controlText(Ctl::lblPasswordLevel), "Level 1");
    QVERIFY(w->control(Ctl::Check_Print_Form)->isHidden());
    QVERIFY(!w->control(Ctl::Check_Print_Form)->isEnabled());
    QVERIFY(w->control(Ctl::frmLevel2Password)->isHidden());
    QVERIFY(w->control(Ctl::Command_exit)->isHidden());
    QVERIFY(w->control(Ctl::Frame13)->isHidden());
    QVERIFY(w->control(Ctl::lblParmProgress)->isHidden());
    QVERIFY(!w->controlShown(Ctl::lbl_wait_msg));
    QCOMPARE(w->core().Timer_page_update.interval(), 750);
    // The main window blanks its values while the window is open.
    QVERIFY(platform::pumpUntil([&] { return main->TxtFlow->text() == "      "; }, 3000));
    // The live values come every 750 ms.
    QVERIFY(platform::pumpUntil([&] { return w->core().pageTickCount() >= 2; }, 5000));
    QVERIFY(w->controlText(Ctl::Text_flo_eng).endsWith(" SCFM"));

    // A second route only brings it to the front.
    meter_->clearSent();
    main->Check_cfg->press();
    QCOMPARE(windows().loaded(WindowNames::UserConfigure), w.data());
    platform::pumpUntil([] { return false; }, 300);
    QVERIFY(!meter_->sent().contains("R 017"));
    QVERIFY(!meter_->sent().contains("R 029"));

    // The close: the window goes, the main window polls again.
    w->button(Ctl::Command_exit)->click();
    QVERIFY(w->core().ConfigClosing);
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 5000));
    QVERIFY(!shared::flags().MainPollPaused);
    QVERIFY(windows().loaded(WindowNames::UserConfigure) == nullptr);
    QVERIFY(platform::pumpUntil([&] { return main->TxtFlow->text().contains("SCFM"); }, 3000));
    main->tmrCharts().setEnabled(false);
    main.reset();
}

void ConfigWindowTest::accessLevelGates_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("shown");
    QTest::newRow("level 1") << 1 << false << false;
    QTest::newRow("level 2") << 2 << false << true;
    QTest::newRow("level 3") << 3 << false << true;
    QTest::newRow("no answer") << 2 << true << false;
}

void ConfigWindowTest::accessLevelGates() {
    QFETCH(int, level);
    QFETCH(bool, silent);
    QFETCH(bool, shown);
    meter_->model().setAccessLevel(level);
    if (silent) {
        meter_->meter().addFault({emu::Fault::NoReply, 1, 17});
    }
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QCOMPARE(shared::access().AccessLevel, silent ? 0 : level);
    QCOMPARE(!w->control(Ctl::Check_kfactor_table)->isHidden(), shown);
    QCOMPARE(w->controlShown(Ctl::Label_kfact), shown);
    QCOMPARE(w->controlShown(Ctl::Text_kfact), shown);
    // The K factor is read either way.
    QVERIFY(meter_->sent().contains("R 231"));
}

void ConfigWindowTest::passwordLevel_data() {
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the default user password") << "Abc9"
                                               << "Abc9"
                                               << "Level 1";
    QTest::newRow("letter case differs") << "Abc9"
                                         << "abc9"
                                         << "Level 2";
    QTest::newRow("a trailing blank") << "Abc9"
                                      << "Abc9 "
                                      << "Level 2";
    QTest::newRow("none known") << "Abc9"
                                << "-"
                                << "Level 2";
    QTest::newRow("no code configured") << ""
                                        << ""
                                        << "Level 2";
}

void ConfigWindowTest::passwordLevel() {
    QFETCH(QString, userCode);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    QVERIFY(meter_->writeAccessCodes(test::MeterFixture::kFactoryCode, userCode,
                                     test::MeterFixture::kFieldServiceCode,
                                     test::MeterFixture::kSheetPassword));
    shared::access().EnteredPassword = entered;
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->controlText(Ctl::lblPasswordLevel), shown);
}

void ConfigWindowTest::openingEchoesOnlyTheUnguardedLists_data() {
    QTest::addColumn<QString>("curveType");
    QTest::addColumn<QStringList>("sets");
    QTest::newRow("one temperature curve") << "0" << QStringList{"S 216 0", "S 249 0"};
    QTest::newRow("two gas curves") << "3" << QStringList{"S 216 3", "S 211 1", "S 249 2"};
}

void ConfigWindowTest::openingEchoesOnlyTheUnguardedLists() {
    QFETCH(QString, curveType);
    QFETCH(QStringList, sets);
    emu::MeterModel &m = meter_->model();
    m.setParam(216, curveType);
    m.setParam(211, "1");
    m.setParam(249, curveType == "3" ? "2" : "0");
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), sets);
    QCOMPARE(m.param(216), curveType);
    QCOMPARE(m.param(211), "1");
    // Every list shows the meter's code; the pulse option the main window's.
    QCOMPARE(w->list(Ctl::Combo_curve_type)->currentIndex(), curveType.toInt());
    QCOMPARE(w->list(Ctl::Combo_namur)->currentIndex(), m.param(249).toInt());
    QCOMPARE(w->list(Ctl::cmbOutputSelect)->currentIndex(), 1);
    QCOMPARE(w->list(Ctl::Combo_flo_unit)->currentText(), "SCFM");
    QCOMPARE(w->list(Ctl::Combo_press_unit)->currentText(), "PSIA");
    QCOMPARE(w->list(Ctl::cmbFrequencyOutput)->currentIndex(), 0);
    QVERIFY(w->box(Ctl::Text_maxfreq)->isEnabled());
    QVERIFY(!w->box(Ctl::Text_pu)->isEnabled());
    QCOMPARE(!w->list(Ctl::Combo_curve_select)->isHidden(), curveType == "3");
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void ConfigWindowTest::failedCodeReadSendsNothing_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QStringList>("sets");
    QTest::newRow("216") << 216 << QStringList{"S 249 0"};
    QTest::newRow("249") << 249 << QStringList{"S 216 2"};
}

void ConfigWindowTest::failedCodeReadSendsNothing() {
    QFETCH(int, param);
    QFETCH(QStringList, sets);
    meter_->model().setParam(216, "2");
    meter_->model().setParam(249, "0");
    if (param == 216) {
        meter_->model().setParam(216, "0");
    }
    meter_->meter().addFault({emu::Fault::NoReply, 1, param});
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), sets);
    const int ctl = param == 216 ? Ctl::Combo_curve_type : Ctl::Combo_namur;
    QCOMPARE(w->list(ctl)->currentIndex(), -1);
    QCOMPARE(w->list(ctl)->currentText(), listDesignText(ctl));
    if (param == 216) {
        QCOMPARE(shared::meter().CurveType, 0);
    }
}

void ConfigWindowTest::valueBoxClicks() {
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    // A click in the box runs its setter.
    meter_->prompts().expectInput("3", "Enter Cutoff in selected flow unit");
    meter_->clearSent();
    QTest::mouseClick(w->box(Ctl::Text_cutoff), Qt::LeftButton);
    QVERIFY(meter_->sent().contains("S 029  3"));
    QCOMPARE(w->box(Ctl::Text_cutoff)->text(), " 3 SCFM");
    // Typing changes nothing; a disabled box gets no click.
    QVERIFY(w->box(Ctl::Text_cutoff)->isReadOnly());
    QVERIFY(!w->box(Ctl::Text_pu)->isEnabled());
    QTest::mouseClick(w->box(Ctl::Text_pu), Qt::LeftButton);
    QCOMPARE(meter_->prompts().requests.size(), 1);
}

void ConfigWindowTest::userListChoice() {
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    meter_->clearSent();
    w->list(Ctl::Combo_input_select)->setCurrentIndex(2);  // as the user chooses it
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), QStringList{"S 107 2"});
    QCOMPARE(meter_->model().param(107), "2");
    QVERIFY(w->list(Ctl::Combo_input_select)->isEnabled());
    meter_->clearSent();
    w->list(Ctl::Combo_temp_unit)->setCurrentIndex(1);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), QStringList{"S 38 1"});
    QVERIFY(w->box(Ctl::Text_ref_temp)->text().endsWith("Deg C"));
}

void ConfigWindowTest::unitReadBack_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("silent");    // the unit code whose read goes unanswered; -1: none
    QTest::addColumn<bool>("refused");  // the meter keeps its old code
    QTest::addColumn<QStringList>("sets");
    const int flow = Ctl::Combo_flo_unit;
    const int temp = Ctl::Combo_temp_unit;
    const int press = Ctl::Combo_press_unit;
    QTest::newRow("Flow Units, its read-back unanswered")
        << flow << 1 << 22 << false << QStringList{"S 22 1"};
    QTest::newRow("Temp. Units, its read-back unanswered")
        << temp << 1 << 38 << false << QStringList{"S 38 1"};
    QTest::newRow("Pressure Units, its read-back unanswered")
        << press << 2 << 36 << false << QStringList{"S 36 2"};
    QTest::newRow("Temp. Units, the flow code unanswered: none read")
        << temp << 1 << 22 << false << QStringList{"S 38 1"};
    QTest::newRow("Flow Units refused: back to the meter's")
        << flow << 1 << -1 << true << QStringList{"S 22 1", "S 22 0"};
    QTest::newRow("Temp. Units refused")
        << temp << 1 << -1 << true << QStringList{"S 38 1", "S 38 0"};
    QTest::newRow("Pressure Units refused")
        << press << 2 << -1 << true << QStringList{"S 36 2", "S 36 1"};
}

// A unit code that could not be read back is not the meter's: the list keeps
// the user's pick, nothing more is sent, "No response detected" says so, and
// the unit names stay those last read (no box carries them meanwhile);
// refreshes read the code again and leave the list until it is read. A
// meter that answers with its old code puts the list back to it, and that
// code is sent once more.
void ConfigWindowTest::unitReadBack() {
    QFETCH(int, list);
    QFETCH(int, pick);
    QFETCH(int, silent);
    QFETCH(bool, refused);
    QFETCH(QStringList, sets);
    const int prm = listParam(list);
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QComboBox *combo = w->list(list);
    const int old = combo->currentIndex();
    QCOMPARE(old, meter_->model().param(prm).toInt());
    QVERIFY(old != pick);
    const shared::CurrentUnits before = shared::currentUnits();
    if (refused) {
        meter_->model().setRequiredLevel(prm, emu::MeterModel::kReadOnly);
    } else {
        emu::FaultRule unanswered{emu::Fault::NoReply, 1, silent};
        unanswered.verb = 'R';
        meter_->meter().addFault(unanswered);
        meter_->prompts().expectMessage(test::Answer::Ok, "No response detected");
    }
    meter_->clearSent();
    combo->setCurrentIndex(pick);  // as the user picks it
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), sets);
    const int meterCode = refused ? old : pick;
    QCOMPARE(meter_->model().param(prm).toInt(), meterCode);
    QCOMPARE(combo->currentIndex(), meterCode);
    QCOMPARE(meter_->prompts().remaining(), 0);
    for (int ctl : {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit}) {
        QVERIFY(w->list(ctl)->isEnabled());
    }
    if (refused) {
        return;
    }
    const shared::CurrentUnits &u = shared::currentUnits();
    QCOMPARE((QStringList{u.FlowUnitName, u.TempUnitName, u.PressUnitName}),
             (QStringList{before.FlowUnitName, before.TempUnitName, before.PressUnitName}));

    // The meter answers again: the next refresh reads the code, the pick's,
    // and sends nothing.
    meter_->meter().clearFaults();
    meter_->clearSent();
    w->core().UpdateCfgScreen();
    QCOMPARE(combo->currentIndex(), pick);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), QStringList{});
    // Once it is read, a refresh shows the meter's code (changed at the meter
    // meanwhile), whose handler sends that code back as a refresh's
    // selection does.
    meter_->model().setParam(prm, QString::number(old));
    shared::UpdateUnits();
    w->core().UpdateCfgScreen();
    QCOMPARE(combo->currentIndex(), old);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "),
             QStringList{QStringLiteral("S %1 %2").arg(prm).arg(old)});
}

void ConfigWindowTest::buttons() {
    meter_->model().setAccessLevel(2);
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    // Windows not plugged in: nothing happens, the window stays usable.
    w->controlAs<ui::PushCheckButton>(Ctl::Check_rs485)->press();
    w->controlAs<ui::PushCheckButton>(Ctl::Check_display)->press();
    w->controlAs<ui::PushCheckButton>(Ctl::Check_kfactor_table)->press();
    QVERIFY(w->QWidget::isEnabled());
    plugIn(WindowNames::SerialCom);
    plugIn(WindowNames::Display);
    plugIn(WindowNames::CalCurve1);
    w->controlAs<ui::PushCheckButton>(Ctl::Check_rs485)->press();
    QVERIFY(windows().loaded(WindowNames::SerialCom)->isVisible());
    w->controlAs<ui::PushCheckButton>(Ctl::Check_kfactor_table)->press();
    QVERIFY(windows().loaded(WindowNames::CalCurve1)->isVisible());
    QVERIFY(w->QWidget::isEnabled());
    w->controlAs<ui::PushCheckButton>(Ctl::Check_display)->press();
    QWidget *display = windows().loaded(WindowNames::Display);
    QVERIFY(display->isVisible());
    QVERIFY(display->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!w->QWidget::isEnabled());
    QVERIFY(qAbs(display->frameGeometry().center().x() - w->frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(display->frameGeometry().center().y() - w->frameGeometry().center().y()) <= 2);
    w->QWidget::setEnabled(true);
    // Reset Total: at once, no confirmation.
    meter_->clearSent();
    w->controlAs<ui::PushCheckButton>(Ctl::Check_reset_total)->press();
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), QStringList{"S 57 2"});
    meter_->prompts().expectMessage(test::Answer::Cancel, "re-calculate and set the CRC");
    w->controlAs<ui::PushCheckButton>(Ctl::Check_Set_Database_CRC)->press();
    QVERIFY(!meter_->sent().contains("S 57 159"));
}

void ConfigWindowTest::closeWhileRunning_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("trigger");  // "Exit" is clicked when the meter gets this line
    QTest::newRow("a page tick") << "tick"
                                 << "R 012";
    QTest::newRow("a setter") << "setter"
                              << "S 029  2";
    QTest::newRow("a list's refresh") << "list"
                                      << "R 035";
}

// "Exit" while a handler waits for the meter: the window is hidden and out
// of the registry at once, the exchange under way ends and nothing more is
// sent (no read-back, no more of the refresh, no page tick); the window goes
// once the handler has returned.
void ConfigWindowTest::closeWhileRunning() {
    QFETCH(QString, what);
    QFETCH(QString, trigger);
    QPointer<ConfigureWindow> w = openWindow();
    QVERIFY(w);
    // A meter at 9600 baud and a page tick due at every wait.
    meter_->meter().setPacing(true);
    w->core().Timer_page_update.setInterval(50);
    meter_->clearSent();
    bool closed = false;
    bool goneAtOnce = false;
    onLine(trigger, [&] {
        closed = true;
        w->button(Ctl::Command_exit)->click();
        goneAtOnce = w->isHidden() && windows().loaded(WindowNames::UserConfigure) == nullptr;
    });
    // As the user's, from the event loop (where the window's deferred delete
    // is taken).
    if (what == "setter") {
        meter_->prompts().expectInput("2");
        test::fromEventLoop([&] { QTest::mouseClick(w->box(Ctl::Text_cutoff), Qt::LeftButton); });
    } else if (what == "list") {
        test::fromEventLoop([&] { w->list(Ctl::Combo_namur)->setCurrentIndex(2); });
    }
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 15000));
    QVERIFY(closed);
    QVERIFY(goneAtOnce);
    platform::pumpUntil([] { return false; }, 1000);
    const QStringList sent = meter_->sent();
    QCOMPARE(sent.mid(sent.indexOf(trigger) + 1), QStringList());
    QVERIFY(!shared::flags().MainPollPaused);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    if (what == "setter") {
        QCOMPARE(meter_->model().param(29), "2");
    }
    // A new route makes a fresh window.
    QVERIFY(openWindow() != nullptr);
    QCOMPARE(meter_->sent().value(0), "R 017");
}

void ConfigWindowTest::closeFromCode() {
    // During the load's wait for the meter: the first activation never runs,
    // so the main window's polling is not left paused behind the closed window.
    QPointer<QWidget> loading;
    onLine("R 017", [&] {
        platform::ClockTimer::singleShot(0, this, [&] {
            if (loading) {
                loading->close();
            }
        });
    });
    QVERIFY(windows().show(WindowNames::UserConfigure));
    loading = windows().loaded(WindowNames::UserConfigure);
    QVERIFY(loading);
    QVERIFY(platform::pumpUntil([&] { return loading.isNull(); }, 5000));
    QVERIFY(!shared::flags().MainPollPaused);
    QVERIFY(!meter_->sent().contains("R 106"));  // nothing of the first activation

    QPointer<ConfigureWindow> w = openWindow();
    QVERIFY(w);
    w->close();
    QVERIFY(windows().loaded(WindowNames::UserConfigure) == nullptr);
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 1000));
    QVERIFY(!shared::flags().MainPollPaused);

    // While a setter waits for the meter: hidden at once, not deleted while
    // the setter runs (whatever is left for deleting goes in its wait), the
    // setter ends at its set (no read-back), and the window goes once it has
    // returned.
    w = openWindow();
    QVERIFY(w);
    bool aliveInTheSet = false;
    onLine("S 043  .07", [&] {
        platform::ClockTimer::singleShot(0, this, [&] {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInTheSet = !w.isNull() && w->isHidden() && w->core().life().runningHandlers() > 0;
        });
    });
    meter_->prompts().expectInput("0.07");
    test::fromEventLoop([&] { QTest::mouseClick(w->box(Ctl::Text_density), Qt::LeftButton); });
    QVERIFY(aliveInTheSet);
    const QStringList sent = meter_->sent();
    QVERIFY(sent.contains("S 043  .07"));
    QVERIFY(!sent.mid(sent.indexOf("S 043  .07")).contains("R 043"));
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 1000));
    QCOMPARE(meter_->model().param(43), "0.07");
}

// The boxes and lines whose places within their frame the design gives.
void ConfigWindowTest::designedPlaces_data() {
    QTest::addColumn<int>("ctl");
    QTest::addColumn<int>("left");  // twips within the frame
    QTest::addColumn<int>("top");
    QTest::newRow("Flow") << int(Ctl::Text_flo_eng) << 840 << 360;
    QTest::newRow("Total 2") << int(Ctl::Text_total2) << 840 << 1440;
    QTest::newRow("Temperature") << int(Ctl::Text_temp) << 4320 << 360;
    QTest::newRow("Elapsed Time 2") << int(Ctl::Text_elp2) << 4320 << 1440;
    QTest::newRow("TSI Amp") << int(Ctl::Text_tsv) << 7440 << 1080;
    QTest::newRow("first alarm line") << int(Ctl::lblAlarms0) << -1 << 360;
    QTest::newRow("last alarm line") << int(Ctl::lblAlarms0 + 5) << -1 << 2160;
    QTest::newRow("Max Frequency") << int(Ctl::Text_maxfreq) << 1320 << 720;
    QTest::newRow("Units Per Pulse") << int(Ctl::Text_up) << 1320 << 1800;
}

void ConfigWindowTest::designedPlaces() {
    QFETCH(int, ctl);
    QFETCH(int, left);
    QFETCH(int, top);
    QPointer<ConfigureWindow> w = openWindow();
    QVERIFY(w);
    const QWidget *control = w->control(ctl);
    QVERIFY(control != nullptr);
    const QPoint at = control->mapTo(control->parentWidget(), QPoint(0, 0));
    if (left >= 0) {
        QCOMPARE(at.x(), ui::pixelsFromTwips(left));
    }
    QCOMPARE(at.y(), ui::pixelsFromTwips(top));
    if (ctl >= Ctl::lblAlarms0 && ctl < Ctl::lblAlarms0 + 6) {
        QCOMPARE(control->width(), ui::pixelsFromTwips(3615));
    }
}

// During another window's read the user picks "CTC inp =Reset Total" and
// then "CTC inp =Curve Sel" in Digital Input: both picks are held. The first
// goes to the meter with the list off, so that the second is dropped: the
// list shows the first pick, which the meter got, and the window's refresh
// after it finds the list as the meter has it and sends nothing more.
void ConfigWindowTest::secondPickWhileTheFirstGoesOut() {
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QComboBox *input = w->list(Ctl::Combo_input_select);
    QCOMPARE(input->currentIndex(), 0);
    meter_->clearSent();
    int heldThen = -1;
    onLine("R 034", [&] {
        input->setCurrentIndex(1);  // as the user picks each
        input->setCurrentIndex(2);
        heldThen = ui::UserActionGate::heldCount();
    });
    QString reply;
    QVERIFY(link::MeterTransaction(link::readRequest(34), reply));  // another window's read
    QVERIFY(platform::pumpUntil(
        [&] { return ui::UserActionGate::heldCount() == 0 && input->isEnabled(); }, 10000));
    platform::pumpUntil([] { return false; }, 2000);  // every pick's work to its end
    QCOMPARE(heldThen, 2);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), QStringList{"S 107 1"});
    QCOMPARE(meter_->model().param(107), "1");
    QCOMPARE(input->currentIndex(), 1);
}

void ConfigWindowTest::pickDuringTheRefreshsReadOfItsList_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("read");  // the refresh's read of the list's code
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("prm");
    QTest::newRow("Namur") << int(Ctl::Combo_namur) << "R 249" << 2 << 249;
    QTest::newRow("digital input") << int(Ctl::Combo_input_select) << "R 107" << 1 << 107;
    QTest::newRow("digital output") << int(Ctl::cmbOutputSelect) << "R 243" << 0 << 243;
}

// The user picks an entry while the refresh reads the list's code: the pick
// goes to the meter as soon as that read has returned, before the refresh
// looks at its reply, which is then older than the pick. The refresh never
// puts the old code back, on the list or on the meter.
void ConfigWindowTest::pickDuringTheRefreshsReadOfItsList() {
    QFETCH(int, list);
    QFETCH(QString, read);
    QFETCH(int, pick);
    QFETCH(int, prm);
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QComboBox *box = w->list(list);
    QVERIFY(box->currentIndex() != pick);
    meter_->clearSent();
    onLine(read, [&] { box->setCurrentIndex(pick); });  // as the user picks it
    w->core().UpdateCfgScreen();
    platform::pumpUntil([] { return false; }, 2000);
    const QString set = QStringLiteral("S %1 %2").arg(prm).arg(pick);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), QStringList{set});
    QCOMPARE(meter_->model().param(prm), QString::number(pick));
    QCOMPARE(box->currentIndex(), pick);
}

void ConfigWindowTest::pickPutBackWhileTheWindowLoads_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("read");  // the opening's read of the list's code
    QTest::addColumn<int>("prm");
    QTest::addColumn<int>("pick");
    QTest::newRow("digital input") << int(Ctl::Combo_input_select) << "R 107" << 107 << 2;
    QTest::newRow("digital output") << int(Ctl::cmbOutputSelect) << "R 243" << 243 << 0;
}

// The user picks an entry each time the opening reads the list's code (the
// opening's list sets refresh the screen inside it, so it reads the code
// more than once): each pick is held, and runs once that read has returned,
// while the window still loads, where the list does not take it and nothing
// is sent. The picks went nowhere, so the code read is the meter's: the
// list shows it.
void ConfigWindowTest::pickPutBackWhileTheWindowLoads() {
    QFETCH(int, list);
    QFETCH(QString, read);
    QFETCH(int, prm);
    QFETCH(int, pick);
    meter_->model().setParam(prm, "1");
    QPointer<QComboBox> box;
    int picks = 0;
    bool allHeld = true;
    hooks_ << connect(
        &meter_->meter(), &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
            auto *w = qobject_cast<ConfigureWindow *>(windows().loaded(WindowNames::UserConfigure));
            if (line != read || w == nullptr || !w->core().ConfigLoading) {
                return;
            }
            box = w->list(list);
            box->setCurrentIndex(pick);  // as the user picks it
            allHeld = allHeld && ui::UserActionGate::holdsFor(box);
            ++picks;
        });
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    QVERIFY(box);
    platform::pumpUntil([] { return false; }, 1000);
    QVERIFY(picks >= 1);
    QVERIFY(allHeld);
    QCOMPARE(test::linesStartingWith(meter_->sent(), QStringLiteral("S %1").arg(prm)),
             QStringList());
    QCOMPARE(meter_->model().param(prm), "1");
    QCOMPARE(box->currentIndex(), 1);
}

void ConfigWindowTest::keysStayWithTheClickedList_data() {
    QTest::addColumn<int>("script");
    QTest::addColumn<QStringList>("sets");  // what the meter receives
    QTest::newRow("one pick behind a refresh") << 0 << QStringList{"S 249 1", "S 22 1"};
    QTest::newRow("two picks behind a refresh") << 1 << QStringList{"S 249 1", "S 22 1"};
    QTest::newRow("another window used while the lists are off") << 2 << QStringList{"S 22 1"};
    QTest::newRow("the held pick runs while another window is active")
        << 3 << QStringList{"S 249 1", "S 22 1", "S 22 2"};
}

// A meter that answers 50 ms late, the user's clicks and keys 0.2 s apart.
// The user chooses a Namur entry by keyboard, whose refresh then runs, and
// picks "Flow Units" by click, Down and Return, once or twice: the first
// pick is held behind the refresh, and while it goes to the meter the unit
// lists are off. Keys typed meanwhile go nowhere: never to the Namur list,
// which Qt would pass the focus to, also not once the window is activated
// again after another window was used; and the refresh never puts back the
// old unit over the user's held pick. Once the lists are on again, Flow Units
// has the focus back and its keys: a Down then moves it (the last row).
void ConfigWindowTest::keysStayWithTheClickedList() {
    QFETCH(int, script);
    QFETCH(QStringList, sets);
    ConfigureWindow *w = openWindow();
    QVERIFY(w);
    ui::TopLevelWindow other(QStringLiteral("Form_other"));
    other.resize(100, 100);
    other.show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    meter_->meter().setPacing(false, 50);
    QComboBox *namur = w->list(Ctl::Combo_namur);
    QComboBox *flow = w->list(Ctl::Combo_flo_unit);
    QCOMPARE(namur->currentIndex(), 0);
    QCOMPARE(flow->currentIndex(), 0);
    meter_->clearSent();

    test::InputScript user(w);
    const auto pickFlow = [&](int after) {
        user.click(after, flow).key(200, Qt::Key_Down).key(200, Qt::Key_Return);
    };
    const auto awayAndBack = [&](int after, int awayMs) {
        const auto activate = [](QWidget *window) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        };
        user.then(after, [&] { activate(&other); });
        user.then(awayMs, [&] { activate(w); });
        user.then(100, [&] { QCOMPARE(QApplication::activeWindow(), w); });
        user.key(0, Qt::Key_Down);
    };
    if (script != 2) {
        user.click(0, namur).key(200, Qt::Key_Down);
    }
    switch (script) {
        case 0:
            pickFlow(200);
            break;
        case 1:
            pickFlow(200);
            pickFlow(200);
            break;
        case 2:
            pickFlow(0);
            awayAndBack(100, 100);  // back while the lists are off
            break;
        default:
            pickFlow(200);
            awayAndBack(10, 10000);  // back once all work has ended
            break;
    }
    QVERIFY(test::waitFor([&] { return user.done(); }, 30000));
    platform::pumpUntil([] { return false; }, 5000);  // every pick's work to its end

    QVERIFY(flow->isEnabled());
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "), sets);
    QCOMPARE(meter_->model().param(249), sets.contains("S 249 1") ? "1" : "0");
    QCOMPARE(namur->currentIndex(), meter_->model().param(249).toInt());
    QCOMPARE(flow->currentIndex(), meter_->model().param(22).toInt());
    QCOMPARE(QApplication::focusWidget(), flow);  // back with the list once it is on again
}

QTEST_MAIN(ConfigWindowTest)
#include "tst_config_window.moc"
