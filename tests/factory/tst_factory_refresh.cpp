// The factory window's screen refresh (UpdateCfgScreen) against the meter
// emulator: every box and list of a pass, a pass in which every exchange
// fails, a read that goes unanswered or gives no number, the pipe ID in both
// unit systems, ten-character reads, list codes, the KX5's ADC factor, the
// second maximum-flow read, unit codes outside their tables, and the guard.

#include <QtTest>
#include <functional>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::factory;

namespace {

using Texts = QList<std::pair<int, QString>>;

}  // namespace

// Each slot starts the rig with "KX4B V2.10", the version the pass expects in the main version
// box. The rig is stopped after any hooks the slot installed are removed.
class FactoryRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pass();
    void everyExchangeFails();
    void readsWithoutANumber_data();
    void readsWithoutANumber();
    void pipeId_data();
    void pipeId();
    void tenCharacterReads();
    void listCodes_data();
    void listCodes();
    void kx5AdcFactor();
    void secondMaxFlowRead();
    void unitCodesOutsideTables_data();
    void unitCodesOutsideTables();
    void guardWithin500ms();

private:
    // A pass once the guard of the last one has run out.
    void refresh();
    void compareTexts(const Texts &texts);
    // Sets the code on the emulator and also updates the shared unit state at once, so the first
    // pass already uses the new unit rather than waiting for its own unit reads.
    void setUnitCode(int prm, const QString &code) {
        rig_.meter->model().setParam(prm, code);
        shared::UpdateUnits();
    }
    QString shown(int ctl) const { return rig_.view->controlText(ctl); }

    test::FactoryRig rig_;
    // Connections whose lambdas capture locals of a test slot. Cleanup disconnects them before
    // stopping the rig, so traffic during the stop cannot reach a lambda whose captures are gone.
    QList<QMetaObject::Connection> hooks_;
};

void FactoryRefreshTest::init() {
    QVERIFY(rig_.start("KX4B V2.10"));
}

void FactoryRefreshTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
}

void FactoryRefreshTest::refresh() {
    // Timer_page_Update is the guard that follows a pass (see guardWithin500ms). Waiting up to 2 s
    // for it to stop lets back-to-back calls in one slot each run a full pass. Clearing the log
    // afterwards leaves only this pass's requests in rig_.sent().
    QVERIFY(platform::pumpUntil([&] { return !rig_.core->Timer_page_Update.isEnabled(); }, 2000));
    rig_.meter->clearSent();
    rig_.core->UpdateCfgScreen();
}

void FactoryRefreshTest::compareTexts(const Texts &texts) {
    // On a mismatch the message names the control and gives both what it shows and what was
    // expected, e.g. Text_cutoff: "Cuttoff=", not "Cuttoff= .5 SCFM".
    for (const auto &[ctl, text] : texts) {
        QVERIFY2(shown(ctl) == text, qPrintable(controlSpec(ctl).name + ": \"" + shown(ctl) +
                                                "\", not \"" + text + "\""));
    }
}

