// The parameter readers and UpdateUnits through the real link against the
// meter emulator on a pseudo-terminal: value extraction, display rows and
// units, failure markers, the NaN question, the reader's own copy of the
// reply, a comma locale, unit codes kept across failed reads (and which
// codes a unit read reports read), and a newer unit read inside an older
// one's wait.

#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "link/Link.h"
#include "link/LinkTesting.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"
#include "support/MeterFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"

using namespace kestiva;
using emu::Fault;
using emu::FaultRule;
using platform::Answer;
using shared::currentUnits;

namespace {

// A prompt service that runs another reading while its box is open (as a
// timer tick of the main window would) and then answers No.
class NestedReadPrompts : public platform::PromptService {
public:
    // How many times the message box was raised while a reading waited; ownCopyOfReply expects
    // exactly one.
    int asked = 0;
    double nestedValue = 0;
    platform::Answer message(const QString &, const QString &, platform::Buttons,
                             platform::Icon) override {
        ++asked;
        // A whole read of parameter 0 runs here while the outer reader still holds its own reply.
        // Its result is kept so the case can check that the inner read got parameter 0's value
        // (99.5), not the outer parameter's.
        nestedValue = shared::ReadParamValue(0).number();
        // No leaves NanDetectOff as it was, so the outer reading goes on as after a declined
        // question.
        return platform::Answer::No;
    }
    platform::InputAnswer input(const QString &, const QString &, const QString &, bool) override {
        return {};
    }
};

// Every index is 1 and every name is set, so updateUnits can tell names kept from before apart
// from names looked up for newly read codes.
shared::CurrentUnits knownUnits() {
    shared::CurrentUnits u;
    u.FlowUnitIndex = 1;
    u.TempUnitIndex = 1;
    u.PressUnitIndex = 1;
    u.FlowUnitName = QStringLiteral("SCFH");
    u.TotalUnitName = QStringLiteral("SCF");
    u.VelocityUnitName = QStringLiteral("SFT/Hr");
    u.AreaUnitName = QStringLiteral("Ft^2");
    u.TempUnitName = QStringLiteral("Deg C");
    u.PressUnitName = QStringLiteral("Psia");
    return u;
}

}  // namespace

// Every case talks to the one emulator that initTestCase creates. init restores the preset,
// faults, log, busy flag, NaN flag and units before each case, so no data row sees another row's
// state.
class ParamReadersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::MeterFixture> fixture_;
    // Not owned: it points into fixture_ and is set only once fixture_ exists.
    emu::MeterEmulator *emu_ = nullptr;  // the fixture's

    // The emulator leaves requests for this parameter unanswered until init clears the faults; the
    // readers report this as "no_resp/" or NoReply.
    void noReplyFor(int param) {
        FaultRule rule;
        rule.fault = Fault::NoReply;
        rule.param = param;
        emu_->addFault(rule);
    }

