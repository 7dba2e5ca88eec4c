// The emulated meter's parameters, request handling, access levels, actions
// and live values, without any serial line.

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "meter-emulator/MeterModel.h"

using namespace kestiva::emu;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    // Starts at 1000 ms, and tests move time forward by adding to ms. Every call of the lambda
    // from clock() reads the current ms, so the model sees each step at once.
    qint64 ms = 1000;
    MeterModel::Clock clock() {
        // The lambda captures this, so the FakeClock must outlive any MeterModel given this clock.
        // Each test declares fc before m, so m is destroyed first.
        return [this] { return ms; };
    }
};

// The codes every login in these tests uses. From accessLevels_data, "S 024" with the factory code
// gives level 3, the field service code gives 2, and the default user password gives 1.
AccessCodes testCodes() {
    AccessCodes c;
    c.factoryAccessCode = QStringLiteral("fac-7731");
    c.defaultUserPassword = QStringLiteral("user-42");
    c.fieldServiceCode = QStringLiteral("field-19");
    return c;
}

double valueOf(const QString &reply) {
    // The text after the second blank, read as a number.
    const int b1 = int(reply.indexOf(QLatin1Char(' ')));
    // The search starts one past the first blank, so the verb's blank is never counted twice.
    const int b2 = int(reply.indexOf(QLatin1Char(' '), b1 + 1));
    return reply.mid(b2 + 1).toDouble();
}

}  // namespace

// QTest runs these private slots in the order declared. Each xxx_data slot fills the rows that the
// slot of the same name fetches with QFETCH, once per row.
class TstMeterModel : public QObject {
    Q_OBJECT

private slots:
    void requestForms_data();
    void requestForms();
    void presetVersionTexts_data();
    void presetVersionTexts();
    void setHoldsValue_data();
    void setHoldsValue();
    void filledCurves();
    void accessLevels_data();
    void accessLevels();
    void refusedSetsKeepValue_data();
    void refusedSetsKeepValue();
    void parameterOverrides();
    void resetTotalAction();
    void crcAction();
    void simulationActions();
    void liveValuesMove();
    void scannedValuesDrift_data();
    void scannedValuesDrift();
    void totalIntegratesFlow_data();
    void totalIntegratesFlow();
    void alarmWord();
    void pinnedLiveValue();
    void flowVelocityFollowsFlow_data();
    void flowVelocityFollowsFlow();
    void everyParameterHasAValue();
    void fieldBusDefaults();
    void accessFile();
    void outputCurrents_data();
    void outputCurrents();
    void senQActions_data();
    void senQActions();
    void zeroProcedures_data();
    void zeroProcedures();
    void zeroAbort_data();
    void zeroAbort();
    void powerUpForgetsTheProcedures_data();
    void powerUpForgetsTheProcedures();
    void memoryActions();
    void bridgeAndCrcErrorActions();
};

// The rows set out the request grammar the model accepts. There is one upper-case verb, R or S,
// then exactly one blank, then up to three digits with leading zeros allowed, and a number from 0
// to 300. The whole request may be at most 30 characters. Anything else gets an empty reply. The
// reply gives the number without its leading zeros.
void TstMeterModel::requestForms_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::newRow("read with leading zeros") << "R 023"
                                             << "R 23 KX4B V2.10";
    QTest::newRow("read plain number") << "R 23"
                                       << "R 23 KX4B V2.10";
    QTest::newRow("model") << "R 059"
                           << "R 59 KX4B";
    QTest::newRow("unit code") << "R 022"
                               << "R 22 0";
    QTest::newRow("highest number") << "R 300"
                                    << "R 300 0";
    // 300 is the highest number accepted, so 301 gets no reply at all, not a refusal.
    QTest::newRow("above 300") << "R 301"
                               << "";
    QTest::newRow("four digits") << "R 0023"
                                 << "";
    QTest::newRow("unknown verb") << "X 023"
                                  << "";
    QTest::newRow("lower-case verb") << "r 023"
                                     << "";
    QTest::newRow("no blank") << "R023"
                              << "";
    QTest::newRow("two blanks") << "R  023"
                                << "";
    QTest::newRow("no number") << "R "
                               << "";
    QTest::newRow("empty") << ""
                           << "";
    // "S 034 " is 6 characters, so 24 x's make 30 and are accepted, while 25 make 31 and are
    // dropped. There is no login, so the set is not taken and the reply carries the value 34
    // already holds.
    QTest::newRow("30 characters") << "S 034 " + QString(24, QLatin1Char('x')) << "S 34 100234";
    QTest::newRow("31 characters") << "S 034 " + QString(25, QLatin1Char('x')) << "";
    // The action parameter 57 may be written without leading zeros. Its reply shows 0.
    QTest::newRow("set action echo") << "S 57 0"
                                     << "S 57 0";
}

// Each row builds a fresh KX4B_V2 model, so no row sees an earlier row's login or values.
void TstMeterModel::requestForms() {
    QFETCH(QString, request);
    QFETCH(QString, reply);
    MeterModel m(Preset::KX4B_V2);
    QCOMPARE(m.handleRequest(request), reply);
}

// Each preset must give a version text that a reader using fixed character offsets parses as
// intended. It must also hold the right zero-enable value in 277.
void TstMeterModel::presetVersionTexts_data() {
    QTest::addColumn<int>("preset");
    QTest::addColumn<double>("firmware");  // number from the 7th character of the version text
    QTest::addColumn<QString>("tag");      // the model tag the program must find
    QTest::addColumn<QString>("notTag");   // a tag it must not find
    QTest::addColumn<int>("zeroEnable");   // parameter 277
    QTest::newRow("KX4B V2") << int(Preset::KX4B_V2) << 0.0 << "KX4B V2"
                             << "KX4 V" << 1;
    QTest::newRow("KX4 3.05") << int(Preset::KX4_305) << 3.05 << "KX4 V"
                              << "KX4B" << 0;
    QTest::newRow("KX4 3.02") << int(Preset::KX4_302) << 3.02 << "KX4 V"
                              << "KX5" << 0;
    QTest::newRow("KX5") << int(Preset::KX5) << 3.10 << "KX5 V"
                         << "KX4" << 0;
    QTest::newRow("Vr") << int(Preset::Vr) << 3.04 << "Vr"
                        << "KX4 V" << 0;
    QTest::newRow("KX4 G") << int(Preset::KX4_G) << 3.05 << "KX4 G"
                           << "KX4 G.r" << 0;
    QTest::newRow("KX4 S") << int(Preset::KX4_S) << 3.04 << "KX4 S"
                           << "KX4 G" << 0;
}

