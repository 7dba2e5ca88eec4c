// The user configuration window's setters against the meter emulator: every
// row's prompt, requests, box text and stored value, and the rows' variants
// (set reply, raw text, pipe sizes, model and gas curve choice, frequency
// follow-up), through the window's core.

#include <QLocale>
#include <QtTest>
#include <memory>

#include "ConfigTestSupport.h"
#include "config/ConfigureCore.h"
#include "config/Setters.h"
#include "link/ComLog.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Prompts.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::config;
using shared::ParamCache;

namespace {

// The cache's number field of that name (nullptr for none).
double ParamCache::*numberField(const QString &name) {
    // Maps a cache field's name to a pointer-to-member on ParamCache, so a test row can name the
    // field it checks as a string. The map is static and built once, on the first call.
    static const QMap<QString, double ParamCache::*> numbers = {
        {"CfgFlow20mA", &ParamCache::CfgFlow20mA},
        {"CfgFlow4mA", &ParamCache::CfgFlow4mA},
        {"CfgTemp20mA", &ParamCache::CfgTemp20mA},
        {"CfgTemp4mA", &ParamCache::CfgTemp4mA},
        {"CfgCutoff", &ParamCache::CfgCutoff},
        {"CfgDensity", &ParamCache::CfgDensity},
        {"CfgFilter", &ParamCache::CfgFilter},
        {"CfgHiFlowLimit", &ParamCache::CfgHiFlowLimit},
        {"CfgLoFlowLimit", &ParamCache::CfgLoFlowLimit},
        {"CfgHiTempLimit", &ParamCache::CfgHiTempLimit},
        {"CfgLoTempLimit", &ParamCache::CfgLoTempLimit},
        {"CfgRefPress", &ParamCache::CfgRefPress},
        {"CfgRefTemp", &ParamCache::CfgRefTemp},
        {"CfgRtd9Max", &ParamCache::CfgRtd9Max},
        {"CfgMaxFlow", &ParamCache::CfgMaxFlow},
        {"CfgMaxFreq", &ParamCache::CfgMaxFreq},
        {"CfgPulsePerUnit", &ParamCache::CfgPulsePerUnit},
        {"CfgUnitPerPulse", &ParamCache::CfgUnitPerPulse},
        {"CfgPipeArea", &ParamCache::CfgPipeArea},
    };
    // An unknown name gives nullptr, and so does the empty name that rows without a cache field
    // pass. Callers test for nullptr before they dereference it.
    return numbers.value(name, nullptr);
}

// Reads the named cache field into a QVariant: a QString for the serial number, a double for the
// number fields, and an invalid QVariant for any other name.
QVariant cacheField(const QString &name) {
    // The serial number is the one text field, so the number map cannot hold it and it is handled
    // on its own.
    if (name == QLatin1String("CfgSerialNo")) {
        return shared::paramCache().CfgSerialNo;
    }
    // The pointer is declared in the condition, so the branch runs only when the name is in the
    // number map.
    if (double ParamCache::*field = numberField(name)) {
        return shared::paramCache().*field;
    }
    return QVariant();
}

// These are the four reads that refresh the frequency boxes. Rows that set max flow, max
// frequency, pulses per unit or units per pulse expect them, in this order, after their own
// requests.
const QStringList kFreqReads = {"R 030", "R 044", "R 114", "R 115"};

}  // namespace

// Drives each setter box of the configuration window's core through a CoreRig. It queues a typed
// answer on the emulator's prompts and then checks the prompt asked, the requests sent, the box
// text and the cached value.
class ConfigSettersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyRow_data();
    void everyRow();
    void cancelOrEmptySendsNothing_data();
    void cancelOrEmptySendsNothing();
    void answerWithoutLeadingNumber_data();
    void answerWithoutLeadingNumber();
    void spansOfTheSecondGasCurve_data();
    void spansOfTheSecondGasCurve();
    void valuesFromTheSetReply();
    void readBacksWithoutANumber_data();
    void readBacksWithoutANumber();
    void serialNumberLength_data();
    void serialNumberLength();
    void pipeSizesInACommaLocale();
    void passwordNeverInClear();
    void kFactorByModel_data();
    void kFactorByModel();