void FactoryRefreshTest::pass() {
    refresh();
    // The default meter: SCFM (Ft^2), Deg F, Psia.
    compareTexts({
        {Ctl::Text_cutoff, "Cuttoff= .5 SCFM"},
        {Ctl::Text_area, "Pipe Area= .0873 Ft^2"},
        {Ctl::Text_pipe_id, "Pipe Id=4.00077 in"},
        {Ctl::Text_pressure, "Ref Pressure =  14.696 Psia"},
        {Ctl::Text_ref_temp, "Ref Temp= 70 Deg F"},
        {Ctl::Text_filter, "Filter= .8"},
        {Ctl::Text_density, "Gas Density= .0749 Kg/M3"},
        {Ctl::Text_serial_nb, "Serial Nb=100234"},
        {Ctl::Text_adc_factor, "AdcF=1.000000e0"},
        {Ctl::Text_adc24_cv, "Adc24F="},  // KX5 only
        {Ctl::Text_tsi_ratio, "Tsi ratio= 1.0032"},
        {Ctl::Text_rtd9_ratio, "RTD9_ratio="},
        {Ctl::Text_RTD9Max, "RTD9Max= 1500 ohm"},
        {Ctl::Text_Rx, "Rx= 100 0hm"},
        {Ctl::Text_hiflolmt, "Hi Flow Alarm= 1000 SCFM"},
        {Ctl::Text_loflolmt, "Lo Flow Alarm= 0 SCFM"},
        {Ctl::Text_hitmplmt, "Hi Temp Alarm= 200 Deg F"},
        {Ctl::Text_lotmplmt, "Lo Temp Alarm=-40 Deg F"},
        {Ctl::Text_20maFlo, "20 ma Flo= 1000 SCFM"},
        {Ctl::Text_4maFlo, "4 ma Flo= 0 SCFM"},
        {Ctl::Text_20maflocnt, "20 ma Flo Cnt= 3778"},
        {Ctl::Text_4maflocnt, "4 ma Flo Cnt= 222"},
        {Ctl::Text_20matmp, "20 ma Temp= 200 Deg F"},
        {Ctl::Text_4matmp, "4 ma Temp=-40 Deg F"},
        {Ctl::Text_20matmpcnt, "20 ma Cnt= 3778"},
        {Ctl::Text_4matmpcnt, "4 ma Cnt= 222"},
        {Ctl::Text_maxfreq, "Max Freq= 1000 Hz"},
        {Ctl::Text_maxflo, "Max Flow= 1200 SCFM"},
        {Ctl::Text_pu, "Pulse per Unit= 1"},
        {Ctl::Text_up, "Unit per Pulse= 1"},
        {Ctl::Text_hires, "HiRes= 1385.1 Ohm"},
        {Ctl::Text_lores, "LoRes= 1000 Ohm"},
        {Ctl::Text_hitmp, "HiTemp= 212 F"},
        {Ctl::Text_lotmp, "LoTemp= 32 F"},
        {Ctl::Text_pswd, "Password=****"},
        {Ctl::Text_flosim, "Flo=50"},
        {Ctl::Text_temp_sim, "Temp=75"},
        {Ctl::Text_csvsim, "Csv=1.5"},
        {Ctl::Text_main_version, "KX4B V2.10"},
        {Ctl::Text_2gs_20ma, "20 ma = 1000 SCFM"},
        {Ctl::Text_2gs_4ma, "4 ma= 0 SCFM"},
        {Ctl::Text_2gs_dns, "Dns= .0749 Kg/M3"},
        // The readout's boxes are not the refresh's.
        {Ctl::Text_Kfact, "Kfact="},
        {Ctl::Text_csv, "Csv="},
    });
    // Expected entry indices for the emulator's default codes. Combo_sim at -1 has no entry
    // selected, because the pass reads no code for it.
    const std::pair<int, int> lists[] = {
        {Ctl::Combo_dsp1l1, 0},        {Ctl::Combo_dsp1l2, 1},     {Ctl::Combo_dsp2l1, 2},
        {Ctl::Combo_dsp2l2, 3},        {Ctl::Combo_dsp_alt, 0},    {Ctl::Combo_flo_unit, 0},
        {Ctl::Combo_temp_unit, 0},     {Ctl::Combo_press_unit, 1}, {Ctl::Combo_input_select, 0},
        {Ctl::Combo_output_select, 1}, {Ctl::Combo_curve_type, 0}, {Ctl::Combo_sim, -1},
    };
    for (const auto &[ctl, index] : lists) {
        QVERIFY2(rig_.view->listIndex(ctl) == index, qPrintable(controlSpec(ctl).name));
    }
    // The cache holds the parsed numbers behind the boxes, e.g. "Cuttoff= .5 SCFM" is stored as
    // 0.5 and "Serial Nb=100234" as the text "100234".
    const shared::ParamCache &c = shared::paramCache();
    QCOMPARE(c.CfgCutoff, 0.5);
    QCOMPARE(c.CfgPipeArea, 0.0873);
    QCOMPARE(c.CfgRefPress, 14.696);
    QCOMPARE(c.CfgRefTemp, 70.0);
    QCOMPARE(c.CfgFilter, 0.8);
    QCOMPARE(c.CfgDensity, 0.0749);
    QCOMPARE(c.CfgMaxFlow, 1200.0);
    QCOMPARE(c.CfgSerialNo, "100234");
    QCOMPARE(c.CfgAdcFactor, 1.0);
    QCOMPARE(c.CfgTsiRatio, 1.0032);
    QCOMPARE(c.CfgRtd9Max, 1500.0);
    QCOMPARE(c.CfgLoTempLimit, -40.0);
    QCOMPARE(c.CfgFlow20mACount, 3778.0);
    QCOMPARE(c.CfgTemp4mACount, 222.0);
    QCOMPARE(c.CfgMaxFreq, 1000.0);
    QCOMPARE(c.CfgHiResPoint, 1385.1);
    QCOMPARE(c.CfgLoTempPoint, 32.0);
    // Only reads, 044 twice, the version in its two-digit form; the flag
    // cleared at the end, the guard running.
    QCOMPARE(test::linesStartingWith(rig_.sent(), "R "), rig_.sent());
    // R 044 is sent twice in one pass. secondMaxFlowRead shows that the box takes the second
    // answer and the cache the first.
    QCOMPARE(rig_.sent().count("R 044"), 2);
    QVERIFY(rig_.sent().contains("R 23"));
    QVERIFY(!link::refreshPaused());
    // The guard is started at the end of the pass. refresh() waits for it to stop before the next
    // pass.
    QVERIFY(rig_.core->Timer_page_Update.isEnabled());
}

