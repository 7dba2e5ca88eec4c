// The user configuration window's core against the meter emulator, through
// a view of plain values: the settings screen (values without reply or
// without a number), the live values and alarm lines, the lists' handlers
// (a unit change among other readings, unit names after a read-back without
// reply), the reset buttons and the page timer.

#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "ConfigTestSupport.h"
#include "config/ConfigureCore.h"
#include "config/UserTables.h"
#include "link/Link.h"
#include "link/LinkTesting.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::config;
using test::Answer;

class ConfigScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Settings screen.
    void settingsScreen();
    void gasCurves_data();
    void gasCurves();
    void pipeId_data();
    void pipeId();
    void tenCharacterTemperatures();
    void failedReadsShowNoValue();
    void unansweredSettingReads_data();
    void unansweredSettingReads();
    void valuesWithoutANumber_data();
    void valuesWithoutANumber();
    void kFactorTags_data();
    void kFactorTags();
    void kFactorWithoutTag();

    // Live values and alarms.
    void alarmLines_data();
    void alarmLines();
    void csvByModel_data();
    void csvByModel();
    void totals_data();
    void totals();
    void secondTotal();
    void silentLiveValues();

    // Lists and buttons.
    void refusedFlowUnitResentOnce();
    void unitChange();
    void unitChangeAmongOtherReadings_data();
    void unitChangeAmongOtherReadings();
    void unitNamesAfterAnUnansweredReadBack_data();
    void unitNamesAfterAnUnansweredReadBack();
    void guardedListsWhileLoading();
    void usersChoicesWhileLoading();
    void pulseOptions_data();
    void pulseOptions();
    void codesOutsideAList();
    void resetTotal();
    void resetCrc_data();
    void resetCrc();

    // The page timer, the wait message.
    void noNestedTicksWhenSilent();
    void waitMessageBlinks();

private:
    void refresh() {
        rig_.meter->clearSent();
        rig_.core->UpdateCfgScreen();
    }
    QString shown(int ctl) const { return rig_.view->controlText(ctl); }

    test::CoreRig rig_;
};

void ConfigScreenTest::init() {
    QVERIFY(rig_.start());
}

void ConfigScreenTest::cleanup() {
    QVERIFY(rig_.stop());
}

void ConfigScreenTest::settingsScreen() {
    refresh();  // the first selections echo the unguarded lists' codes
    refresh();
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());
    // The default meter: SCFM (Ft^2), Deg F, Psia.
    const std::pair<int, QString> boxes[] = {
        {Ctl::Text_cutoff, " .5 SCFM"},
        {Ctl::Text_area, " .0873 Ft^2"},
        {Ctl::Text_pipe_id, "4.00077 in"},  // the root of .0873 x 4 / pi, x 12, "#.#####"
        {Ctl::Text_pressure, " 14.696 Psia"},
        {Ctl::Text_ref_temp, " 70 Deg F"},
        {Ctl::Text_filter, "0.8"},
        {Ctl::Text_density, " .0749 Kg/M3"},
        {Ctl::Text_serial_nb, "100234"},
        {Ctl::Text_RTD9Max, " 1500 ohm"},
        {Ctl::Text_hiflolmt, " 1000 SCFM"},
        {Ctl::Text_loflolmt, " 0 SCFM"},
        {Ctl::Text_hitmplmt, " 200 Deg F"},
        {Ctl::Text_lotmplmt, "-40 Deg F"},
        {Ctl::Text_20maFlo, " 1000 SCFM"},
        {Ctl::Text_4maFlo, " 0 SCFM"},
        {Ctl::Label_420_20ma_ch1, "20 mA CH1"},
        {Ctl::Label_420_4ma_ch1, "4 mA CH1"},
        {Ctl::Text_20matmp, " 200 Deg F"},
        {Ctl::Text_4matmp, "-40 Deg F"},
        {Ctl::Text_pswd, "****"},
        {Ctl::Text_maxfreq, "Max Freq= 1000 Hz"},
        {Ctl::Text_maxflo, "Max Flow= 1200 SCFM"},
        {Ctl::Text_pu, "Pulse per Unit= 1"},
        {Ctl::Text_up, "Unit per Pulse= 1"},
        {Ctl::Text_main_version, "KX4B V2.10"},
        {Ctl::Text_kfact, " 100 %"},
    };
    for (const auto &[ctl, text] : boxes) {
        QVERIFY2(shown(ctl) == text, qPrintable(QString::number(ctl) + ": " + shown(ctl)));
    }
    const std::pair<int, int> lists[] = {
        {Ctl::Combo_flo_unit, 0},   {Ctl::Combo_temp_unit, 0}, {Ctl::Combo_press_unit, 1},
        {Ctl::Combo_curve_type, 0}, {Ctl::Combo_namur, 0},     {Ctl::Combo_input_select, 0},
        {Ctl::cmbOutputSelect, 1},
    };
    for (const auto &[ctl, index] : lists) {
        QCOMPARE(rig_.view->listIndex(ctl), index);
    }
    QVERIFY(!rig_.view->controlShown(Ctl::Combo_curve_select));
    const shared::ParamCache &c = shared::paramCache();
    QCOMPARE(c.CfgCutoff, 0.5);
    QCOMPARE(c.CfgPipeArea, 0.0873);
    QCOMPARE(c.CfgRefTemp, 70.0);
    QCOMPARE(c.CfgSerialNo, "100234");
    QCOMPARE(c.CfgFlow20mA, 1000.0);
    QCOMPARE(c.CfgLoTempLimit, -40.0);
    QCOMPARE(c.CfgMaxFreq, 1000.0);
    QVERIFY(link::refreshPaused());  // set by the refresh and left set
    // The password is read twice, 211 not at all (curve type 0).
    QCOMPARE(test::linesStartingWith(rig_.meter->sent(), "R 042").size(), 2);
    QVERIFY(!rig_.meter->sent().contains("R 211"));
}

void ConfigScreenTest::gasCurves_data() {
    QTest::addColumn<int>("curveType");
    QTest::addColumn<QString>("curveSelect");
    QTest::addColumn<QStringList>("spanReads");
    QTest::addColumn<QString>("label20");
    QTest::newRow("gas curve 1") << 3 << "0" << QStringList{"R 025", "R 026"} << "20 mA CH1";
    QTest::newRow("gas curve 2") << 3 << "1" << QStringList{"R 228", "R 229"}
                                 << "20 mA CH1 (curve #2)";
    QTest::newRow("another gas curve: spans skipped") << 3 << "2" << QStringList{} << "before";
    QTest::newRow("one temperature curve")
        << 0 << "1" << QStringList{"R 025", "R 026"} << "20 mA CH1";
}

