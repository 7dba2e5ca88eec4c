// The factory window's box setters against the meter emulator: every member
// (prompt, title, masking, the exact set and read-back requests, the box
// text, the stored value, the frequency follow-up), cancelled and odd
// answers, failed exchanges, read-backs unanswered, long texts, the K factor by model, the pipe
// sizes in both unit systems and a comma locale, unit codes outside their
// tables and a close while a setter waits.

#include <QLocale>
#include <QtTest>
#include <cmath>

#include "FactoryRig.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactorySetters.h"
#include "link/ComLog.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Prompts.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::factory;
using shared::ParamCache;

namespace {

// Drives each box setter of the factory window through a test rig that couples the window's core
// and view to a meter emulator with scripted input prompts. It then checks what was asked, what
// went over the link, what the box shows and what landed in the shared parameter cache. The Member
// table holds the expected outcome of one ordinary answer per box, and the other tests vary one
// condition at a time: the answer, a fault injected in the emulator, the meter version, its flow
// unit code or the default locale. Every click goes through click(), which queues the answer and
// empties the emulator's record of sent lines first, so rig_.sent() holds only that click's
// exchange. The parameter cache, the default locale and signal hooks outlive a test row, so tests
// reset the cache where they read it and cleanup() undoes hooks and locale. kFreqReads is the run
// of four reads that each frequency-related setter sends after its own request.
const QStringList kFreqReads = {"R 030", "R 044", "R 114", "R 115"};

// One expected outcome for one setter box: the row tag, the box clicked, the answer the prompt
// returns, the prompt text and title it must ask with, the exact lines sent and the box text
// afterwards, plus optional cache and second-box checks.
struct Member {
    const char *name;
    int box;
    const char *answer;
    const char *prompt;
    const char *title;  // "": the application title
    // Compared whole and in order, so blanks count: "R 105 " with its trailing blank is a
    // different line from "R 105".
    QStringList sent;
    const char *shown;
    // Pointer-to-member into ParamCache; left null, the row's cached value is not checked at all.
    double ParamCache::*field = nullptr;
    double cached = 0;
    // A second box the setter rewrites as well; -1 means none, and everyMember seeds it with
    // "before" so an unchanged text fails.
    int otherBox = -1;
    const char *otherShown = "";
};

// The meter: SCFM (area Ft^2), Deg F, Psia; a KX4B V2.
const std::vector<Member> &members() {
    using C = ParamCache;
    // Built once on first call. Numeric requests put a blank where a minus sign would go and drop
    // a leading zero, so 0.5 goes as " .5" and -5 as "-5", while raw texts follow a single blank.
    // The pipe rows carry worked numbers in Ft^2: an ID of 6 in is 0.5 ft, so the area is
    // pi*0.25/4 = 0.1963495406. Going back, an area of 0.0872664625 gives sqrt(4*0.0872664625/pi)
    // = 0.3333 ft = 4 in.
    static const std::vector<Member> m = {
        {"pipe ID",
         Ctl::Text_pipe_id,
         "6",
         "Enter Pipe Id in in",
         "",
         {"S 032 0.1963495406"},
         "Pipe Id=6 in",
         &C::CfgPipeArea,
         0.1963495406,
         Ctl::Text_area,
         "Pipe area=0.19634954 Ft^2"},
        {"cutoff",
         Ctl::Text_cutoff,
         "1.5",
         "Enter Cutoff in selected flow unit",
         "",
         {"S 029  1.5", "R 029"},
         "Cutoff= 1.5 SCFM",
         &C::CfgCutoff,
         1.5},
        {"filter",
         Ctl::Text_filter,
         "0.5",
         "filter (0.1-1.0)",
         "",
         {"S 040  .5", "R 040"},
         "Filter= .5",
         &C::CfgFilter,
         0.5},
        {"pipe area",
         Ctl::Text_area,
         "0.0872664625",
         "Enter Pipe Area in Ft^2",
         "",
         {"S 032 0.0872664625", "R 032"},
         "Pipe area=0.0872664625 Ft^2",
         &C::CfgPipeArea,
         0.0872664625,
         Ctl::Text_pipe_id,
         "Pipe ID= 4 in"},
        {"density",
         Ctl::Text_density,
         "0.08",
         "Enter Gas Density",
         "",
         {"S 043  .08", "R 043"},
         "Gas Density= .08 Kg/M3",
         &C::CfgDensity,
         0.08},
        {"serial number",
         Ctl::Text_serial_nb,
         "SN-42",
         "Enter Serial Number",
         "",
         {"S 034 SN-42"},
         "Serial Nb=SN-42"},
        {"password",
         Ctl::Text_pswd,
         "newpw",
         "Enter new password:",
         "Password setting",
         {"S 042 newpw", "R 042"},
         "Password=*****"},
        {"reference temperature",
         Ctl::Text_ref_temp,
         "68",
         "Reference Temperature",
         "",
         {"S 037  68", "R 037"},
         "Ref Temp= 68 Deg F",
         &C::CfgRefTemp,
         68},
        {"reference pressure",
         Ctl::Text_pressure,
         "14.7",
         "Enter reference pressure",
         "",
         {"S 035  14.7", "R 035"},
         "Pressure ref= 14.7 Psia",
         &C::CfgRefPress,
         14.7},
        {"high flow alarm",
         Ctl::Text_hiflolmt,
         "900",
         "Enter Hi Flow Alarm",
         "",
         {"S 102  900", "R 102"},
         "Hi Flo Alarm= 900 SCFM",
         &C::CfgHiFlowLimit,
         900},
        {"low flow alarm",
         Ctl::Text_loflolmt,
         "5",
         "Enter Lo Flow Alarm",
         "",
         {"S 103  5", "R 103"},
         "Lo Flo Alarm= 5 SCFM",
         &C::CfgLoFlowLimit,
         5},
        {"high temperature limit, negative",
         Ctl::Text_hitmplmt,
         "-5",
         "Enter Hi Temp Limit",
         "",
         {"S 104 -5", "R 104"},
         "Hi Temp Limit=-5 Deg F",
         &C::CfgHiTempLimit,
         -5},
        {"low temperature limit",
         Ctl::Text_lotmplmt,
         "-30",
         "Enter Lo Temp Limit",
         "",
         {"S 105 -30", "R 105 "},
         "Lo Temp Limit=-30 Deg F",
         &C::CfgLoTempLimit,
         -30},
        {"K factor",
         Ctl::Text_Kfact,
         "101.5",
         "Enter K factor",
         "",
         {"S 231  101.5", "R 231"},
         "Kfactor= 101.5"},
        {"ADC factor",
         Ctl::Text_adc_factor,
         "1.0025",
         "Enter ADC Factor",
         "",
         {"S 047  1.0025", "R 047"},
         "AdcF=1.0025000000",
         &C::CfgAdcFactor,
         1.0025},
        {"TSI ratio",
         Ctl::Text_tsi_ratio,
         "1.5",
         "Enter TSI Ratio",
         "",
         {"S 126  1.5", "R 126"},
         "Tsi Ratio= 1.5",
         &C::CfgTsiRatio,
         1.5},
        {"RTD9 maximum",
         Ctl::Text_RTD9Max,
         "1400",
         "Enter RTD9 Max value",
         "",
         {"S 127  1400"},
         "RTD9Max = 1400 Ohm",
         &C::CfgRtd9Max,
         1400},
        {"Rx", Ctl::Text_Rx, "120", "Enter Rx value in ohm", "", {"S 113  120"}, "Rx = 120 Ohm"},
        {"ADC24 factor",
         Ctl::Text_adc24_cv,
         "0.99",
         "Enter ADC24 Factor",
         "",
         {"S 235  .99", "R 235"},
         "AdcF24=0.9900000000"},
        {"RTD9 ratio",
         Ctl::Text_rtd9_ratio,
         "2.5",
         "Enter RTD9 Ratio",
         "",
         {"S 150  2.5", "R 150"},
         "RTD9 Ratio= 2.5"},
        {"20 mA flow",
         Ctl::Text_20maFlo,
         "500",
         "Enter 20 ma value for flow",
         "",
         {"S 025  500", "R 025"},
         "20 ma Flo= 500 SCFM",
         &C::CfgFlow20mA,
         500},
        {"4 mA flow",
         Ctl::Text_4maFlo,
         "10",
         "Enter 4 ma value for flow",
         "",
         {"S 026  10", "R 026"},
         "4 ma Flo= 10 SCFM",
         &C::CfgFlow4mA,
         10},
        {"20 mA flow count",
         Ctl::Text_20maflocnt,
         "3800",
         "Enter 20 ma flo count",
         "",
         {"S 049  3800", "R 049"},
         "20 ma cnt= 3800",
         &C::CfgFlow20mACount,
         3800},
        {"4 mA flow count",
         Ctl::Text_4maflocnt,
         "200",
         "Enter 4 ma flo count",
         "",
         {"S 048  200", "R 048"},
         "4 ma cnt= 200",
         &C::CfgFlow4mACount,
         200},
        {"20 mA temperature",
         Ctl::Text_20matmp,
         "150",
         "Enter 20 ma value for temperature",
         "",
         {"S 027  150", "R 027 "},
         "20 ma Temp= 150 Deg F",
         &C::CfgTemp20mA,
         150},
        {"4 mA temperature",
         Ctl::Text_4matmp,
         "-20",
         "Enter 4 ma value for temperature",
         "",
         {"S 028 -20", "R 028"},
         "4 ma Tmp=-20 Deg F",
         &C::CfgTemp4mA,
         -20},
        {"20 mA temperature count",
         Ctl::Text_20matmpcnt,
         "3700",
         "Enter 20 ma count for temperature",
         "",
         {"S 051  3700", "R 051"},
         "20 ma cnt= 3700",
         &C::CfgTemp20mACount,
         3700},
        {"4 mA temperature count",
         Ctl::Text_4matmpcnt,
         "250",
         "Enter 4 ma count for temperature",
         "",
         {"S 050  250", "R 050"},
         "4 ma Cnt= 250",
         &C::CfgTemp4mACount,
         250},
        {"high temperature point",
         Ctl::Text_hitmp,
         "220",
         "Enter High Temperature point",
         "",
         {"S 111  220", "R 111"},
         "Hi Temp= 220 F",
         &C::CfgHiTempPoint,
         220},
        {"high resistance point",
         Ctl::Text_hires,
         "1390.5",
         "Enter High resistance point",
         "",
         {"S 109  1390.5", "R 109"},
         "Hi Res= 1390.5 Ohm",
         &C::CfgHiResPoint,
         1390.5},
        {"low temperature point",
         Ctl::Text_lotmp,
         "30",
         "Enter Low Temperature point",
         "",
         {"S 112  30", "R 112 "},
         "Lo Temp= 30 F",
         &C::CfgLoTempPoint,
         30},
        {"low resistance point",
         Ctl::Text_lores,
         "999",
         "Enter Low resistance point",
         "",
         {"S 110  999", "R 110 "},
         "Lo Res= 999 Ohm",
         &C::CfgLoResPoint,
         999},
        {"maximum frequency", Ctl::Text_maxfreq, "800", "Enter Max Freq", "",
         QStringList{"S 030  800", "R 030 "} + kFreqReads, "Max Freq= 800 Hz", &C::CfgMaxFreq, 800},
        {"maximum flow", Ctl::Text_maxflo, "1500", "Maximum flow", "",
         QStringList{"S 044  1500", "R 044"} + kFreqReads, "Max Flow= 1500 SCFM", &C::CfgMaxFlow,
         1500},
        {"pulses per unit", Ctl::Text_pu, "2", "Enter pulse per unit of flow", "",
         QStringList{"S 114  2"} + kFreqReads, "Pulse per Unit= 2", &C::CfgPulsePerUnit, 2},
        {"units per pulse", Ctl::Text_up, "3", "Enter unit per pulse of total", "",
         QStringList{"S 115  3"} + kFreqReads, "Unit per Pulse= 3", &C::CfgUnitPerPulse, 3},
        {"flow simulation",
         Ctl::Text_flosim,
         "5000",
         "Enter Flow simulation value:",
         "Flow Simulation",
         {"S 045 5000", "R 045"},
         "Flo=5000"},
        {"CSV simulation",
         Ctl::Text_csvsim,
         "1.75",
         "Enter CSV simulation value:",
         "CSV Simulation",
         {"S 058 1.75", "R 058"},
         "Csv=1.75"},
        {"temperature simulation",
         Ctl::Text_temp_sim,
         "80",
         "Enter Temperature simulation value:",
         "Temperature Simulation",
         {"S 046 80", "R 046"},
         "Temp=80"},
        {"second curve density",
         Ctl::Text_2gs_dns,
         "0.09",
         "Enter Gas Density",
         "",
         {"S 116  .09", "R 116"},
         "Gas Density= .09 Kg/M3"},
        {"second curve 20 mA",
         Ctl::Text_2gs_20ma,
         "700",
         "Enter 20 ma value for gas curve #2 for flow",
         "",
         {"S 228  700", "R 228"},
         "20 mA= 700 SCFM"},
        {"second curve 4 mA",
         Ctl::Text_2gs_4ma,
         "7",
         "Enter 4 ma value for flow",
         "",
         {"S 229  7", "R 229"},
         "4 ma= 7 SCFM"},
    };
    // Callers reach rows by the index each data row carries, so the order here is the order of
    // everyMember's rows.
    return m;
}

}  // namespace