void FactoryRefreshTest::everyExchangeFails() {
    // Every reply echoes another number: each exchange uses up its attempts.
    rig_.meter->meter().addFault({emu::Fault::WrongNumber});
    // These lists are seeded at entry 1 so the check below can tell "kept" from a reset to entry
    // 0.
    for (int ctl : {Ctl::Combo_dsp1l1, Ctl::Combo_dsp_alt, Ctl::Combo_input_select,
                    Ctl::Combo_output_select, Ctl::Combo_curve_type}) {
        rig_.view->selected[ctl] = 1;
    }
    // Values no meter reply could produce in this pass, so their survival proves that failed reads
    // are not written to the cache.
    shared::paramCache().CfgCutoff = 7;
    shared::paramCache().CfgSerialNo = "old";
    refresh();
    // A box of a value says that its read got no reply; a box of a text shows
    // its label alone.
    compareTexts({
        {Ctl::Text_cutoff, "Cuttoff=no response"},
        {Ctl::Text_area, "Pipe Area=no response"},
        {Ctl::Text_pipe_id, "Pipe Id=no response"},
        {Ctl::Text_pressure, "Ref Pressure = no response"},
        {Ctl::Text_ref_temp, "Ref Temp=no response"},
        {Ctl::Text_filter, "Filter=no response"},
        {Ctl::Text_serial_nb, "Serial Nb="},
        {Ctl::Text_adc_factor, "AdcF=no response"},
        {Ctl::Text_RTD9Max, "RTD9Max=no response"},
        {Ctl::Text_Rx, "Rx=no response"},
        {Ctl::Text_lotmplmt, "Lo Temp Alarm=no response"},
        {Ctl::Text_4maflocnt, "4 ma Flo Cnt=no response"},
        {Ctl::Text_maxfreq, "Max Freq=no response"},
        {Ctl::Text_maxflo, "Max Flow=no response"},
        {Ctl::Text_up, "Unit per Pulse=no response"},
        {Ctl::Text_hitmp, "HiTemp=no response"},
        {Ctl::Text_pswd, "Password="},
        {Ctl::Text_flosim, "Flo="},
        {Ctl::Text_main_version, ""},
        {Ctl::Text_2gs_dns, "Dns=no response"},
    });
    // The lists keep what they showed; the unit lists the current codes.
    const std::pair<int, int> lists[] = {
        {Ctl::Combo_dsp1l1, 1},        {Ctl::Combo_dsp_alt, 1},    {Ctl::Combo_input_select, 1},
        {Ctl::Combo_output_select, 1}, {Ctl::Combo_curve_type, 1}, {Ctl::Combo_flo_unit, 0},
        {Ctl::Combo_press_unit, 1},
    };
    // The unit lists follow the shared unit codes, not the failed reads, so flow stays at 0 and
    // pressure at 1.
    for (const auto &[ctl, index] : lists) {
        QVERIFY2(rig_.view->listIndex(ctl) == index, qPrintable(controlSpec(ctl).name));
    }
    // A failed read is not the meter's setting: the values read before stay.
    QCOMPARE(shared::paramCache().CfgCutoff, 7.0);
    QCOMPARE(shared::paramCache().CfgSerialNo, "old");
    QCOMPARE(test::linesStartingWith(rig_.sent(), "R "), rig_.sent());
    QVERIFY(!link::refreshPaused());
}