void ConfigScreenTest::gasCurves() {
    QFETCH(int, curveType);
    QFETCH(QString, curveSelect);
    QFETCH(QStringList, spanReads);
    QFETCH(QString, label20);
    rig_.meter->model().setParam(216, QString::number(curveType));
    rig_.meter->model().setParam(211, curveSelect);
    rig_.meter->model().setParam(228, "777");
    for (int ctl : {Ctl::Label_420_20ma_ch1, Ctl::Text_20maFlo, Ctl::Text_4maFlo}) {
        rig_.view->setControlText(ctl, "before");
    }
    refresh();
    QStringList reads;
    for (const QString &line : rig_.meter->sent()) {
        if (QStringList{"R 025", "R 026", "R 228", "R 229", "R 249"}.contains(line)) {
            reads << line;
        }
    }
    // The NAMUR action is read with the spans (its echo refresh reads them again).
    if (!spanReads.isEmpty()) {
        QCOMPARE(reads.mid(0, 3), spanReads + QStringList{"R 249"});
    } else {
        QVERIFY2(reads.isEmpty(), qPrintable(reads.join(' ')));
    }
    QCOMPARE(shown(Ctl::Label_420_20ma_ch1), label20);
    QCOMPARE(shown(Ctl::Text_20maFlo), spanReads.isEmpty()          ? "before"
                                       : spanReads.at(0) == "R 228" ? " 777 SCFM"
                                                                    : " 1000 SCFM");
    const bool twoGas = curveType == 3;
    QCOMPARE(rig_.view->controlShown(Ctl::Combo_curve_select), twoGas);
    QCOMPARE(rig_.view->controlShown(Ctl::Label_Gas_Curve_Select), twoGas);
    QCOMPARE(rig_.meter->sent().contains("R 211"), twoGas);
    QCOMPARE(shared::meter().CurveType, curveType);
    QCOMPARE(shared::meter().CurveSelect, twoGas ? curveSelect.toInt() : 0);
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_curve_type), curveType);
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_curve_select),
             twoGas && curveSelect != "2" ? curveSelect.toInt() : -1);
}

void ConfigScreenTest::pipeId_data() {
    QTest::addColumn<QString>("flowCode");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("pipeId");
    QTest::newRow("Ft^2: inches, at most five decimals") << "0"
                                                         << "0.1963495406"
                                                         << "6. in";
    QTest::newRow("M^2: millimetres, at most six") << "2"
                                                   << "0.0078539816"
                                                   << "100. mm";
    QTest::newRow("M^2, a small pipe") << "4"
                                       << "0.0000785398"
                                       << "9.999999 mm";
    QTest::newRow("a negative area: no root, the box stays") << "0"
                                                             << "-1"
                                                             << "before";
    QTest::newRow("a flow unit outside the tables: the box stays") << "30"
                                                                   << "0.1"
                                                                   << "before";
}

void ConfigScreenTest::pipeId() {
    QFETCH(QString, flowCode);
    QFETCH(QString, area);
    QFETCH(QString, pipeId);
    rig_.meter->model().setParam(22, flowCode);
    rig_.meter->model().setParam(32, area);
    shared::UpdateUnits();
    rig_.view->setControlText(Ctl::Text_pipe_id, "before");
    rig_.view->setControlText(Ctl::Text_cutoff, "before");
    refresh();
    QCOMPARE(shown(Ctl::Text_pipe_id), pipeId);
    QCOMPARE(shared::paramCache().CfgPipeArea, area.toDouble());
    if (flowCode == "30") {
        // The unit has no name: the step's box is left, the list shows no entry.
        QCOMPARE(shown(Ctl::Text_cutoff), "before");
        QCOMPARE(rig_.view->listIndex(Ctl::Combo_flo_unit), -1);
    }
}

void ConfigScreenTest::tenCharacterTemperatures() {
    rig_.meter->model().setParam(37, "12345678901234");
    rig_.meter->model().setParam(104, "-123456789012");
    refresh();
    QCOMPARE(shown(Ctl::Text_ref_temp), " 1234567890 Deg F");
    QCOMPARE(shared::paramCache().CfgRefTemp, 1234567890.0);
    // 104 from the sixth character: the blank before the value counts.
    QCOMPARE(shared::paramCache().CfgHiTempLimit, -12345678.0);
    QCOMPARE(shown(Ctl::Text_hitmplmt), "-12345678 Deg F");
}

// A silent meter: no box shows a value; the text boxes are empty.
void ConfigScreenTest::failedReadsShowNoValue() {
    shared::paramCache().CfgCutoff = 5;
    shared::paramCache().CfgSerialNo = "old";
    shared::meter().CurveType = 3;  // as read before: a failed read is not the meter's code
    shared::meter().CurveSelect = 1;
    rig_.meter->meter().addFault({emu::Fault::NoReply});
    refresh();
    const std::pair<int, QString> boxes[] = {
        {Ctl::Text_cutoff, "no response"},
        {Ctl::Text_area, "no response"},
        {Ctl::Text_pipe_id, "no response"},
        {Ctl::Text_filter, "no response"},
        {Ctl::Text_density, "no response"},
        {Ctl::Text_serial_nb, ""},
        {Ctl::Text_RTD9Max, "no response"},
        {Ctl::Text_lotmplmt, "no response"},
        {Ctl::Text_pswd, ""},
        {Ctl::Text_main_version, ""},
        {Ctl::Text_kfact, "---"},
        // The frequency output's boxes, the read-back of their setters, say so.
        {Ctl::Text_maxfreq, "no response"},
        {Ctl::Text_maxflo, "no response"},
        {Ctl::Text_pu, "no response"},
        {Ctl::Text_up, "no response"},
    };
    for (const auto &[ctl, text] : boxes) {
        QVERIFY2(shown(ctl) == text, qPrintable(QString::number(ctl) + ": " + shown(ctl)));
    }
    // Nor is a failed read taken for the meter's setting: the values read
    // before stay.
    QCOMPARE(shared::paramCache().CfgCutoff, 5.0);
    QCOMPARE(shared::paramCache().CfgSerialNo, "old");
    // Lists whose code could not be read stay as they were: nothing is echoed.
    for (int ctl :
         {Ctl::Combo_curve_type, Ctl::Combo_namur, Ctl::Combo_input_select, Ctl::cmbOutputSelect}) {
        QCOMPARE(rig_.view->listIndex(ctl), -1);
    }
    QCOMPARE(shared::meter().CurveType, 3);
    QCOMPARE(shared::meter().CurveSelect, 1);
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());
}