private:
    // Runs the setter of box with one typed answer.
    void click(int box, const QString &answer);

    // The rig is started in init and stopped in cleanup, so each test function begins with a new
    // emulator, prompt log and sent log.
    test::CoreRig rig_;
};

void ConfigSettersTest::init() {
    QVERIFY(rig_.start());
}

void ConfigSettersTest::cleanup() {
    // The locale is reset before stopping because pipeSizesInACommaLocale sets German as the
    // default. Without the reset, later tests would format their boxes with a decimal comma.
    QLocale::setDefault(QLocale::c());
    QVERIFY(rig_.stop());
}

void ConfigSettersTest::click(int box, const QString &answer) {
    // The answer has to be queued before the click, because the setter asks for its input while
    // setterClicked runs.
    rig_.meter->prompts().expectInput(answer);
    // The sent log is cleared here, so sent() holds only the requests of this one click and not
    // those of earlier clicks or the rig's start-up.
    rig_.meter->clearSent();
    rig_.core->setterClicked(box);
}

// Each row gives the box clicked, the typed answer, the prompt text expected, the exact requests,
// the box text afterwards, and a cache field with its value. An empty field name skips the cache
// check.
void ConfigSettersTest::everyRow_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("cached");
    // The meter: SCFM (area Ft^2), Deg F, Psia.
    QTest::newRow("20 mA flow") << int(Ctl::Text_20maFlo) << "500"
                                << "Enter 20 ma value for flow"
                                << QStringList{"S 025  500", "R 025"} << " 500 SCFM"
                                << "CfgFlow20mA" << QVariant(500.0);
    // In number requests a positive value gets a leading blank where a minus sign would go. For
    // example, 10 gives "S 026  10", with two spaces, and the box shows " 10 SCFM".
    QTest::newRow("4 mA flow") << int(Ctl::Text_4maFlo) << "10"
                               << "Enter 4 ma value for flow" << QStringList{"S 026  10", "R 026"}
                               << " 10 SCFM"
                               << "CfgFlow4mA" << QVariant(10.0);
    // The read request here, "R 027 ", carries a trailing blank. QCOMPARE on the lists matches it
    // character for character.
    QTest::newRow("20 mA temperature") << int(Ctl::Text_20matmp) << "150"
                                       << "Enter 20 ma value for temperature"
                                       << QStringList{"S 027  150", "R 027 "} << " 150 Deg F"
                                       << "CfgTemp20mA" << QVariant(150.0);
    // A negative value fills the sign slot with its minus: "-20" gives "S 028 -20" with one space,
    // and a box text with no leading blank.
    QTest::newRow("4 mA temperature")
        << int(Ctl::Text_4matmp) << "-20"
        << "Enter 4 ma value for temperature" << QStringList{"S 028 -20", "R 028"} << "-20 Deg F"
        << "CfgTemp4mA" << QVariant(-20.0);
    QTest::newRow("cutoff") << int(Ctl::Text_cutoff) << "1.5"
                            << "Enter Cutoff in selected flow unit"
                            << QStringList{"S 029  1.5", "R 029"} << " 1.5 SCFM"
                            << "CfgCutoff" << QVariant(1.5);
    // A zero before the decimal point is dropped in both the request and the box: 0.08 gives
    // ".08". The cache still holds the number 0.08.
    QTest::newRow("density") << int(Ctl::Text_density) << "0.08"
                             << "Enter Gas Density" << QStringList{"S 043  .08", "R 043"}
                             << " .08 Kg/M3"
                             << "CfgDensity" << QVariant(0.08);
    QTest::newRow("filter, below 1")
        << int(Ctl::Text_filter) << "0.5"
        << "filter (0.1-1.0)" << QStringList{"S 040  .5", "R 040"} << " .5"
        << "CfgFilter" << QVariant(0.5);
    QTest::newRow("high flow limit")
        << int(Ctl::Text_hiflolmt) << "900"
        << "Enter Hi Flow Alarm" << QStringList{"S 102  900", "R 102"} << " 900 SCFM"
        << "CfgHiFlowLimit" << QVariant(900.0);
    QTest::newRow("low flow limit")
        << int(Ctl::Text_loflolmt) << "5"
        << "Enter Lo Flow Alarm" << QStringList{"S 103  5", "R 103"} << " 5 SCFM"
        << "CfgLoFlowLimit" << QVariant(5.0);
    QTest::newRow("high temperature limit")
        << int(Ctl::Text_hitmplmt) << "180"
        << "Enter Hi Temp Limit" << QStringList{"S 104  180", "R 104"} << " 180 Deg F"
        << "CfgHiTempLimit" << QVariant(180.0);
    QTest::newRow("low temperature limit")
        << int(Ctl::Text_lotmplmt) << "-30"
        << "Enter Lo Temp Limit" << QStringList{"S 105 -30", "R 105 "} << "-30 Deg F"
        << "CfgLoTempLimit" << QVariant(-30.0);
    QTest::newRow("reference pressure")
        << int(Ctl::Text_pressure) << "14.7"
        << "Enter reference pressure" << QStringList{"S 035  14.7", "R 035"} << " 14.7 Psia"
        << "CfgRefPress" << QVariant(14.7);
    QTest::newRow("reference temperature")
        << int(Ctl::Text_ref_temp) << "68"
        << "Reference Temperature" << QStringList{"S 037  68", "R 037"} << " 68 Deg F"
        << "CfgRefTemp" << QVariant(68.0);
    // This row sends only the set and no read. The box and the cache take their value from the
    // reply to the set.
    QTest::newRow("RTD9 maximum, from the set reply")
        << int(Ctl::Text_RTD9Max) << "1400"
        << "Enter RTD9 Max value" << QStringList{"S 127  1400"} << " 1400 Ohm"
        << "CfgRtd9Max" << QVariant(1400.0);
    // The K factor has no cache field, so the empty name skips the cache comparison.
    QTest::newRow("K factor") << int(Ctl::Text_kfact) << "101.5"
                              << "Enter K factor" << QStringList{"S 231  101.5", "R 231"}
                              << " 101.5"
                              << "" << QVariant();
    // Max flow is read back with "R 044" and then again among the four frequency reads, so
    // parameter 044 is read twice in one click. Its box carries the "Max Flow=" label.
    QTest::newRow("maximum flow, then the frequency output")
        << int(Ctl::Text_maxflo) << "1500"
        << "Maximum flow" << (QStringList{"S 044  1500", "R 044"} + kFreqReads)
        << "Max Flow= 1500 SCFM"
        << "CfgMaxFlow" << QVariant(1500.0);
    // This setter and the next two send no read of their own. The frequency reads that follow
    // bring their values back.
    QTest::newRow("maximum frequency")
        << int(Ctl::Text_maxfreq) << "800"
        << "Enter Max Freq" << (QStringList{"S 030  800"} + kFreqReads) << "Max Freq= 800 Hz"
        << "CfgMaxFreq" << QVariant(800.0);
    QTest::newRow("pulses per unit")
        << int(Ctl::Text_pu) << "2"
        << "Enter pulse per unit of flow" << (QStringList{"S 114  2"} + kFreqReads)
        << "Pulse per Unit= 2"
        << "CfgPulsePerUnit" << QVariant(2.0);
    QTest::newRow("units per pulse")
        << int(Ctl::Text_up) << "3"
        << "Enter unit per pulse of total" << (QStringList{"S 115  3"} + kFreqReads)
        << "Unit per Pulse= 3"
        << "CfgUnitPerPulse" << QVariant(3.0);
    // The pipe area is sent with ten decimals and no sign blank, so the request has one space
    // after the parameter.
    QTest::newRow("pipe area") << int(Ctl::Text_area) << "0.0872664625"
                               << "Enter Pipe Area in Ft^2"
                               << QStringList{"S 032 0.0872664625", "R 032"} << "0.0872664625 Ft^2"
                               << "CfgPipeArea" << QVariant(0.0872664625);
    // A pipe ID of 6 in becomes an area of π·(3/12)² = 0.1963495406 Ft^2. That area is sent to
    // parameter 032 with no read, and the ID box keeps the typed value with its unit.
    QTest::newRow("pipe ID") << int(Ctl::Text_pipe_id) << "6"
                             << "Enter Pipe Id in in" << QStringList{"S 032 0.1963495406"} << "6 in"
                             << "CfgPipeArea" << QVariant(0.1963495406);
    // The box shows one asterisk for each character of the value read back: "newpw" has five
    // characters, so it shows "*****".
    QTest::newRow("password") << int(Ctl::Text_pswd) << "newpw"
                              << "Enter new password:" << QStringList{"S 042 newpw", "R 042"}
                              << "*****"
                              << "" << QVariant();
    // The serial number is only set. Both its box and CfgSerialNo hold the text from the set
    // reply.
    QTest::newRow("serial number") << int(Ctl::Text_serial_nb) << "SN-42"
                                   << "Enter Serial Number" << QStringList{"S 034 SN-42"} << "SN-42"
                                   << "CfgSerialNo" << QVariant(QStringLiteral("SN-42"));
}

