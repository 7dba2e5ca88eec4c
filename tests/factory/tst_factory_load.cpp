// The factory window's core against the meter emulator, through a view of
// plain values: the load by meter model (the factory login, the backup list,
// the model's controls, the exchanges of its screen refresh), a load whose
// login gets no answer, and the close, also in the middle of the load.

#include <QtTest>
#include <functional>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryTables.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "support/Waits.h"

using namespace kestiva;
using namespace kestiva::factory;
using test::Answer;

namespace {

const QString kFactoryLogin = "S 024 " + test::MeterFixture::kFactoryCode;
const QString kUserLogin = "S 024 " + test::MeterFixture::kUserPassword;

// The controls that the load shows or hides by model.
const int kModelControls[] = {
    Ctl::Combo_curve_type,     Ctl::Text_adc24_cv,       Ctl::Text_rtd9_ratio,
    Ctl::Check_adc24_cal,      Ctl::Check_set_rtd_ratio, Ctl::Check_verify_RTD_ratio,
    Ctl::Check_rtd9_ratio_cal, Ctl::Frame_curve2_2gas,   Ctl::Text_2gs_20ma,
    Ctl::Text_2gs_4ma,         Ctl::Text_2gs_dns,
};
const QList<int> kCurveFrame = {Ctl::Frame_curve2_2gas, Ctl::Text_2gs_20ma, Ctl::Text_2gs_4ma,
                                Ctl::Text_2gs_dns};
const QList<int> kKx5Controls = {Ctl::Combo_curve_type,    Ctl::Text_adc24_cv,
                                 Ctl::Text_rtd9_ratio,     Ctl::Check_adc24_cal,
                                 Ctl::Check_set_rtd_ratio, Ctl::Check_verify_RTD_ratio,
                                 Ctl::Check_rtd9_ratio_cal};

QStringList numbers(int first, int last) {
    QStringList list;
    for (int n = first; n <= last; ++n) {
        list << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    }
    return list;
}

QStringList numbers(std::initializer_list<int> list) {
    QStringList out;
    for (int n : list) {
        out << numbers(n, n);
    }
    return out;
}

// The backup list as the window's design gives it, written out anew here.
QStringList baseList() {
    return numbers({22, 36, 38, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 37, 39,
                    40, 42, 43, 44, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56}) +
           numbers(60, 99) +
           numbers({102, 103, 104, 105, 107, 108, 109, 110, 111, 112, 113, 121, 122, 123, 124, 125,
                    126, 127});
}

QStringList kx5List() {
    return numbers(128, 211) + numbers({216, 227, 228, 229, 231, 232, 237, 240, 241, 243,
                                        245, 246, 249, 263, 264, 267, 270, 271, 272, 273});
}

}  // namespace

class FactoryLoadTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void loadByModel_data();
    void loadByModel();
    void unansweredLogin_data();
    void unansweredLogin();
    void closeSteps();
    void closeDuringLoad_data();
    void closeDuringLoad();
    void closeAtProgramEnd();
    void oneShotWaits();
    void choicesWhileLoading();

private:
    test::FactoryRig rig_;
    QList<QMetaObject::Connection> hooks_;
};

void FactoryLoadTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
}