void TstMeterModel::presetVersionTexts() {
    QFETCH(int, preset);
    QFETCH(double, firmware);
    QFETCH(QString, tag);
    QFETCH(QString, notTag);
    QFETCH(int, zeroEnable);
    MeterModel m(static_cast<Preset>(preset));
    // The program keeps the reply from its 5th character (the blank before the value).
    const QString version = m.handleRequest(QStringLiteral("R 023")).mid(4);
    QVERIFY(version.startsWith(QLatin1Char(' ')));
    // The firmware number: the leading number from the 7th character, blanks skipped.
    static const QRegularExpression lead(QStringLiteral("^\\s*([0-9]+(\\.[0-9]*)?)"));
    // For KX4B V2, mid(6) of " KX4B V2.10" starts at "V2.10". The match fails, so the firmware
    // number is 0.0, which is what that row expects.
    const auto match = lead.match(version.mid(6));
    const double v = match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    QCOMPARE(v, firmware);
    QVERIFY2(version.contains(tag), qPrintable(version));
    QVERIFY2(!version.contains(notTag), qPrintable(version));
    // "R 59 " is five characters, so mid(5) is the model text alone, for example "KX4B".
    QVERIFY(m.handleRequest(QStringLiteral("R 059")).mid(5).contains(QLatin1String("KX")));
    // param() gives the held text directly, with no request parsing in between.
    QCOMPARE(m.param(277), QString::number(zeroEnable));
    QCOMPARE(m.param(124), QStringLiteral("0"));  // simulation allowed
}

// The rows show how a set value is put into stored form. The blank before a number is dropped and
// numbers are rewritten (71.50 → 71.5, .5 → 0.5). A coded parameter out of range falls back to a
// fixed value, which is 0 for most and 1 for 243, 121, 122 and 125. Text that is not a number
// keeps the old value of a numeric parameter. Points of the curves keep a decimal point, while
// whole values outside them drop ".0".
void TstMeterModel::setHoldsValue_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("held");
    QTest::newRow("unit code") << "S 022 3"
                               << "S 22 3" << 22 << "3";
    QTest::newRow("plain number") << "S 22 27"
                                  << "S 22 27" << 22 << "27";
    QTest::newRow("number with blank before it") << "S 037  71.50"
                                                 << "S 37 71.5" << 37 << "71.5";
    QTest::newRow("number without leading 0") << "S 040 .5"
                                              << "S 40 0.5" << 40 << "0.5";
    QTest::newRow("negative number") << "S 105 -20"
                                     << "S 105 -20" << 105 << "-20";
    QTest::newRow("text") << "S 034 AB-123"
                          << "S 34 AB-123" << 34 << "AB-123";
    // 27 is taken by the previous row and 28 is not, so the unit code falls back to 0.
    QTest::newRow("flow unit out of range") << "S 022 28"
                                            << "S 22 0" << 22 << "0";
    QTest::newRow("temperature unit out of range") << "S 38 2"
                                                   << "S 38 0" << 38 << "0";
    QTest::newRow("digital input") << "S 107 2"
                                   << "S 107 2" << 107 << "2";
    QTest::newRow("digital input out of range") << "S 107 3"
                                                << "S 107 0" << 107 << "0";
    QTest::newRow("gas curve") << "S 211 1"
                               << "S 211 1" << 211 << "1";
    QTest::newRow("gas curve out of range") << "S 211 2"
                                            << "S 211 0" << 211 << "0";
    QTest::newRow("curve type") << "S 216 3"
                                << "S 216 3" << 216 << "3";
    QTest::newRow("curve type out of range") << "S 216 4"
                                             << "S 216 0" << 216 << "0";
    QTest::newRow("digital output") << "S 243 6"
                                    << "S 243 6" << 243 << "6";
    QTest::newRow("digital output out of range") << "S 243 7"
                                                 << "S 243 1" << 243 << "1";
    QTest::newRow("NAMUR action") << "S 249 2"
                                  << "S 249 2" << 249 << "2";
    QTest::newRow("NAMUR action, not whole") << "S 249 1.5"
                                             << "S 249 0" << 249 << "0";
    // 37 is numeric, so "warm" is refused and the reply shows its previous 70.
    QTest::newRow("not a number") << "S 037 warm"
                                  << "S 37 70" << 37 << "70";
    QTest::newRow("simulation mode") << "S 100 6"
                                     << "S 100 6" << 100 << "6";
    QTest::newRow("user password") << "S 042 newpw"
                                   << "S 42 newpw" << 42 << "newpw";
    QTest::newRow("curve point, whole with a point") << "S 060 2.0"
                                                     << "S 60 2.0" << 60 << "2.0";
    QTest::newRow("curve point, whole without a point") << "S 099 2"
                                                        << "S 99 2" << 99 << "2";
    QTest::newRow("curve 2 point") << "S 128  1.50"
                                   << "S 128 1.5" << 128 << "1.5";
    // "-20." inside the curves is completed to "-20.0" rather than trimmed to "-20".
    QTest::newRow("reference temperature of curve 3") << "S 210 -20."
                                                      << "S 210 -20.0" << 210 << "-20.0";
    QTest::newRow("after the curves: no point kept") << "S 211 1.0"
                                                     << "S 211 1" << 211 << "1";
    QTest::newRow("before the curves: no point kept") << "S 058 2.0"
                                                      << "S 58 2" << 58 << "2";
    QTest::newRow("display line") << "S 55 4"
                                  << "S 55 4" << 55 << "4";
    QTest::newRow("display line out of range") << "S 052 5"
                                               << "S 52 0" << 52 << "0";
    QTest::newRow("alternating displays") << "S 56 1"
                                          << "S 56 1" << 56 << "1";
    QTest::newRow("alternating displays out of range") << "S 56 2"
                                                       << "S 56 0" << 56 << "0";
    QTest::newRow("field-bus baud code") << "S 121  8"
                                         << "S 121 8" << 121 << "8";
    QTest::newRow("field-bus baud code out of range") << "S 121  9"
                                                      << "S 121 1" << 121 << "1";
    QTest::newRow("field-bus parity") << "S 122  2"
                                      << "S 122 2" << 122 << "2";
    QTest::newRow("field-bus parity out of range") << "S 122  3"
                                                   << "S 122 1" << 122 << "1";
    QTest::newRow("bus type") << "S 125  6"
                              << "S 125 6" << 125 << "6";
    QTest::newRow("bus type out of range") << "S 125  7"
                                           << "S 125 1" << 125 << "1";
    QTest::newRow("Modbus address") << "S 039 25"
                                    << "S 39 25" << 39 << "25";
    // A non-number into the Modbus address keeps the 17 already held.
    QTest::newRow("Modbus address, not a number") << "S 039 LOOP-02"
                                                  << "S 39 17" << 39 << "17";
    // Text parameters keep inner blanks, since everything after the number's blank is the value.
    QTest::newRow("BACnet name") << "S 282 MY METER"
                                 << "S 282 MY METER" << 282 << "MY METER";
    QTest::newRow("BACnet max master") << "S 281 99"
                                       << "S 281 99" << 281 << "99";
}