void ConfigSettersTest::everyRow() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(QString, prompt);
    QFETCH(QStringList, sent);
    QFETCH(QString, shown);
    QFETCH(QString, field);
    QFETCH(QVariant, cached);
    click(box, answer);
    // requests.at(0) is the first prompt since init, which is the prompt of this row's only click.
    QCOMPARE(rig_.meter->prompts().requests.at(0).text, prompt);
    // The password prompt has a title of its own. Every other row uses the application title.
    QCOMPARE(rig_.meter->prompts().requests.at(0).title, box == Ctl::Text_pswd
                                                             ? QStringLiteral("Password setting")
                                                             : platform::applicationTitle());
    QCOMPARE(rig_.meter->sent(), sent);
    QCOMPARE(rig_.view->controlText(box), shown);
    if (!field.isEmpty()) {
        const QVariant held = cacheField(field);
        // Doubles are compared as doubles, so QCOMPARE uses a fuzzy comparison. This lets computed
        // areas such as 0.1963495406 match the row's value.
        if (held.typeId() == QMetaType::Double) {
            QCOMPARE(held.toDouble(), cached.toDouble());
        } else {
            QCOMPARE(held, cached);
        }
    }
}

void ConfigSettersTest::cancelOrEmptySendsNothing_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancel") << true;
    QTest::newRow("empty answer") << false;
}