// QtTest runs each private slot in turn, feeding the rows of its _data slot. It calls init()
// before and cleanup() after every row, so each row starts from a freshly started rig.
class FactorySettersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyMember_data();
    void everyMember();
    void everyBoxHasItsMember();
    void cancelOrEmptySendsNothing_data();
    void cancelOrEmptySendsNothing();
    void answersThatAreNoPlainNumber_data();
    void answersThatAreNoPlainNumber();
    void failedExchanges_data();
    void failedExchanges();
    void readBacksWithoutANumber_data();
    void readBacksWithoutANumber();
    void textLengths_data();
    void textLengths();
    void maximumFrequencyFromTheMeter();
    void kFactorAndRtd9RatioByModel_data();
    void kFactorAndRtd9RatioByModel();
    void pipeSizes_data();
    void pipeSizes();
    void pipeSizesInACommaLocale();
    void unitCodeOutsideItsTable();
    void closeWhileASetterWaits();

private:
    // Clicks a box with one scripted prompt answer queued; tests read the results right after it
    // returns.
    void click(int box, const QString &answer);
    // Reads the text the view holds for a control, which is where each setter writes its result.
    QString shown(int ctl) const { return rig_.view->controlText(ctl); }

    // Owns the emulated meter, the window core and its view for the current test row.
    test::FactoryRig rig_;
    // Connections made by test::afterLine; their lambdas capture test locals by reference, so they
    // must not outlive the row.
    QList<QMetaObject::Connection> hooks_;
};