void FactoryRefreshTest::readsWithoutANumber_data() {
    QTest::addColumn<int>("prm");           // the read that gives no number
    QTest::addColumn<QString>("reply");     // the meter's value; "": no reply
    QTest::addColumn<QList<int>>("boxes");  // the boxes it leaves without a value
    QTest::addColumn<QStringList>("texts");
    // Each box of a value without reply, and with the meter's "*" and "NaN"
    // in place of "no response"; a list without reply.
    const auto add = [](const char *name, int prm, QList<int> boxes, QStringList texts) {
        const QStringList replies = boxes.isEmpty() ? QStringList{""} : QStringList{"", "*", "NaN"};
        for (const QString &reply : replies) {
            QStringList shown = texts;
            shown.replaceInStrings("no response", reply.isEmpty() ? "no response" : reply);
            const QString row =
                QString::fromLatin1(name) + ": " + (reply.isEmpty() ? "none" : reply);
            QTest::newRow(qPrintable(row)) << prm << reply << boxes << shown;
        }
    };
    add("cutoff", 29, {Ctl::Text_cutoff}, {"Cuttoff=no response"});
    // The pipe ID is worked out from the area, so one failed area read blanks both boxes.
    add("pipe area, and the pipe ID from it", 32, {Ctl::Text_area, Ctl::Text_pipe_id},
        {"Pipe Area=no response", "Pipe Id=no response"});
    add("reference pressure", 35, {Ctl::Text_pressure}, {"Ref Pressure = no response"});
    add("reference temperature, cut to ten", 37, {Ctl::Text_ref_temp}, {"Ref Temp=no response"});
    add("filter", 40, {Ctl::Text_filter}, {"Filter=no response"});
    add("gas density", 43, {Ctl::Text_density}, {"Gas Density=no response"});
    // Parameter 44 is read twice per pass, and the fault or value hits both reads.
    add("maximum flow, both reads", 44, {Ctl::Text_maxflo}, {"Max Flow=no response"});
    add("ADC factor, a pattern", 47, {Ctl::Text_adc_factor}, {"AdcF=no response"});
    add("TSI ratio", 126, {Ctl::Text_tsi_ratio}, {"Tsi ratio=no response"});
    add("RTD9 maximum", 127, {Ctl::Text_RTD9Max}, {"RTD9Max=no response"});
    add("Rx", 113, {Ctl::Text_Rx}, {"Rx=no response"});
    add("high flow alarm", 102, {Ctl::Text_hiflolmt}, {"Hi Flow Alarm=no response"});
    add("low temperature alarm", 105, {Ctl::Text_lotmplmt}, {"Lo Temp Alarm=no response"});
    add("20 mA flow", 25, {Ctl::Text_20maFlo}, {"20 ma Flo=no response"});
    add("4 mA flow count", 48, {Ctl::Text_4maflocnt}, {"4 ma Flo Cnt=no response"});
    add("4 mA temperature", 28, {Ctl::Text_4matmp}, {"4 ma Temp=no response"});
    add("20 mA temperature count", 51, {Ctl::Text_20matmpcnt}, {"20 ma Cnt=no response"});
    add("maximum frequency", 30, {Ctl::Text_maxfreq}, {"Max Freq=no response"});
    add("pulses per unit", 114, {Ctl::Text_pu}, {"Pulse per Unit=no response"});
    add("units per pulse", 115, {Ctl::Text_up}, {"Unit per Pulse=no response"});
    add("high resistance point", 109, {Ctl::Text_hires}, {"HiRes=no response"});
    add("low temperature point", 112, {Ctl::Text_lotmp}, {"LoTemp=no response"});
    add("second curve 20 mA", 228, {Ctl::Text_2gs_20ma}, {"20 ma =no response"});
    add("second curve density", 116, {Ctl::Text_2gs_dns}, {"Dns=no response"});
    // A list keeps the entry it showed (every list is checked in every row).
    add("display line", 54, {}, {});
    add("alternate display", 56, {}, {});
    add("digital input", 107, {}, {});
    add("digital output", 243, {}, {});
    add("curve type", 216, {}, {});
}