void ConfigSettersTest::cancelOrEmptySendsNothing() {
    QFETCH(bool, cancel);
    // A value of 7 acts as a sentinel. It must survive every box's cancelled or empty answer.
    shared::paramCache().CfgCutoff = 7;
    // The loop covers all the user setter boxes in one test function, so no request is sent from
    // any of them.
    for (int box : userSetterBoxes()) {
        // The "before" text shows that an answer that is cancelled or empty leaves the box
        // untouched.
        rig_.view->setControlText(box, QStringLiteral("before"));
        if (cancel) {
            rig_.meter->prompts().expectInputCancel();
        } else {
            rig_.meter->prompts().expectInput(QString());
        }
        rig_.meter->clearSent();
        rig_.core->setterClicked(box);
        // If the check fails, the message lists the requests that went out anyway, joined by '|'.
        QVERIFY2(rig_.meter->sent().isEmpty(), qPrintable(rig_.meter->sent().join('|')));
        QCOMPARE(rig_.view->controlText(box), QStringLiteral("before"));
    }
    QCOMPARE(shared::paramCache().CfgCutoff, 7.0);
}

void ConfigSettersTest::answerWithoutLeadingNumber_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("request");
    // Only a leading number is taken from the answer. Text with no number sends 0.
    QTest::newRow("letters") << int(Ctl::Text_filter) << "abc"
                             << "S 040  0";
    // Text after the number is ignored: "12.5 kg" sends 12.5.
    QTest::newRow("number and unit") << int(Ctl::Text_20maFlo) << "12.5 kg"
                                     << "S 025  12.5";
    // Leading blanks are skipped before the number, and -3 fills the sign slot.
    QTest::newRow("blanks before it") << int(Ctl::Text_cutoff) << "  -3"
                                      << "S 029 -3";
    // A pipe ID with no number gives an area of zero, still written with ten decimals.
    QTest::newRow("a pipe ID of letters") << int(Ctl::Text_pipe_id) << "wide"
                                          << "S 032 0.0000000000";
}

