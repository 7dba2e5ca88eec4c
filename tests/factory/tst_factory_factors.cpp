// The factory window's sensor factor calculations against the meter
// emulator: the ADC factors from an actual voltage or an offset, the TSI and
// RTD9 ratios with their default offers, the sampled resistance points, each
// failed exchange ending the operation at its point, the readings and
// read-backs without a number that keep nothing, and the zero divisors that
// write nothing.

#include <QtTest>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/SensorFactors.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::factory;
using test::Answer;

namespace {

const QString kNoResponse = "No response detected";

}  // namespace

// Qt Test fixture that runs each factor calculation of the factory window against the meter
// emulator. Each case clicks one button and then checks four things: the request lines the meter
// received, the prompts shown, the window's text box, and the two cached factors.
class FactoryFactorsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void adcFactors_data();
    void adcFactors();
    void tsiRatio_data();
    void tsiRatio();
    void rtd9Ratio_data();
    void rtd9Ratio();
    void sampledResistances_data();
    void sampledResistances();
    void zeroDivisorsWriteNothing_data();
    void zeroDivisorsWriteNothing();
    void readingWithoutNumberWritesNothing_data();
    void readingWithoutNumberWritesNothing();
    void readBackWithoutNumberKeepsNothing_data();
    void readBackWithoutNumberKeepsNothing();
    void failedExchangeEndsThere_data();
    void failedExchangeEndsThere();
    void cancelledEntrySendsNothing();
    void closeEndsItSilently();

private:
    // Clears the emulator's log of received lines before the click, so rig_.sent() afterwards
    // holds only the lines this one click produced.
    void press(int button) {
        rig_.meter->clearSent();
        rig_.core->clicked(button);
    }
    // Seeds a parameter in the emulator's model, so the calculation reads that value back when it
    // requests the parameter.
    void set(int prm, const QString &value) { rig_.meter->model().setParam(prm, value); }
    QString shown(int ctl) const { return rig_.view->controlText(ctl); }

    // Test rig holding the emulator, the window core and its view; init starts it and cleanup
    // stops it.
    test::FactoryRig rig_;
    // Signal connections made by single cases; cleanup disconnects them so no hook outlives its
    // case.
    QList<QMetaObject::Connection> hooks_;
};

void FactoryFactorsTest::init() {
    // Each case starts on a KX5 meter, so the RTD9 cases use 244 and 245 unless a row sets another
    // version.
    QVERIFY(rig_.start("KX5 V3.10"));
    rig_.meter->model().setAccessLevel(emu::kLevelFactory);
    // Seeds both cached factors with 7, a value no row computes, so a later comparison against 7.0
    // shows that nothing was written to the cache.
    shared::paramCache().CfgAdcFactor = 7;
    shared::paramCache().CfgTsiRatio = 7;
    // Pauses the refresh so cases can tell how an operation ended: a completed calculation leaves
    // it unpaused, while a failed read-back or a lost exchange leaves it paused.
    link::pauseRefresh();
}

void FactoryFactorsTest::cleanup() {
    // Disconnects hooks before stopping the rig, so no lambda runs against a stopped emulator.
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
}

void FactoryFactorsTest::adcFactors_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("shownAfter");
    // Worked example: factor 1 × entry 1.5 / measured 1.2 = 1.25. The new factor is set, read
    // back, and shown in the box.
    QTest::newRow("actual voltage") << int(Ctl::Check_adcf_calc) << "1.5"
                                    << "1.2"
                                    << "1" << QStringList{"R 015", "R 047", "S 047  1.25", "R 047"}
                                    << int(Ctl::Text_adc_factor) << "AdcF= 1.25";
    // An offset: F x (Vr + x) / Vr.
    QTest::newRow("offset +0.05") << int(Ctl::Check_adcf_calc) << "+0.05"
                                  << "1.25"
                                  << "2" << QStringList{"R 015", "R 047", "S 047  2.08", "R 047"}
                                  << int(Ctl::Text_adc_factor) << "AdcF= 2.08";
    // Worked example: 2 × (1.25 − 0.05) / 1.25 = 1.92.
    QTest::newRow("offset -0.05") << int(Ctl::Check_adcf_calc) << "-0.05"
                                  << "1.25"
                                  << "2" << QStringList{"R 015", "R 047", "S 047  1.92", "R 047"}
                                  << int(Ctl::Text_adc_factor) << "AdcF= 1.92";
    // An entry without a leading sign but with a signed exponent is still an offset: 0.25 gives 2
    // × (1.25 + 0.25) / 1.25 = 2.4.
    QTest::newRow("signed exponent: an offset")
        << int(Ctl::Check_adcf_calc) << "2.5e-1"
        << "1.25"
        << "2" << QStringList{"R 015", "R 047", "S 047  2.4", "R 047"} << int(Ctl::Text_adc_factor)
        << "AdcF= 2.4";
    // The 24-bit button uses 234 and 235 instead of 15 and 47, and it writes to its own box.
    QTest::newRow("24-bit ADC") << int(Ctl::Check_adc24_cal) << "1.5"
                                << "1.2"
                                << "1" << QStringList{"R 234", "R 235", "S 235  1.25", "R 235"}
                                << int(Ctl::Text_adc24_cv) << "Adc24F= 1.25";
}

