// The factory window's 1 s live readout (Timer1) against the meter
// emulator: its requests by model, the box texts and totals, the second
// total by curve type, every failure text, values without a number, unit codes outside
// their tables, the pause flag, and a silent meter.

#include <QtTest>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "link/Link.h"
#include "link/LinkTesting.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::factory;

namespace {

// The three reads that requestsByModel expects at the end of each tick, after the model's own
// reads. unitCodesOutsideTables shows that R 022 and R 038 carry the flow and temperature unit
// codes, and closeDuringTheUnitReads triggers on the first two.
const QStringList kUnitReads = {"R 022", "R 038", "R 036"};

}  // namespace

// Each slot, and each data row, runs against a rig that init starts and cleanup stops, so meter
// parameters, faults and shared flags set in one row do not carry into the next.
class FactoryReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestsByModel_data();
    void requestsByModel();
    void boxTexts();
    void totals_data();
    void totals();
    void secondTotal_data();
    void secondTotal();
    void failureTexts();
    void valuesWithoutANumber_data();
    void valuesWithoutANumber();
    void unitCodesOutsideTables();
    void pausedTickDoesNothing();
    void noNestedTicksWhenSilent();
    void closeDuringTheUnitReads_data();
    void closeDuringTheUnitReads();

private:
    // The text the rig's view holds for a control, which is what every box check in this file
    // reads.
    QString shown(int ctl) const { return rig_.view->controlText(ctl); }
    // Clears the emulator's sent log first, so rig_.sent() afterwards holds only this tick's
    // requests. It calls readoutTick directly, so the 1 s timer plays no part except in
    // noNestedTicksWhenSilent.
    void tick() {
        rig_.meter->clearSent();
        rig_.core->readoutTick();
    }

    test::FactoryRig rig_;
};

// A failed start fails the current row before its test body runs.
void FactoryReadoutTest::init() {
    QVERIFY(rig_.start());
}

void FactoryReadoutTest::cleanup() {
    QVERIFY(rig_.stop());
}

// Each row pairs a version string with the reads the tick must send before the unit reads. Every
// model reads the same middle five and ends with R 012 and R 013. Only the KX5 rows start with R
// 234 instead of R 015. Depending on the tag, R 214 comes before the end pair, and R 137 or R 231
// comes after it. For example, "KX4 G3.05" expects R 015, the middle five, R 214, R 012, R 013, R
// 231.
void FactoryReadoutTest::requestsByModel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("requests");  // before the unit reads
    const QStringList middle = {"R 117", "R 120", "R 008", "R 000", "R 020"};
    const QStringList csv = QStringList{"R 015"} + middle;
    const QStringList adc24 = QStringList{"R 234"} + middle;
    const QStringList end = {"R 012", "R 013"};
    QTest::newRow("no tag") << "XY9 1.00" << csv + end;
    QTest::newRow("KX4 V") << "KX4 V3.05" << csv + end + QStringList{"R 137"};
    QTest::newRow("KX4 S") << "KX4 S3.04" << csv + end + QStringList{"R 231"};
    QTest::newRow("KX4 G") << "KX4 G3.05"
                           << csv + QStringList{"R 214"} + end + QStringList{"R 231"};
    QTest::newRow("KX4 G.r") << "KX4 G.r3.05"
                             << csv + QStringList{"R 214"} + end + QStringList{"R 231"};
    QTest::newRow("KX4 r") << "KX4 r3.05" << csv + end;
    QTest::newRow("Vr") << "KX4Vr3.04" << csv + end + QStringList{"R 137"};
    QTest::newRow("KX5") << "KX5 3.10" << adc24 + QStringList{"R 214"} + end;
    QTest::newRow("KX5 V") << "KX5 V3.10"
                           << adc24 + QStringList{"R 214"} + end + QStringList{"R 231"};
    QTest::newRow("KX4B") << "KX4B 2.10" << csv + end + QStringList{"R 231"};
    QTest::newRow("KX4B V2") << "KX4B V2.10" << csv + end + QStringList{"R 231"};
}

// The comparison is exact, so an extra, missing or reordered read fails the row. For example, "KX4
// r3.05" must send nothing between R 013 and R 022.
void FactoryReadoutTest::requestsByModel() {
    QFETCH(QString, version);
    QFETCH(QStringList, requests);
    test::setMeterVersion(*rig_.meter, version);
    tick();
    QCOMPARE(rig_.sent(), requests + kUnitReads);
    QVERIFY(!link::refreshPaused());
    // Only rows whose last model read is a K-factor read (R 137 or R 231) show a K-factor value.
    // The other rows, such as "KX4 r" or plain "KX5", show "Kfact=---".
    const bool kFactor = requests.last() == "R 137" || requests.last() == "R 231";
    QCOMPARE(shown(Ctl::Text_Kfact), kFactor ? QString("Kfact= 100 %") : QString("Kfact=---"));
}