void ConfigSettersTest::answerWithoutLeadingNumber() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(QString, request);
    click(box, answer);
    QCOMPARE(rig_.meter->sent().value(0), request);
}

void ConfigSettersTest::spansOfTheSecondGasCurve_data() {
    QTest::addColumn<int>("curveType");
    QTest::addColumn<int>("curveSelect");
    QTest::addColumn<QString>("prm20");
    QTest::addColumn<QString>("prm4");
    // Only the case of curve type 3 with curve 2 selected (CurveSelect 1) moves the flow spans to
    // parameters 228 and 229. The other two rows keep 025 and 026.
    QTest::newRow("two gas curves, curve 2") << 3 << 1 << "228"
                                             << "229";
    QTest::newRow("two gas curves, curve 1") << 3 << 0 << "025"
                                             << "026";
    QTest::newRow("one temperature curve") << 0 << 1 << "025"
                                           << "026";
}

void ConfigSettersTest::spansOfTheSecondGasCurve() {
    QFETCH(int, curveType);
    QFETCH(int, curveSelect);
    QFETCH(QString, prm20);
    QFETCH(QString, prm4);
    // The meter state is set before the click, because the setter chooses the parameter when it is
    // clicked.
    shared::meter().CurveType = curveType;
    shared::meter().CurveSelect = curveSelect;
    click(Ctl::Text_20maFlo, "800");
    QCOMPARE(rig_.meter->sent(), (QStringList{"S " + prm20 + "  800", "R " + prm20}));
    click(Ctl::Text_4maFlo, "20");
    QCOMPARE(rig_.meter->sent(), (QStringList{"S " + prm4 + "  20", "R " + prm4}));
    // The 4 mA box's text keeps the same form whichever parameter was written.
    QCOMPARE(rig_.view->controlText(Ctl::Text_4maFlo), " 20 SCFM");
}

void ConfigSettersTest::valuesFromTheSetReply() {
    // The meter keeps the RTD9 maximum at 2000 at most: the box shows what it holds.
    rig_.meter->model().setStoreRule(127, [](const QString &v) {
        // A store rule takes the value that was set and returns what the meter holds. Here 2500 is
        // capped to 2000, and that capped value comes back in the set reply.
        return QString::number(std::min(2000.0, v.trimmed().toDouble()));
    });
    click(Ctl::Text_RTD9Max, "2500");
    QCOMPARE(rig_.meter->sent(), QStringList{"S 127  2500"});
    QCOMPARE(rig_.view->controlText(Ctl::Text_RTD9Max), " 2000 Ohm");
    QCOMPARE(shared::paramCache().CfgRtd9Max, 2000.0);

    // The pipe ID's area is the set reply's: the meter rounds it to six places.
    rig_.meter->model().setStoreRule(
        32, [](const QString &v) { return QString::number(v.trimmed().toDouble(), 'f', 6); });
    click(Ctl::Text_pipe_id, "6");
    QCOMPARE(rig_.meter->sent(), QStringList{"S 032 0.1963495406"});
    QCOMPARE(rig_.view->controlText(Ctl::Text_pipe_id), "6 in");  // as typed, not read back
    // The area box has eight decimals when it is filled from a pipe ID, so the rounded 0.19635 is
    // padded as 0.19635000.
    QCOMPARE(rig_.view->controlText(Ctl::Text_area), "0.19635000 Ft^2");
    QCOMPARE(shared::paramCache().CfgPipeArea, 0.19635);

    // No answer to the set: no value of the meter's to show, nor to store.
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 127});
    click(Ctl::Text_RTD9Max, "1500");
    QCOMPARE(rig_.view->controlText(Ctl::Text_RTD9Max), "no response");
    QCOMPARE(shared::paramCache().CfgRtd9Max, 2000.0);
}