void FactoryFactorsTest::adcFactors() {
    QFETCH(int, button);
    QFETCH(QString, entry);
    QFETCH(QString, measured);
    QFETCH(QString, factor);
    QFETCH(QStringList, sent);
    QFETCH(int, box);
    QFETCH(QString, shownAfter);
    // Decides which pair of parameters the row seeds; the two buttons also differ in the wording
    // of their prompt.
    const bool adc24 = button == Ctl::Check_adc24_cal;
    set(adc24 ? 234 : 15, measured);
    set(adc24 ? 235 : 47, factor);
    // Queues the answer the emulated input prompt will return to the click.
    rig_.meter->prompts().expectInput(entry);
    press(button);
    // The first recorded prompt is the voltage entry; its text differs between the two buttons by
    // a single word.
    const test::PromptRequest &asked = rig_.meter->prompts().requests.at(0);
    QCOMPARE(asked.text, adc24 ? "Enter actual CVS voltage or offset with a +/-sign"
                               : "Enter actual CVS voltage or offset with +/- sign");
    QCOMPARE(asked.title, "Calculate CSV factor");
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shown(box), shownAfter);
    // Takes the number after the blank in the box text, for example 1.25 from "AdcF= 1.25". Both
    // buttons must leave that value in CfgAdcFactor.
    QCOMPARE(shared::paramCache().CfgAdcFactor, shownAfter.section(' ', 1).toDouble());
    // A completed calculation clears the pause that init set.
    QVERIFY(!link::refreshPaused());
}

void FactoryFactorsTest::tsiRatio_data() {
    QTest::addColumn<QString>("measured");
    QTest::addColumn<Answer>("answer");  // to the default offer
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<double>("cached");
    // Worked example: measured 1 / entry 1.25 × old ratio 2 = 1.6. The set line carries two blanks
    // here, while the default's set line carries one.
    QTest::newRow("computed: Vt / x x ratio")
        << "1" << Answer::Ok << QStringList{"R 117", "R 126", "S 126  1.6", "R 126"}
        << "TsiRatio= 1.6" << 1.6;
    // A zero TSI voltage cannot be divided by, so the window offers 0.2 instead. Taking the offer
    // sets and shows it, but the cache keeps 7.
    QTest::newRow("no voltage, Yes: the default")
        << "0" << Answer::Yes << QStringList{"R 117", "R 126", "S 126 0.2", "R 126"}
        << "TsiRatio= .2" << 7.0;
    // Refusing the offer ends the operation after the two reads, and the box shows the label with
    // no value.
    QTest::newRow("no voltage, No: nothing")
        << "0" << Answer::No << QStringList{"R 117", "R 126"} << "TsiRatio=" << 7.0;
}