void ConfigScreenTest::unansweredSettingReads_data() {
    QTest::addColumn<int>("prm");  // the read that goes unanswered
    QTest::addColumn<bool>("secondCurve");
    QTest::addColumn<QList<int>>("boxes");  // the boxes it leaves without a value
    QTest::addColumn<QString>("text");      // what they show
    const QString none = QStringLiteral("no response");
    const auto add = [&](const char *name, int prm, QList<int> boxes, const QString &text,
                         bool secondCurve = false) {
        QTest::newRow(name) << prm << secondCurve << boxes << text;
    };
    add("cutoff", 29, {Ctl::Text_cutoff}, none);
    add("pipe area, and the pipe ID from it", 32, {Ctl::Text_area, Ctl::Text_pipe_id}, none);
    add("reference pressure", 35, {Ctl::Text_pressure}, none);
    add("reference temperature, cut to ten", 37, {Ctl::Text_ref_temp}, none);
    add("filter, a pattern", 40, {Ctl::Text_filter}, none);
    add("gas density", 43, {Ctl::Text_density}, none);
    add("RTD9 maximum", 127, {Ctl::Text_RTD9Max}, none);
    add("high flow limit", 102, {Ctl::Text_hiflolmt}, none);
    add("low flow limit", 103, {Ctl::Text_loflolmt}, none);
    add("high temperature limit", 104, {Ctl::Text_hitmplmt}, none);
    add("low temperature limit", 105, {Ctl::Text_lotmplmt}, none);
    add("20 mA flow span", 25, {Ctl::Text_20maFlo}, none);
    add("4 mA flow span", 26, {Ctl::Text_4maFlo}, none);
    add("20 mA flow span of the second gas curve", 228, {Ctl::Text_20maFlo}, none, true);
    add("4 mA flow span of the second gas curve", 229, {Ctl::Text_4maFlo}, none, true);
    add("20 mA temperature span", 27, {Ctl::Text_20matmp}, none);
    add("4 mA temperature span", 28, {Ctl::Text_4matmp}, none);
    add("max frequency", 30, {Ctl::Text_maxfreq}, none);
    // Boxes of a text are left empty, the K factor says "---".
    add("serial number", 34, {Ctl::Text_serial_nb}, "");
    add("password, read twice", 42, {Ctl::Text_pswd}, "");
    add("firmware version", 23, {Ctl::Text_main_version}, "");
    add("K factor", 231, {Ctl::Text_kfact}, "---");
}

// A setting whose read goes unanswered shows no value: never the empty
// reply's 0 in the box's unit. The other boxes show what the meter holds,
// and the refresh sends nothing.
void ConfigScreenTest::unansweredSettingReads() {
    QFETCH(int, prm);
    QFETCH(bool, secondCurve);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, text);
    if (secondCurve) {
        rig_.meter->model().setParam(216, "3");
        rig_.meter->model().setParam(211, "1");
    }
    refresh();  // the first selections echo the unguarded lists' codes
    refresh();
    const QList<int> settings = {
        Ctl::Text_cutoff,   Ctl::Text_area,     Ctl::Text_pipe_id,      Ctl::Text_pressure,
        Ctl::Text_ref_temp, Ctl::Text_filter,   Ctl::Text_density,      Ctl::Text_serial_nb,
        Ctl::Text_RTD9Max,  Ctl::Text_hiflolmt, Ctl::Text_loflolmt,     Ctl::Text_hitmplmt,
        Ctl::Text_lotmplmt, Ctl::Text_20maFlo,  Ctl::Text_4maFlo,       Ctl::Text_20matmp,
        Ctl::Text_4matmp,   Ctl::Text_pswd,     Ctl::Text_main_version, Ctl::Text_kfact,
        Ctl::Text_maxfreq,  Ctl::Text_maxflo,   Ctl::Text_pu,           Ctl::Text_up,
    };
    QMap<int, QString> before;
    for (int ctl : settings) {
        before[ctl] = shown(ctl);
        QVERIFY2(!before[ctl].isEmpty() && before[ctl] != "no response",
                 qPrintable(QString::number(ctl) + ": " + before[ctl]));
    }
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, prm});
    refresh();
    const QStringList reads = test::linesStartingWith(rig_.meter->sent(), "R ");
    QVERIFY(std::any_of(reads.cbegin(), reads.cend(),
                        [prm](const QString &line) { return line.mid(2).toInt() == prm; }));
    for (int ctl : settings) {
        const QString expected = boxes.contains(ctl) ? text : before[ctl];
        QVERIFY2(shown(ctl) == expected, qPrintable(QString::number(ctl) + ": " + shown(ctl)));
    }
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());
}

void ConfigScreenTest::valuesWithoutANumber_data() {
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("value");     // what the meter answers
    QTest::addColumn<QList<int>>("boxes");  // the boxes it gives no number
    QTest::addColumn<QString>("text");      // what they show
    QTest::addColumn<QString>("field");     // the cache's field of it, when it has one
    const auto add = [](const char *name, int prm, const char *value, QList<int> boxes,
                        const char *text, const char *field = "") {
        QTest::newRow(name) << prm << QString::fromLatin1(value) << boxes
                            << QString::fromLatin1(text) << QString::fromLatin1(field);
    };
    add("cutoff *", 29, "*", {Ctl::Text_cutoff}, "*", "CfgCutoff");
    add("cutoff NaN", 29, "NaN", {Ctl::Text_cutoff}, "NaN", "CfgCutoff");
    add("pipe area *, and the pipe ID from it", 32, "*", {Ctl::Text_area, Ctl::Text_pipe_id}, "*",
        "CfgPipeArea");
    add("reference temperature NaN, cut to ten", 37, "NaN", {Ctl::Text_ref_temp}, "NaN",
        "CfgRefTemp");
    add("high temperature limit *, read with the blank", 104, "*", {Ctl::Text_hitmplmt}, "*",
        "CfgHiTempLimit");
    add("filter *, a pattern", 40, "*", {Ctl::Text_filter}, "*", "CfgFilter");
    add("gas density NaN: no suffix either", 43, "NaN", {Ctl::Text_density}, "NaN", "CfgDensity");
    add("20 mA flow span *", 25, "*", {Ctl::Text_20maFlo}, "*", "CfgFlow20mA");
    add("max frequency *: its label kept", 30, "*", {Ctl::Text_maxfreq}, "Max Freq=*",
        "CfgMaxFreq");
    add("K factor *: no percent", 231, "*", {Ctl::Text_kfact}, "*");
    add("live flow *", 0, "*", {Ctl::Text_flo_eng}, "*");
    add("live temperature NaN", 12, "NaN", {Ctl::Text_temp}, "NaN");
    add("live total NaN", 20, "NaN", {Ctl::Text_total}, "NaN");
    add("live sensor voltage *", 117, "*", {Ctl::Text_tsi}, "*");
}