void ConfigSettersTest::readBacksWithoutANumber_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("prm");
    QTest::addColumn<char>("verb");  // the request whose reply brings the meter's value
    QTest::addColumn<QList<int>>("boxes");
    QTest::addColumn<QString>("field");  // the cache's field of it, when it has one
    QTest::addColumn<QString>("reply");  // the meter's value; "": no reply
    struct Row {
        const char *name;
        int box;
        const char *answer;
        int prm;
        char verb;
        QList<int> boxes;
        const char *field;
    };
    // Each row is expanded below into three data rows, with no reply, "*" and "NaN", which gives
    // 33 cases.
    const Row rows[] = {
        {"cutoff", Ctl::Text_cutoff, "3", 29, 'R', {Ctl::Text_cutoff}, "CfgCutoff"},
        {"high flow limit",
         Ctl::Text_hiflolmt,
         "900",
         102,
         'R',
         {Ctl::Text_hiflolmt},
         "CfgHiFlowLimit"},
        {"low temperature limit, read back with a blank",
         Ctl::Text_lotmplmt,
         "-20",
         105,
         'R',
         {Ctl::Text_lotmplmt},
         "CfgLoTempLimit"},
        {"20 mA flow span", Ctl::Text_20maFlo, "800", 25, 'R', {Ctl::Text_20maFlo}, "CfgFlow20mA"},
        {"reference temperature, cut to ten",
         Ctl::Text_ref_temp,
         "60",
         37,
         'R',
         {Ctl::Text_ref_temp},
         "CfgRefTemp"},
        {"K factor", Ctl::Text_kfact, "98", 231, 'R', {Ctl::Text_kfact}, ""},
        {"max flow, and its frequency box after it",
         Ctl::Text_maxflo,
         "1500",
         44,
         'R',
         {Ctl::Text_maxflo},
         "CfgMaxFlow"},
        {"max frequency, read back by the frequency boxes",
         Ctl::Text_maxfreq,
         "900",
         30,
         'R',
         {Ctl::Text_maxfreq},
         ""},
        {"pipe area, and the pipe ID from it",
         Ctl::Text_area,
         "0.0873",
         32,
         'R',
         {Ctl::Text_area, Ctl::Text_pipe_id},
         "CfgPipeArea"},
        {"pipe ID: the area from the set reply",
         Ctl::Text_pipe_id,
         "6",
         32,
         'S',
         {Ctl::Text_pipe_id, Ctl::Text_area},
         "CfgPipeArea"},
        {"RTD9 maximum from the set reply",
         Ctl::Text_RTD9Max,
         "1500",
         127,
         'S',
         {Ctl::Text_RTD9Max},
         "CfgRtd9Max"},
    };
    for (const Row &r : rows) {
        for (const char *reply : {"", "*", "NaN"}) {
            // The reply becomes part of the row name. The empty reply is named "none".
            const QString name = QString::fromLatin1(r.name) +
                                 (*reply ? QStringLiteral(": ") + reply : QStringLiteral(": none"));
            QTest::newRow(qPrintable(name))
                << r.box << QString::fromLatin1(r.answer) << r.prm << r.verb << r.boxes
                << QString::fromLatin1(r.field) << QString::fromLatin1(reply);
        }
    }
}