void FactoryReadoutTest::boxTexts() {
    emu::MeterModel &m = rig_.meter->model();
    // Parameter numbers with the text the emulator replies with. The expected boxes below show how
    // each is reformatted: "125.500" is shown as 125.5, "12345.678" is rounded to 12346, "70.256"
    // to 70.26, and the alarm text is shown as sent.
    const std::pair<int, const char *> pinned[] = {
        {15, "1.5"},    {117, "2.4567"},   {120, "196.5"}, {8, "381.2"},
        {0, "125.500"}, {20, "12345.678"}, {12, "70.256"}, {13, "0A 1F"},
    };
    for (const auto &[prm, text] : pinned) {
        m.setParam(prm, QString::fromLatin1(text));
    }
    // Set apart from the pinned reads because the box only changes if the rig's start-up version
    // makes the tick read R 231. The "Kfact= 99.75 %" check proves that it does.
    m.setParam(231, "99.75");
    tick();
    // The unit name comes from the shared state the tick's unit reads fill. The flow box uses the
    // per-minute form, "SCFM".
    const QString total = shared::currentUnits().TotalUnitName;
    QCOMPARE(total, "SCF");
    const std::pair<int, QString> boxes[] = {
        {Ctl::Text_csv, "Csv= 1.5 V"},
        {Ctl::Text_tsi, "Tsi= 2.4567 V"},
        {Ctl::Text_res, "Res= 196.5 Ohm"},
        {Ctl::Text_vel, "Vel@ref= 381.2 m/hr"},
        {Ctl::Text_flo_eng, "Flo@ref= 125.5 SCFM"},
        {Ctl::Text_total, "Tot=12346 SCF"},
        {Ctl::Text_tot2, "Tot2=no response"},  // curve type 0
        {Ctl::Text_temp, "Temp=70.26 Deg F"},
        {Ctl::Text_alarm, "Alarm:0A 1F"},
        {Ctl::Text_Kfact, "Kfact= 99.75 %"},
    };
    for (const auto &[ctl, text] : boxes) {
        QCOMPARE(shown(ctl), text);
    }
    // The readout leaves the refresh's boxes alone.
    QCOMPARE(shown(Ctl::Text_main_version), "Main Vers=");
    QCOMPARE(shown(Ctl::Text_cutoff), "Cuttoff=");
    // The readout only reads: no line starting with "S " may appear among the tick's requests.
    QCOMPARE(test::linesStartingWith(rig_.sent(), "S "), QStringList());
}

// The decimals of the total box shrink as the value grows, as the rows show. Below 1, including
// -3, it has three decimals. From 1 to 99.5 it has two, from 100 to 9999 it has one, and from
// 10000 it has none, e.g. "99.5" becomes "99.50" and "10000" stays "10000".
void FactoryReadoutTest::totals_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.5") << "0.5"
                         << "0.500";
    QTest::newRow("1") << "1"
                       << "1.00";
    QTest::newRow("99.5") << "99.5"
                          << "99.50";
    QTest::newRow("100") << "100"
                         << "100.0";
    QTest::newRow("9999") << "9999"
                          << "9999.0";
    QTest::newRow("10000") << "10000"
                           << "10000";
    QTest::newRow("-3") << "-3"
                        << "-3.000";
}

// Parameter 20 is the value read by R 020, the total. The unit name stays SCF because the unit
// reads are left at their emulator values.
void FactoryReadoutTest::totals() {
    QFETCH(QString, value);
    QFETCH(QString, text);
    rig_.meter->model().setParam(20, value);
    tick();
    QCOMPARE(shown(Ctl::Text_total), "Tot=" + text + " SCF");
}

// The box shows the meter's value only when the model reads R 214, the curve type is 3 and the
// read is answered. Every other case shows "no response", including a model that never sends R
// 214.
void FactoryReadoutTest::secondTotal_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("curveType");
    QTest::addColumn<bool>("silent");  // "R 214" unanswered
    QTest::addColumn<QString>("text");
    QTest::newRow("KX4 G at curve type 3") << "KX4 G3.05" << 3 << false << "Tot2= 6789.125 SCF";
    QTest::newRow("KX5 at curve type 3") << "KX5 V3.10" << 3 << false << "Tot2= 6789.125 SCF";
    QTest::newRow("KX4 G at curve type 2") << "KX4 G3.05" << 2 << false << "Tot2=no response";
    QTest::newRow("KX4B V2 at curve type 3: not read")
        << "KX4B V2.10" << 3 << false << "Tot2=no response";
    QTest::newRow("KX5 at curve type 3, no answer")
        << "KX5 V3.10" << 3 << true << "Tot2=no response";
}