// A value the meter answers without a number ("*" for a parameter it lacks,
// "NaN") shows what the meter said, never 0 in the box's unit, and is not
// taken for the meter's setting: the value read before stays in the cache.
void ConfigScreenTest::valuesWithoutANumber() {
    QFETCH(int, prm);
    QFETCH(QString, value);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, text);
    QFETCH(QString, field);
    const QMap<QString, double shared::ParamCache::*> fields = {
        {"CfgCutoff", &shared::ParamCache::CfgCutoff},
        {"CfgPipeArea", &shared::ParamCache::CfgPipeArea},
        {"CfgRefTemp", &shared::ParamCache::CfgRefTemp},
        {"CfgHiTempLimit", &shared::ParamCache::CfgHiTempLimit},
        {"CfgFilter", &shared::ParamCache::CfgFilter},
        {"CfgDensity", &shared::ParamCache::CfgDensity},
        {"CfgFlow20mA", &shared::ParamCache::CfgFlow20mA},
        {"CfgMaxFreq", &shared::ParamCache::CfgMaxFreq},
    };
    refresh();  // the first selections echo the unguarded lists' codes
    rig_.core->updateProcessVariables();
    if (!field.isEmpty()) {
        shared::paramCache().*fields.value(field) = 7;
    }
    rig_.meter->model().setParam(prm, value);
    refresh();
    rig_.core->updateProcessVariables();
    for (int ctl : boxes) {
        QVERIFY2(shown(ctl) == text, qPrintable(QString::number(ctl) + ": " + shown(ctl)));
    }
    if (!field.isEmpty()) {
        QCOMPARE(shared::paramCache().*fields.value(field), 7.0);
    }
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());
    QCOMPARE(rig_.meter->prompts().requests.size(), 0);
}

void ConfigScreenTest::kFactorTags_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("request");
    QTest::newRow("KX4 V") << " KX4 V3.05"
                           << "R 137";
    QTest::newRow("KX4 G.r before KX4 G") << " KX4 G.r3.05"
                                          << "R 231";
    QTest::newRow("KX4 S") << " KX4 S3.04"
                           << "R 231";
    QTest::newRow("KX4 G") << " KX4 G3.05"
                           << "R 231";
    QTest::newRow("Vr") << " KX4Vr3.04"
                        << "R 137";
    QTest::newRow("KX5 V") << " KX5 V3.10"
                           << "R 231";
    QTest::newRow("KX4B") << " KX4B V2.10"
                          << "R 231";
    QTest::newRow("KX5 without V: none") << " KX5 3.10"
                                         << "";
    QTest::newRow("letter case counts") << " kx4b v2.10"
                                        << "";
    QTest::newRow("no version") << ""
                                << "";
}

void ConfigScreenTest::kFactorTags() {
    QFETCH(QString, version);
    QFETCH(QString, request);
    const int prm = kFactorParam(version);
    QCOMPARE(prm < 0 ? QString() : link::readRequest(prm).chopped(1), request);
}

void ConfigScreenTest::kFactorWithoutTag() {
    rig_.meter->model().setParam(23, "ACME 1.0");
    shared::meter().MeterVersion = " ACME 1.0";
    rig_.view->setControlText(Ctl::Text_kfact, "before");
    refresh();
    QCOMPARE(shown(Ctl::Text_kfact), "---");
    QCOMPARE(shown(Ctl::Text_main_version), "ACME 1.0");
    QVERIFY(!rig_.meter->sent().contains("R 137"));
    QVERIFY(!rig_.meter->sent().contains("R 231"));
    // A tagged meter that does not answer the K factor read.
    shared::meter().MeterVersion = " KX4 V3.05";
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 137});
    refresh();
    QCOMPARE(shown(Ctl::Text_kfact), "---");
}

void ConfigScreenTest::alarmLines_data() {
    QTest::addColumn<QString>("before");  // the alarm word of an earlier read
    QTest::addColumn<QString>("value");   // "" : no reply
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("colours");  // R red, B black, per line
    const QStringList texts = configAlarmTexts();
    auto six = [](QStringList l) {
        while (l.size() < 6) {
            l << QString();
        }
        return l;
    };
    QTest::newRow("bits 0 and 3") << ""
                                  << "9" << six({texts[0], texts[3]}) << "RRRRRR";
    QTest::newRow("bit 15 alone") << ""
                                  << "32768" << six({texts[15]}) << "RRRRRR";
    QTest::newRow("negative word") << ""
                                   << "-32768" << six({texts[15]}) << "RRRRRR";
    QTest::newRow("every bit: the six lowest") << ""
                                               << "-1" << texts.mid(0, 6) << "RRRRRR";
    QTest::newRow("seven bits: the seventh not shown") << ""
                                                       << "254" << texts.mid(1, 6) << "RRRRRR";
    QTest::newRow("no alarms in black") << "9"
                                        << "0" << six({"No alarms"}) << "BRRRRR";
    QTest::newRow("after no alarms, red again") << "0"
                                                << "16384" << six({texts[14]}) << "RRRRRR";
    QTest::newRow("None") << "9"
                          << "None" << six({"No alarms"}) << "BRRRRR";
    QTest::newRow("letters: colour kept") << "0"
                                          << "abc" << six({"Unknown alarm"}) << "BRRRRR";
    QTest::newRow("no reply: the others kept") << "9"
                                               << "" << six({"No response", texts[3]}) << "RRRRRR";
}