// A setter whose read-back goes unanswered, or brings a value without a
// number ("*" for a parameter the meter lacks, "NaN"), has no value of the
// meter's to show or store: its boxes say so ("no response", or what the
// meter said after the box's label), never a value in the box's unit, and
// the cache keeps the value read before; the set went out.
void ConfigSettersTest::readBacksWithoutANumber() {
    QFETCH(int, box);
    QFETCH(QString, answer);
    QFETCH(int, prm);
    QFETCH(char, verb);
    QFETCH(QList<int>, boxes);
    QFETCH(QString, field);
    QFETCH(QString, reply);
    // The boxes show what the meter held before.
    rig_.core->UpdateCfgScreen();
    QMap<int, QString> before;
    for (int ctl : {Ctl::Text_maxfreq, Ctl::Text_maxflo, Ctl::Text_pu, Ctl::Text_up}) {
        before[ctl] = rig_.view->controlText(ctl);
    }
    if (reply.isEmpty()) {
        // The fault is limited to the request named by verb. An 'R' row still gets its set
        // answered, and an 'S' row loses the set reply it reads its value from.
        emu::FaultRule unanswered{emu::Fault::NoReply, 1, prm};
        unanswered.verb = verb;
        rig_.meter->meter().addFault(unanswered);
    } else {
        // The meter's value reads so from the set on.
        rig_.meter->model().setStoreRule(prm, [reply](const QString &) { return reply; });
    }
    // Rows with no cache field give nullptr here, so the sentinel steps are skipped for them.
    double ParamCache::*stored = numberField(field);
    if (stored != nullptr) {
        // The sentinel 7 must still be in the cache after a read-back that has no number.
        shared::paramCache().*stored = 7;
    }
    click(box, answer);
    // Checks that at least one "S " request went out, so the set was sent even though the value
    // could not be read.
    QVERIFY2(!test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty(),
             qPrintable(rig_.meter->sent().join('|')));
    // Only the two frequency boxes prefix the meter's text with a label. labels.value gives an
    // empty prefix for every other box.
    const QMap<int, QString> labels = {{Ctl::Text_maxfreq, "Max Freq="},
                                       {Ctl::Text_maxflo, "Max Flow="}};
    for (int ctl : boxes) {
        QCOMPARE(rig_.view->controlText(ctl),
                 reply.isEmpty() ? QStringLiteral("no response") : labels.value(ctl) + reply);
    }
    if (stored != nullptr) {
        QCOMPARE(shared::paramCache().*stored, 7.0);
    }
    // The frequency boxes whose reads were answered show the meter's values.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!boxes.contains(it.key())) {
            QCOMPARE(rig_.view->controlText(it.key()), it.value());
        }
    }
}

void ConfigSettersTest::serialNumberLength_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reachesMeter");
    QTest::addColumn<QString>("shown");
    // Answers of up to 23 characters are sent whole, and the box shows the first ten characters of
    // the reply. An answer of 24 characters is not sent at all.
    QTest::newRow("ten characters") << "ABCDEFGHIJ" << true << "ABCDEFGHIJ";
    QTest::newRow("eleven: the reply's first ten") << "ABCDEFGHIJK" << true << "ABCDEFGHIJ";
    QTest::newRow("23: the longest request") << "ABCDEFGHIJKLMNOPQRSTUVW" << true << "ABCDEFGHIJ";
    QTest::newRow("24: never sent") << "ABCDEFGHIJKLMNOPQRSTUVWX" << false << "";
}

void ConfigSettersTest::serialNumberLength() {
    QFETCH(QString, answer);
    QFETCH(bool, reachesMeter);
    QFETCH(QString, shown);
    click(Ctl::Text_serial_nb, answer);
    QCOMPARE(rig_.meter->sent(), reachesMeter ? QStringList{"S 034 " + answer} : QStringList{});
    // When nothing is sent, the emulator's parameter 34 keeps the value it already held.
    QCOMPARE(rig_.meter->model().param(34), reachesMeter ? answer : QStringLiteral("100234"));
    QCOMPARE(rig_.view->controlText(Ctl::Text_serial_nb), shown);
    // The cache holds the same text as the box, and it is empty when nothing was sent.
    QCOMPARE(shared::paramCache().CfgSerialNo, shown);
}