void FactoryLoadTest::loadByModel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("curveType");
    QTest::addColumn<QStringList>("saveList");
    QTest::addColumn<QList<int>>("shown");  // of the model's controls
    QTest::addColumn<int>("exchanges");     // of one screen refresh
    const QStringList base = baseList();
    const QStringList kx4s = base + numbers(128, 210) + numbers({216, 231});
    const QStringList kx4g = base + numbers(128, 211) + numbers({216, 231});
    const QStringList k137 = base + numbers({137});
    QTest::newRow("no tag") << "XY9 1.00" << 0 << base << QList<int>{} << 44;
    QTest::newRow("KX4 V") << "KX4 V3.05" << 0 << k137 << QList<int>{} << 44;
    QTest::newRow("KX4 S") << "KX4 S3.04" << 0 << kx4s << QList<int>{} << 45;
    QTest::newRow("KX4 G") << "KX4 G3.05" << 0 << kx4g << kCurveFrame << 47;
    QTest::newRow("KX4 G.r") << "KX4 G.r3.05" << 0 << kx4g << kCurveFrame << 47;
    QTest::newRow("KX4 r") << "KX4 r3.05" << 3 << k137 << QList<int>{} << 44;
    QTest::newRow("Vr") << "KX4Vr3.04" << 0 << base << QList<int>{} << 44;
    QTest::newRow("KX5") << "KX5 3.10" << 0 << base + kx5List() << kKx5Controls << 50;
    QTest::newRow("KX5 V, curve type 3")
        << "KX5 V3.10" << 3 << base + kx5List() << kKx5Controls + kCurveFrame << 50;
    QTest::newRow("KX4B") << "KX4B 2.10" << 0 << base << QList<int>{} << 48;
    QTest::newRow("KX4B V2") << "KX4B V2.10" << 0 << base + kx5List() + numbers({277, 278, 279})
                             << QList<int>{Ctl::Combo_curve_type} << 48;
    QTest::newRow("KX4B V2, curve type 3")
        << "KX4B V2.10" << 3 << base + kx5List() + numbers({277, 278, 279})
        << QList<int>{Ctl::Combo_curve_type} + kCurveFrame << 48;
}

void FactoryLoadTest::loadByModel() {
    QFETCH(QString, version);
    QFETCH(int, curveType);
    QFETCH(QStringList, saveList);
    QFETCH(QList<int>, shown);
    QFETCH(int, exchanges);
    QVERIFY(rig_.start(version));
    shared::meter().CurveType = curveType;  // as the start-up read it
    QVERIFY(!rig_.view->mainTimer);         // the window's making stopped the main loop
    QVERIFY(rig_.load());
    QVERIFY(rig_.core->loadComplete());
    QCOMPARE(rig_.sent().value(0), kFactoryLogin);
    QCOMPARE(rig_.meter->model().accessLevel(), int(emu::kLevelFactory));
    QCOMPARE(rig_.core->CfgSaveList.split(u','), saveList);
    QVERIFY(!rig_.core->CfgSaveList.contains(u' '));
    for (int ctl : kModelControls) {
        QVERIFY2(rig_.view->controlShown(ctl) == shown.contains(ctl),
                 qPrintable(controlSpec(ctl).name));
    }
    QVERIFY(!rig_.core->FormLoading);
    QVERIFY(rig_.core->Timer1.isEnabled());
    rig_.core->Timer1.setEnabled(false);
    QVERIFY(!link::refreshPaused());
    QVERIFY(!rig_.view->mainTimer);
    QCOMPARE(shared::meter().CurveType, curveType);  // the refresh's "R 216" only shows it

    // A refresh past its guard: its exchanges, every one a read.
    QVERIFY(platform::pumpUntil([&] { return !rig_.core->Timer_page_Update.isEnabled(); }, 2000));
    rig_.meter->clearSent();
    rig_.core->UpdateCfgScreen();
    QCOMPARE(rig_.sent().size(), exchanges);
    QCOMPARE(test::linesStartingWith(rig_.sent(), "R "), rig_.sent());
}

void FactoryLoadTest::unansweredLogin_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(Answer::Ok);
    QTest::newRow("Cancel") << int(Answer::Cancel);
}