void FactorySettersTest::init() {
    // The version string decides which parameter numbers the model-dependent setters use;
    // kFactorAndRtd9RatioByModel switches it per row.
    QVERIFY(rig_.start("KX4B V2.10"));
    // The emulator is raised to factory access before any click.
    rig_.meter->model().setAccessLevel(emu::kLevelFactory);
}

void FactorySettersTest::cleanup() {
    // Hooks are dropped before the rig stops, so no lambda capturing a finished test's locals can
    // fire during shutdown.
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    // pipeSizesInACommaLocale switches the default locale to German; without this reset, later
    // rows would format numbers with commas.
    QLocale::setDefault(QLocale::c());
    // A failed stop fails the row that just ran.
    QVERIFY(rig_.stop());
}

void FactorySettersTest::click(int box, const QString &answer) {
    // The answer is queued before the click because the handler asks for input from inside
    // clicked().
    rig_.meter->prompts().expectInput(answer);
    // Without this, lines from init() or an earlier click would appear in rig_.sent().
    rig_.meter->clearSent();
    rig_.core->clicked(box);
}

void FactorySettersTest::everyMember_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < members().size(); ++i) {
        // The row tag is the member's name and the row carries only its index into members().
        QTest::newRow(members()[i].name) << int(i);
    }
}