private slots:
    void initTestCase() {
        // One fixture for the whole run; a fixture that fails to start stops every case here.
        fixture_ = std::make_unique<test::MeterFixture>();
        QVERIFY(fixture_->isValid());
        emu_ = &fixture_->meter();
        // nanQuestion compares the question box's title with this text.
        platform::setApplicationTitle(QStringLiteral("Kestiva"));
        // The expected texts use the point; a comma locale is set by the cases that want it.
        QLocale::setDefault(QLocale::c());
        // The shared tables come from the same preset that init applies, so catalogue rows and
        // unit tables match what the emulated meter reports.
        shared::initSharedTables(emu::MeterModel::versionText(emu::Preset::KX4B_V2));
    }

    void init() {
        // Faults first, then the preset, then the log, so the log only holds what the case itself
        // sends.
        emu_->clearFaults();
        emu_->model().applyPreset(emu::Preset::KX4B_V2);
        emu_->clearLog();
        // The link starts each case marked idle, whatever state an earlier case left it in.
        link::testing::setCommBusy(false);
        // A Yes in nanQuestion turns detection off; this turns it back on so every case meets the
        // question.
        shared::flags().NanDetectOff = false;
        // Units are cleared and then given the flow and temperature names that the expected
        // display texts use ("SCFM", "Deg F").
        currentUnits() = shared::CurrentUnits();
        currentUnits().FlowUnitName = QStringLiteral("SCFM");
        currentUnits().TempUnitName = QStringLiteral("Deg F");
    }

    // Undoes the German locale that the comma rows of readParamAuto set.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Display rows, units, text parameters and replies without a value.
    void readParamText_data() {
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("meterText");
        QTest::addColumn<QString>("expected");
        // Row 0's pattern gives three decimals after the value and then the flow unit: "12.345"
        // stays "12.345 SCFM".
        QTest::newRow("flow row, pattern and flow unit") << 0 << 0 << "12.345"
                                                         << "12.345 SCFM";
        // Traced: 12.34567 rounded to three decimals is 12.346.
        QTest::newRow("pattern rounds") << 0 << 0 << "12.34567"
                                        << "12.346 SCFM";
        QTest::newRow("temperature row") << 12 << 10 << "70.04"
                                         << "70.0 Deg F";
        QTest::newRow("elapsed row: catalogue row 14 has no unit") << 21 << 14 << "3456.7"
                                                                   << "3456.7 ";
        // With no pattern the number text loses its leading zero and a positive value gets a
        // leading blank: "0.5" becomes " .5". The negative row shows no blank, the sign standing
        // first.
        QTest::newRow("row without pattern: number text") << 9 << 11 << "0.5"
                                                          << " .5";
        QTest::newRow("negative without pattern") << 9 << 11 << "-2.25"
                                                  << "-2.25";
        // A value that is no number is no reading: what the meter said
        // stands in its place, never a number or a unit.
        QTest::newRow("non-numeric value: no reading") << 15 << 9 << "abc"
                                                       << "abc";
        QTest::newRow("a sign alone") << 12 << 10 << "-"
                                      << "-";
        // 1e400 overflows a double, so it is no reading and comes back as the meter wrote it.
        QTest::newRow("beyond a double") << 0 << 0 << "1e400"
                                         << "1e400";
        QTest::newRow("elapsed row, the meter's star") << 21 << 14 << "*"
                                                       << "*";
        // Lower-case "nan" is shown as the "NaN" marker.
        QTest::newRow("lower-case nan") << 12 << 10 << "nan"
                                        << "NaN";
        QTest::newRow("leading number, text after it") << 0 << 0 << "12abc"
                                                       << "12. SCFM";
        // Text parameters come back as sent with one blank in front, and the row plays no part.
        QTest::newRow("text parameter as it came") << 34 << 0 << "  AB 12"
                                                   << "   AB 12";
        QTest::newRow("text parameter, row ignored") << 23 << 10 << "KX4B V2.1"
                                                     << " KX4B V2.1";
        QTest::newRow("empty value") << 12 << 10 << ""
                                     << "????";
        QTest::newRow("blanks only") << 12 << 10 << "   "
                                     << "????";
        QTest::newRow("text parameter, blanks only") << 34 << 0 << "  "
                                                     << "????";
        // Rows outside the list, 99 and -1, use neither pattern nor unit, only the plain number
        // text with its leading blank.
        QTest::newRow("row past the list: no pattern, no unit") << 0 << 99 << "12.345"
                                                                << " 12.345";
        QTest::newRow("negative row") << 0 << -1 << "12.345"
                                      << " 12.345";
        // A parameter past the catalogue is still requested and shown as a plain number.
        QTest::newRow("parameter past the catalogue") << 290 << 11 << "7"
                                                      << " 7";
    }
    void readParamText() {
        QFETCH(int, param);
        QFETCH(int, row);
        QFETCH(QString, meterText);
        QFETCH(QString, expected);
        test::ScriptedPrompts prompts;
        emu_->model().setParam(param, meterText);
        // A nonzero input length is set beforehand, so the check after the read shows the reader
        // left it at 0.
        link::testing::setInputLen(7);
        // Snapshot taken so the compare below proves a successful read, marker rows included, adds
        // no communication error.
        const int errors = link::commErrorCount();

        QCOMPARE(shared::ReadParamText(param, row), expected);
        // The text reader pads the number to three digits: 12 becomes "R 012". value(0) gives an
        // empty string when nothing was sent, so a missing request fails the compare instead of
        // indexing out of range.
        QCOMPARE(emu_->receivedLines().value(0),
                 QStringLiteral("R %1").arg(param, 3, 10, QLatin1Char('0')));
        QCOMPARE(link::testing::inputLen(), 0);
        QCOMPARE(link::commErrorCount(), errors);
        // Not even the lower-case "nan" row raises the NaN question.
        QVERIFY(prompts.requests.isEmpty());
    }

    // The number reader: a number, or a value that holds none ("*", "NaN",
    // nothing), which is never read as 0.
    void readParamValue_data() {
        QTest::addColumn<QString>("meterText");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("said");
        QTest::newRow("number") << "12.345" << true << 12.345 << "12.345";
        QTest::newRow("exponent") << "-3.5e2" << true << -350.0 << "-3.5e2";
        // Reading stops at the text after the number, giving 12. The reply's text is still kept
        // whole.
        QTest::newRow("trailing text") << "12abc" << true << 12.0 << "12abc";
        QTest::newRow("a measured zero") << "0" << true << 0.0 << "0";
        QTest::newRow("non-numeric") << "abc" << false << 0.0 << "abc";
        QTest::newRow("the meter's star") << "*" << false << 0.0 << "*";
        QTest::newRow("a sign alone") << "-" << false << 0.0 << "-";
        // Overflow to infinity is not taken as a number.
        QTest::newRow("beyond a double") << "1e400" << false << 0.0 << "1e400";
        QTest::newRow("lower-case nan") << "nan" << false << 0.0 << "nan";
        QTest::newRow("empty value") << "" << false << 0.0 << "";
        // The only no-number row whose text differs from what the meter sent: blanks are dropped
        // and the text is empty.
        QTest::newRow("blanks only") << "    " << false << 0.0 << "";
    }
    void readParamValue() {
        QFETCH(QString, meterText);
        QFETCH(bool, isNumber);
        QFETCH(double, expected);
        QFETCH(QString, said);
        // One parameter serves every row; only its value changes.
        emu_->model().setParam(7, meterText);
        link::testing::setInputLen(7);
        const link::ReplyValue value = shared::ReadParamValue(7);
        QCOMPARE(value.kind(),
                 isNumber ? link::ReplyValue::Kind::Number : link::ReplyValue::Kind::NoNumber);
        // number() is 0 for each no-number row. Only kind() tells a measured zero from no reading.
        QCOMPARE(value.number(), expected);
        QCOMPARE(value.text(), said);
        // Written without leading zeros.
        QCOMPARE(emu_->receivedLines(), (QStringList{QStringLiteral("R 7")}));
        QCOMPARE(link::testing::inputLen(), 0);
    }

    // No valid reply, and numbers the request check refuses.
    void failedReads() {
        test::ScriptedPrompts prompts;
        // Parameter 0 gets no reply, so all three readers below meet the same silent meter.
        noReplyFor(0);
        QCOMPARE(shared::ReadParamText(0, 0), QStringLiteral("no_resp/"));
        QCOMPARE(shared::ReadParamValue(0).kind(), link::ReplyValue::Kind::NoReply);
        // The auto reader carries the marker as its text and sets failed.
        const shared::AutoValue value = shared::ReadParamAuto(0, 0);
        QCOMPARE(value.text, QStringLiteral("no_resp/"));
        QVERIFY(value.failed);
        // withUnit adds nothing to a failed value.
        QCOMPARE(value.withUnit(QStringLiteral("SCFM")), QStringLiteral("no_resp/"));
        // The log is cleared so the next check shows that -1 and 5000 are refused before any
        // request goes out.
        emu_->clearLog();
        QCOMPARE(shared::ReadParamText(-1, 0), QStringLiteral("no_resp/"));
        QCOMPARE(shared::ReadParamText(5000, 0), QStringLiteral("no_resp/"));
        QCOMPARE(emu_->receivedLines(), QStringList());
        QVERIFY(prompts.requests.isEmpty());
    }

    // The question comes once per reading until the user answers Yes; the
    // reading goes on: the "NaN" value is no reading for either reader.
    void nanQuestion_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("value");
        QTest::newRow("text, No") << "text" << int(Answer::No) << "NaN";
        QTest::newRow("text, Yes") << "text" << int(Answer::Yes) << "NaN";
        // The value reader gives no number with the text "NaN", whatever the answer.
        QTest::newRow("value, No") << "value" << int(Answer::No) << "no number: NaN";
        QTest::newRow("value, Yes") << "value" << int(Answer::Yes) << "no number: NaN";
    }
    void nanQuestion() {
        QFETCH(QString, reader);
        QFETCH(int, answer);
        QFETCH(QString, value);
        FaultRule rule;
        // With this fault the emulator answers NaN for parameter 12, whatever the model holds.
        rule.fault = Fault::NaN;
        rule.param = 12;
        emu_->addFault(rule);
        // reader is captured by copy. Both readers reduce to one string, so a single expected
        // column covers them.
        const auto read = [reader]() -> QString {
            if (reader == QLatin1String("text")) {
                return shared::ReadParamText(12, 10);
            }
            const link::ReplyValue value = shared::ReadParamValue(12);
            return value.isNumber() ? QString::number(value.number())
                                    : QStringLiteral("no number: ") + value.text();
        };

        test::ScriptedPrompts prompts;
        // Exactly one answer is queued; remaining() later shows it was used.
        prompts.expectMessage(Answer(answer));
        QCOMPARE(read(), value);
        QCOMPARE(prompts.requests.size(), 1);
        // The question names the parameter index, here 12.
        QCOMPARE(prompts.requests[0].text,
                 QStringLiteral("Invalid value detected (NaN), Index = 12     "
                                "Do you want to disable Nan Detect ?"));
        QCOMPARE(prompts.requests[0].title, QStringLiteral("Kestiva"));
        QCOMPARE(prompts.requests[0].buttons, platform::Buttons::YesNo);
        // Yes turns detection off; No leaves it on.
        QCOMPARE(shared::flags().NanDetectOff, answer == int(Answer::Yes));

        // Asked again after No; never again after Yes.
        if (answer == int(Answer::No)) {
            // A second answer is queued only in the No rows, since only there does the question
            // come again.
            prompts.expectMessage(Answer::No);
        }
        QCOMPARE(read(), value);
        QCOMPARE(prompts.remaining(), 0);
        // Traced: after No the second read asks again (two requests); after Yes it does not (one).
        QCOMPARE(prompts.requests.size(), answer == int(Answer::No) ? 2 : 1);
    }

    void nanDetectOffAsksNothing() {
        test::ScriptedPrompts prompts;
        // With detection off, the NaN reply is still no number for every reader, but no question
        // is raised and the flag stays on.
        shared::flags().NanDetectOff = true;
        emu_->model().setParam(12, QStringLiteral("NaN"));
        QCOMPARE(shared::ReadParamText(12, 10), QStringLiteral("NaN"));
        QCOMPARE(shared::ReadParamAuto(12, 10).text, QStringLiteral("NaN"));
        QCOMPARE(shared::ReadParamValue(12).kind(), link::ReplyValue::Kind::NoNumber);
        QCOMPARE(shared::ReadParamValue(12).text(), QStringLiteral("NaN"));
        QVERIFY(prompts.requests.isEmpty());
        QVERIFY(shared::flags().NanDetectOff);
    }

    // "Nan" (small a, small n) marks the text and counts a communication error.
    void nanTextCountsError() {
        test::ScriptedPrompts prompts;
        // "Nan" is a different spelling from the "NaN" that raises the question.
        emu_->model().setParam(12, QStringLiteral("Nan"));
        const int errors = link::commErrorCount();
        QCOMPARE(shared::ReadParamText(12, 10), QStringLiteral("NaN"));
        QCOMPARE(link::commErrorCount(), errors + 1);
        // The error box shows the running error count, then the meter's text, for example "5: Nan"
        // after four earlier errors.
        QCOMPARE(link::errorBox().text, QString::number(errors + 1) + ": Nan");
        QCOMPARE(link::errorBox().background, link::ErrorBox::Background::WindowBackground);
        QVERIFY(prompts.requests.isEmpty());
    }

    // A reading started while the question is open goes out after the
    // asking one; the asking reader still gives its own parameter's value.
    void ownCopyOfReply_data() {
        QTest::addColumn<bool>("textReader");
        QTest::newRow("text") << true;
        QTest::newRow("value") << false;
    }
    void ownCopyOfReply() {
        QFETCH(bool, textReader);
        NestedReadPrompts nested;
        // Makes nested the prompt service for this case only.
        test::PromptServiceGuard guard(nested);
        emu_->model().setParam(0, QStringLiteral("99.5"));
        // The reply holds "NaN", so the question is raised. The value before it, 5.5, is still
        // what each reader returns.
        emu_->model().setParam(12, QStringLiteral("5.5 NaN"));
        if (textReader) {
            QCOMPARE(shared::ReadParamText(12, 10), QStringLiteral("5.5 Deg F"));
        } else {
            QCOMPARE(shared::ReadParamValue(12).number(), 5.5);
        }
        QCOMPARE(nested.asked, 1);
        QCOMPARE(nested.nestedValue, 99.5);
        // The outer request goes first and the nested one second. The text reader pads the number
        // ("R 012"), while the value reader does not ("R 12").
        QCOMPARE(emu_->receivedLines(),
                 (QStringList{textReader ? QStringLiteral("R 012") : QStringLiteral("R 12"),
                              QStringLiteral("R 0")}));
    }

    void readParamAuto_data() {
        QTest::addColumn<bool>("comma");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("meterText");
        QTest::addColumn<QString>("expected");
        // Decimals depend on size. Above 10000 there are none, so "10000.4" gives "10000". Exactly
        // 10000 gives "10000.", above 100 gives two decimals, and 1 and below give five, so "1"
        // becomes "1.00000".
        QTest::newRow("above 10000") << false << 9 << 11 << "10000.4"
                                     << "10000";
        QTest::newRow("exactly 10000") << false << 9 << 11 << "10000"
                                       << "10000.";
        QTest::newRow("above 100") << false << 9 << 11 << "123.4567"
                                   << "123.46";
        QTest::newRow("exactly 1") << false << 9 << 11 << "1"
                                   << "1.00000";
        QTest::newRow("negative") << false << 9 << 11 << "-5"
                                  << "-5.00000";
        // Row 0's three-decimal pattern applies, but the auto text never holds the unit; withUnit
        // adds it.
        QTest::newRow("unit dropped") << false << 0 << 0 << "12.3456"
                                      << "12.346";
        QTest::newRow("no value: its marker") << false << 0 << 0 << ""
                                              << "????";
        QTest::newRow("Nan: its marker") << false << 0 << 0 << "Nan"
                                         << "NaN";
        QTest::newRow("NaN, asked about: its marker") << false << 0 << 0 << "NaN"
                                                      << "NaN";
        QTest::newRow("total row, NaN") << false << 20 << 8 << "NaN"
                                        << "NaN";
        QTest::newRow("temperature row, no number") << false << 12 << 10 << "*"
                                                    << "*";
        QTest::newRow("comma, no number") << true << 0 << 0 << "abc"
                                          << "abc";
        QTest::newRow("zero") << false << 0 << 0 << "0"
                              << "0.00000";
        // The comma locale changes only the decimal mark: "12,346", "0,25000", "1,5".
        QTest::newRow("comma, pattern row") << true << 0 << 0 << "12.3456"
                                            << "12,346";
        QTest::newRow("comma, below 1") << true << 0 << 0 << "0.25"
                                        << "0,25000";
        QTest::newRow("comma, plain number row") << true << 9 << 11 << "1.5"
                                                 << "1,5";
    }
    void readParamAuto() {
        QFETCH(bool, comma);
        QFETCH(int, param);
        QFETCH(int, row);
        QFETCH(QString, meterText);
        QFETCH(QString, expected);
        if (comma) {
            // Set only for the comma rows; cleanup puts the C locale back.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        emu_->model().setParam(param, meterText);
        test::ScriptedPrompts prompts;
        // Only the exact spelling "NaN" raises the question, so the "Nan" row queues no answer.
        if (meterText.contains(QStringLiteral("NaN"))) {
            prompts.expectMessage(Answer::No);  // the NaN question
        }
        const shared::AutoValue value = shared::ReadParamAuto(param, row);
        QCOMPARE(prompts.remaining(), 0);
        QCOMPARE(value.text, expected);
        // A number is followed by the unit; a marker stands alone.
        const bool number = expected.front().isDigit() || expected.front() == u'-';
        QCOMPARE(value.failed, !number);
        QCOMPARE(value.withUnit(QStringLiteral("SCFM")),
                 number ? expected + QStringLiteral(" SCFM") : expected);
    }

    // Codes and names after one UpdateUnits, starting from known units
    // (flow 1 SCFH, temperature 1 Deg C, pressure 1 Psia).
    void updateUnits_data() {
        // The parameter the emulator leaves unanswered; -1 means none.
        QTest::addColumn<int>("silentParam");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("names");
        // Which codes the result reports read (flow, temperature, pressure).
        QTest::addColumn<QList<bool>>("read");
        const QList<bool> all{true, true, true};
        // Codes 2, 0 and 2 change every name through the tables, including total, velocity and
        // area, which follow the flow code.
        QTest::newRow("all read") << -1 << "2"
                                  << "0"
                                  << "2" << QList<int>{2, 0, 2}
                                  << QStringList{"NM3/Hr", "NM3", "NM/Hr", "M^2", "Deg F", "Bara"}
                                  << all;
        QTest::newRow("two-digit codes")
            << -1 << "27"
            << "1"
            << "0" << QList<int>{27, 1, 0}
            << QStringList{"SM3/D", "SM3", "SMPD", "M^2", "Deg C", "mmHG"} << all;
        // Codes outside the tables are still stored as indices, but the names from before stay.
        QTest::newRow("codes outside the tables keep the names")
            << -1 << "40"
            << "5"
            << "-1" << QList<int>{40, 5, -1}
            << QStringList{"SCFH", "SCF", "SFT/Hr", "Ft^2", "Deg C", "Psia"} << all;
        // Only the first two characters are read: "1234" gives flow code 12.
        QTest::newRow("only two characters count")
            << -1 << "1234"
            << "0"
            << "0" << QList<int>{12, 0, 0}
            << QStringList{"SMPS", "---", "SMPS", "M^2", "Deg F", "mmHG"} << all;
        // Parameter 22 holds the flow code. When it is silent, nothing is stored and none of the
        // three codes counts as read.
        QTest::newRow("flow unit fails: nothing changes")
            << 22 << "2"
            << "0"
            << "0" << QList<int>{1, 1, 1}
            << QStringList{"SCFH", "SCF", "SFT/Hr", "Ft^2", "Deg C", "Psia"}
            << QList<bool>{false, false, false};
        // A failed temperature read keeps index 1 and "Deg C", while flow and pressure still
        // change.
        QTest::newRow("temperature fails: kept")
            << 38 << "2"
            << "0"
            << "2" << QList<int>{2, 1, 2}
            << QStringList{"NM3/Hr", "NM3", "NM/Hr", "M^2", "Deg C", "Bara"}
            << QList<bool>{true, false, true};
        QTest::newRow("pressure fails: kept")
            << 36 << "2"
            << "0"
            << "2" << QList<int>{2, 0, 1}
            << QStringList{"NM3/Hr", "NM3", "NM/Hr", "M^2", "Deg F", "Psia"}
            << QList<bool>{true, true, false};
        // A code without a number is no code: as a failed read.
        QTest::newRow("flow unit a star: nothing changes")
            << -1 << "*"
            << "0"
            << "0" << QList<int>{1, 1, 1}
            << QStringList{"SCFH", "SCF", "SFT/Hr", "Ft^2", "Deg C", "Psia"}
            << QList<bool>{false, false, false};
        // A NaN code is no code, and is kept like a silent one.
        QTest::newRow("temperature NaN: kept")
            << -1 << "2"
            << "NaN"
            << "2" << QList<int>{2, 1, 2}
            << QStringList{"NM3/Hr", "NM3", "NM/Hr", "M^2", "Deg C", "Bara"}
            << QList<bool>{true, false, true};
        QTest::newRow("pressure empty: kept")
            << -1 << "2"
            << "0"
            << "" << QList<int>{2, 0, 1}
            << QStringList{"NM3/Hr", "NM3", "NM/Hr", "M^2", "Deg F", "Psia"}
            << QList<bool>{true, true, false};
    }
    void updateUnits() {
        QFETCH(int, silentParam);
        QFETCH(QString, flow);
        QFETCH(QString, temp);
        QFETCH(QString, press);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, names);
        QFETCH(QList<bool>, read);
        // Starts from knownUnits, whose index 1 and names differ from most expected results, so
        // kept values can be told from new ones.
        currentUnits() = knownUnits();
        // The emulator's parameters for the three codes: 22 flow, 38 temperature, 36 pressure.
        emu_->model().setParam(22, flow);
        emu_->model().setParam(38, temp);
        emu_->model().setParam(36, press);
        if (silentParam >= 0) {
            noReplyFor(silentParam);
        }
        // A copy is needed: u below refers to the same live state.
        const shared::CurrentUnits before = currentUnits();
        shared::UpdateUnits();
        const shared::CurrentUnits &u = currentUnits();
        // A code's reading number rises only when that code was read and stored. Comparing with
        // before gives the three read flags.
        QCOMPARE((QList<bool>{u.FlowCodeReading > before.FlowCodeReading,
                              u.TempCodeReading > before.TempCodeReading,
                              u.PressCodeReading > before.PressCodeReading}),
                 read);
        QCOMPARE((QList<int>{u.FlowUnitIndex, u.TempUnitIndex, u.PressUnitIndex}), codes);
        QCOMPARE((QStringList{u.FlowUnitName, u.TotalUnitName, u.VelocityUnitName, u.AreaUnitName,
                              u.TempUnitName, u.PressUnitName}),
                 names);
        // A failed flow-unit read stops before the other two.
        const QStringList sent = emu_->receivedLines();
        // The flow code is always requested first.
        QCOMPARE(sent.first(), QStringLiteral("R 022"));
        // Temperature and pressure are requested exactly when the flow code was read; a failed
        // flow read stops before them.
        QCOMPARE(sent.contains(QStringLiteral("R 038")), read.at(0));
        QCOMPARE(sent.contains(QStringLiteral("R 036")), read.at(0));
    }

    // An UpdateUnits that runs inside another's wait for the flow code, after
    // the meter changed its unit: its newer codes stay, the outer one's older
    // reply is dropped.
    void newerUnitReadWins() {
        // Makes only the first "R 022" start the inner update, not the inner update's own request.
        bool nested = false;
        QObject context;
        // The connection ends with context when the case returns, so later cases are not affected.
        QObject::connect(emu_, &emu::MeterEmulator::lineReceived, &context,
                         [&](const QString &line) {
                             if (line != QLatin1String("R 022") || nested) {
                                 return;
                             }
                             nested = true;
                             // Deferred to the event loop, so the inner update runs while the
                             // outer one waits for its flow reply, not inside the emulator's
                             // signal.
                             QTimer::singleShot(0, &context, [this] {
                                 // The meter's flow unit becomes 2 before the inner update reads
                                 // it.
                                 emu_->model().setParam(22, QStringLiteral("2"));
                                 shared::UpdateUnits();
                             });
                         });
        const shared::CurrentUnits before = currentUnits();
        shared::UpdateUnits();
        QVERIFY(nested);
        // The codes it leaves were read while it ran: by the newer one.
        for (const shared::UnitKind kind :
             {shared::UnitKind::Flow, shared::UnitKind::Temp, shared::UnitKind::Press}) {
            // All three reading numbers rose, so the codes left in place are ones read during this
            // case.
            QVERIFY(currentUnits().codeReading(kind) > before.codeReading(kind));
        }
        // Two flow requests: the outer one and the inner one.
        QCOMPARE(emu_->receivedLines().count(QStringLiteral("R 022")), 2);
        // The inner update's code 2 stays; the outer update's older reply was not stored over it.
        QCOMPARE(currentUnits().FlowUnitIndex, 2);
        QCOMPARE(currentUnits().FlowUnitName, QStringLiteral("NM3/Hr"));
        // A later read on its own stores again.
        emu_->model().setParam(22, QStringLiteral("0"));
        // With no update nested inside it, a single update stores its codes again: 0 this time.
        shared::UpdateUnits();
        QCOMPARE(currentUnits().FlowUnitIndex, 0);
    }
};

QTEST_GUILESS_MAIN(ParamReadersTest)
#include "tst_paramreaders.moc"