// A read that goes unanswered, or whose value holds no number ("*" for a
// parameter the meter lacks, "NaN"), shows no value: its box says so after
// its label ("no response", what the meter said), never 0 in the box's unit,
// and a list without reply keeps what it showed. The other boxes and lists
// show what the meter holds, and nothing is sent.
void FactoryRefreshTest::readsWithoutANumber() {
    QFETCH(int, prm);
    QFETCH(QString, reply);
    QFETCH(QList<int>, boxes);
    QFETCH(QStringList, texts);
    // Codes other than the first entry, so that a list put to it shows.
    const std::pair<int, const char *> codes[] = {{52, "4"}, {53, "1"},  {54, "2"},  {55, "3"},
                                                  {56, "1"}, {107, "2"}, {243, "1"}, {216, "2"}};
    for (const auto &[param, code] : codes) {
        rig_.meter->model().setParam(param, QString::fromLatin1(code));
    }
    // The baseline pass is taken with the non-default codes above, so every list should show an
    // entry above 0.
    refresh();
    QMap<int, QString> before;
    QMap<int, int> listsBefore;
    for (const ControlSpec &spec : controlSpecs()) {
        if (spec.kind == ControlKind::Box) {
            before[spec.ctl] = shown(spec.ctl);
        } else if (spec.kind == ControlKind::List && spec.ctl != Ctl::Combo_sim) {
            listsBefore[spec.ctl] = rig_.view->listIndex(spec.ctl);
            // The two unit lists are exempt because the emulator's default flow and temperature
            // codes are 0, as the pass test shows.
            QVERIFY2(listsBefore[spec.ctl] > 0 || spec.ctl == Ctl::Combo_flo_unit ||
                         spec.ctl == Ctl::Combo_temp_unit,
                     qPrintable(spec.name));
        }
    }
    // An affected box must show a value in the baseline, or the change to "no response" or the
    // reply would not be visible.
    for (int ctl : boxes) {
        QVERIFY2(!before[ctl].contains("no response"), qPrintable(before[ctl]));
    }
    // An empty reply column means the read goes unanswered. Otherwise the meter answers with the
    // given text.
    if (reply.isEmpty()) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, prm});
    } else {
        rig_.meter->model().setParam(prm, reply);
    }
    refresh();
    const QStringList reads = test::linesStartingWith(rig_.sent(), "R ");
    // Proves that the failing parameter was actually read, e.g. "R 029".mid(2) gives 29.
    QVERIFY(std::any_of(reads.cbegin(), reads.cend(),
                        [prm](const QString &line) { return line.mid(2).toInt() == prm; }));
    // Boxes listed in the row expect the text at the same index of texts. Every other box must
    // equal its baseline text, so no other box is touched by the failure.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const qsizetype k = boxes.indexOf(it.key());
        const QString expected = k >= 0 ? texts.at(k) : it.value();
        QVERIFY2(shown(it.key()) == expected,
                 qPrintable(controlSpec(it.key()).name + ": " + shown(it.key())));
    }
    for (auto it = listsBefore.cbegin(); it != listsBefore.cend(); ++it) {
        QVERIFY2(rig_.view->listIndex(it.key()) == it.value(),
                 qPrintable(controlSpec(it.key()).name));
    }
    QCOMPARE(test::linesStartingWith(rig_.sent(), "S "), QStringList());
}