void FactorySettersTest::everyMember() {
    QFETCH(int, index);
    const Member &m = members().at(size_t(index));
    // A fresh cache, so the field check below sees only what this click wrote.
    shared::paramCache() = ParamCache();
    if (m.otherBox >= 0) {
        rig_.view->texts[m.otherBox] = QStringLiteral("before");
    }
    click(m.box, m.answer);
    // Only the first request is checked; the member rows expect exactly one prompt per click.
    const test::PromptRequest &asked = rig_.meter->prompts().requests.at(0);
    QCOMPARE(asked.text, m.prompt);
    // An empty title in the table (first char zero) means the prompt must carry the application's
    // own title.
    QCOMPARE(asked.title, *m.title ? QString::fromLatin1(m.title) : platform::applicationTitle());
    QCOMPARE(asked.defaultText, QString());
    // Only the password box asks with masked input.
    QCOMPARE(asked.masked, m.box == Ctl::Text_pswd);
    QCOMPARE(rig_.sent(), m.sent);
    QCOMPARE(shown(m.box), m.shown);
    if (m.otherBox >= 0) {
        QCOMPARE(shown(m.otherBox), m.otherShown);
    }
    if (m.field != nullptr) {
        // Doubles are compared to 1e-9; on failure the cached value is printed to 12 significant
        // digits.
        QVERIFY2(qAbs(shared::paramCache().*m.field - m.cached) < 1e-9,
                 qPrintable(QString::number(shared::paramCache().*m.field, 'g', 12)));
    }
    // The serial number has no double field in the table, so its cached text is checked here.
    if (m.box == Ctl::Text_serial_nb) {
        QCOMPARE(shared::paramCache().CfgSerialNo, "SN-42");
    }
    if (m.box == Ctl::Text_pswd) {
        // The meter holds the new password, yet the box shows "*****" for it and no line of the
        // com log file may contain it.
        QCOMPARE(rig_.meter->model().param(42), "newpw");
        for (const QString &line : link::ComLog().fileLines()) {
            QVERIFY2(!line.contains("newpw"), qPrintable(line));
        }
    }
}

void FactorySettersTest::everyBoxHasItsMember() {
    // Each setting box has its one setter: the member table above covers them all.
    QSet<int> tested;
    for (const Member &m : members()) {
        tested.insert(m.box);
    }
    QSet<int> boxes;
    // Only controls of kind Box are setting boxes; each must have a click handler and a setter
    // row.
    for (const ControlSpec &spec : controlSpecs()) {
        if (spec.kind == ControlKind::Box) {
            boxes.insert(spec.ctl);
            QVERIFY2(rig_.core->hasClickHandler(spec.ctl), qPrintable(spec.name));
            QVERIFY2(factorySetterRow(spec.ctl) != nullptr, qPrintable(spec.name));
        }
    }
    // The count pins the window at 42 boxes, so adding or removing a box fails here until
    // members() follows. Since tested and boxes are sets, equal sets of size 42 also rule out two
    // table rows naming the same box.
    QCOMPARE(boxes.size(), 42);
    QCOMPARE(tested, boxes);
}

void FactorySettersTest::cancelOrEmptySendsNothing_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancel") << true;
    QTest::newRow("empty answer") << false;
}

void FactorySettersTest::cancelOrEmptySendsNothing() {
    QFETCH(bool, cancel);
    // Nonzero values that neither a cancel nor an empty answer should overwrite, checked after the
    // loop.
    shared::paramCache().CfgCutoff = 7;
    shared::paramCache().CfgPipeArea = 0.5;
    for (const config::SetterRow &row : factorySetterRows()) {
        // Each box is seeded with "before" so any write by the handler shows.
        rig_.view->setControlText(row.box, QStringLiteral("before"));
        if (cancel) {
            // Each pass queues its own outcome, since every click consumes one prompt answer.
            rig_.meter->prompts().expectInputCancel();
        } else {
            rig_.meter->prompts().expectInput(QString());
        }
        rig_.meter->clearSent();
        rig_.core->clicked(row.box);
        QVERIFY2(rig_.sent().isEmpty(), qPrintable(rig_.sent().join('|')));
        QCOMPARE(shown(row.box), QStringLiteral("before"));
    }
    QCOMPARE(shared::paramCache().CfgCutoff, 7.0);
    QCOMPARE(shared::paramCache().CfgPipeArea, 0.5);
}

