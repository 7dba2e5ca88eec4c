// The factory window's selection lists against the meter emulator: the
// request of each list, what follows it (the unit codes re-read, the screen
// refresh), the output list by model, the curve type's second gas curve
// frame, nothing sent while FormLoading is set or from the simulation list,
// a refused flow unit, the lists disabled while their exchange runs, and a
// unit whose read-back fails or that the meter refuses.

#include <QtTest>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryLists.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "shared/UnitNames.h"

using namespace kestiva;
using namespace kestiva::factory;

namespace {

const QStringList kUnitReads = {"R 022", "R 038", "R 036"};
const int kUnitLists[] = {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit};
const int kSecondGasCurve[] = {Ctl::Frame_curve2_2gas, Ctl::Text_2gs_20ma, Ctl::Text_2gs_4ma,
                               Ctl::Text_2gs_dns};

enum class After { Nothing, UnitsThenRefresh, Refresh };

}  // namespace

class FactoryListsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choices_data();
    void choices();
    void curveTypeShowsTheSecondGasCurve();
    void nothingWhileLoading();
    void nothingAfterAnUnansweredLogin();
    void simulationListNeverSends();
    void unitTheMeterRefuses_data();
    void unitTheMeterRefuses();
    void disabledWhileTheExchangeRuns_data();
    void disabledWhileTheExchangeRuns();
    void unitReadBack_data();
    void unitReadBack();

private:
    // A user's choice: the list shows the entry, then its handler runs.
    void choose(int list, int index);
    void waitForGuard() {
        QVERIFY(
            platform::pumpUntil([&] { return !rig_.core->Timer_page_Update.isEnabled(); }, 2000));
    }

    test::FactoryRig rig_;
    QList<QMetaObject::Connection> hooks_;
};

void FactoryListsTest::init() {
    QVERIFY(rig_.start("KX4B V2.10"));
    rig_.meter->model().setAccessLevel(emu::kLevelFactory);
    rig_.core->FormLoading = false;  // as after a complete load
}

void FactoryListsTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
}

void FactoryListsTest::choose(int list, int index) {
    rig_.view->choose(list, index);
    rig_.meter->clearSent();
    rig_.core->chosen(list, index);
}

void FactoryListsTest::choices_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("prm");  // the parameter that holds the code now
    const auto add = [](const char *name, const char *version, int list, int index,
                        const char *request, After after, int prm) {
        QTest::newRow(name) << version << list << index << request << int(after) << prm;
    };
    add("display 1 line 1", "KX4B V2.10", Ctl::Combo_dsp1l1, 4, "S 52 4", After::Nothing, 52);
    add("display 1 line 2", "KX4B V2.10", Ctl::Combo_dsp1l2, 0, "S 53 0", After::Nothing, 53);
    add("display 2 line 1", "KX4B V2.10", Ctl::Combo_dsp2l1, 3, "S 54 3", After::Nothing, 54);
    add("display 2 line 2", "KX4B V2.10", Ctl::Combo_dsp2l2, 1, "S 55 1", After::Nothing, 55);
    add("Alt dsp=On", "KX4B V2.10", Ctl::Combo_dsp_alt, 1, "S 56 1", After::Nothing, 56);
    add("Deg C", "KX4B V2.10", Ctl::Combo_temp_unit, 1, "S 38 1", After::UnitsThenRefresh, 38);
    add("SCFD", "KX4B V2.10", Ctl::Combo_flo_unit, 24, "S 22 24", After::UnitsThenRefresh, 22);
    add("Bara", "KX4B V2.10", Ctl::Combo_press_unit, 2, "S 36 2", After::UnitsThenRefresh, 36);
    add("input: curve select", "KX4B V2.10", Ctl::Combo_input_select, 2, "S 107 2", After::Refresh,
        107);
    add("output on a KX5", "KX5 V3.10", Ctl::Combo_output_select, 1, "S 243 1", After::Refresh,
        243);
    add("output on other meters", "KX4B V2.10", Ctl::Combo_output_select, 1, "S 108 1",
        After::Refresh, 108);
    add("curve type", "KX4B V2.10", Ctl::Combo_curve_type, 2, "S 216 2", After::Refresh, 216);
}