// Each row logs in at user level first. The "S 24 1" reply confirms the level before the row's own
// request.
void TstMeterModel::setHoldsValue() {
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(int, param);
    QFETCH(QString, held);
    // Default-constructed: the rows rely on the starting values of this model, such as 70 in 37
    // and 17 in 39.
    MeterModel m;
    m.setAccessCodes(testCodes());
    QCOMPARE(m.handleRequest(QStringLiteral("S 024 user-42")), QStringLiteral("S 24 1"));
    QCOMPARE(m.handleRequest(request), reply);
    QCOMPARE(m.param(param), held);
    // arg(param, 3, 10, '0') pads to three digits, so 22 is read as "R 022" and answered as "R 22
    // …".
    QCOMPARE(m.handleRequest(QStringLiteral("R %1").arg(param, 3, 10, QLatin1Char('0'))),
             QStringLiteral("R %1 %2").arg(param).arg(held));
}

// Every point of a filled curve reads with a point, at the curve's own
// parameters; the other curves keep what they held.
void TstMeterModel::filledCurves() {
    // Captured before fillCurve, to show that filling curve 2 leaves curve 1 alone.
    MeterModel m;
    const QString curve1Before = m.param(60);
    m.fillCurve(2, 21.5);
    QCOMPARE(MeterModel::curveFirstParam(1), 60);
    QCOMPARE(MeterModel::curveFirstParam(2), 128);
    QCOMPARE(MeterModel::curveFirstParam(3), 168);
    // Each curve has 20 points stored as volt/flow pairs. For curve 2, point p's volt is at 128 +
    // 2(p-1), so point 20 is at 166 and its flow at 167.
    for (int p = 1; p <= 20; ++p) {
        const int volt = 128 + 2 * (p - 1);
        QCOMPARE(m.param(volt).toDouble(), MeterModel::curveVolt(2, p));
        QCOMPARE(m.param(volt + 1).toDouble(), MeterModel::curveFlow(2, p));
        QVERIFY(m.param(volt).contains(QLatin1Char('.')));
        QVERIFY(m.param(volt + 1).contains(QLatin1Char('.')));
    }
    // The second argument of fillCurve(2, …) reads back from parameter 209.
    QCOMPARE(m.handleRequest(QStringLiteral("R 209")), QStringLiteral("R 209 21.5"));
    QCOMPARE(m.param(60), curve1Before);
    // Curve 3 starts at 168 and was not filled, so its first point still holds "0".
    QCOMPARE(m.param(168), QStringLiteral("0"));
    QVERIFY(MeterModel::curveVolt(1, 1) != MeterModel::curveVolt(2, 1));
    QVERIFY(MeterModel::curveFlow(3, 20) != MeterModel::curveFlow(2, 20));
}

// Only an exact, case-sensitive match of the whole text after the blank counts. A wrong case, a
// trailing blank, "?" or nothing at all gives level 0.
void TstMeterModel::accessLevels_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("level");
    QTest::newRow("factory") << "S 024 fac-7731" << 3;
    QTest::newRow("factory, plain number") << "S 24 fac-7731" << 3;
    QTest::newRow("field service") << "S 024 field-19" << 2;
    QTest::newRow("default user") << "S 024 user-42" << 1;
    QTest::newRow("unknown") << "S 024 guess" << 0;
    QTest::newRow("question mark") << "S 24 ?" << 0;
    QTest::newRow("empty") << "S 024 " << 0;
    QTest::newRow("other case") << "S 024 FAC-7731" << 0;
    QTest::newRow("trailing blank") << "S 024 user-42 " << 0;
}

// The reply to "S 24" is the level reached, which is the value stored in parameter 24's place.
void TstMeterModel::accessLevels() {
    QFETCH(QString, request);
    QFETCH(int, level);
    MeterModel m;
    m.setAccessCodes(testCodes());
    m.setAccessLevel(2);  // a previous login; every password replaces it
    QCOMPARE(m.handleRequest(request), QStringLiteral("S 24 %1").arg(level));
    // Parameter 17 reads the level now in force, so a failed password leaves 0, not the earlier 2.
    QCOMPARE(m.handleRequest(QStringLiteral("R 017")), QStringLiteral("R 17 %1").arg(level));
}

// A refused set is not an empty reply. It answers with the value already held: 22 stays 0, an
// action without rights stays 0, and 47 shows its stored "1.000000". The version, the model and
// the level in 17 cannot be set even at the factory level, and an unknown action 99 answers 0.
void TstMeterModel::refusedSetsKeepValue_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::newRow("no login, configuration") << "S 24 ?"
                                             << "S 022 5"
                                             << "S 22 0";
    QTest::newRow("no login, action") << "S 24 ?"
                                      << "S 57 2"
                                      << "S 57 0";
    QTest::newRow("user, calibration") << "S 024 user-42"
                                       << "S 047 2.5"
                                       << "S 47 1.000000";
    QTest::newRow("field, calibration") << "S 024 field-19"
                                        << "S 277 0"
                                        << "S 277 1";
    QTest::newRow("factory, calibration") << "S 024 fac-7731"
                                          << "S 047 2.5"
                                          << "S 47 2.5";
    QTest::newRow("factory, version") << "S 024 fac-7731"
                                      << "S 023 X"
                                      << "S 23 KX4B V2.10";
    QTest::newRow("factory, model") << "S 024 fac-7731"
                                    << "S 059 X"
                                    << "S 59 KX4B";
    QTest::newRow("factory, unknown action") << "S 024 fac-7731"
                                             << "S 57 99"
                                             << "S 57 0";
    QTest::newRow("factory, access level") << "S 024 fac-7731"
                                           << "S 017 0"
                                           << "S 17 3";
}

// The login reply is not checked here; accessLevels covers it.
void TstMeterModel::refusedSetsKeepValue() {
    QFETCH(QString, login);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    MeterModel m;
    m.setAccessCodes(testCodes());
    m.handleRequest(login);
    QCOMPARE(m.handleRequest(request), reply);
}