void FactorySettersTest::answersThatAreNoPlainNumber_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("shownAfter");
    // The letters parse to no number, so 0 is sent and shown: " 0" with its sign blank, and
    // "Filter= 0".
    QTest::newRow("letters: 0 is sent") << int(Ctl::Text_filter) << "abc"
                                        << "S 040  0"
                                        << "Filter= 0";
    // Only the leading number is taken; the trailing " kg" is dropped and the box keeps its own
    // unit.
    QTest::newRow("number and unit: the number") << int(Ctl::Text_20maFlo) << "12.5 kg"
                                                 << "S 025  12.5"
                                                 << "20 ma Flo= 12.5 SCFM";
    // 2.5e-1 is read as 0.25 and sent in the setter's own form, " .25", not as typed.
    QTest::newRow("exponent") << int(Ctl::Text_cutoff) << "2.5e-1"
                              << "S 029  .25"
                              << "Cutoff= .25 SCFM";
    // Raw texts go as typed: the meter refuses a flow simulation of letters
    // and keeps its value.
    QTest::newRow("raw text of letters") << int(Ctl::Text_flosim) << "abc"
                                         << "S 045 abc"
                                         << "Flo=50";
}

void FactorySettersTest::answersThatAreNoPlainNumber() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(QString, request);
    QFETCH(QString, shownAfter);
    click(box, answer);
    // Only the first line, the set request, is checked; the read-back that follows is not compared
    // here.
    QCOMPARE(rig_.sent().value(0), request);
    QCOMPARE(shown(box), shownAfter);
}

void FactorySettersTest::failedExchanges_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("shownAfter");
    // The meter stays silent for the parameter: the set fails, the handler
    // goes on with its read-back, which fails too. A box of a number says
    // so after its label; a box of a text shows its label alone.
    QTest::newRow("number: label and no response")
        << int(Ctl::Text_cutoff) << "1.5" << 29 << "Cutoff=no response";
    // The row names tell apart how each box gets its value back: read as ten characters, taken
    // from the set's reply, or shown with ten decimals.
    QTest::newRow("ten characters read")
        << int(Ctl::Text_ref_temp) << "68" << 37 << "Ref Temp=no response";
    QTest::newRow("from the set reply")
        << int(Ctl::Text_RTD9Max) << "1400" << 127 << "RTD9Max =no response";
    QTest::newRow("ten decimals") << int(Ctl::Text_adc_factor) << "1.1" << 47 << "AdcF=no response";
    QTest::newRow("raw text: the label alone") << int(Ctl::Text_flosim) << "5000" << 45 << "Flo=";
    QTest::newRow("serial number: the label alone")
        << int(Ctl::Text_serial_nb) << "SN" << 34 << "Serial Nb=";
    QTest::newRow("password: the label alone") << int(Ctl::Text_pswd) << "pw" << 42 << "Password=";
    QTest::newRow("pipe ID: no area")
        << int(Ctl::Text_pipe_id) << "6" << 32 << "Pipe Id=no response";
}

void FactorySettersTest::failedExchanges() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(int, prm);
    QFETCH(QString, shownAfter);
    // Cache cleared, then each field these rows touch is seeded with 7 or "old", so a write of 0
    // or of a partial reply would show.
    shared::paramCache() = ParamCache();
    shared::paramCache().CfgCutoff = 7;
    shared::paramCache().CfgRefTemp = 7;
    shared::paramCache().CfgRtd9Max = 7;
    shared::paramCache().CfgAdcFactor = 7;
    shared::paramCache().CfgSerialNo = "old";
    shared::paramCache().CfgPipeArea = 7;
    // The emulator stays silent on parameter prm, so both the set and its read-back for that
    // parameter go unanswered.
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, prm});
    click(box, answer);
    QCOMPARE(shown(box), shownAfter);
    QVERIFY(rig_.meter->prompts().requests.size() == 1);  // nothing reported
    // No value of the meter's came: the cache keeps the values read before.
    const ParamCache &c = shared::paramCache();
    QCOMPARE(c.CfgCutoff, 7.0);
    QCOMPARE(c.CfgRefTemp, 7.0);
    QCOMPARE(c.CfgRtd9Max, 7.0);
    QCOMPARE(c.CfgAdcFactor, 7.0);
    QCOMPARE(c.CfgSerialNo, QStringLiteral("old"));
    QCOMPARE(c.CfgPipeArea, 7.0);
    // The pipe ID setter also writes the area box, which reports the missing area the same way.
    if (box == Ctl::Text_pipe_id) {
        QCOMPARE(shown(Ctl::Text_area), "Pipe area=no response");
    }
}