void FactoryListsTest::choices() {
    QFETCH(QString, version);
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, request);
    QFETCH(int, after);
    QFETCH(int, prm);
    test::setMeterVersion(*rig_.meter, version);
    choose(list, index);
    const QStringList sent = rig_.sent();
    QCOMPARE(sent.value(0), request);
    QCOMPARE(rig_.meter->model().param(prm), QString::number(index));
    // Only this one request sets anything.
    QCOMPARE(test::linesStartingWith(sent, "S "), QStringList{request});
    switch (After(after)) {
        case After::Nothing:
            QCOMPARE(sent.size(), 1);
            break;
        case After::UnitsThenRefresh:
            QCOMPARE(sent.mid(1, 3), kUnitReads);
            QVERIFY(sent.size() > 40);  // the screen refresh
            QCOMPARE(rig_.view->listIndex(list), index);
            break;
        case After::Refresh:
            QVERIFY(sent.size() > 40);
            QCOMPARE(sent.value(1), "R 052");  // the refresh's first read
            break;
    }
    for (int ctl : {Ctl::Combo_dsp1l1, Ctl::Combo_flo_unit, Ctl::Combo_temp_unit,
                    Ctl::Combo_press_unit, Ctl::Combo_output_select, Ctl::Combo_input_select}) {
        QVERIFY2(rig_.view->controlEnabled(ctl), qPrintable(controlSpec(ctl).name));
    }
}

void FactoryListsTest::curveTypeShowsTheSecondGasCurve() {
    const int curveType = shared::meter().CurveType;
    choose(Ctl::Combo_curve_type, 3);
    QCOMPARE(rig_.sent().value(0), "S 216 3");
    for (int ctl : kSecondGasCurve) {
        QVERIFY2(rig_.view->controlShown(ctl), qPrintable(controlSpec(ctl).name));
    }
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_curve_type), 3);  // the refresh shows the meter's
    QCOMPARE(shared::meter().CurveType, curveType);            // only another window reads 216
    waitForGuard();
    choose(Ctl::Combo_curve_type, 0);
    QCOMPARE(rig_.sent().value(0), "S 216 0");
    for (int ctl : kSecondGasCurve) {
        QVERIFY2(!rig_.view->controlShown(ctl), qPrintable(controlSpec(ctl).name));
    }
}

// While the window loads a choice sends nothing, and the list shows again
// what it showed before it.
void FactoryListsTest::nothingWhileLoading() {
    rig_.core->FormLoading = true;
    for (int list :
         {Ctl::Combo_dsp1l1, Ctl::Combo_dsp_alt, Ctl::Combo_flo_unit, Ctl::Combo_temp_unit,
          Ctl::Combo_press_unit, Ctl::Combo_output_select, Ctl::Combo_input_select}) {
        rig_.view->setListIndex(list, 0);
        choose(list, 1);
        QVERIFY2(rig_.sent().isEmpty(), qPrintable(controlSpec(list).name));
        QVERIFY2(rig_.view->listIndex(list) == 0, qPrintable(controlSpec(list).name));
    }
    // The curve type list does not look at the flag.
    choose(Ctl::Combo_curve_type, 1);
    QCOMPARE(rig_.sent().value(0), "S 216 1");
}

void FactoryListsTest::nothingAfterAnUnansweredLogin() {
    rig_.core->FormLoading = true;
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 24});
    rig_.meter->prompts().expectMessage(test::Answer::Ok, "No response detected");
    QVERIFY(rig_.load());
    QVERIFY(!rig_.core->loadComplete());
    rig_.meter->meter().clearFaults();
    for (int list : {Ctl::Combo_dsp2l2, Ctl::Combo_flo_unit, Ctl::Combo_output_select}) {
        choose(list, 1);
        QVERIFY2(rig_.sent().isEmpty(), qPrintable(controlSpec(list).name));
        QVERIFY2(rig_.view->listIndex(list) == -1, qPrintable(controlSpec(list).name));
    }
}