void ConfigScreenTest::alarmLines() {
    QFETCH(QString, before);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);
    QFETCH(QString, colours);
    if (!before.isEmpty()) {
        rig_.meter->model().setParam(106, before);
        rig_.core->updateAlarms();
    }
    if (value.isEmpty()) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 106});
    } else {
        rig_.meter->model().setParam(106, value);
    }
    rig_.core->updateAlarms();
    for (int k = 0; k < kConfigAlarmLines; ++k) {
        QCOMPARE(shown(Ctl::lblAlarms0 + k), lines.at(k));
        QCOMPARE(rig_.view->isRed(Ctl::lblAlarms0 + k), colours.at(k) == u'R');
    }
}

void ConfigScreenTest::csvByModel_data() {
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("request");
    QTest::newRow("KX5") << int(emu::Preset::KX5) << "R 234";
    QTest::newRow("KX4B") << int(emu::Preset::KX4B_V2) << "R 015";
    QTest::newRow("KX4 V") << int(emu::Preset::KX4_305) << "R 015";
}

void ConfigScreenTest::csvByModel() {
    QFETCH(int, preset);
    QFETCH(QString, request);
    QVERIFY(rig_.start(static_cast<emu::Preset>(preset)));
    rig_.meter->model().setParam(request.mid(2).toInt(), "1.5");
    rig_.core->updateProcessVariables();
    QCOMPARE(rig_.meter->sent().value(0), request);
    QVERIFY(!rig_.meter->sent().contains(request == "R 234" ? "R 015" : "R 234"));
    QCOMPARE(shown(Ctl::Text_csv), "1.50000 V");
}

void ConfigScreenTest::totals_data() {
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("shown");
    QTest::newRow("below 1") << "0.5"
                             << "0.500 SCF";
    QTest::newRow("below 100") << "42"
                               << "42.00 SCF";
    QTest::newRow("rounds up to 100") << "99.999"
                                      << "100.00 SCF";
    QTest::newRow("below 10000") << "2345.6"
                                 << "2345.6 SCF";
    QTest::newRow("10000 and more") << "23456.7"
                                    << "23457 SCF";
    QTest::newRow("a leading number") << "12.5x"
                                      << "12.50 SCF";
    QTest::newRow("no number: the text, without a unit") << "  overflow "
                                                         << "overflow";
}

void ConfigScreenTest::totals() {
    QFETCH(QString, total);
    QFETCH(QString, shown);
    rig_.meter->model().setParam(20, total);
    rig_.core->updateProcessVariables();
    QCOMPARE(this->shown(Ctl::Text_total), shown);
}

void ConfigScreenTest::secondTotal() {
    rig_.meter->model().setParam(214, "12.3456");
    rig_.core->updateProcessVariables();
    for (int ctl : {Ctl::Label_total2, Ctl::Text_total2, Ctl::Label_elp2, Ctl::Text_elp2}) {
        QVERIFY(!rig_.view->controlShown(ctl));
    }
    QVERIFY(!rig_.meter->sent().contains("R 214"));

    shared::meter().CurveType = 3;
    rig_.meter->clearSent();
    rig_.core->updateProcessVariables();
    for (int ctl : {Ctl::Label_total2, Ctl::Text_total2, Ctl::Label_elp2, Ctl::Text_elp2}) {
        QVERIFY(rig_.view->controlShown(ctl));
    }
    QCOMPARE(shown(Ctl::Text_total2), "12.346 SCF");
    QVERIFY2(shown(Ctl::Text_elp2).startsWith("456.3") && shown(Ctl::Text_elp2).endsWith(" Hrs"),
             qPrintable(shown(Ctl::Text_elp2)));
    QCOMPARE(rig_.meter->sent().mid(8, 2), (QStringList{"R 214", "R 215"}));
}

void ConfigScreenTest::silentLiveValues() {
    rig_.view->setControlText(Ctl::Text_temp, "before");
    rig_.meter->meter().addFault({emu::Fault::NoReply});
    rig_.core->updateProcessVariables();
    const std::pair<int, QString> boxes[] = {
        {Ctl::Text_csv, "no response"},     {Ctl::Text_elapsed, "no_resp/"},
        {Ctl::Text_tsi, "no response"},     {Ctl::Text_tsv, "no response"},
        {Ctl::Text_res, "no response"},     {Ctl::Text_vel, "no response"},
        {Ctl::Text_flo_eng, "no response"}, {Ctl::Text_total, "no response"},
        {Ctl::Text_temp, "no response"},    {Ctl::Text_alarm, "No response"},
    };
    for (const auto &[ctl, text] : boxes) {
        QVERIFY2(shown(ctl) == text, qPrintable(QString::number(ctl) + ": " + shown(ctl)));
    }
    // The alarm codes alone fail: the temperature stays.
    rig_.meter->meter().clearFaults();
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 13});
    rig_.core->updateProcessVariables();
    QCOMPARE(shown(Ctl::Text_alarm), "No response");
    QVERIFY2(shown(Ctl::Text_temp).endsWith(" Deg F"), qPrintable(shown(Ctl::Text_temp)));
    QVERIFY2(shown(Ctl::Text_vel).endsWith(" SFT/Min"), qPrintable(shown(Ctl::Text_vel)));
}

void ConfigScreenTest::refusedFlowUnitResentOnce() {
    refresh();
    rig_.core->ConfigLoading = false;
    rig_.meter->model().setRequiredLevel(22, emu::MeterModel::kReadOnly);
    rig_.meter->clearSent();
    rig_.view->setListIndex(Ctl::Combo_flo_unit, 5);
    rig_.core->listChanged(Ctl::Combo_flo_unit, 5);
    QCOMPARE(test::linesStartingWith(rig_.meter->sent(), "S "), (QStringList{"S 22 5", "S 22 0"}));
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_flo_unit), 0);
    QCOMPARE(shared::currentUnits().FlowUnitIndex, 0);
    for (int ctl : {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit}) {
        QVERIFY(rig_.view->controlEnabled(ctl));
    }
}