void FactorySettersTest::readBacksWithoutANumber_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("prm");
    QTest::addColumn<bool>("fromSetReply");  // the meter's value comes with the set's reply
    QTest::addColumn<QString>("reply");      // the meter's value; "": no reply
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<int>("otherBox");
    QTest::addColumn<QString>("otherShown");
    // Each row without reply, and with the meter's "*" and "NaN" in place of
    // "no response".
    const auto add = [](const char *name, int box, const char *answer, int prm,
                        const char *shownAfter, bool fromSetReply = false, int otherBox = -1,
                        const char *otherShown = "") {
        for (const QString reply : {"", "*", "NaN"}) {
            const QString word = reply.isEmpty() ? QStringLiteral("no response") : reply;
            // Row tags read, for example, "cutoff: none", "cutoff: *" and "cutoff: NaN".
            const QString row =
                QString::fromLatin1(name) + ": " + (reply.isEmpty() ? "none" : reply);
            QTest::newRow(qPrintable(row))
                << box << QString::fromLatin1(answer) << prm << fromSetReply << reply
                << QString::fromLatin1(shownAfter).replace("no response", word) << otherBox
                << QString::fromLatin1(otherShown).replace("no response", word);
        }
    };
    add("cutoff", Ctl::Text_cutoff, "1.5", 29, "Cutoff=no response");
    add("filter", Ctl::Text_filter, "0.5", 40, "Filter=no response");
    add("gas density", Ctl::Text_density, "0.08", 43, "Gas Density=no response");
    add("reference temperature, ten characters", Ctl::Text_ref_temp, "68", 37,
        "Ref Temp=no response");
    add("reference pressure", Ctl::Text_pressure, "14.7", 35, "Pressure ref=no response");
    add("high flow alarm", Ctl::Text_hiflolmt, "900", 102, "Hi Flo Alarm=no response");
    add("low temperature limit, read with a blank", Ctl::Text_lotmplmt, "-30", 105,
        "Lo Temp Limit=no response");
    add("K factor", Ctl::Text_Kfact, "101.5", 231, "Kfactor=no response");
    add("ADC factor, ten decimals", Ctl::Text_adc_factor, "1.0025", 47, "AdcF=no response");
    add("ADC24 factor", Ctl::Text_adc24_cv, "0.99", 235, "AdcF24=no response");
    add("RTD9 ratio", Ctl::Text_rtd9_ratio, "2.5", 150, "RTD9 Ratio=no response");
    // For these rows no read request goes out, so the silence is put on the set itself.
    add("RTD9 maximum, from the set reply", Ctl::Text_RTD9Max, "1400", 127, "RTD9Max =no response",
        true);
    add("Rx, from the set reply", Ctl::Text_Rx, "120", 113, "Rx =no response", true);
    add("20 mA flow", Ctl::Text_20maFlo, "500", 25, "20 ma Flo=no response");
    add("4 mA flow count", Ctl::Text_4maflocnt, "200", 48, "4 ma cnt=no response");
    add("20 mA temperature", Ctl::Text_20matmp, "150", 27, "20 ma Temp=no response");
    add("high temperature point", Ctl::Text_hitmp, "220", 111, "Hi Temp=no response");
    add("low resistance point", Ctl::Text_lores, "999", 110, "Lo Res=no response");
    add("maximum flow, and its frequency read", Ctl::Text_maxflo, "1500", 44,
        "Max Flow=no response");
    add("second curve 4 mA", Ctl::Text_2gs_4ma, "7", 229, "4 ma=no response");
    add("pipe ID: no area from the set reply", Ctl::Text_pipe_id, "6", 32, "Pipe Id=no response",
        true, Ctl::Text_area, "Pipe area=no response");
    add("pipe area: no pipe ID either", Ctl::Text_area, "0.0872664625", 32, "Pipe area=no response",
        false, Ctl::Text_pipe_id, "Pipe ID=no response");
}

// The meter takes the set but its value does not come back, or comes without
// a number ("*", "NaN"): the box shows no value, never 0 in its unit (the
// label and "no response", or what the meter said), and nothing is reported.
void FactorySettersTest::readBacksWithoutANumber() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(int, prm);
    QFETCH(bool, fromSetReply);
    QFETCH(QString, reply);
    QFETCH(QString, shownAfter);
    QFETCH(int, otherBox);
    QFETCH(QString, otherShown);
    if (otherBox >= 0) {
        rig_.view->texts[otherBox] = QStringLiteral("before");
    }
    if (reply.isEmpty()) {
        // Only one verb of the parameter is silenced. With 'R' the set is answered and just the
        // read-back goes unanswered; with 'S' the set's own reply, which carries the value for
        // these boxes, is what goes missing.
        emu::FaultRule silent;
        silent.fault = emu::Fault::NoReply;
        silent.param = prm;
        silent.verb = fromSetReply ? 'S' : 'R';
        rig_.meter->meter().addFault(silent);
    } else {
        // The meter's value reads so from the set on.
        rig_.meter->model().setStoreRule(prm, [reply](const QString &) { return reply; });
    }
    click(box, answer);
    // Zero-padded to three digits, so 29 becomes "029" as in "S 029".
    const QString number = QStringLiteral("%1").arg(prm, 3, 10, QLatin1Char('0'));
    QVERIFY2(rig_.sent().value(0).startsWith("S " + number + " "),
             qPrintable(rig_.sent().value(0)));
    if (!fromSetReply) {
        QVERIFY(rig_.sent().value(1).startsWith("R " + number));
    }
    // Only when the read-back alone was silenced is the stored value known to equal the answer;
    // the store-rule rows replace it with the reply.
    if (!fromSetReply && reply.isEmpty()) {
        // The meter holds the value; only its read-back went unanswered.
        const QString held = rig_.meter->model().param(prm);
        QVERIFY2(qAbs(held.toDouble() - answer.toDouble()) < 1e-9, qPrintable(held));
    }
    QCOMPARE(shown(box), shownAfter);
    if (otherBox >= 0) {
        QCOMPARE(shown(otherBox), otherShown);
    }
    QCOMPARE(rig_.meter->prompts().requests.size(), 1);  // the prompt alone
}