void FactoryReadoutTest::secondTotal() {
    QFETCH(QString, version);
    QFETCH(int, curveType);
    QFETCH(bool, silent);
    QFETCH(QString, text);
    test::setMeterVersion(*rig_.meter, version);
    // The curve type is set directly in the shared state, because the tick reads no curve type of
    // its own.
    shared::meter().CurveType = curveType;
    rig_.meter->model().setParam(214, "6789.125");  // shown as the meter sends it
    if (silent) {
        // A NoReply fault tied to parameter 214, so that only the second-total read goes
        // unanswered.
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 214});
    }
    // Seeding the box proves that the tick overwrites it in every row, even where R 214 is never
    // sent.
    rig_.view->texts[Ctl::Text_tot2] = "before";
    tick();
    QCOMPARE(shown(Ctl::Text_tot2), text);
    // Whether R 214 is sent depends on the version alone, not on the curve type. The "curve type
    // 2" row still reads it but shows "no response".
    QCOMPARE(rig_.sent().contains("R 214"), version.contains("KX4 G") || version.contains("KX5"));
}

void FactoryReadoutTest::failureTexts() {
    // Every read of the tick unanswered, the unit reads answered.
    test::setMeterVersion(*rig_.meter, "KX5 V3.10");
    // Curve type 3 makes R 214 part of the tick, so the second-total box is also tested through a
    // failed read rather than a skipped one.
    shared::meter().CurveType = 3;
    // Each of these is a model read of "KX5 V3.10", so every box-bearing read of the tick fails,
    // while R 022, R 038 and R 036 still answer.
    for (int prm : {234, 117, 120, 8, 0, 20, 214, 12, 13, 231}) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, prm});
    }
    tick();
    const std::pair<int, QString> boxes[] = {
        {Ctl::Text_csv, "Csv=no response"},         {Ctl::Text_tsi, "Tsi=no response"},
        {Ctl::Text_res, "Res=no response"},         {Ctl::Text_vel, "Vel@ref=no response"},
        {Ctl::Text_flo_eng, "Flo@ref=no response"}, {Ctl::Text_total, "Tot=no response"},
        {Ctl::Text_tot2, "Tot2=no response"},       {Ctl::Text_temp, "Temp=no response"},
        {Ctl::Text_alarm, "Alarm=no response"},     {Ctl::Text_Kfact, "Kfact=---"},
    };
    for (const auto &[ctl, text] : boxes) {
        QCOMPARE(shown(ctl), text);
    }
    // A failed read raises no prompt from the scripted prompts, and the pause flag is left cleared
    // as in a good tick.
    QCOMPARE(rig_.meter->prompts().requests.size(), 0);
    QVERIFY(!link::refreshPaused());
}

// The box column holds control ids stored as int so that QFETCH can read them.
void FactoryReadoutTest::valuesWithoutANumber_data() {
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::newRow("sensor voltage NaN") << 234 << "NaN" << int(Ctl::Text_csv) << "Csv=NaN";
    QTest::newRow("total NaN") << 20 << "NaN" << int(Ctl::Text_total) << "Tot=NaN";
    QTest::newRow("total *") << 20 << "*" << int(Ctl::Text_total) << "Tot=*";
    QTest::newRow("second total *") << 214 << "*" << int(Ctl::Text_tot2) << "Tot2=*";
    QTest::newRow("temperature NaN, a pattern") << 12 << "NaN" << int(Ctl::Text_temp) << "Temp=NaN";
    QTest::newRow("flow *") << 0 << "*" << int(Ctl::Text_flo_eng) << "Flo@ref=*";
    QTest::newRow("K factor *") << 231 << "*" << int(Ctl::Text_Kfact) << "Kfact=*";
}

// A live value without a number ("NaN", "*") shows its label and what the
// meter said, never 0 with the unit; no NaN question is asked (the scripted
// prompts fail on any box).
void FactoryReadoutTest::valuesWithoutANumber() {
    QFETCH(int, prm);
    QFETCH(QString, value);
    QFETCH(int, box);
    QFETCH(QString, text);
    test::setMeterVersion(*rig_.meter, "KX5 V3.10");
    shared::meter().CurveType = 3;
    // NaN detection starts enabled, and the final check shows that a value without a number does
    // not switch it off.
    QVERIFY(!shared::flags().NanDetectOff);
    rig_.meter->model().setParam(prm, value);
    tick();
    // The scripted prompts record any question asked, so zero requests means the tick asked
    // nothing about the NaN or "*".
    QCOMPARE(rig_.meter->prompts().requests.size(), 0);
    QCOMPARE(shown(box), text);
    QVERIFY(!shared::flags().NanDetectOff);
}