void FactoryFactorsTest::tsiRatio() {
    QFETCH(QString, measured);
    QFETCH(Answer, answer);
    QFETCH(QStringList, sent);
    QFETCH(QString, shownAfter);
    QFETCH(double, cached);
    set(117, measured);
    set(126, "2");
    rig_.meter->prompts().expectInput("1.25");
    // The Yes/No offer appears only on the rows with a zero voltage; the computed row sees the
    // entry prompt alone.
    if (answer != Answer::Ok) {
        rig_.meter->prompts().expectMessage(
            answer,
            "Cannot calculate new Tsi ratio because Tsi volt is "
            "zero, do you want to set a default TSi ratio to 0.2 ?");
    }
    press(Ctl::Check_tsi_calc);
    QCOMPARE(rig_.meter->prompts().requests.at(0).text, "Enter actual TSI voltage");
    QCOMPARE(rig_.meter->prompts().requests.at(0).title, "Calculate TSI ratio");
    if (answer != Answer::Ok) {
        // The offer is the second prompt, after the voltage entry.
        QCOMPARE(rig_.meter->prompts().requests.at(1).buttons, test::Buttons::YesNo);
    }
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shown(Ctl::Text_tsi_ratio), shownAfter);
    // Only a computed ratio reaches the cache: the computed row expects 1.6 here, while both
    // default rows expect the seeded 7.0.
    QCOMPARE(shared::paramCache().CfgTsiRatio, cached);
    QVERIFY(!link::refreshPaused());
}

void FactoryFactorsTest::rtd9Ratio_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shownAfter");
    // Worked example: measured 3 / entry 2 × old ratio 1 = 1.5. The KX5 set line has a single
    // blank before the value.
    QTest::newRow("KX5: 244 and 245, one blank")
        << "KX5 V3.10"
        << "3"
        << "1" << false << QStringList{"R 244", "R 245", "S 245 1.5", "R 245"} << "RTD9Ratio= 1.5";
    QTest::newRow("other meters: 149 and 150")
        << "KX4B V2.10"
        << "3"
        << "1" << false << QStringList{"R 149", "R 150", "S 150 1.5", "R 150"} << "RTD9Ratio= 1.5";
    // A negative ratio keeps its blank after the number.
    QTest::newRow("negative ratio")
        << "KX5 V3.10"
        << "-1"
        << "1" << false << QStringList{"R 244", "R 245", "S 245 -.5", "R 245"} << "RTD9Ratio=-.5";
    // A zero old ratio triggers the same 0.2 offer as a zero voltage, and here it is accepted.
    QTest::newRow("ratio 0: the default")
        << "KX5 V3.10"
        << "3"
        << "0" << true << QStringList{"R 244", "R 245", "S 245 0.2", "R 245"} << "RTD9Ratio= .2";
    QTest::newRow("voltage 0: the default")
        << "KX4B V2.10"
        << "0"
        << "1" << true << QStringList{"R 149", "R 150", "S 150 0.2", "R 150"} << "RTD9Ratio= .2";
}

void FactoryFactorsTest::rtd9Ratio() {
    QFETCH(QString, version);
    QFETCH(QString, measured);
    QFETCH(QString, ratio);
    QFETCH(bool, offered);
    QFETCH(QStringList, sent);
    QFETCH(QString, shownAfter);
    // Changes the version the emulator reports; a version containing "KX5" selects 244 and 245,
    // any other selects 149 and 150.
    test::setMeterVersion(*rig_.meter, version);
    const bool kx5 = version.contains("KX5");
    set(kx5 ? 244 : 149, measured);
    set(kx5 ? 245 : 150, ratio);
    // Every row enters 2, so a measured 3 and a ratio 1 give 1.5, and a measured −1 gives −0.5.
    rig_.meter->prompts().expectInput("2");
    // The message expectation is queued only on the rows with a zero divisor; the other rows must
    // show the entry prompt alone.
    if (offered) {
        rig_.meter->prompts().expectMessage(
            Answer::Yes,
            "Cannot calculate new rtd9 ratio because the old rtd9 ratio or the old rtd9 volt is "
            "zero, do you want to set a default rtd9 ratio to 0.2 ?");
    }
    press(Ctl::Check_rtd9_ratio_cal);
    QCOMPARE(rig_.meter->prompts().requests.at(0).text, "Enter actual RTD9 voltage");
    QCOMPARE(rig_.meter->prompts().requests.at(0).title, "Calculate RTD9 ratio");
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shown(Ctl::Text_rtd9_ratio), shownAfter);
    QCOMPARE(shared::paramCache().CfgTsiRatio, 7.0);  // no cache for the RTD9 ratio
}

void FactoryFactorsTest::sampledResistances_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("resistance");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("shownAfter");
    // The live resistance read from 120 is written to 109 unchanged, and the read-back's reply
    // echoes the value after the parameter number.
    QTest::newRow("high point") << int(Ctl::Check_hiressmpl) << "1385.1"
                                << QStringList{"R 120", "S 109  1385.1", "R 109  1385.1"}
                                << int(Ctl::Text_hires) << "Hi res= 1385.1 Ohm";
    QTest::newRow("low point") << int(Ctl::Check_loressmpl) << "999.75"
                               << QStringList{"R 120", "S 110  999.75", "R 110  999.75"}
                               << int(Ctl::Text_lores) << "Lo res= 999.75 Ohm";
}