void ConfigScreenTest::unitChange() {
    refresh();
    rig_.core->ConfigLoading = false;
    rig_.meter->clearSent();
    rig_.view->setListIndex(Ctl::Combo_flo_unit, 2);
    rig_.core->listChanged(Ctl::Combo_flo_unit, 2);
    // The set, the unit codes, then the screen in the new unit.
    QCOMPARE(rig_.meter->sent().mid(0, 4), (QStringList{"S 22 2", "R 022", "R 038", "R 036"}));
    QCOMPARE(test::linesStartingWith(rig_.meter->sent(), "S ").size(), 1);
    QCOMPARE(shown(Ctl::Text_cutoff), " .5 NM3/Hr");
    QCOMPARE(shown(Ctl::Text_area), " .0873 M^2");
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_flo_unit), 2);
    rig_.view->setListIndex(Ctl::Combo_temp_unit, 1);
    rig_.core->listChanged(Ctl::Combo_temp_unit, 1);
    QCOMPARE(shown(Ctl::Text_ref_temp), " 70 Deg C");
}

namespace {

// Where another reading meets a flow unit change from SCFM to NM3/Hr.
enum class Meeting {
    RefreshInsideTheChange,   // a list's set and refresh run in the change's wait
    PageTickInsideTheChange,  // a page tick's reads run in the change's wait
    ChangeInsideARefresh,     // the change runs in a refresh's read of the 20 mA span
};

}  // namespace

void ConfigScreenTest::unitChangeAmongOtherReadings_data() {
    QTest::addColumn<Meeting>("meeting");
    QTest::newRow("a list's refresh inside the change") << Meeting::RefreshInsideTheChange;
    QTest::newRow("a page tick inside the change") << Meeting::PageTickInsideTheChange;
    QTest::newRow("the change inside a refresh's read") << Meeting::ChangeInsideARefresh;
}

// A reading taken across a unit change, or shown before the new unit names
// are read, is not shown: from the moment the meter has the new unit no box
// gets the old unit's names, and the boxes end with what the meter holds in
// the new unit (a meter that converts its spans and maximum flow).
void ConfigScreenTest::unitChangeAmongOtherReadings() {
    QFETCH(Meeting, meeting);
    refresh();
    rig_.core->ConfigLoading = false;
    rig_.meter->clearSent();
    emu::MeterModel &model = rig_.meter->model();
    qsizetype writesAtChange = -1;
    const auto changeUnit = [this] {
        rig_.view->setListIndex(Ctl::Combo_flo_unit, 2);
        rig_.core->listChanged(Ctl::Combo_flo_unit, 2);
    };
    const auto chooseInput = [this] {
        rig_.view->setListIndex(Ctl::Combo_input_select, 1);
        rig_.core->listChanged(Ctl::Combo_input_select, 1);
    };
    // What runs inside another's meter wait, as a click or a timer would.
    const auto meanwhile = [this](const QString &line, std::function<void()> action) {
        test::onLine(rig_.meter->meter(), this, line,
                     [this, action] { QTimer::singleShot(0, this, action); });
    };
    test::onLine(rig_.meter->meter(), this, "S 22 2", [&] {
        writesAtChange = rig_.view->writes.size();
        model.setParam(25, "28.3");
        model.setParam(44, "34");
    });
    switch (meeting) {
        case Meeting::RefreshInsideTheChange:
            meanwhile("S 22 2", chooseInput);
            changeUnit();
            break;
        case Meeting::PageTickInsideTheChange:
            meanwhile("S 22 2", [this] { rig_.core->updateProcessVariables(); });
            changeUnit();
            break;
        case Meeting::ChangeInsideARefresh:
            meanwhile("R 025", changeUnit);
            chooseInput();
            break;
    }
    QVERIFY(writesAtChange >= 0);
    for (qsizetype i = writesAtChange; i < rig_.view->writes.size(); ++i) {
        const QString &text = rig_.view->writes.at(i).second;
        QVERIFY2(!text.contains("SCF") && !text.contains("SFT/"),
                 qPrintable(QString::number(rig_.view->writes.at(i).first) + ": " + text));
    }
    QCOMPARE(shown(Ctl::Text_20maFlo), " 28.3 NM3/Hr");
    QCOMPARE(shown(Ctl::Text_4maFlo), " 0 NM3/Hr");
    QCOMPARE(shown(Ctl::Text_maxflo), "Max Flow= 34 NM3/Hr");
    QCOMPARE(shown(Ctl::Text_cutoff), " .5 NM3/Hr");
    if (meeting != Meeting::PageTickInsideTheChange) {
        QCOMPARE(rig_.meter->sent().count("S 107 1"), 1);  // the list's own set went out
    }
    for (int ctl : {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit,
                    Ctl::Combo_input_select}) {
        QVERIFY(rig_.view->controlEnabled(ctl));
    }
}

void ConfigScreenTest::unitNamesAfterAnUnansweredReadBack_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("unanswered");         // the code's reads unanswered, the read-back first
    QTest::addColumn<QList<int>>("settings");    // the refresh's boxes in the list's unit
    QTest::addColumn<QList<int>>("liveValues");  // the readout's
    QTest::addColumn<QString>("before");         // the unit's name before the change
    QTest::addColumn<QString>("after");          // and the one the meter then holds
    const QList<int> flow = {Ctl::Text_cutoff, Ctl::Text_20maFlo, Ctl::Text_hiflolmt};
    const QList<int> temp = {Ctl::Text_ref_temp, Ctl::Text_20matmp, Ctl::Text_hitmplmt};
    const QList<int> press = {Ctl::Text_pressure};
    const QList<int> flowLive = {Ctl::Text_flo_eng};
    const QList<int> tempLive = {Ctl::Text_temp};
    QTest::newRow("Flow Units, the read-back")
        << int(Ctl::Combo_flo_unit) << 1 << 1 << flow << flowLive << "SCFM"
        << "SCFH";
    QTest::newRow("Flow Units, the read-back and the refresh's read")
        << int(Ctl::Combo_flo_unit) << 1 << 2 << flow << flowLive << "SCFM"
        << "SCFH";
    QTest::newRow("Temp. Units, the read-back")
        << int(Ctl::Combo_temp_unit) << 1 << 1 << temp << tempLive << "Deg F"
        << "Deg C";
    QTest::newRow("Temp. Units, the read-back and the refresh's read")
        << int(Ctl::Combo_temp_unit) << 1 << 2 << temp << tempLive << "Deg F"
        << "Deg C";
    QTest::newRow("Pressure Units, the read-back")
        << int(Ctl::Combo_press_unit) << 2 << 1 << press << QList<int>{} << "Psia"
        << "Bara";
    QTest::newRow("Pressure Units, the read-back and the refresh's read")
        << int(Ctl::Combo_press_unit) << 2 << 2 << press << QList<int>{} << "Psia"
        << "Bara";
}