void FactoryReadoutTest::unitCodesOutsideTables() {
    // The meter reports codes outside the tables; the tick's unit reads
    // store them, and the next tick keeps the boxes that would carry them.
    rig_.meter->model().setParam(22, "30");
    rig_.meter->model().setParam(38, "5");
    tick();
    // The raw codes are stored even though they have no table entry. Here 30 and 5 come back
    // exactly as the meter sent them.
    QCOMPARE(shared::currentUnits().FlowUnitIndex, 30);
    QCOMPARE(shared::currentUnits().TempUnitIndex, 5);
    // Seeded texts let the second tick show which boxes it writes. The flow and temperature boxes
    // depend on the out-of-table codes and must keep their seeds. The sensor-voltage box has no
    // unit code and must be rewritten.
    rig_.view->texts[Ctl::Text_flo_eng] = "kept";
    rig_.view->texts[Ctl::Text_temp] = "kept too";
    rig_.view->texts[Ctl::Text_csv] = "written";
    tick();
    QCOMPARE(shown(Ctl::Text_flo_eng), "kept");
    QCOMPARE(shown(Ctl::Text_temp), "kept too");
    QVERIFY(shown(Ctl::Text_csv).startsWith("Csv= "));
    // A tick with a paused refresh must return before sending, writing a box or counting itself.
    QVERIFY(shown(Ctl::Text_total).startsWith("Tot="));  // the current total unit name
}

void FactoryReadoutTest::pausedTickDoesNothing() {
    link::pauseRefresh();
    const QMap<int, QString> before = rig_.view->texts;
    tick();
    QVERIFY(rig_.sent().isEmpty());
    QCOMPARE(rig_.view->texts, before);
    QVERIFY(link::refreshPaused());
    // readoutTickCount counts only ticks that ran, so 0 proves the paused tick stopped at the
    // flag.
    QCOMPARE(rig_.core->readoutTickCount(), 0);
    // A tick that runs clears the flag at its end.
    link::resumeRefresh();
    tick();
    QCOMPARE(rig_.core->readoutTickCount(), 1);
    QVERIFY(!link::refreshPaused());
}

void FactoryReadoutTest::noNestedTicksWhenSilent() {
    // A silent meter: every exchange takes its four attempts, a tick about 6 s.
    rig_.meter->meter().addFault({emu::Fault::NoReply});
    link::testing::clearMaxTransactionDepth();
    // The timer is left running for 3 s, long enough for it to fire several times while the first
    // silent tick is still waiting.
    rig_.core->Timer1.setEnabled(true);
    platform::pumpUntil([] { return false; }, 3000);
    rig_.core->Timer1.setEnabled(false);
    // After disabling the timer, waits up to 10 s for the tick already in progress to finish, so
    // that its whole request list is in the log.
    platform::pumpUntil([this] { return !rig_.core->Timer1.inTick(); }, 10000);
    // A depth of 1 means no exchange was started inside another one, so no timer event ran a tick
    // while one was in progress.
    QCOMPARE(link::testing::maxTransactionDepth(), 1);
    // One tick's reads: no request of a later tick came in between.
    const QStringList sent = rig_.sent();
    // Four copies of R 015 are the four attempts of the tick's first read. Any more would mean a
    // second tick had started.
    QCOMPARE(test::linesStartingWith(sent, "R 015").size(), 4);
    QCOMPARE(sent.indexOf("R 015"), 0);
    // No handler of the window's life is left running once the tick has unwound.
    QVERIFY(rig_.core->life().runningHandlers() == 0);
}

// A close during the tick's unit reads: the rest of them is not sent.
void FactoryReadoutTest::closeDuringTheUnitReads_data() {
    QTest::addColumn<QString>("trigger");
    // Only the first two unit reads are triggers, so each row leaves at least one unit read after
    // the close that must not be sent.
    QTest::newRow("the flow unit") << kUnitReads[0];
    QTest::newRow("the temperature unit") << kUnitReads[1];
}

void FactoryReadoutTest::closeDuringTheUnitReads() {
    QFETCH(QString, trigger);
    const QMetaObject::Connection hook =
        test::afterLine(rig_.meter->meter(), this, trigger, [this] { rig_.core->closeBox(); });
    tick();
    // Disconnected before the checks and cleanup, so the callback cannot fire again on traffic
    // from rig_.stop().
    disconnect(hook);
    const QStringList sent = rig_.sent();
    QVERIFY(sent.contains(trigger));
    // The close's own user login, and nothing after it.
    QCOMPARE(sent.mid(sent.indexOf(trigger) + 1),
             QStringList{"S 024 " + test::MeterFixture::kUserPassword});
}

QTEST_MAIN(FactoryReadoutTest)
#include "tst_factory_readout.moc"