void FactoryFactorsTest::sampledResistances() {
    QFETCH(int, button);
    QFETCH(QString, resistance);
    QFETCH(QStringList, sent);
    QFETCH(int, box);
    QFETCH(QString, shownAfter);
    set(120, resistance);
    // No entry prompt is queued: sampling needs no user input.
    press(button);
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shown(box), shownAfter);
    // The parameter that was written must now hold exactly the sampled text.
    QCOMPARE(rig_.meter->model().param(button == Ctl::Check_hiressmpl ? 109 : 110), resistance);
    QVERIFY(rig_.meter->prompts().requests.isEmpty());  // no confirmation
    QVERIFY(link::refreshPaused());                     // left as it was
}

void FactoryFactorsTest::zeroDivisorsWriteNothing_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("box");
    // Parameter 15 is seeded with 0, so the division by the measured voltage is refused after the
    // two reads, before any set.
    QTest::newRow("ADC: measured CSV voltage 0")
        << int(Ctl::Check_adcf_calc) << "1.5"
        << "Cannot calculate new ADC factor because the measured CSV voltage is zero"
        << QStringList{"R 015", "R 047"} << int(Ctl::Text_adc_factor);
    QTest::newRow("24-bit ADC: measured CSV voltage 0")
        << int(Ctl::Check_adc24_cal) << "+0.1"
        << "Cannot calculate new ADC factor because the measured CSV voltage is zero"
        << QStringList{"R 234", "R 235"} << int(Ctl::Text_adc24_cv);
    QTest::newRow("TSI: entered voltage 0")
        << int(Ctl::Check_tsi_calc) << "0"
        << "The entered voltage must not be zero" << QStringList{"R 117", "R 126"}
        << int(Ctl::Text_tsi_ratio);
    // "abc" converts to 0, so it is refused like an entered zero. With the KX5 version from init,
    // the reads go to 244 and 245.
    QTest::newRow("RTD9: an entry that reads as 0")
        << int(Ctl::Check_rtd9_ratio_cal) << "abc"
        << "The entered voltage must not be zero" << QStringList{"R 244", "R 245"}
        << int(Ctl::Text_rtd9_ratio);
}

void FactoryFactorsTest::zeroDivisorsWriteNothing() {
    QFETCH(int, button);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QStringList, sent);
    QFETCH(int, box);
    set(15, "0");
    set(234, "0");
    set(117, "1.2");
    set(244, "1.2");
    set(245, "1");
    // The box text before the click, so the check after it can show the failed calculation left
    // the box unchanged.
    const QString before = shown(box);
    // The entry first, then an OK-only message box carrying the reason.
    rig_.meter->prompts().expectInput(entry).expectMessage(Answer::Ok, message);
    press(button);
    // Index 0 is the entry prompt; the refusal is the second prompt.
    QCOMPARE(rig_.meter->prompts().requests.at(1).text, message);
    QCOMPARE(rig_.meter->prompts().requests.at(1).buttons, test::Buttons::Ok);
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shown(box), before);
    QCOMPARE(shared::paramCache().CfgAdcFactor, 7.0);
    QCOMPARE(shared::paramCache().CfgTsiRatio, 7.0);
}

void FactoryFactorsTest::readingWithoutNumberWritesNothing_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("ADC: the present factor")
        << int(Ctl::Check_adcf_calc) << 47 << "R 047" << QStringList{"R 015", "R 047"};
    // For the 24-bit button the measured voltage is read first, so its non-numeric reply ends the
    // operation before 235 is requested.
    QTest::newRow("24-bit ADC: the measured voltage")
        << int(Ctl::Check_adc24_cal) << 234 << "R 234" << QStringList{"R 234"};
    QTest::newRow("TSI: the measured voltage")
        << int(Ctl::Check_tsi_calc) << 117 << "R 117" << QStringList{"R 117"};
    // For RTD9, 244 is read first and answers normally; the failure comes with 245.
    QTest::newRow("RTD9: the present ratio")
        << int(Ctl::Check_rtd9_ratio_cal) << 245 << "R 245" << QStringList{"R 244", "R 245"};
    QTest::newRow("sampled resistance: the live resistance")
        << int(Ctl::Check_hiressmpl) << 120 << "R 120" << QStringList{"R 120"};
}