void ConfigSettersTest::pipeSizesInACommaLocale() {
    // The German locale uses a decimal comma. Requests must still use a point, while the box texts
    // follow the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Inches: the request keeps ".", the boxes are regional.
    click(Ctl::Text_pipe_id, "6");
    QCOMPARE(rig_.meter->sent(), QStringList{"S 032 0.1963495406"});
    QCOMPARE(rig_.meter->model().param(32), "0.1963495406");
    QCOMPARE(rig_.view->controlText(Ctl::Text_area), "0,19634954 Ft^2");
    click(Ctl::Text_area, "0.0872664625");
    // A typed area is set and then read back, and the pipe ID is worked out from it.
    QCOMPARE(rig_.meter->sent(), (QStringList{"S 032 0.0872664625", "R 032"}));
    QCOMPARE(rig_.view->controlText(Ctl::Text_area), "0,0872664625 Ft^2");
    // An area of 0.0872664625 Ft^2 is π·(2/12)², which gives a diameter of 4 in. It is shown with
    // the sign blank.
    QCOMPARE(rig_.view->controlText(Ctl::Text_pipe_id), " 4 in");

    // Millimetres with a metric flow unit (NM3/Hr: M^2).
    rig_.meter->model().setParam(22, "2");
    shared::UpdateUnits();
    click(Ctl::Text_pipe_id, "100");
    QCOMPARE(rig_.meter->prompts().requests.last().text, "Enter Pipe Id in mm");
    // A 100 mm pipe ID is π·0.05² = 0.0078539816 M^2, still written with a decimal point.
    QCOMPARE(rig_.meter->sent(), QStringList{"S 032 0.0078539816"});
    QCOMPARE(rig_.view->controlText(Ctl::Text_pipe_id), "100 mm");
    QCOMPARE(rig_.view->controlText(Ctl::Text_area), "0,00785398 M^2");
    click(Ctl::Text_area, "0.0078539816");
    QCOMPARE(rig_.meter->prompts().requests.last().text, "Enter Pipe Area in M^2");
    const QString pipeId = rig_.view->controlText(Ctl::Text_pipe_id);
    QVERIFY2(pipeId.endsWith(" mm"), qPrintable(pipeId));
    // The ID worked out from the area may carry rounding, so a tolerance of 1e-6 is allowed after
    // chopped(3) removes " mm".
    QVERIFY2(qAbs(pipeId.chopped(3).toDouble() - 100.0) < 1e-6, qPrintable(pipeId));
}

void ConfigSettersTest::passwordNeverInClear() {
    const QString secret = QStringLiteral("s3cret");
    click(Ctl::Text_pswd, secret);
    const test::PromptRequest &asked = rig_.meter->prompts().requests.at(0);
    // The password prompt is masked, so typed characters are not echoed.
    QVERIFY(asked.masked);
    QCOMPARE(asked.title, "Password setting");
    QCOMPARE(rig_.meter->model().param(42), secret);
    // The mask follows the length of the value read back: "s3cret" has six characters and shows
    // six asterisks.
    QCOMPARE(rig_.view->controlText(Ctl::Text_pswd), "******");
    // One too long for a request: not sent, the meter's own shown masked.
    click(Ctl::Text_pswd, QString(25, u'x'));
    QCOMPARE(rig_.meter->sent(), QStringList{"R 042"});
    QCOMPARE(rig_.view->controlText(Ctl::Text_pswd), "******");
    // A failed read-back shows nothing.
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 42});
    click(Ctl::Text_pswd, QStringLiteral("other"));
    // When the read-back is lost, the box shows nothing rather than a mask.
    QCOMPARE(rig_.view->controlText(Ctl::Text_pswd), "");
    // No line of the communication log file may contain the password in clear.
    for (const QString &line : link::ComLog().fileLines()) {
        QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

void ConfigSettersTest::kFactorByModel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("prm");
    // The version string picks the K factor parameter. Only " KX4 V3.05" uses 137, and the other
    // four rows use 231.
    QTest::newRow("KX4 V") << " KX4 V3.05"
                           << "137";
    QTest::newRow("Vr: the screen reads 137, the setter writes 231") << " KX4Vr3.04"
                                                                     << "231";
    QTest::newRow("KX4B") << " KX4B V2.10"
                          << "231";
    QTest::newRow("KX5 V") << " KX5 V3.10"
                           << "231";
    QTest::newRow("no tag") << " XYZ"
                            << "231";
}

void ConfigSettersTest::kFactorByModel() {
    QFETCH(QString, version);
    QFETCH(QString, prm);
    shared::meter().MeterVersion = version;
    // The seeded 99.5 differs from the answer. The box's " 98" can therefore only come from
    // reading back the parameter that was just set.
    rig_.meter->model().setParam(prm.toInt(), "99.5");
    click(Ctl::Text_kfact, "98");
    QCOMPARE(rig_.meter->sent(), (QStringList{"S " + prm + "  98", "R " + prm}));
    QCOMPARE(rig_.view->controlText(Ctl::Text_kfact), " 98");
}

// QTEST_MAIN creates the application object and runs every private slot, with init and cleanup
// around each test function.
QTEST_MAIN(ConfigSettersTest)
#include "tst_config_setters.moc"