void FactorySettersTest::textLengths_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("held");
    const QString twelve = "ABCDEFGHIJKL";
    // The meter keeps all twelve characters, while the box shows only the first ten.
    QTest::newRow("twelve-character serial number, shown as ten")
        << int(Ctl::Text_serial_nb) << twelve << QStringList{"S 034 " + twelve}
        << "Serial Nb=ABCDEFGHIJ" << twelve;
    QTest::newRow("23 characters, the longest that goes")
        << int(Ctl::Text_serial_nb) << "ABCDEFGHIJKLMNOPQRSTUVW"
        << QStringList{"S 034 ABCDEFGHIJKLMNOPQRSTUVW"} << "Serial Nb=ABCDEFGHIJ"
        << "ABCDEFGHIJKLMNOPQRSTUVW";
    // The link refuses the request: only the read-back reaches the meter.
    QTest::newRow("24-character flow simulation, never sent")
        << int(Ctl::Text_flosim) << "123456789012345678901234" << QStringList{"R 045"} << "Flo=50"
        << "50";
    // Nothing reaches the meter, so it keeps its earlier serial number, "100234", and the box
    // shows its label alone.
    QTest::newRow("24-character serial number: the label alone")
        << int(Ctl::Text_serial_nb) << "ABCDEFGHIJKLMNOPQRSTUVWX" << QStringList{} << "Serial Nb="
        << "100234";
}

void FactorySettersTest::textLengths() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(QStringList, sent);
    QFETCH(QString, shownAfter);
    QFETCH(QString, held);
    click(box, answer);
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shown(box), shownAfter);
    // Parameter 45 holds the flow simulation and 34 the serial number.
    QCOMPARE(rig_.meter->model().param(box == Ctl::Text_flosim ? 45 : 34), held);
    if (box == Ctl::Text_serial_nb) {
        // The cache holds what the box shows after its ten-character label "Serial Nb=":
        // "ABCDEFGHIJ" for the long rows and an empty text for the refused one.
        QCOMPARE(shared::paramCache().CfgSerialNo, shownAfter.mid(10));
    }
}

void FactorySettersTest::maximumFrequencyFromTheMeter() {
    // The meter holds 500 at most: the entered 800 is stored, then the
    // meter's value replaces it; the read-back's reply is not what decides.
    rig_.meter->model().setStoreRule(
        30, [](const QString &v) { return QString::number(std::min(500.0, v.toDouble())); });
    int cachedAtReadBack = -1;
    // The hook records the cache the moment "R 030 " goes out, showing the entered 800 was cached
    // before the read-back and then replaced by the meter's 500.
    hooks_ << test::afterLine(rig_.meter->meter(), rig_.core.get(), "R 030 ",
                              [&] { cachedAtReadBack = int(shared::paramCache().CfgMaxFreq); });
    click(Ctl::Text_maxfreq, "800");
    QCOMPARE(cachedAtReadBack, 800);
    QCOMPARE(shared::paramCache().CfgMaxFreq, 500.0);
    QCOMPARE(shown(Ctl::Text_maxfreq), "Max Freq= 500 Hz");
}

void FactorySettersTest::kFactorAndRtd9RatioByModel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("kFactor");
    QTest::addColumn<QString>("rtd9Ratio");
    // Each row gives the version string and the parameter numbers the K factor and RTD9 ratio
    // setters must use for it.
    QTest::newRow("KX4 V") << "KX4 V3.05"
                           << "137"
                           << "150";
    QTest::newRow("KX4B V2") << "KX4B V2.10"
                             << "231"
                             << "150";
    QTest::newRow("KX5") << "KX5 V1.02"
                         << "231"
                         << "245";
    // The tag notes that the readout uses 137 for this version while the setter must still use
    // 231.
    QTest::newRow("Vr: the readout's 137, the setter's 231") << "Vr1.0"
                                                             << "231"
                                                             << "150";
}

void FactorySettersTest::kFactorAndRtd9RatioByModel() {
    QFETCH(QString, version);
    QFETCH(QString, kFactor);
    QFETCH(QString, rtd9Ratio);
    // The version is changed after init(), so the setters choose their parameters from the meter's
    // current version.
    test::setMeterVersion(*rig_.meter, version);
    click(Ctl::Text_Kfact, "99");
    QCOMPARE(rig_.sent(), (QStringList{"S " + kFactor + "  99", "R " + kFactor}));
    QCOMPARE(shown(Ctl::Text_Kfact), "Kfactor= 99");
    // The second click empties the sent record again, so only the RTD9 ratio exchange is compared.
    click(Ctl::Text_rtd9_ratio, "1.25");
    QCOMPARE(rig_.sent(), (QStringList{"S " + rtd9Ratio + "  1.25", "R " + rtd9Ratio}));
}

void FactorySettersTest::pipeSizes_data() {
    QTest::addColumn<QString>("flowCode");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("idShown");
    QTest::addColumn<QString>("areaShown");
    QTest::addColumn<QString>("unit");
    // Flow code 2 selects metric pipe sizes: 100 mm is 0.1 m, so the area is pi*0.01/4 =
    // 0.0078539816 M^2, sent with ten decimals and shown rounded to eight as 0.00785398.
    QTest::newRow("millimetres (NM3/H)") << "2"
                                         << "100"
                                         << "0.0078539816"
                                         << "Pipe Id=100 mm"
                                         << "Pipe area=0.00785398 M^2"
                                         << "mm";
    // Flow code 0 selects inches: 4 in is 1/3 ft, so the area is pi*(1/9)/4 = 0.0872664625 Ft^2.
    QTest::newRow("inches (SCFM)") << "0"
                                   << "4"
                                   << "0.0872664625"
                                   << "Pipe Id=4 in"
                                   << "Pipe area=0.08726646 Ft^2"
                                   << "in";
}