void FactoryLoadTest::unansweredLogin() {
    QFETCH(int, answer);
    QVERIFY(rig_.start("KX5 V3.10"));
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 24});
    rig_.meter->prompts().expectMessage(Answer(answer), "No response detected");
    rig_.core->Timer1.setEnabled(true);  // as from the window's creation
    QVERIFY(rig_.load());
    QVERIFY(!rig_.core->loadComplete());
    QCOMPARE(rig_.meter->prompts().requests.at(0).buttons, test::Buttons::OkCancel);
    QCOMPARE(test::linesStartingWith(rig_.sent(), "S "), QStringList(4, kFactoryLogin));
    QVERIFY(rig_.core->FormLoading);
    QVERIFY(rig_.core->CfgSaveList.isEmpty());
    QVERIFY(!link::refreshPaused());
    QVERIFY(!rig_.view->mainTimer);
    for (int ctl : kModelControls) {
        QVERIFY(!rig_.view->controlShown(ctl));  // the KX5's controls stay hidden
    }
    // The design texts stay; the readout fills its boxes.
    QCOMPARE(rig_.view->controlText(Ctl::Text_cutoff), "Cuttoff=");
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_dsp1l1), -1);
    QVERIFY(rig_.core->Timer1.isEnabled());
    QVERIFY(platform::pumpUntil([&] { return rig_.core->readoutTickCount() > 0; }, 3000));
    QVERIFY(rig_.view->controlText(Ctl::Text_csv).startsWith("Csv= "));
    QVERIFY(!rig_.view->mainTimer);

    // "Refresh screen" fills the boxes once the meter answers.
    rig_.core->Timer1.setEnabled(false);
    rig_.core->clicked(Ctl::Check_refresh);
    QCOMPARE(rig_.view->controlText(Ctl::Text_cutoff), "Cuttoff= .5 SCFM");
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_dsp1l1), 0);
    QVERIFY(rig_.core->FormLoading);

    // The close logs back to the user level all the same.
    rig_.meter->meter().clearFaults();
    rig_.meter->clearSent();
    rig_.core->closeBox();
    QCOMPARE(rig_.sent(), QStringList{kUserLogin});
    QCOMPARE(rig_.view->unloads, 1);
    QVERIFY(rig_.view->mainTimer);
}

void FactoryLoadTest::closeSteps() {
    QVERIFY(rig_.start());
    QVERIFY(rig_.load());
    rig_.view->configureCaption = "Please Wait";
    rig_.core->Timer1.setEnabled(false);
    bool timerAtLogin = true;
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [&](const QString &line) {
                          if (line == kUserLogin) {
                              timerAtLogin = rig_.view->mainTimer;
                          }
                      });
    rig_.meter->clearSent();
    rig_.core->closeBox();
    QCOMPARE(rig_.sent(), QStringList{kUserLogin});
    QVERIFY(!timerAtLogin);  // the login went out before the main loop came back
    QCOMPARE(rig_.meter->model().accessLevel(), int(emu::kLevelUser));
    QCOMPARE(shared::access().EnteredPassword, "-");
    QVERIFY(shared::access().PasswordAccepted);
    QVERIFY(rig_.view->mainTimer);
    QCOMPARE(rig_.view->configureCaption, "Configure");
    QCOMPARE(rig_.view->unloads, 1);
    // A second close does nothing more.
    rig_.core->closeBox();
    QCOMPARE(rig_.sent().size(), 1);
    QCOMPARE(rig_.view->unloads, 1);
}

void FactoryLoadTest::closeDuringLoad_data() {
    QTest::addColumn<QString>("trigger");  // the close comes once the meter got this line
    QTest::newRow("the load's wait") << QString();
    QTest::newRow("the factory login") << kFactoryLogin;
    QTest::newRow("the refresh's first read") << "R 052";
    QTest::newRow("a read of the refresh") << "R 127";
    QTest::newRow("the frequency values") << "R 114";
}