// A calculation never writes a value worked out from a reading that held no
// number.
void FactoryFactorsTest::readingWithoutNumberWritesNothing() {
    QFETCH(int, button);
    QFETCH(int, prm);
    QFETCH(QString, request);
    QFETCH(QStringList, sent);
    set(15, "1.2");
    set(234, "1.2");
    set(117, "1.2");
    set(244, "1.2");
    set(245, "1");
    set(prm, "Nan");
    // The message names the exact request whose reply lacked a number.
    const QString message =
        QStringLiteral("The meter's reply to %1 holds no number; nothing was written.")
            .arg(request);
    // Sampling has no entry prompt, so only the other buttons queue an input.
    if (button != Ctl::Check_hiressmpl) {
        rig_.meter->prompts().expectInput("1.5");
    }
    rig_.meter->prompts().expectMessage(Answer::Ok, message);
    press(button);
    QCOMPARE(rig_.meter->prompts().requests.last().text, message);
    QCOMPARE(rig_.sent(), sent);
    QCOMPARE(shared::paramCache().CfgAdcFactor, 7.0);
    QCOMPARE(shared::paramCache().CfgTsiRatio, 7.0);
}

void FactoryFactorsTest::readBackWithoutNumberKeepsNothing_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("set");       // the set before the read-back
    QTest::addColumn<QString>("readBack");  // answered without a number
    QTest::addColumn<bool>("offer");        // the default offered and taken
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("value");
    // Each row is added twice, once with "*" and once with "NaN" as the reply that holds no
    // number.
    for (const char *value : {"*", "NaN"}) {
        const QString v = QString::fromLatin1(value);
        // Names the rows "name, value", for example "ADC factor, *", so the two variants of a row
        // stay distinct.
        const auto row = [&v](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", name, qPrintable(v));
        };
        row("ADC factor") << int(Ctl::Check_adcf_calc) << "S 047  1.25"
                          << "R 047" << false << int(Ctl::Text_adc_factor) << v;
        row("24-bit ADC factor") << int(Ctl::Check_adc24_cal) << "S 235  1.25"
                                 << "R 235" << false << int(Ctl::Text_adc24_cv) << v;
        row("TSI ratio, computed") << int(Ctl::Check_tsi_calc) << "S 126  1.6"
                                   << "R 126" << false << int(Ctl::Text_tsi_ratio) << v;
        row("TSI ratio, the default") << int(Ctl::Check_tsi_calc) << "S 126 0.2"
                                      << "R 126" << true << int(Ctl::Text_tsi_ratio) << v;
        row("RTD9 ratio") << int(Ctl::Check_rtd9_ratio_cal) << "S 245 1.5"
                          << "R 245" << false << int(Ctl::Text_rtd9_ratio) << v;
        row("sampled resistance") << int(Ctl::Check_hiressmpl) << "S 109  1385.1"
                                  << "R 109  1385.1" << false << int(Ctl::Text_hires) << v;
    }
}