// The pipe ID is the diameter of a circle with the given area, in mm for flow code 2 and in inches
// for codes 0 and 19. For example, 0.001963495406 M^2 gives 4 × 0.001963495406 / π = 0.0025, whose
// square root is 0.05 m, shown as "50.". A negative area leaves the pipe ID label empty. Flow code
// 30 keeps the area box but works the ID out in inches.
void FactoryRefreshTest::pipeId_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("flowCode");
    QTest::addColumn<QString>("areaBox");
    QTest::addColumn<QString>("pipeId");
    QTest::newRow("metric") << "0.0182"
                            << "2"
                            << "Pipe Area= .0182 M^2"
                            << "Pipe Id=152.226672 mm";
    QTest::newRow("imperial") << "0.0873"
                              << "0"
                              << "Pipe Area= .0873 Ft^2"
                              << "Pipe Id=4.00077 in";
    QTest::newRow("a whole diameter in mm") << "0.001963495406"
                                            << "2"
                                            << "Pipe Area= .001963495406 M^2"
                                            << "Pipe Id=50. mm";
    QTest::newRow("a whole diameter in inches") << "0.0872664625"
                                                << "19"
                                                << "Pipe Area= .0872664625 Ft^2"
                                                << "Pipe Id=4. in";
    QTest::newRow("a negative area") << "-0.5"
                                     << "2"
                                     << "Pipe Area=-.5 M^2"
                                     << "Pipe Id=";
    QTest::newRow("a flow code outside the tables: the inch way") << "0.0873"
                                                                  << "30"
                                                                  << "kept"
                                                                  << "Pipe Id=4.00077 in";
}

void FactoryRefreshTest::pipeId() {
    QFETCH(QString, area);
    QFETCH(QString, flowCode);
    QFETCH(QString, areaBox);
    QFETCH(QString, pipeId);
    rig_.meter->model().setParam(32, area);
    setUnitCode(22, flowCode);
    // Seeded for the code-30 row, whose area box must keep this text.
    rig_.view->texts[Ctl::Text_area] = "kept";
    refresh();
    QCOMPARE(shown(Ctl::Text_area), areaBox);
    QCOMPARE(shown(Ctl::Text_pipe_id), pipeId);
    // The area is cached as read in every row, including a negative area or a box that kept its
    // text.
    QCOMPARE(shared::paramCache().CfgPipeArea, area.toDouble());
}

void FactoryRefreshTest::tenCharacterReads() {
    // Both values are longer than ten characters. The pass keeps ten characters of each and both
    // shows and caches the cut number, e.g. "68.246813579" becomes 68.2468135.
    rig_.meter->model().setParam(37, "68.246813579");
    rig_.meter->model().setParam(104, "135.791357913");
    refresh();
    QCOMPARE(shown(Ctl::Text_ref_temp), "Ref Temp= 68.2468135 Deg F");
    QCOMPARE(shared::paramCache().CfgRefTemp, 68.2468135);
    // A three-digit number's value starts with a blank, one of the ten.
    QCOMPARE(shown(Ctl::Text_hitmplmt), "Hi Temp Alarm= 135.79135 Deg F");
    QCOMPARE(shared::paramCache().CfgHiTempLimit, 135.79135);
}