void FactoryLoadTest::closeDuringLoad() {
    QFETCH(QString, trigger);
    QVERIFY(rig_.start());
    int writesAtClose = -1;
    auto close = [&] {
        writesAtClose = rig_.view->controlWrites;
        rig_.core->closeBox();
    };
    if (trigger.isEmpty()) {
        platform::ClockTimer::singleShot(100, this, close);
    } else {
        hooks_ << test::afterLine(rig_.meter->meter(), this, trigger, close);
    }
    QVERIFY(rig_.load());
    QVERIFY(!rig_.core->loadComplete());
    QVERIFY(rig_.core->FormLoading);
    QVERIFY(platform::pumpUntil([&] { return rig_.view->unloads == 1; }, 3000));
    // Nothing after the trigger but the user login; no control written
    // after the close.
    const QStringList sent = rig_.sent();
    const int at = trigger.isEmpty() ? -1 : int(sent.indexOf(trigger));
    QCOMPARE(sent.mid(at + 1), QStringList{kUserLogin});
    QCOMPARE(rig_.view->controlWrites, writesAtClose);
    QCOMPARE(rig_.meter->model().accessLevel(), int(emu::kLevelUser));
    QVERIFY(rig_.view->mainTimer);
    QCOMPARE(rig_.core->life().runningHandlers(), 0);
    // The core does nothing more.
    rig_.core->readoutTick();
    rig_.core->UpdateCfgScreen();
    rig_.core->clicked(Ctl::Check_refresh);
    QCOMPARE(rig_.sent(), sent);
}

void FactoryLoadTest::closeAtProgramEnd() {
    QVERIFY(rig_.start());
    QVERIFY(rig_.load());
    rig_.view->mainTimer = false;
    link::BeginExit();
    rig_.meter->clearSent();
    rig_.core->closeBox();
    QVERIFY(rig_.sent().isEmpty());
    QCOMPARE(shared::access().EnteredPassword, test::MeterFixture::kFactoryCode);
    QVERIFY(!rig_.view->mainTimer);
    QCOMPARE(rig_.view->unloads, 1);
}

void FactoryLoadTest::oneShotWaits() {
    QVERIFY(rig_.start());
    FactoryCore &core = *rig_.core;
    // A wait lasts its time on the one clock.
    test::Stopwatch t;
    t.start();
    QVERIFY(core.waitOnCal(3000));
    QVERIFY2(t.elapsed() >= 3000 && t.elapsed() < 3500, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(core.Timer_cal.interval(), 3000);
    QVERIFY(!core.Timer_cal.isEnabled());
    // A wait started while another waits on the same timer restarts it, and
    // both end at its tick.
    bool innerDone = false;
    platform::ClockTimer::singleShot(50, this, [&] { innerDone = core.waitOnDelay(400); });
    t.restart();
    QVERIFY(core.waitOnDelay(100));
    QVERIFY(innerDone);
    QVERIFY2(t.elapsed() >= 430, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(core.Timer_delay.interval(), 400);
    // A close ends a wait at once.
    platform::ClockTimer::singleShot(50, this, [&] { core.closeBox(); });
    t.restart();
    QVERIFY(!core.waitOnDelay(5000));
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!core.waitOnCal(10));  // and no wait starts afterwards
}

void FactoryLoadTest::choicesWhileLoading() {
    QVERIFY(rig_.start());
    QList<int> chosen;
    for (int ctl : {Ctl::Combo_dsp1l1, Ctl::Combo_flo_unit, Ctl::Combo_curve_type}) {
        rig_.core->setChoiceHandler(ctl, [&chosen, ctl](int index) { chosen << ctl << index; });
    }
    // While FormLoading is set only the curve type list takes a choice.
    rig_.core->chosen(Ctl::Combo_dsp1l1, 2);
    rig_.core->chosen(Ctl::Combo_flo_unit, 1);
    rig_.core->chosen(Ctl::Combo_curve_type, 3);
    QCOMPARE(chosen, (QList<int>{Ctl::Combo_curve_type, 3}));
    QVERIFY(rig_.load());
    chosen.clear();
    rig_.core->chosen(Ctl::Combo_dsp1l1, 2);
    QCOMPARE(chosen, (QList<int>{Ctl::Combo_dsp1l1, 2}));
    // A selection the refresh makes is no choice.
    rig_.core->Timer1.setEnabled(false);
    chosen.clear();
    QVERIFY(platform::pumpUntil([&] { return !rig_.core->Timer_page_Update.isEnabled(); }, 2000));
    rig_.meter->model().setParam(52, "3");
    rig_.core->UpdateCfgScreen();
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_dsp1l1), 3);
    QVERIFY(chosen.isEmpty());
}

QTEST_MAIN(FactoryLoadTest)
#include "tst_factory_load.moc"