// A unit set whose read-back goes unanswered leaves a code that may not be
// the meter's: from the set on no box carries the old unit's name; the next
// refresh or readout reads the code again and names every value by it (the
// meter took the pick), and a box written while the code could not be read
// shows its value without a unit.
void ConfigScreenTest::unitNamesAfterAnUnansweredReadBack() {
    QFETCH(int, list);
    QFETCH(int, pick);
    QFETCH(int, unanswered);
    QFETCH(QList<int>, settings);
    QFETCH(QList<int>, liveValues);
    QFETCH(QString, before);
    QFETCH(QString, after);
    refresh();
    rig_.core->updateProcessVariables();
    rig_.core->ConfigLoading = false;
    for (int ctl : settings + liveValues) {
        QVERIFY2(shown(ctl).endsWith(u' ' + before), qPrintable(shown(ctl)));
    }
    // The code's next reads go unanswered, each with its four attempts.
    const int prm = listParam(list);
    const QString read = link::readRequest(prm).chopped(1);
    emu::FaultRule silent{emu::Fault::NoReply, 1, prm};
    silent.verb = 'R';
    rig_.meter->meter().addFault(silent);
    int reads = 0;
    QObject scope;  // the counter's connection lives while the test runs
    connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, &scope,
            [&](const QString &line) {
                if (line == read && ++reads == unanswered * link::kAttempts + 1) {
                    rig_.meter->meter().clearFaults();  // before the meter answers this one
                }
            });
    rig_.meter->prompts().expectMessage(Answer::Ok, "No response detected");
    const qsizetype writesAtChange = rig_.view->writes.size();
    rig_.meter->clearSent();
    rig_.view->setListIndex(list, pick);
    rig_.core->listChanged(list, pick);
    QCOMPARE(rig_.meter->model().param(prm).toInt(), pick);
    QCOMPARE(rig_.view->listIndex(list), pick);
    QCOMPARE(test::linesStartingWith(rig_.meter->sent(), "S "),
             QStringList{QStringLiteral("S %1 %2").arg(prm).arg(pick)});
    // The read-back, then the refresh's read of the code once more.
    QCOMPARE(reads, link::kAttempts + (unanswered == 1 ? 1 : link::kAttempts));
    // The change's refresh: the new names once the code came, no name until then.
    for (int ctl : settings) {
        const QString text = shown(ctl);
        QVERIFY2(unanswered == 1 ? text.endsWith(u' ' + after) : !text.contains(after),
                 qPrintable(text));
    }
    // The next readout reads the code and names its values by it.
    rig_.core->updateProcessVariables();
    for (int ctl : liveValues) {
        QVERIFY2(shown(ctl).endsWith(u' ' + after), qPrintable(shown(ctl)));
    }
    // And so does the next refresh, now that the code is read.
    refresh();
    for (int ctl : settings) {
        QVERIFY2(shown(ctl).endsWith(u' ' + after), qPrintable(shown(ctl)));
    }
    for (qsizetype i = writesAtChange; i < rig_.view->writes.size(); ++i) {
        const QString &text = rig_.view->writes.at(i).second;
        QVERIFY2(!text.contains(before),
                 qPrintable(QString::number(rig_.view->writes.at(i).first) + ": " + text));
    }
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());
}

void ConfigScreenTest::guardedListsWhileLoading() {
    QVERIFY(rig_.core->ConfigLoading);
    for (int ctl : {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit,
                    Ctl::Combo_input_select, Ctl::cmbOutputSelect}) {
        rig_.view->setListIndex(ctl, 1);
        rig_.core->listChanged(ctl, 1);
    }
    QVERIFY2(rig_.meter->sent().isEmpty(), qPrintable(rig_.meter->sent().join('|')));
    // The output list's enabling half acts: "Frequency Output" enables the pulse option.
    QVERIFY(rig_.view->controlEnabled(Ctl::cmbFrequencyOutput));
    // The unguarded lists send at once.
    rig_.view->setListIndex(Ctl::Combo_namur, 2);
    rig_.core->listChanged(Ctl::Combo_namur, 2);
    QCOMPARE(rig_.meter->sent().value(0), "S 249 2");
    QCOMPARE(rig_.meter->model().param(249), "2");
}

// The user's choices while the window loads: the guarded lists send
// nothing and show again what they showed (the output list's enabling does
// not follow a choice it did not take); the unguarded ones send the choice.
void ConfigScreenTest::usersChoicesWhileLoading() {
    QVERIFY(rig_.core->ConfigLoading);
    rig_.view->enableControl(Ctl::cmbFrequencyOutput, false);
    for (int ctl : {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit,
                    Ctl::Combo_input_select, Ctl::cmbOutputSelect}) {
        rig_.view->setListIndex(ctl, 0);
        rig_.view->choose(ctl, 1);
        rig_.core->listChosen(ctl, 1);
        QVERIFY2(rig_.view->listIndex(ctl) == 0, qPrintable(QString::number(ctl)));
    }
    QVERIFY2(rig_.meter->sent().isEmpty(), qPrintable(rig_.meter->sent().join('|')));
    QVERIFY(!rig_.view->controlEnabled(Ctl::cmbFrequencyOutput));
    rig_.view->choose(Ctl::Combo_namur, 2);
    rig_.core->listChosen(Ctl::Combo_namur, 2);
    QCOMPARE(rig_.meter->sent().value(0), "S 249 2");
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_namur), 2);
}

void ConfigScreenTest::pulseOptions_data() {
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("pulse");
    QTest::addColumn<QString>("enabled");  // pulse list, max freq, max flow, p/u, u/p
    QTest::newRow("max flow and frequency") << 1 << 0 << "11100";
    QTest::newRow("pulses per unit") << 1 << 1 << "10010";
    QTest::newRow("units per pulse") << 1 << 2 << "10001";
    QTest::newRow("no pulse option") << 1 << -1 << "10001";
    QTest::newRow("high flow alarm") << 2 << 0 << "00000";
    QTest::newRow("none") << 0 << 2 << "00000";
}