void FactoryListsTest::simulationListNeverSends() {
    QCOMPARE(rig_.view->listCount(Ctl::Combo_sim), 0);
    QVERIFY(rig_.core->hasChoiceHandler(Ctl::Combo_sim));
    for (int index : {0, 1}) {
        choose(Ctl::Combo_sim, index);
        QVERIFY(rig_.sent().isEmpty());
    }
}

void FactoryListsTest::unitTheMeterRefuses_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("shownAfter");
    QTest::addColumn<QString>("unitName");
    QTest::newRow("the list returns to the meter's unit") << "0" << 0 << "SCFM";
    // The meter's code has no entry: the list keeps the user's choice.
    QTest::newRow("a code without an entry") << "26" << 5 << "SM3/M";
}

void FactoryListsTest::unitTheMeterRefuses() {
    QFETCH(QString, held);
    QFETCH(int, shownAfter);
    QFETCH(QString, unitName);
    rig_.meter->model().setParam(22, held);
    rig_.meter->model().setRequiredLevel(22, emu::MeterModel::kReadOnly);
    shared::UpdateUnits();
    choose(Ctl::Combo_flo_unit, 5);
    QCOMPARE(rig_.sent().value(0), "S 22 5");
    QCOMPARE(rig_.meter->model().param(22), held);
    QCOMPARE(shared::currentUnits().FlowUnitIndex, held.toInt());
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_flo_unit), shownAfter);
    QCOMPARE(shared::currentUnits().FlowUnitName, unitName);
}

void FactoryListsTest::disabledWhileTheExchangeRuns_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QList<int>>("disabled");
    QTest::newRow("a display line alone")
        << int(Ctl::Combo_dsp2l1) << "S 54 1" << QList<int>{Ctl::Combo_dsp2l1};
    QTest::newRow("the three unit lists")
        << int(Ctl::Combo_press_unit) << "S 36 2"
        << QList<int>{Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit};
    QTest::newRow("input and output")
        << int(Ctl::Combo_input_select) << "S 107 1"
        << QList<int>{Ctl::Combo_output_select, Ctl::Combo_input_select};
    QTest::newRow("the curve type list stays enabled")
        << int(Ctl::Combo_curve_type) << "S 216 1" << QList<int>{};
}

void FactoryListsTest::disabledWhileTheExchangeRuns() {
    QFETCH(int, list);
    QFETCH(QString, request);
    QFETCH(QList<int>, disabled);
    QSet<int> during;
    hooks_ << test::afterLine(rig_.meter->meter(), rig_.core.get(), request,
                              [&] { during = rig_.view->disabled; });
    choose(list, request.section(' ', 2).toInt());
    QCOMPARE(rig_.sent().value(0), request);
    QCOMPARE(during, QSet<int>(disabled.begin(), disabled.end()));
    QVERIFY(rig_.view->disabled.isEmpty());
}

void FactoryListsTest::unitReadBack_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("silent");    // the unit code whose read goes unanswered; -1: none
    QTest::addColumn<bool>("refused");  // the meter keeps its old code
    QTest::addColumn<int>("box");       // a box that carries the list's unit name
    const int flow = Ctl::Combo_flo_unit;
    const int temp = Ctl::Combo_temp_unit;
    const int press = Ctl::Combo_press_unit;
    QTest::newRow("flow unit, its read-back unanswered")
        << flow << 1 << 22 << false << int(Ctl::Text_cutoff);
    QTest::newRow("temperature unit, its read-back unanswered")
        << temp << 1 << 38 << false << int(Ctl::Text_20matmp);
    QTest::newRow("pressure unit, its read-back unanswered")
        << press << 2 << 36 << false << int(Ctl::Text_pressure);
    QTest::newRow("pressure unit, the flow code unanswered: none read")
        << press << 0 << 22 << false << int(Ctl::Text_pressure);
    QTest::newRow("flow unit refused: back to the meter's")
        << flow << 1 << -1 << true << int(Ctl::Text_cutoff);
    QTest::newRow("temperature unit refused") << temp << 1 << -1 << true << int(Ctl::Text_20matmp);
    QTest::newRow("pressure unit refused") << press << 2 << -1 << true << int(Ctl::Text_pressure);
}