// before and after are list entry indices, and value is the code the meter answers with. For
// example, "12" for parameter 243 selects entry 1, the first digit. A code past the list's
// entries, a sign, "*" or "NaN" leaves the seeded entry in place.
void FactoryRefreshTest::listCodes_data() {
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("several digits: the first")
        << 243 << "12" << int(Ctl::Combo_output_select) << 3 << 1;
    QTest::newRow("beyond the entries: kept")
        << 243 << "6" << int(Ctl::Combo_output_select) << 3 << 3;
    // A value without a number where the code stands is no code: the list
    // keeps what it showed (it is not the first entry, a code the meter
    // never gave).
    QTest::newRow("no parameter (*): kept")
        << 243 << "*" << int(Ctl::Combo_output_select) << 3 << 3;
    QTest::newRow("NaN: kept") << 52 << "NaN" << int(Ctl::Combo_dsp1l1) << 2 << 2;
    QTest::newRow("a sign: kept") << 107 << "-1" << int(Ctl::Combo_input_select) << 2 << 2;
    QTest::newRow("input") << 107 << "2" << int(Ctl::Combo_input_select) << 0 << 2;
    QTest::newRow("display line") << 52 << "4" << int(Ctl::Combo_dsp1l1) << 0 << 4;
    // The alternate-display list has two entries, so code 7 is out of range and entry 1 stays.
    QTest::newRow("two entries") << 56 << "7" << int(Ctl::Combo_dsp_alt) << 1 << 1;
    QTest::newRow("curve type") << 216 << "3" << int(Ctl::Combo_curve_type) << 0 << 3;
}

void FactoryRefreshTest::listCodes() {
    QFETCH(int, prm);
    QFETCH(QString, value);
    QFETCH(int, list);
    QFETCH(int, before);
    QFETCH(int, after);
    rig_.meter->model().setParam(prm, value);
    // The seed differs from the expected result in every row where the list must change, so a pass
    // that skips the list fails.
    rig_.view->selected[list] = before;
    refresh();
    QCOMPARE(rig_.view->listIndex(list), after);
    QCOMPARE(test::linesStartingWith(rig_.sent(), "S "), QStringList());
}

void FactoryRefreshTest::kx5AdcFactor() {
    // Switching to a KX5 version adds the R 235 read to the pass and fills the Adc24F and
    // RTD9_ratio boxes, which stay label-only for the KX4B in the pass test.
    test::setMeterVersion(*rig_.meter, "KX5 V3.10");
    rig_.meter->model().setParam(235, "1.2345678");
    refresh();
    QCOMPARE(shown(Ctl::Text_adc_factor), "AdcF=1.000000e0");
    QCOMPARE(shown(Ctl::Text_adc24_cv), "Adc24F=1.2345678e0");
    QCOMPARE(shown(Ctl::Text_rtd9_ratio), "RTD9_ratio=1.0005000e0");
    // The cached ADC factor takes the KX5's 235 value, not the AdcF box's value.
    QCOMPARE(shared::paramCache().CfgAdcFactor, 1.2345678);
    // The KX5 pass sends exactly 50 requests, so an added or dropped read for this model fails
    // here.
    QCOMPARE(rig_.sent().size(), 50);
}

void FactoryRefreshTest::secondMaxFlowRead() {
    // The maximum flow changes between the pass's two reads of it.
    bool changed = false;
    // Changes parameter 44 the first time the emulator receives R 034, so the pass's two R 044
    // reads get different answers.
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [&](const QString &line) {
                          if (line == "R 034" && !changed) {
                              changed = true;
                              rig_.meter->model().setParam(44, "1500");
                          }
                      });
    refresh();
    QVERIFY(changed);
    // The box shows the second read (1500) while the cache keeps the first (1200).
    QCOMPARE(shown(Ctl::Text_maxflo), "Max Flow= 1500 SCFM");
    QCOMPARE(shared::paramCache().CfgMaxFlow, 1200.0);
}