void ConfigScreenTest::pulseOptions() {
    QFETCH(int, output);
    QFETCH(int, pulse);
    QFETCH(QString, enabled);
    if (pulse >= 0) {
        rig_.view->setListIndex(Ctl::cmbFrequencyOutput, pulse);
        rig_.core->listChanged(Ctl::cmbFrequencyOutput, pulse);
    }
    rig_.view->setListIndex(Ctl::cmbOutputSelect, output);
    rig_.core->listChanged(Ctl::cmbOutputSelect, output);
    const int ctls[] = {Ctl::cmbFrequencyOutput, Ctl::Text_maxfreq, Ctl::Text_maxflo, Ctl::Text_pu,
                        Ctl::Text_up};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(rig_.view->controlEnabled(ctls[i]), enabled.at(i) == u'1');
    }
}

void ConfigScreenTest::codesOutsideAList() {
    refresh();
    rig_.core->ConfigLoading = false;
    QCOMPARE(rig_.view->listIndex(Ctl::cmbOutputSelect), 1);
    rig_.meter->model().setParam(243, "9");  // no such entry
    rig_.meter->model().setParam(107, "x");  // no digit
    refresh();
    QCOMPARE(rig_.view->listIndex(Ctl::cmbOutputSelect), -1);
    QCOMPARE(rig_.view->listIndex(Ctl::Combo_input_select), 0);
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());
    // The output handler did not run: the pulse option is still enabled.
    QVERIFY(rig_.view->controlEnabled(Ctl::cmbFrequencyOutput));
    // A code back in the list selects it again (and sends it, the list being out of loading).
    rig_.meter->model().setParam(243, "2");
    refresh();
    QCOMPARE(rig_.view->listIndex(Ctl::cmbOutputSelect), 2);
    QCOMPARE(test::linesStartingWith(rig_.meter->sent(), "S "), QStringList{"S 243 2"});
    QVERIFY(!rig_.view->controlEnabled(Ctl::cmbFrequencyOutput));
    QVERIFY(rig_.view->controlEnabled(Ctl::cmbOutputSelect));
}

void ConfigScreenTest::resetTotal() {
    QVERIFY(rig_.meter->model().totalNow() > 1000);
    rig_.core->resetTotal();  // no confirmation, no message
    QCOMPARE(rig_.meter->sent(), QStringList{"S 57 2"});
    QVERIFY(rig_.meter->model().totalNow() < 1);
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 57});
    rig_.meter->prompts().expectMessage(Answer::Ok, "No response detected");
    rig_.core->resetTotal();
}

void ConfigScreenTest::resetCrc_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("silent");
    QTest::newRow("cancel") << int(Answer::Cancel) << false;
    QTest::newRow("OK") << int(Answer::Ok) << false;
    QTest::newRow("OK, the reply withheld") << int(Answer::Ok) << true;
}

void ConfigScreenTest::resetCrc() {
    QFETCH(int, answer);
    QFETCH(bool, silent);
    rig_.meter->model().setExtraAlarmBits(emu::MeterModel::kAlarmDatabase);
    if (silent) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 57});
    }
    rig_.meter->prompts().expectMessage(
        static_cast<Answer>(answer),
        "You are about to re-calculate and set the CRC for critical data.  OK to proceed ?");
    if (silent) {
        rig_.meter->prompts().expectMessage(Answer::Ok, "No response detected");
    }
    rig_.core->resetCrc();
    QCOMPARE(rig_.meter->prompts().requests.at(0).buttons, test::Buttons::OkCancel);
    const bool ok = answer == int(Answer::Ok);
    QCOMPARE(rig_.meter->sent().isEmpty(), !ok);
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S 57 159") == rig_.meter->sent());
    // A withheld reply still leaves the meter having acted.
    QCOMPARE(rig_.meter->model().extraAlarmBits() == 0, ok);
}

void ConfigScreenTest::noNestedTicksWhenSilent() {
    // A silent meter: every exchange takes its four attempts, a tick about 5 s.
    rig_.core->ConfigLoading = false;
    rig_.meter->meter().addFault({emu::Fault::NoReply});
    link::testing::clearMaxTransactionDepth();
    rig_.core->Timer_page_update.setEnabled(true);
    const qint64 t0 = platform::monotonicMs();
    platform::pumpUntil([] { return false; }, 7000);
    rig_.core->Timer_page_update.setEnabled(false);
    platform::pumpUntil([this] { return !rig_.core->PageTickRunning; }, 10000);
    const qint64 seconds = (platform::monotonicMs() - t0) / 1000;
    // One tick at a time: no exchange started inside another's wait, and at
    // most one tick's worth of live reads per 5 s.
    QCOMPARE(link::testing::maxTransactionDepth(), 1);
    const int csvReads = test::linesStartingWith(rig_.meter->sent(), "R 015").size();
    QVERIFY2(csvReads <= 4 * (seconds / 4 + 1), qPrintable(QString::number(csvReads)));
    QVERIFY(csvReads >= 4);
}

void ConfigScreenTest::waitMessageBlinks() {
    ConfigureCore &core = *rig_.core;
    test::RecordingView &view = *rig_.view;
    view.showControl(Ctl::lbl_wait_msg, false);
    core.timer_msg_flash.setInterval(60);  // the first period is the interval it has
    core.EnableWaitFlashMessage(300, 100);
    QVERIFY(view.controlShown(Ctl::lbl_wait_msg));
    QVERIFY(platform::pumpUntil([&] { return !view.controlShown(Ctl::lbl_wait_msg); }, 1000));
    QCOMPARE(core.timer_msg_flash.interval(), 100);  // hidden for the off time
    QVERIFY(platform::pumpUntil([&] { return view.controlShown(Ctl::lbl_wait_msg); }, 1000));
    QCOMPARE(core.timer_msg_flash.interval(), 300);  // shown for the on time
    core.DisableWaitFlashMessage();
    QVERIFY(!view.controlShown(Ctl::lbl_wait_msg));
    QVERIFY(!core.timer_msg_flash.isEnabled());
    QCOMPARE(view.controlText(Ctl::lbl_wait_msg), "Please Wait...");
}

QTEST_MAIN(ConfigScreenTest)
#include "tst_config_screen.moc"