void FactorySettersTest::pipeSizes() {
    QFETCH(QString, flowCode);
    QFETCH(QString, diameter);
    QFETCH(QString, area);
    QFETCH(QString, idShown);
    QFETCH(QString, areaShown);
    QFETCH(QString, unit);
    // Parameter 22 holds the flow unit code; UpdateUnits makes the shared units follow it before
    // any click.
    rig_.meter->model().setParam(22, flowCode);
    shared::UpdateUnits();
    click(Ctl::Text_pipe_id, diameter);
    QCOMPARE(rig_.sent(), QStringList{"S 032 " + area});
    QCOMPARE(shown(Ctl::Text_pipe_id), idShown);
    QCOMPARE(shown(Ctl::Text_area), areaShown);
    // The area set back gives the diameter again, up to rounding.
    const QString areaUnit = unit == "mm" ? "M^2" : "Ft^2";
    // The area setter rewrites the pipe ID box from the area it was given, so the round trip tests
    // both conversions.
    click(Ctl::Text_area, area);
    QCOMPARE(rig_.meter->prompts().requests.last().text, "Enter Pipe Area in " + areaUnit);
    QCOMPARE(rig_.sent(), (QStringList{"S 032 " + area, "R 032"}));
    QCOMPARE(shown(Ctl::Text_area), "Pipe area=" + area + " " + areaUnit);
    const QString pipeId = shown(Ctl::Text_pipe_id);
    QVERIFY2(pipeId.startsWith("Pipe ID= ") && pipeId.endsWith(" " + unit), qPrintable(pipeId));
    // mid(9) drops the nine characters of "Pipe ID= " and chopped drops the blank and unit,
    // leaving the number alone, e.g. "4" from "Pipe ID= 4 in".
    const double back = pipeId.mid(9).chopped(unit.size() + 1).toDouble();
    // The diameter must come back within 1e-6 of what was entered.
    QVERIFY2(qAbs(back - diameter.toDouble()) < 1e-6, qPrintable(pipeId));
}

void FactorySettersTest::pipeSizesInACommaLocale() {
    // The German locale uses a comma for decimals. The requests must still go with a dot, while
    // the boxes show commas.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    click(Ctl::Text_pipe_id, "6");
    QCOMPARE(rig_.sent(), QStringList{"S 032 0.1963495406"});
    QCOMPARE(shown(Ctl::Text_area), "Pipe area=0,19634954 Ft^2");
    click(Ctl::Text_area, "0.0872664625");
    QCOMPARE(rig_.sent(), (QStringList{"S 032 0.0872664625", "R 032"}));
    QCOMPARE(shown(Ctl::Text_area), "Pipe area=0,0872664625 Ft^2");
    QCOMPARE(shown(Ctl::Text_pipe_id), "Pipe ID= 4 in");
    click(Ctl::Text_adc_factor, "1.5");
    QCOMPARE(rig_.sent(), (QStringList{"S 047  1.5", "R 047"}));
    // The ADC factor is shown with ten decimals in the locale's form: 1.5 reads "1,5000000000".
    QCOMPARE(shown(Ctl::Text_adc_factor), "AdcF=1,5000000000");
}

void FactorySettersTest::unitCodeOutsideItsTable() {
    // A flow code the tables do not know: the unit name is empty, the rest
    // of the box is written; pipe sizes go the metric way.
    rig_.meter->model().setParam(22, "30");
    shared::UpdateUnits();
    // The unknown code is kept as is rather than clamped into a table.
    QCOMPARE(shared::currentUnits().FlowUnitIndex, 30);
    click(Ctl::Text_cutoff, "2");
    // The unit name is empty, so the box ends in the blank that would precede it.
    QCOMPARE(shown(Ctl::Text_cutoff), "Cutoff= 2 ");
    click(Ctl::Text_pipe_id, "100");
    // The unknown code falls to the metric side, so the prompt asks in mm and the area comes out
    // in M^2, as for code 2.
    QCOMPARE(rig_.meter->prompts().requests.last().text, "Enter Pipe Id in mm");
    QCOMPARE(rig_.sent(), QStringList{"S 032 0.0078539816"});
    QCOMPARE(shown(Ctl::Text_area), "Pipe area=0.00785398 M^2");
}

void FactorySettersTest::closeWhileASetterWaits() {
    // The window closes while the set waits for its reply: no read-back goes
    // out and the box keeps its text.
    rig_.view->texts[Ctl::Text_cutoff] = "before";
    // The hook closes the window right after the set request goes out, while the setter still
    // waits for its reply.
    hooks_ << test::afterLine(rig_.meter->meter(), rig_.core.get(), "S 029  1.5",
                              [&] { rig_.core->closeBox(); });
    click(Ctl::Text_cutoff, "1.5");
    // The core must report itself closing after the handler returns.
    QVERIFY(rig_.core->closing());
    QVERIFY(!rig_.sent().contains("R 029"));
    QCOMPARE(shown(Ctl::Text_cutoff), "before");
    // The view must have been unloaded exactly once by the close.
    QCOMPARE(rig_.view->unloads, 1);
}

// QTEST_MAIN supplies main(), builds the application object and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(FactorySettersTest)
#include "tst_factory_setters.moc"