// A read-back whose reply holds no number is no value of the meter's: the
// operation ends with a box that says so, and neither the window's box nor
// the kept factor takes a value for it.
void FactoryFactorsTest::readBackWithoutNumberKeepsNothing() {
    QFETCH(int, button);
    QFETCH(QString, set);
    QFETCH(QString, readBack);
    QFETCH(bool, offer);
    QFETCH(int, box);
    QFETCH(QString, value);
    this->set(15, "1.2");
    this->set(47, "1");
    this->set(234, "1.2");
    this->set(235, "1");
    // A zero TSI voltage makes the TSI rows that expect the offer go through the accepted 0.2
    // default before the set.
    this->set(117, offer ? "0" : "1");
    this->set(126, "2");
    this->set(244, "3");
    this->set(245, "1");
    this->set(120, "1385.1");
    // Takes the parameter number from the read-back line: "R 047" gives 47, and "R 109  1385.1"
    // gives 109.
    const int prm = readBack.section(' ', 1, 1).toInt();
    // Whatever value is set, the parameter then stores the non-numeric text, so the read-back that
    // follows the set answers without a number.
    rig_.meter->model().setStoreRule(prm, [value](const QString &) { return value; });
    const QString before = shown(box);
    const QString message = "The meter's reply to " + readBack + " holds no number";
    // The entries reproduce the rows' set lines: 3 / 2 × 1 = 1.5 for RTD9, 1 / 1.25 × 2 = 1.6 for
    // TSI, and 1 × 1.5 / 1.2 = 1.25 for ADC.
    if (button == Ctl::Check_rtd9_ratio_cal) {
        rig_.meter->prompts().expectInput("2");
    } else if (button != Ctl::Check_hiressmpl) {
        rig_.meter->prompts().expectInput(button == Ctl::Check_tsi_calc ? "1.25" : "1.5");
    }
    if (offer) {
        rig_.meter->prompts().expectMessage(Answer::Yes, "Cannot calculate new Tsi ratio");
    }
    rig_.meter->prompts().expectMessage(Answer::Ok, message);
    press(button);
    // Every queued answer was consumed, so no expected prompt was skipped.
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().texts().last(), message);
    const QStringList sent = rig_.sent();
    // The operation's last two lines are the set and its read-back; nothing follows the failed
    // read-back.
    QCOMPARE(sent.mid(sent.size() - 2), (QStringList{set, readBack}));
    // The stored text equals the store rule's value, so the set went out.
    QCOMPARE(rig_.meter->model().param(prm), value);  // the set went out
    QCOMPARE(shown(box), before);
    QCOMPARE(shared::paramCache().CfgAdcFactor, 7.0);
    QCOMPARE(shared::paramCache().CfgTsiRatio, 7.0);
    QVERIFY(link::refreshPaused());  // ended before its clearing
}

// Each row makes one exchange go unanswered and expects the operation to stop there.
void FactoryFactorsTest::failedExchangeEndsThere_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("silentAfter");  // the meter falls silent for prm after this line
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("lastRequest");  // sent four times, the operation's last
    QTest::addColumn<int>("box");
    QTest::newRow("ADC: the measured voltage")
        << int(Ctl::Check_adcf_calc) << "" << 15 << "R 015" << int(Ctl::Text_adc_factor);
    QTest::newRow("ADC: the factor")
        << int(Ctl::Check_adcf_calc) << "" << 47 << "R 047" << int(Ctl::Text_adc_factor);
    // Worked example for the set row: 1 × 1.5 / 1.2 = 1.25. The fault is armed once the reply to R
    // 047 goes out, so the set that follows is the first unanswered line.
    QTest::newRow("ADC: the set") << int(Ctl::Check_adcf_calc) << "R 047" << 47 << "S 047  1.25"
                                  << int(Ctl::Text_adc_factor);
    QTest::newRow("ADC: the read-back")
        << int(Ctl::Check_adcf_calc) << "S 047  1.25" << 47 << "R 047" << int(Ctl::Text_adc_factor);
    QTest::newRow("TSI: the voltage")
        << int(Ctl::Check_tsi_calc) << "" << 117 << "R 117" << int(Ctl::Text_tsi_ratio);
    QTest::newRow("TSI: the ratio")
        << int(Ctl::Check_tsi_calc) << "" << 126 << "R 126" << int(Ctl::Text_tsi_ratio);
    // Worked example: 1.5 / entry 1.5 × 2 = 2, so the set is "S 126  2", and the read-back after
    // it goes unanswered.
    QTest::newRow("TSI: the read-back")
        << int(Ctl::Check_tsi_calc) << "S 126  2" << 126 << "R 126" << int(Ctl::Text_tsi_ratio);
    // Worked example: 3 / 1.5 × 1 = 2 gives the set line "S 245 2".
    QTest::newRow("RTD9: the read-back") << int(Ctl::Check_rtd9_ratio_cal) << "S 245 2" << 245
                                         << "R 245" << int(Ctl::Text_rtd9_ratio);
    QTest::newRow("sampled: the resistance")
        << int(Ctl::Check_hiressmpl) << "" << 120 << "R 120" << int(Ctl::Text_hires);
    QTest::newRow("sampled: the set")
        << int(Ctl::Check_hiressmpl) << "R 120" << 109 << "S 109  1385.1" << int(Ctl::Text_hires);
    QTest::newRow("sampled: the read-back") << int(Ctl::Check_hiressmpl) << "S 109  1385.1" << 109
                                            << "R 109  1385.1" << int(Ctl::Text_hires);
}