void FactoryRefreshTest::unitCodesOutsideTables_data() {
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("list");         // keeps its entry
    QTest::addColumn<QList<int>>("kept");  // boxes that keep their texts
    QTest::addColumn<bool>("pulsesRead");  // 114 and 115
    // Flow code 30 has neither a list entry nor a unit name, so every box carrying a flow unit
    // keeps its text and the pulse reads R 114 and R 115 are skipped. Code 26 has a unit name, so
    // its boxes are written and the pulses read.
    QTest::newRow("flow 30") << 22 << "30" << int(Ctl::Combo_flo_unit)
                             << QList<int>{Ctl::Text_cutoff,  Ctl::Text_area,   Ctl::Text_maxflo,
                                           Ctl::Text_pu,      Ctl::Text_up,     Ctl::Text_hiflolmt,
                                           Ctl::Text_20maFlo, Ctl::Text_2gs_4ma}
                             << false;
    QTest::newRow("flow 26: no list entry, a unit name")
        << 22 << "26" << int(Ctl::Combo_flo_unit) << QList<int>{} << true;
    QTest::newRow("temperature 5")
        << 38 << "5" << int(Ctl::Combo_temp_unit)
        << QList<int>{Ctl::Text_ref_temp, Ctl::Text_hitmplmt, Ctl::Text_20matmp} << true;
    QTest::newRow("pressure 4") << 36 << "4" << int(Ctl::Combo_press_unit)
                                << QList<int>{Ctl::Text_pressure} << true;
}

void FactoryRefreshTest::unitCodesOutsideTables() {
    QFETCH(int, prm);
    QFETCH(QString, code);
    QFETCH(int, list);
    QFETCH(QList<int>, kept);
    QFETCH(bool, pulsesRead);
    setUnitCode(prm, code);
    // Entry 1 is seeded so the check can show that the unit list keeps its entry for a code
    // outside the table.
    rig_.view->selected[list] = 1;
    for (int ctl : kept) {
        rig_.view->texts[ctl] = "kept";
    }
    refresh();
    for (int ctl : kept) {
        QVERIFY2(shown(ctl) == "kept", qPrintable(controlSpec(ctl).name));
    }
    QCOMPARE(rig_.view->listIndex(list), 1);
    // The cutoff box keeps its text, but the value read is still cached.
    QCOMPARE(shared::paramCache().CfgCutoff, 0.5);  // stored all the same
    // The filter box carries no unit, so it is written whatever the unit code is.
    QCOMPARE(shown(Ctl::Text_filter), "Filter= .8");
    QCOMPARE(rig_.sent().contains("R 114"), pulsesRead);
    QCOMPARE(rig_.sent().contains("R 115"), pulsesRead);
    // Maximum flow is still read even when its box is kept.
    QVERIFY(rig_.sent().contains("R 044"));
    if (code == "26") {
        // With code 26 the cutoff box uses that code's unit name.
        QCOMPARE(shown(Ctl::Text_cutoff), "Cuttoff= .5 SM3/M");
    }
}

void FactoryRefreshTest::guardWithin500ms() {
    // "Refresh screen" pressed while a pass runs, within 500 ms of its start.
    bool nestedDone = false;
    bool pausedAfterNested = false;
    int passesInNested = -1;
    // The hook fires once the first pass has handled R 029, so the click lands while that pass is
    // still running.
    hooks_ << test::afterLine(rig_.meter->meter(), this, "R 029", [&] {
        nestedDone = true;
        // The nested click must not start a second pass. It only sets the pause flag, which the
        // outer pass clears when it ends.
        rig_.core->clicked(Ctl::Check_refresh);
        pausedAfterNested = link::refreshPaused();
        passesInNested = rig_.core->refreshPassCount();
    });
    refresh();
    QVERIFY(nestedDone);
    QCOMPARE(passesInNested, 1);
    QVERIFY(pausedAfterNested);  // the running pass clears it at its end
    QCOMPARE(rig_.core->refreshPassCount(), 1);
    // R 029 sent once confirms that the nested click sent no reads of its own.
    QCOMPARE(rig_.sent().count("R 029"), 1);
    QVERIFY(!link::refreshPaused());
}

QTEST_MAIN(FactoryRefreshTest)
#include "tst_factory_refresh.moc"