// Per-parameter overrides on the model: a required level for setting, and a store rule that maps
// the incoming text to the text kept.
void TstMeterModel::parameterOverrides() {
    MeterModel m;
    m.setAccessCodes(testCodes());
    m.handleRequest(QStringLiteral("S 024 user-42"));
    // A unit code the meter will not take, whatever the code.
    m.setRequiredLevel(22, MeterModel::kReadOnly);
    QCOMPARE(m.levelForSet(22), int(MeterModel::kReadOnly));
    QCOMPARE(m.handleRequest(QStringLiteral("S 22 5")), QStringLiteral("S 22 0"));
    // A calibration parameter opened to the user.
    m.setRequiredLevel(47, kLevelUser);
    QCOMPARE(m.handleRequest(QStringLiteral("S 047 2.5")), QStringLiteral("S 47 2.5"));
    // A meter that holds the value its own way, or refuses it.
    m.setStoreRule(127, [](const QString &v) { return QString::number(qRound(v.toDouble())); });
    QCOMPARE(m.handleRequest(QStringLiteral("S 127  1499.6")), QStringLiteral("S 127 1500"));
    // An empty result from the rule refuses the set, so the reply carries 34's previous value,
    // 100234.
    m.setStoreRule(34, [](const QString &v) { return v.size() > 4 ? QString() : v; });
    QCOMPARE(m.handleRequest(QStringLiteral("S 034 ABCDEF")), QStringLiteral("S 34 100234"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 034 AB")), QStringLiteral("S 34 AB"));
    // An empty std::function removes the rule, and the full six characters are then kept.
    m.setStoreRule(34, {});
    QCOMPARE(m.handleRequest(QStringLiteral("S 034 ABCDEF")), QStringLiteral("S 34 ABCDEF"));
    // A preset puts the meter back as it was built.
    m.applyPreset(Preset::KX4B_V2);
    // The preset drops the overrides: the level for 22 is back to the static table's, and the
    // rounding rule on 127 is gone.
    QCOMPARE(m.levelForSet(22), MeterModel::requiredLevel(22));
    // The login is made again before checking 127.
    m.handleRequest(QStringLiteral("S 024 user-42"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 127  1499.6")), QStringLiteral("S 127 1499.6"));
}

void TstMeterModel::crcAction() {
    MeterModel m;
    m.setAccessCodes(testCodes());
    // 0x0001 is set together with the database bit so the test can show that action 159 clears
    // only the database bit.
    m.setExtraAlarmBits(MeterModel::kAlarmDatabase | 0x0001);
    // Without a login the action is refused, and the database bit is still set.
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 159")), QStringLiteral("S 57 0"));  // no login
    QVERIFY(m.alarmWord() & MeterModel::kAlarmDatabase);
    m.handleRequest(QStringLiteral("S 024 user-42"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 159")), QStringLiteral("S 57 159"));
    QCOMPARE(m.extraAlarmBits(), quint32(0x0001));
}

// Action 2 resets the totals and elapsed time, including parameter 214, which setParam had pinned.
void TstMeterModel::resetTotalAction() {
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    // The model does not start from zero, so a reset to 0 can be seen.
    QVERIFY(m.totalNow() > 1000);
    QVERIFY(m.elapsedHoursNow() > 100);
    m.setParam(214, QStringLiteral("55.5"));  // a pinned second total is released too
    m.handleRequest(QStringLiteral("S 024 user-42"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 2")), QStringLiteral("S 57 2"));
    // The totals print with three decimals and the hour counts with two, as the expected texts
    // show.
    QCOMPARE(m.handleRequest(QStringLiteral("R 020")), QStringLiteral("R 20 0.000"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 021")), QStringLiteral("R 21 0.00"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 214")), QStringLiteral("R 214 0.000"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 215")), QStringLiteral("R 215 0.00"));
    // The action number stays held in 57 after it runs.
    QCOMPARE(m.param(57), QStringLiteral("2"));
    fc.ms += 3600 * 1000;  // the total counts on from zero
    // After 3,600,000 ms of clock time, 21 reads 1.0, so it counts in hours from the reset.
    QCOMPARE(valueOf(m.handleRequest(QStringLiteral("R 021"))), 1.0);
    QVERIFY(valueOf(m.handleRequest(QStringLiteral("R 020"))) > 0);
}

// Action 3 starts simulation with the values in 45 (flow) and 46 (temperature), chosen by the code
// in 100. Action 4 stops it.
void TstMeterModel::simulationActions() {
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    m.handleRequest(QStringLiteral("S 024 fac-7731"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 0"));
    m.handleRequest(QStringLiteral("S 100 6"));  // flow and temperature
    m.handleRequest(QStringLiteral("S 045 42.5"));
    m.handleRequest(QStringLiteral("S 046 88"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 3")), QStringLiteral("S 57 3"));
    QVERIFY(m.simulationRunning());
    // While simulating, the alarm word reads 256. 100 reads 134, the stored 6 plus 128, and falls
    // back to 6 after action 4.
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 256"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 100")), QStringLiteral("R 100 134"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 000")), QStringLiteral("R 0 42.500"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 012")), QStringLiteral("R 12 88.00"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 4")), QStringLiteral("S 57 4"));
    QVERIFY(!m.simulationRunning());
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 0"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 100")), QStringLiteral("R 100 6"));
    // Once stopped, the flow is live again and near 125.
    QVERIFY(qAbs(valueOf(m.handleRequest(QStringLiteral("R 000"))) - 125) < 5);
}

// Live flow and temperature change with clock time. Eight reads 7 s apart must give at least six
// different texts, each within ±3 % of 125 or ±0.6 of 70.
void TstMeterModel::liveValuesMove() {
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    QSet<QString> flows;
    QSet<QString> temps;
    for (int i = 0; i < 8; ++i) {
        const double flow = valueOf(m.handleRequest(QStringLiteral("R 000")));
        const double temp = valueOf(m.handleRequest(QStringLiteral("R 012")));
        QVERIFY2(flow > 125 * 0.97 && flow < 125 * 1.03, qPrintable(QString::number(flow)));
        QVERIFY2(temp > 69.4 && temp < 70.6, qPrintable(QString::number(temp)));
        // param() is collected as text, so two values that print the same count once.
        flows << m.param(0);
        temps << m.param(12);
        fc.ms += 7000;
    }
    QVERIFY(flows.size() >= 6);
    QVERIFY(temps.size() >= 6);
    // Elapsed time grows in hours.
    const double h0 = m.elapsedHoursNow();
    // 90 minutes is 5,400,000 ms, which is 1.5 hours.
    fc.ms += 90 * 60 * 1000;
    QVERIFY(qAbs(m.elapsedHoursNow() - h0 - 1.5) < 1e-9);
}

// spread is the test's tolerance. With drift on, each read must stay within it of the base value.
void TstMeterModel::scannedValuesDrift_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("spread");  // the largest distance from the base
    QTest::newRow("count") << 1 << "16" << 1.0;
    QTest::newRow("zero count") << 233 << "0" << 1.0;
    QTest::newRow("large count") << 233 << "8000000" << 160000.0;
    QTest::newRow("voltage") << 117 << "2.4567" << 0.0025;
    QTest::newRow("resistance") << 31 << "1080.5" << 1.1;
    QTest::newRow("current") << 118 << "0.0125" << 0.0000126;
}

// Drift is off until setDrift(true). When on, a scanned parameter's value wanders with the clock.
// The flag survives applyPreset, but the values do not, so the base is set again after the preset.
void TstMeterModel::scannedValuesDrift() {
    QFETCH(int, param);
    QFETCH(QString, base);
    QFETCH(double, spread);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setParam(param, base);
    QCOMPARE(m.param(param), base);  // off by default
    m.setDrift(true);
    m.applyPreset(Preset::KX5);
    QVERIFY(m.drift());  // stays through a preset
    m.setParam(param, base);
    QSet<QString> seen;
    for (int i = 0; i < 12; ++i) {
        // Read through requests twelve times, 900 ms apart, so each read sees a new clock time.
        const QString reply = m.handleRequest(QStringLiteral("R %1").arg(param, 3, 10, QChar('0')));
        const double v = valueOf(reply);
        QVERIFY2(qAbs(v - base.toDouble()) <= spread, qPrintable(reply));
        // A drifting value keeps the form of its base: decimals if the base had them, a whole
        // number if not.
        QCOMPARE(reply.contains(u'.'), base.contains(u'.'));
        seen << reply;
        fc.ms += 900;
    }
    QVERIFY2(seen.size() >= 3, qPrintable(QStringList(seen.values()).join(u'|')));
    // Not a number, or pinned: as it stands.
    m.setParam(param, QStringLiteral("Nan"));
    QCOMPARE(m.param(param), "Nan");
    // Parameter 0 pinned by setParam is returned as given, even 900 ms later.
    m.setParam(0, QStringLiteral("5"));
    fc.ms += 900;
    QCOMPARE(m.param(0), "5");
    QVERIFY(!MeterModel::drifts(0) && !MeterModel::drifts(24) && MeterModel::drifts(244));
}

// The unit code in 22 fixes the time base the flow is counted against. With code 0, 60 for 60 s
// adds 60. With code 2, 60 for 1800 s adds 30. With code 6, 2.5 for 10 s adds 25. With code 24,
// 86400 for 5 s adds 5.
void TstMeterModel::totalIntegratesFlow_data() {
    QTest::addColumn<int>("unitCode");
    QTest::addColumn<QString>("pinnedFlow");  // empty: the moving flow
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("added");
    QTest::newRow("SCFM, fixed flow") << 0 << "60" << 60 << 60.0;
    QTest::newRow("NM3/Hr, fixed flow") << 2 << "60" << 1800 << 30.0;
    QTest::newRow("KG/Sec, fixed flow") << 6 << "2.5" << 10 << 25.0;
    QTest::newRow("SCFD, fixed flow") << 24 << "86400" << 5 << 5.0;
    // Over whole periods of its movement the moving flow adds its base value.
    QTest::newRow("SCFM, moving flow") << 0 << "" << 120 << 250.0;
}

// Parameters 20 and 214 must both grow by the flow integrated over the elapsed time. Reads in
// between must not change that sum.
void TstMeterModel::totalIntegratesFlow() {
    QFETCH(int, unitCode);
    QFETCH(QString, pinnedFlow);
    QFETCH(int, seconds);
    QFETCH(double, added);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setParam(22, QString::number(unitCode));
    if (!pinnedFlow.isEmpty())
        m.setParam(0, pinnedFlow);
    const double before = m.totalNow();
    const double before2 = valueOf(m.handleRequest(QStringLiteral("R 214")));
    // Reads in between must not change the sum.
    for (int i = 0; i < 3; ++i) {
        // Integer division: for 5 s each step is 1250 ms, for 1800 s it is 450,000 ms.
        fc.ms += seconds * 1000 / 4;
        m.handleRequest(QStringLiteral("R 020"));
    }
    // Adds whatever the three quarter-steps left out, so the total time is exactly seconds × 1000
    // even when that is not a multiple of 4.
    fc.ms += seconds * 1000 - 3 * (seconds * 1000 / 4);
    QVERIFY2(qAbs(m.totalNow() - before - added) < added * 1e-3,
             qPrintable(QString::number(m.totalNow() - before)));
    // The extra 0.001 allows for 214 being read from a reply printed with three decimals.
    QVERIFY(qAbs(valueOf(m.handleRequest(QStringLiteral("R 214"))) - before2 - added) <
            added * 1e-3 + 0.001);
}

// The alarm word in 106 is computed from the limits, with the extra bits added in, unless 106
// itself is pinned.
void TstMeterModel::alarmWord() {
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 0"));
    m.setParam(102, QStringLiteral("100"));  // flow above its high limit
    m.setParam(105, QStringLiteral("80"));   // temperature below its low limit
    // The flow is at 125 and the temperature at 70, so these limits set exactly the two bits.
    QCOMPARE(m.alarmWord(), MeterModel::kAlarmFlowHigh | MeterModel::kAlarmTempLow);
    m.setExtraAlarmBits(0x4001);
    // 0x4001 is 16385, and the reply 16403 adds 18 from the two limit bits.
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 16403"));
    // A pinned word is answered as given, in any form.
    m.setParam(106, QStringLiteral("-32768"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 -32768"));
    // Release returns 106 to the computed word.
    m.releaseParam(106);
    QCOMPARE(m.handleRequest(QStringLiteral("R 106")), QStringLiteral("R 106 16403"));
}

// A live value pinned with setParam is answered exactly as given, even after time passes and even
// as "NaN", until releaseParam.
void TstMeterModel::pinnedLiveValue() {
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setParam(0, QStringLiteral("12.345"));
    m.setParam(20, QStringLiteral("NaN"));
    fc.ms += 20000;
    QCOMPARE(m.handleRequest(QStringLiteral("R 0")), QStringLiteral("R 0 12.345"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 020")), QStringLiteral("R 20 NaN"));
    m.releaseParam(0);
    // Once released, the flow moves again with the clock, so it no longer reads the pinned text.
    QVERIFY(m.param(0) != QLatin1String("12.345"));
}

// Parameter 8 (flow velocity, m/hr) moves with the flow, the simulated flow
// included, and can be pinned like the other live values.
void TstMeterModel::flowVelocityFollowsFlow_data() {
    // With an empty value the live flow is used; otherwise parameter 0 is pinned to it.
    QTest::addColumn<QString>("pinnedFlow");  // empty: the moving flow
    QTest::addColumn<bool>("simulating");
    QTest::addColumn<double>("flow");  // what parameter 0 reads; -1: the moving flow
    QTest::newRow("moving flow") << "" << false << -1.0;
    QTest::newRow("pinned flow") << "250" << false << 250.0;
    QTest::newRow("no flow") << "0" << false << 0.0;
    QTest::newRow("simulated flow") << "" << true << 50.0;
}

// Parameter 8 must track parameter 0 by the fixed ratio 381.2/125 on every read. It keeps one
// value when the flow does not move and several when it does.
void TstMeterModel::flowVelocityFollowsFlow() {
    QFETCH(QString, pinnedFlow);
    QFETCH(bool, simulating);
    QFETCH(double, flow);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    QVERIFY(m.isLive(8));
    if (!pinnedFlow.isEmpty())
        m.setParam(0, pinnedFlow);
    if (simulating) {
        m.setAccessCodes(testCodes());
        m.handleRequest(QStringLiteral("S 024 fac-7731"));
        // Parameter 45 is not set here, so the simulated flow of 50 is the model's own starting
        // value.
        m.handleRequest(QStringLiteral("S 100 2"));  // the flow
        QCOMPARE(m.handleRequest(QStringLiteral("S 57 3")), QStringLiteral("S 57 3"));
    }
    QSet<QString> seen;
    for (int i = 0; i < 5; ++i) {
        const double f = valueOf(m.handleRequest(QStringLiteral("R 0")));
        const double v = valueOf(m.handleRequest(QStringLiteral("R 8")));
        QVERIFY2(qAbs(v - f * 381.2 / 125.0) < 0.002, qPrintable(QString::number(v)));
        if (flow >= 0)
            QCOMPARE(f, flow);
        seen << m.param(8);
        fc.ms += 7000;
    }
    // True exactly when the flow moves, that is, on the row with flow -1.
    QCOMPARE(seen.size() > 1, flow < 0);
    m.setParam(8, QStringLiteral("NaN"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 008")), QStringLiteral("R 8 NaN"));
    m.releaseParam(8);
    QVERIFY(m.param(8) != QLatin1String("NaN"));
}

// Every number from 0 to kMaxParam, in three presets, reads with a non-empty value. "R n " is
// len(n) + 3 characters, so the reply must be longer than that, and it must fit the 30-character
// limit.
void TstMeterModel::everyParameterHasAValue() {
    for (int p : {int(Preset::KX4B_V2), int(Preset::KX5), int(Preset::KX4_S)}) {
        MeterModel m(static_cast<Preset>(p));
        m.setAccessCodes(testCodes());
        for (int n = 0; n <= MeterModel::kMaxParam; ++n) {
            const QString reply = m.handleRequest(QStringLiteral("R %1").arg(n));
            QVERIFY2(reply.size() > QString::number(n).size() + 3 && reply.size() <= 30,
                     qPrintable(reply));
        }
    }
}

void TstMeterModel::fieldBusDefaults() {
    // Unlike the texts the field-bus window starts with, so a box that shows
    // its initial text was not read.
    MeterModel m;
    // These pairs are the field-bus window's own starting texts, which the model's values must
    // differ from.
    const QList<std::pair<int, QString>> initial = {
        {39, "01"}, {281, "127"}, {283, "123456"}, {282, "KX4B_FLOW"}};
    for (const auto &[n, text] : initial) {
        QVERIFY2(m.param(n) != text, qPrintable(QString::number(n)));
    }
    // The addresses are numbers.
    for (int n : {39, 280, 281, 283}) {
        bool ok = false;
        m.param(n).toInt(&ok);
        QVERIFY2(ok, qPrintable(QString::number(n)));
    }
}

// readAccessFile fails when the file is missing and fills AccessCodes from the [Access] group once
// it exists. A comma inside a value stays part of that one string.
void TstMeterModel::accessFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("access.ini"));
    AccessCodes codes;
    QVERIFY(!readAccessFile(path, &codes));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "[Access]\nFactoryAccessCode=fa,ct\nDefaultUserPassword=u1\nFieldServiceCode=f2\n"
        "CertificateSheetPassword=c3\n");
    f.close();
    QVERIFY(readAccessFile(path, &codes));
    QCOMPARE(codes.factoryAccessCode, QStringLiteral("fa,ct"));
    QCOMPARE(codes.defaultUserPassword, QStringLiteral("u1"));
    QCOMPARE(codes.fieldServiceCode, QStringLiteral("f2"));
    QCOMPARE(codes.certificateSheetPassword, QStringLiteral("c3"));
    MeterModel m;
    m.setAccessCodes(codes);
    // The codes read from the file take effect through setAccessCodes exactly like testCodes().
    QCOMPARE(m.handleRequest(QStringLiteral("S 024 fa,ct")), QStringLiteral("S 24 3"));
    // With no codes at all, no password opens the meter, the empty one included.
    MeterModel closed;
    QCOMPARE(closed.handleRequest(QStringLiteral("S 024 ")), QStringLiteral("S 24 0"));
}

// The current outputs as a calibration drives them: the requests (logged in
// at the factory level) set spans, counts and simulated values.
void TstMeterModel::outputCurrents_data() {
    // Count to current: the current is ampsAtZero plus count × 4.5e-6. For example, 4095 gives
    // 0.003 + 0.0184275 = 0.0214275. The count is linear between the low count (48 or 50) at the
    // low value (26 or 28) and the high count (49 or 51) at the high value (25 or 27).
    QTest::addColumn<int>("output");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<double>("ampsAtZero");  // the output's law; 0.003 is the default
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("amps");
    // Action 3 at the end starts simulation, so the values in 45 or 46 that follow drive the
    // output.
    const QStringList flowSpan{"S 048 0", "S 049 4095", "S 025 20", "S 026 4", "S 57 3"};
    const QStringList tempSpan{"S 051 4095", "S 027 20", "S 028 4", "S 050 0", "S 57 3"};
    QTest::newRow("flow 4: the 4 mA count")
        << 1 << flowSpan + QStringList{"S 045 4"} << 0.003 << 0 << 0.003;
    QTest::newRow("flow 20: the 20 mA count")
        << 1 << flowSpan + QStringList{"S 045 20"} << 0.003 << 4095 << 0.0214275;
    QTest::newRow("flow 4 at count 223")
        << 1 << flowSpan + QStringList{"S 048 223", "S 045 4"} << 0.003 << 223 << 0.0040035;
    // The span is 4..20 across counts 0..4000, so 12 is halfway and gives count 2000, which is
    // 0.003 + 0.009 = 0.012 A.
    QTest::newRow("flow between the points")
        << 1 << flowSpan + QStringList{"S 049 4000", "S 045 12"} << 0.003 << 2000 << 0.012;
    // A value below the low end is held at the low count, 0.
    QTest::newRow("flow below the span: count 0")
        << 1 << flowSpan + QStringList{"S 045 0"} << 0.003 << 0 << 0.003;
    QTest::newRow("temperature 20 at count 3778")
        << 2 << tempSpan + QStringList{"S 051 3778", "S 046 20"} << 0.003 << 3778 << 0.020001;
    // Output 2 takes only 46, so setting 45 to 20 leaves it at the 4 mA count.
    QTest::newRow("temperature follows 46, not 45")
        << 2 << tempSpan + QStringList{"S 045 20", "S 046 4"} << 0.003 << 0 << 0.003;
    QTest::newRow("flow bit in 100 or not: the same")
        << 1 << QStringList{"S 100 2"} + flowSpan + QStringList{"S 045 20"} << 0.003 << 4095
        << 0.0214275;
    QTest::newRow("a law that starts above 4 mA")
        << 1 << flowSpan + QStringList{"S 045 4"} << 0.0041 << 0 << 0.0041;
    // Not simulating: the pinned live flow of 500 through a 0..1000 span.
    QTest::newRow("live flow") << 1 << QStringList{"S 048 0", "S 049 4000", "S 025 1000", "S 026 0"}
                               << 0.003 << 2000 << 0.012;
    // The default counts put both outputs at 4 and 20 mA within 5 uA.
    QTest::newRow("default flow counts at 4")
        << 1 << QStringList{"S 025 20", "S 026 4", "S 57 3", "S 045 4"} << 0.003 << 222 << 0.003999;
    QTest::newRow("default flow counts at 20")
        << 1 << QStringList{"S 025 20", "S 026 4", "S 57 3", "S 045 20"} << 0.003 << 3778
        << 0.020001;
    QTest::newRow("default temperature counts at 4")
        << 2 << QStringList{"S 027 20", "S 028 4", "S 57 3", "S 046 4"} << 0.003 << 222 << 0.003999;
    QTest::newRow("default temperature counts at 20")
        << 2 << QStringList{"S 027 20", "S 028 4", "S 57 3", "S 046 20"} << 0.003 << 3778
        << 0.020001;
    // After action 4 the live flow of 500 in 0..1000 over counts 0..4095 works out to 2047.5,
    // which the row expects as count 2048.
    QTest::newRow("after the halt: live again")
        << 1 << flowSpan + QStringList{"S 045 20", "S 025 1000", "S 026 0", "S 57 4"} << 0.003
        << 2048 << 0.003 + 2048 * 4.5e-6;
}

void TstMeterModel::outputCurrents() {
    QFETCH(int, output);
    QFETCH(QStringList, requests);
    QFETCH(double, ampsAtZero);
    QFETCH(int, count);
    QFETCH(double, amps);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    // Pins the live flow at 500 for rows that do not simulate.
    m.setParam(0, QStringLiteral("500"));
    m.handleRequest(QStringLiteral("S 024 fac-7731"));
    // The other rows use the model's default law, so it is only replaced when the row names
    // another ampsAtZero.
    if (ampsAtZero != 0.003)
        m.setOutputLaw(output, MeterModel::OutputLaw{ampsAtZero, 4.5e-6});
    for (const QString &request : requests)
        QVERIFY2(!m.handleRequest(request).isEmpty(), qPrintable(request));
    QCOMPARE(m.outputCount(output), count);
    QVERIFY2(qAbs(m.outputCurrent(output) - amps) < 1e-12,
             qPrintable(QString::number(m.outputCurrent(output), 'g', 12)));
    // The other output is untouched by this one's requests.
    const int other =
        output == MeterModel::kFlowOutput ? MeterModel::kTempOutput : MeterModel::kFlowOutput;
    QCOMPARE(m.outputLaw(other).ampsAtZero, 0.003);
}

// The SEN-Q actions: 161 (verify) writes its result to 239, and 160 (set) writes its result to
// 232. Parameter 248 chooses whether the flow drops to 0 or holds during the run. 160 needs the
// factory level and 161 only a login.
void TstMeterModel::senQActions_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("flowCfg");  // parameter 248
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("resultParam");
    QTest::addColumn<QString>("result");
    QTest::newRow("verify, flow to zero") << "user-42" << 161 << "0" << true << 239 << "-4.75";
    QTest::newRow("verify, flow holds") << "user-42" << 161 << "1" << true << 239 << "-4.75";
    QTest::newRow("set, factory") << "fac-7731" << 160 << "0" << true << 232 << "3.125";
    QTest::newRow("set needs the factory level")
        << "field-19" << 160 << "0" << false << 232 << "2.5";
    QTest::newRow("verify needs a login") << "?" << 161 << "0" << false << 239 << "0";
}

void TstMeterModel::senQActions() {
    QFETCH(QString, login);
    QFETCH(int, action);
    QFETCH(QString, flowCfg);
    QFETCH(bool, runs);
    QFETCH(int, resultParam);
    QFETCH(QString, result);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    // The first value is the run time: the test sees it busy at 29 s and idle at 30 s. 3.125 is
    // the result of 160 and -4.75 the result of 161.
    m.setSenQBehaviour({30, 3.125, -4.75});
    m.setParam(248, flowCfg);
    m.handleRequest(QStringLiteral("S 024 ") + login);
    const double flowBefore = valueOf(m.handleRequest(QStringLiteral("R 000")));
    m.handleRequest(QStringLiteral("S 57 %1").arg(action));
    QCOMPARE(m.senQRunning(), runs);
    fc.ms += 29000;
    const auto busy = [&m] { return valueOf(m.handleRequest(QStringLiteral("R 106"))); };
    // While running, the alarm word is exactly kAlarmBusy, since the flow and temperature are
    // inside their limits.
    QCOMPARE(busy(), runs ? double(MeterModel::kAlarmBusy) : 0.0);
    const double flow = valueOf(m.handleRequest(QStringLiteral("R 000")));
    if (runs && flowCfg == QLatin1String("1")) {
        QCOMPARE(flow, flowBefore);  // held at its value when the action started
    } else if (runs) {
        QCOMPARE(flow, 0.0);
    } else {
        QVERIFY(flow > 100);
    }
    // The result is stored only once the time is up.
    const QString preset = resultParam == 239 ? QStringLiteral("0") : QStringLiteral("2.5");
    QCOMPARE(m.handleRequest(QStringLiteral("R %1").arg(resultParam)),
             QStringLiteral("R %1 %2").arg(resultParam).arg(preset));
    fc.ms += 1000;
    QCOMPARE(busy(), 0.0);
    QCOMPARE(m.handleRequest(QStringLiteral("R %1").arg(resultParam)),
             QStringLiteral("R %1 %2").arg(resultParam).arg(result));
    // Once the run ends, the flow is live again in every case.
    QVERIFY(valueOf(m.handleRequest(QStringLiteral("R 000"))) > 100);
}

// The zero procedures count down in 268 for the time in 263. When the time is up they write their
// result and may add 0x20 to 247 for a failed verdict.
void TstMeterModel::zeroProcedures_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("verdict");  // MeterModel::ZeroVerdict
    QTest::addColumn<int>("resultParam");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("status2");  // 247 afterwards (it starts at 0x41)
    const int from = int(MeterModel::ZeroVerdict::FromLimit);
    // 261 = 0.126, 265 = 0.12 (5 % off), 274 = 0.1 (26 % off); limit 270 = 5.
    QTest::newRow("in situ at the limit fails")
        << "user-42" << 173 << from << 266 << "5" << (0x41 | 0x20);
    QTest::newRow("out of pipe beyond the limit fails")
        << "user-42" << 176 << from << 276 << "26" << (0x41 | 0x20);
    QTest::newRow("in situ, forced pass")
        << "user-42" << 173 << int(MeterModel::ZeroVerdict::Pass) << 266 << "5" << 0x41;
    // 172 at the field level copies 261's 0.126 into 265. At the user level it is refused, and 265
    // keeps 0.12.
    QTest::newRow("field baseline set") << "field-19" << 172 << from << 265 << "0.126" << 0x41;
    QTest::newRow("baseline set needs field service")
        << "user-42" << 172 << from << 265 << "0.12" << 0x41;
}

void TstMeterModel::zeroProcedures() {
    QFETCH(QString, login);
    QFETCH(int, action);
    QFETCH(int, verdict);
    QFETCH(int, resultParam);
    QFETCH(QString, result);
    QFETCH(int, status2);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    m.setZeroVerdict(MeterModel::ZeroVerdict(verdict));
    for (const auto &[n, v] : {std::pair{261, "0.126"},
                               {265, "0.12"},
                               {274, "0.1"},
                               {270, "5"},
                               {263, "10"},
                               {247, "65"}}) {
        m.setParam(n, QLatin1String(v));
    }
    m.handleRequest(QStringLiteral("S 024 ") + login);
    // Whether the action may run is worked out from the model's own tables, so the expected
    // countdown follows the level it would grant.
    const bool runs = m.levelForPassword(login) >= m.actionLevel(action);
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")), QStringLiteral("R 268 0"));
    m.handleRequest(QStringLiteral("S 57 %1").arg(action));
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")),
             runs ? QStringLiteral("R 268 10") : QStringLiteral("R 268 0"));
    // With 263 set to 10, 10 − 2.5 = 7.5 seconds are left, read as 8.
    fc.ms += 2500;  // whole seconds left, rounded up
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")),
             runs ? QStringLiteral("R 268 8") : QStringLiteral("R 268 0"));
    fc.ms += 7500;
    // 10 s in all have passed, so the count has ended and the result is stored.
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")), QStringLiteral("R 268 0"));
    QCOMPARE(valueOf(m.handleRequest(QStringLiteral("R %1").arg(resultParam))), result.toDouble());
    QCOMPARE(m.handleRequest(QStringLiteral("R 247")), QStringLiteral("R 247 %1").arg(status2));
}

void TstMeterModel::zeroAbort_data() {
    QTest::addColumn<bool>("abortStops");
    QTest::newRow("174 ends the count") << true;
    QTest::newRow("the meter keeps counting") << false;
}

// Action 174 stops a running zero check only when setAbortStopsZero(true) has been called.
// Otherwise the count runs on to its verdict.
void TstMeterModel::zeroAbort() {
    QFETCH(bool, abortStops);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    m.setAbortStopsZero(abortStops);
    m.setParam(261, QStringLiteral("0.24"));
    m.setParam(270, QStringLiteral("5"));
    m.handleRequest(QStringLiteral("S 024 user-42"));
    m.handleRequest(QStringLiteral("S 57 173"));
    // 266 reads 100 while the check runs.
    QCOMPARE(m.handleRequest(QStringLiteral("R 266")), QStringLiteral("R 266 100"));  // running
    fc.ms += 20000;
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 174")), QStringLiteral("S 57 174"));
    // 263 is not set here, so the model's own duration applies: 40 s remain after 20 s, which
    // makes 60 in all.
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")),
             abortStops ? QStringLiteral("R 268 0") : QStringLiteral("R 268 40"));
    fc.ms += 40000;
    // An aborted check gives no verdict; one left counting ends as usual.
    QCOMPARE(m.handleRequest(QStringLiteral("R 247")),
             abortStops ? QStringLiteral("R 247 0") : QStringLiteral("R 247 32"));
    // A pinned time remaining is answered as given.
    m.setParam(268, QStringLiteral("7"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")), QStringLiteral("R 268 7"));
}

void TstMeterModel::powerUpForgetsTheProcedures_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("resultParam");
    QTest::newRow("zero check in situ") << 173 << 266;
    QTest::newRow("field baseline set") << 172 << 265;
    QTest::newRow("SEN-Q verify") << 161 << 239;
}

// A meter that powered up afresh in the middle of a procedure is idle, as
// if it had never run it: no time remaining, not busy, no result stored
// when the procedure's time would have been up, and not logged in.
void TstMeterModel::powerUpForgetsTheProcedures() {
    QFETCH(int, action);
    QFETCH(int, resultParam);
    FakeClock fc;
    MeterModel m;
    m.setClock(fc.clock());
    m.setAccessCodes(testCodes());
    // A 10 s SEN-Q run and 10 s in 263 both end within the 22 s the test waits.
    m.setSenQBehaviour({10, 3.125, -4.75});
    // Fail is forced so that a zero check reaching its end would set 0x20 in 247, which the final
    // read rules out.
    m.setZeroVerdict(MeterModel::ZeroVerdict::Fail);
    for (const auto &[n, v] : {std::pair{261, "0.126"}, {265, "0.12"}, {263, "10"}}) {
        m.setParam(n, QLatin1String(v));
    }
    m.handleRequest(QStringLiteral("S 024 fac-7731"));
    m.handleRequest(QStringLiteral("S 57 %1").arg(action));
    QVERIFY(m.zeroRunning() || m.senQRunning());
    // Kept from before the power-up, to show the result parameter is never written afterwards.
    const QString result = m.param(resultParam);
    fc.ms += 2000;
    m.powerUp();
    QCOMPARE(m.accessLevel(), int(kLevelNone));  // a fresh meter is not logged in
    QCOMPARE(m.handleRequest(QStringLiteral("R 268")), QStringLiteral("R 268 0"));
    QCOMPARE(quint32(valueOf(m.handleRequest(QStringLiteral("R 106")))) & MeterModel::kAlarmBusy,
             0u);
    fc.ms += 20000;
    QCOMPARE(m.param(resultParam), result);
    QCOMPARE(m.handleRequest(QStringLiteral("R 247")), QStringLiteral("R 247 0"));
}

// 140 puts every parameter back to the preset's and keeps the access level;
// 141 copies the database into the backup region, 152 brings it back; all
// three need the factory level.
void TstMeterModel::memoryActions() {
    MeterModel m;
    m.setAccessCodes(testCodes());
    m.handleRequest(QStringLiteral("S 024 user-42"));
    // At user level, 141 is refused and answered with 0.
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 141")), QStringLiteral("S 57 0"));
    m.handleRequest(QStringLiteral("S 024 fac-7731"));
    m.handleRequest(QStringLiteral("S 029 0.75"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 152")), QStringLiteral("S 57 152"));
    // 152 before any 141 has nothing to restore, so the 0.75 just set stays.
    QCOMPARE(m.param(29), QStringLiteral("0.75"));  // no backup yet: nothing restored
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 141")), QStringLiteral("S 57 141"));
    m.handleRequest(QStringLiteral("S 029 0.25"));
    m.handleRequest(QStringLiteral("S 57 152"));
    QCOMPARE(m.param(29), QStringLiteral("0.75"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 140")), QStringLiteral("S 57 140"));
    // A fresh default-constructed model gives the value that 140 must restore.
    QCOMPARE(m.param(29), MeterModel().param(29));
    QCOMPARE(m.accessLevel(), int(kLevelFactory));
}

// 162 sets the filter to 0.01 and the database alarm; 163 and 164 switch
// the bridge off and on; 165 clears its shutdown count.
void TstMeterModel::bridgeAndCrcErrorActions() {
    MeterModel m;
    m.setAccessCodes(testCodes());
    m.handleRequest(QStringLiteral("S 024 fac-7731"));
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 162")), QStringLiteral("S 57 162"));
    QCOMPARE(m.handleRequest(QStringLiteral("R 040")), QStringLiteral("R 40 0.01"));
    QVERIFY(m.alarmWord() & MeterModel::kAlarmDatabase);
    QVERIFY(m.bridgeOn());
    m.handleRequest(QStringLiteral("S 57 163"));
    QVERIFY(!m.bridgeOn());
    m.handleRequest(QStringLiteral("S 57 164"));
    QVERIFY(m.bridgeOn());
    m.setBridgeShutdowns(3);
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 165")), QStringLiteral("S 57 165"));
    QCOMPARE(m.bridgeShutdowns(), 0);
    // Action 158 is accepted and echoed at this level.
    QCOMPARE(m.handleRequest(QStringLiteral("S 57 158")), QStringLiteral("S 57 158"));
}

// A QTest main without a GUI application. The .moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstMeterModel)
#include "tst_meter_model.moc"