// A unit code that could not be read back is not the meter's: the list
// keeps the user's pick, nothing but the pick's set goes out, "No response
// detected" says so, and no box carries the name last read (it may not be
// the meter's unit); the next refresh reads the code again and names the
// values by it. A meter that answers with its old code puts the list back
// to it.
void FactoryListsTest::unitReadBack() {
    QFETCH(int, list);
    QFETCH(int, pick);
    QFETCH(int, silent);
    QFETCH(bool, refused);
    QFETCH(int, box);
    const int prm = listRow(list)->prm;
    shared::UpdateUnits();
    rig_.core->UpdateCfgScreen();
    waitForGuard();
    const int old = rig_.meter->model().param(prm).toInt();
    QCOMPARE(rig_.view->listIndex(list), old);
    QVERIFY(old != pick);
    const shared::CurrentUnits before = shared::currentUnits();
    const QString unitName = list == Ctl::Combo_flo_unit    ? before.FlowUnitName
                             : list == Ctl::Combo_temp_unit ? before.TempUnitName
                                                            : before.PressUnitName;
    if (refused) {
        rig_.meter->model().setRequiredLevel(prm, emu::MeterModel::kReadOnly);
    } else {
        emu::FaultRule unanswered{emu::Fault::NoReply, 1, silent};
        unanswered.verb = 'R';
        rig_.meter->meter().addFault(unanswered);
        rig_.meter->prompts().expectMessage(test::Answer::Ok, "No response detected");
    }
    choose(list, pick);
    const QString set = QStringLiteral("S %1 %2").arg(prm).arg(pick);
    QCOMPARE(test::linesStartingWith(rig_.sent(), "S "), QStringList{set});
    const int meterCode = refused ? old : pick;
    QCOMPARE(rig_.meter->model().param(prm).toInt(), meterCode);
    QCOMPARE(rig_.view->listIndex(list), meterCode);
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    const shared::CurrentUnits &u = shared::currentUnits();
    QCOMPARE((QStringList{u.FlowUnitName, u.TempUnitName, u.PressUnitName}),
             (QStringList{before.FlowUnitName, before.TempUnitName, before.PressUnitName}));
    QVERIFY2(rig_.view->controlText(box).endsWith(u' ' + unitName) == refused,
             qPrintable(rig_.view->controlText(box)));
    for (int ctl : kUnitLists) {
        QVERIFY(rig_.view->controlEnabled(ctl));
    }
    if (refused) {
        return;
    }

    // The meter answers again: the next refresh reads the code, the pick's,
    // and names the values by it.
    rig_.meter->meter().clearFaults();
    waitForGuard();
    rig_.meter->clearSent();
    rig_.core->UpdateCfgScreen();
    QCOMPARE(rig_.view->listIndex(list), pick);
    const shared::UnitNameTables &names = shared::unitNames();
    const QString pickName = list == Ctl::Combo_flo_unit    ? names.flowName(pick)
                             : list == Ctl::Combo_temp_unit ? names.tempName(pick)
                                                            : names.pressName(pick);
    QVERIFY2(rig_.view->controlText(box).endsWith(u' ' + pickName),
             qPrintable(rig_.view->controlText(box)));
    // Once it is read (the readout reads the codes), a refresh shows the
    // meter's code, changed at the meter meanwhile; a selection sends nothing.
    rig_.meter->model().setParam(prm, QString::number(old));
    shared::UpdateUnits();
    waitForGuard();
    rig_.core->UpdateCfgScreen();
    QCOMPARE(rig_.view->listIndex(list), old);
    QCOMPARE(test::linesStartingWith(rig_.sent(), "S "), QStringList{});
}

QTEST_MAIN(FactoryListsTest)
#include "tst_factory_lists.moc"