void FactoryFactorsTest::failedExchangeEndsThere() {
    QFETCH(int, button);
    QFETCH(QString, silentAfter);
    QFETCH(int, prm);
    QFETCH(QString, lastRequest);
    QFETCH(int, box);
    set(15, "1.2");
    set(47, "1");
    set(117, "1.5");
    set(126, "2");
    set(244, "3");
    set(245, "1");
    set(120, "1385.1");
    emu::MeterEmulator &meter = rig_.meter->meter();
    // An empty line arms the fault before the click, so the first exchange for prm goes
    // unanswered.
    if (silentAfter.isEmpty()) {
        meter.addFault({emu::Fault::NoReply, 1, prm});
    } else {
        // Otherwise a hook on every reply the meter sends arms the fault once the line just
        // received matches silentAfter; the requests before that line are answered normally.
        // Passing the core as context ties the connection's lifetime to it.
        hooks_ << QObject::connect(&meter, &emu::MeterEmulator::replySent, rig_.core.get(),
                                   [&meter, silentAfter, prm](const QString &) {
                                       if (meter.receivedLines().last() == silentAfter) {
                                           meter.addFault({emu::Fault::NoReply, 1, prm});
                                       }
                                   });
    }
    const QString before = shown(box);
    if (button != Ctl::Check_hiressmpl) {
        // Every button except sampling prompts for an entry; 1.5 matches the values in the rows'
        // set lines.
        rig_.meter->prompts().expectInput("1.5");
    }
    // A lost exchange ends with the OK-only "No response detected" box.
    rig_.meter->prompts().expectMessage(Answer::Ok, kNoResponse);
    press(button);
    const QStringList sent = rig_.sent();
    QCOMPARE(sent.last(), lastRequest);
    // The unanswered request occupies the last four sent lines, and nothing is sent after it.
    QCOMPARE(sent.mid(sent.size() - 4), QStringList(4, lastRequest));
    QCOMPARE(rig_.meter->prompts().requests.last().text, kNoResponse);
    QCOMPARE(rig_.meter->prompts().requests.last().buttons, test::Buttons::Ok);
    QCOMPARE(shown(box), before);
    QCOMPARE(shared::paramCache().CfgAdcFactor, 7.0);
    QCOMPARE(shared::paramCache().CfgTsiRatio, 7.0);
    QVERIFY(link::refreshPaused());  // ended before its clearing
}

void FactoryFactorsTest::cancelledEntrySendsNothing() {
    // Each entry button is clicked twice: once with the prompt cancelled, once with an empty
    // entry.
    for (int button : {Ctl::Check_adcf_calc, Ctl::Check_adc24_cal, Ctl::Check_tsi_calc,
                       Ctl::Check_rtd9_ratio_cal}) {
        rig_.meter->prompts().expectInputCancel();
        press(button);
        rig_.meter->prompts().expectInput(QString());
        press(button);
        QVERIFY(rig_.sent().isEmpty());
    }
    // Four buttons × two clicks each gives 8 prompts, so neither click led to a further prompt.
    QCOMPARE(rig_.meter->prompts().requests.size(), 8);
}

void FactoryFactorsTest::closeEndsItSilently() {
    // The window closes while the first read waits: nothing more is read or
    // set, and no box is shown for the closed window.
    set(15, "1.2");
    set(47, "1");
    // Closes the window as soon as the meter has answered R 015, while the operation is still
    // running.
    hooks_ << test::afterLine(rig_.meter->meter(), rig_.core.get(), "R 015",
                              [this] { rig_.core->closeBox(); });
    rig_.meter->prompts().expectInput("1.5");
    press(Ctl::Check_adcf_calc);
    // Only one read went out, so the operation stopped once the window closed.
    QCOMPARE(test::linesStartingWith(rig_.sent(), "R "), QStringList{"R 015"});
    QVERIFY(!rig_.sent().contains("S 047  1.25"));
    // The entry prompt is the only prompt; the closed window shows no box.
    QCOMPARE(rig_.meter->prompts().requests.size(), 1);
    // The view was unloaded exactly once.
    QCOMPARE(rig_.view->unloads, 1);
}

QTEST_MAIN(FactoryFactorsTest)
#include "tst_factory_factors.moc"
