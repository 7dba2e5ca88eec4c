// The zero verification against the meter emulator, through the real link:
// the checks in situ and out of pipe with their records, the verdict, the
// ends without a record, a check the meter did not start, the abort and a
// check started after it, the access gate, the field baseline set and its
// interruption, and the Comments rule.

#include <QtTest>
#include <functional>
#include <memory>

#include "meter-emulator/MeterEmulator.h"
#include "shared/MeterAccess.h"
#include "support/MeterFixture.h"
#include "verify/VerifyBench.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyViews.h"
#include "verify/ZeroCheckCore.h"

using namespace kestiva;
using namespace kestiva::verify;
using test::Answer;
using test::fields;

namespace {

const QString kCheckPrompt = QStringLiteral("Sensor signal CSV is Stable");
const QString kSetPrompt = QStringLiteral("there is zero flow and CSV is Stable");

// The record's fields from the date to the end, for a record whose people
// boxes were left as loaded.
QStringList recordTail(const QString &type, const QString &value, const QString &ref,
                       const QString &verify, const QString &verdict) {
    return {"January 05 2025", "09:07:03", type, value, ref, verify,
            verdict,           " 70.2 F",  " ",  " ",   ""};
}

}  // namespace

class TstVerifyZero : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void zeroChecks_data();
    void zeroChecks();
    void failedFinalReadNoRecord_data();
    void failedFinalReadNoRecord();
    void endBeforeTheFourthPass_data();
    void endBeforeTheFourthPass();
    void checkTheMeterDidNotStart_data();
    void checkTheMeterDidNotStart();
    void countdownWithoutNumber_data();
    void countdownWithoutNumber();
    void cancelLeavesNoRecord();
    void abortAndACheckStartedMeanwhile_data();
    void abortAndACheckStartedMeanwhile();
    void accessGate_data();
    void accessGate();
    void gateFollowsTheChecks();
    void baselineSet();
    void baselineWithoutReply();
    void baselineInterruptedOutOfPipe();  // the abort stops the set: no record
    void commentsRule_data();
    void commentsRule();
    void programEndEndsTheRun();

private:
    std::unique_ptr<test::VerifyBench> bench_;
    std::unique_ptr<test::ZeroCheckRecorder> view_;
    std::unique_ptr<ZeroCheckCore> core_;
};

void TstVerifyZero::init() {
    bench_ = std::make_unique<test::VerifyBench>();
    QVERIFY(bench_->fixture.isValid());
    emu::MeterModel &m = bench_->model();
    m.setParam(261, QStringLiteral("0.1215"));  // 1.25 % off the field baseline
    m.setParam(265, QStringLiteral("0.12"));
    m.setParam(274, QStringLiteral("0.11"));  // 10.45 % off the factory baseline
    m.setParam(270, QStringLiteral("10"));
    view_ = std::make_unique<test::ZeroCheckRecorder>();
    core_ = std::make_unique<ZeroCheckCore>(*view_);
    core_->showAll();
    core_->load();
    QCOMPARE(view_->logFilename, bench_->logPath);
    bench_->fixture.clearSent();
}

void TstVerifyZero::cleanup() {
    core_.reset();
    // The bench goes also when a box was left unasked, so that a failed
    // case leaves nothing to the next.
    const int boxesLeft = bench_->prompts().remaining();
    bench_.reset();
    QCOMPARE(boxesLeft, 0);
}

void TstVerifyZero::zeroChecks_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("verdict");  // emu::MeterModel::ZeroVerdict
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("deviationRead");
    QTest::addColumn<QString>("valueBox");
    QTest::addColumn<QString>("timeBox");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("tail");
    const int byLimit = int(emu::MeterModel::ZeroVerdict::FromLimit);
    QTest::newRow("in situ passes")
        << ZeroMode::InSitu << byLimit << "S 57 173"
        << "R 266"
        << "In Situ: 1.25%"
        << "In Situ: 000"
        << "ZERO CHECK Pass"
        << recordTail("ZERO IN-PIPE CHK", "0.12150", "0.12000", "1.25%", "ZRO CHK PASS ");
    QTest::newRow("out of pipe beyond the limit fails")
        << ZeroMode::OutOfPipe << byLimit << "S 57 176"
        << "R 276"
        << "Out of Pipe: 10.45%"
        << "Out of Pipe: 000"
        << "ZERO CHECK Fail"
        << recordTail("ZERO OUT-PIPE CHK", "0.12150", "0.11000", "10.45%", "ZRO CHK FAIL ");
    QTest::newRow("the meter's fail bit")
        << ZeroMode::InSitu << int(emu::MeterModel::ZeroVerdict::Fail) << "S 57 173"
        << "R 266"
        << "In Situ: 1.25%"
        << "In Situ: 000"
        << "ZERO CHECK Fail"
        << recordTail("ZERO IN-PIPE CHK", "0.12150", "0.12000", "1.25%", "ZRO CHK FAIL ");
}

void TstVerifyZero::zeroChecks() {
    QFETCH(int, mode);
    QFETCH(int, verdict);
    QFETCH(QString, action);
    QFETCH(QString, deviationRead);
    QFETCH(QString, valueBox);
    QFETCH(QString, timeBox);
    QFETCH(QString, result);
    QFETCH(QStringList, tail);
    bench_->model().setZeroVerdict(emu::MeterModel::ZeroVerdict(verdict));
    core_->selectMode(mode);
    bool stopShownDuring = false;
    view_->changed = [&] {
        stopShownDuring |= view_->stopShown && !view_->startShown && !core_->ZeroCheckIdle();
    };
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();

    QVERIFY(stopShownDuring);
    QVERIFY(core_->ZeroCheckIdle());
    QVERIFY(view_->startShown && !view_->stopShown);
    QCOMPARE(view_->inBottle, mode == ZeroMode::OutOfPipe);
    QCOMPARE(view_->value, valueBox);
    QCOMPARE(view_->timeRemaining, timeBox);
    QCOMPARE(view_->result, result);
    QCOMPARE(bench_->logLines().value(0).left(7), QStringLiteral("Ser.Nb\t"));
    QCOMPARE(bench_->records(), QStringList{fields(QStringList{"100234"} + tail)});
    const QStringList sent = bench_->fixture.sent();
    QCOMPARE(sent.first(), action);
    QVERIFY(sent.contains(deviationRead));
    QVERIFY(bench_->sentCount(QStringLiteral("R 268")) >= 4);
    const QString ref = mode == ZeroMode::OutOfPipe ? QStringLiteral("R 274") : "R 265";
    QCOMPARE(sent.mid(sent.size() - 6),
             (QStringList{"R 247", "R 034", "R 261", ref, "R 012", "R 038"}));
}

void TstVerifyZero::failedFinalReadNoRecord_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("answer");  // where the value stands; "" no reply at all
    QTest::newRow("check: the verdict") << ZeroMode::InSitu << 247 << "";
    QTest::newRow("check: the serial") << ZeroMode::InSitu << 34 << "";
    QTest::newRow("check: the serial answered *") << ZeroMode::InSitu << 34 << "*";
    QTest::newRow("check: the serial answered NaN") << ZeroMode::InSitu << 34 << "NaN";
    QTest::newRow("check: the zero signal") << ZeroMode::InSitu << 261 << "";
    QTest::newRow("check out of pipe: the factory baseline") << ZeroMode::OutOfPipe << 274 << "";
    QTest::newRow("check out of pipe: the factory baseline answered NaN")
        << ZeroMode::OutOfPipe << 274 << "NaN";
    QTest::newRow("check: the gas temperature answered *") << ZeroMode::InSitu << 12 << "*";
    QTest::newRow("check: the temperature unit") << ZeroMode::InSitu << 38 << "";
    QTest::newRow("check: the temperature unit answered NaN") << ZeroMode::InSitu << 38 << "NaN";
    QTest::newRow("baseline set: the serial") << ZeroMode::SetBaseline << 34 << "";
    QTest::newRow("baseline set: the field baseline") << ZeroMode::SetBaseline << 265 << "";
    QTest::newRow("baseline set: the field baseline answered *")
        << ZeroMode::SetBaseline << 265 << "*";
    QTest::newRow("baseline set: the gas temperature") << ZeroMode::SetBaseline << 12 << "";
    QTest::newRow("baseline set: the gas temperature answered NaN")
        << ZeroMode::SetBaseline << 12 << "NaN";
}

// The meter answered every poll, then not a read of the verdict or of the
// record's fields, or gave it no value: no result, no record, and nothing
// more read after it.
void TstVerifyZero::failedFinalReadNoRecord() {
    QFETCH(int, mode);
    QFETCH(int, param);
    QFETCH(QString, answer);
    bench_->model().setAccessLevel(emu::kLevelFieldService);
    if (answer.isEmpty()) {
        bench_->silence(param);
    } else {
        bench_->answerWith(param, answer);
    }
    core_->selectMode(mode);
    bench_->prompts().expectMessage(Answer::Ok,
                                    mode == ZeroMode::SetBaseline ? kSetPrompt : kCheckPrompt);
    core_->startOrStop();
    QCOMPARE(view_->result, kNoResult);
    QVERIFY(!QFile::exists(bench_->logPath));
    QVERIFY(core_->ZeroCheckIdle() && view_->startShown && !view_->stopShown);
    QCOMPARE(bench_->fixture.sent().last(), QStringLiteral("R %1").arg(param, 3, 10, QChar(u'0')));
}

void TstVerifyZero::endBeforeTheFourthPass_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("deviationRead");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("in situ") << ZeroMode::InSitu << "R 266"
                             << recordTail("ZERO IN-PIPE CHK", "0.12150", "0.12000", "1.25%",
                                           "ZRO CHK PASS ");
    QTest::newRow("out of pipe") << ZeroMode::OutOfPipe << "R 276"
                                 << recordTail("ZERO OUT-PIPE CHK", "0.12150", "0.11000", "10.45%",
                                               "ZRO CHK FAIL ");
}

// A check over before the fourth poll, the first of which reads its
// deviation: the record still names its kind, and its deviation is the
// meter's, read once the check is over.
void TstVerifyZero::endBeforeTheFourthPass() {
    QFETCH(int, mode);
    QFETCH(QString, deviationRead);
    QFETCH(QStringList, tail);
    bench_->model().setParam(263, QStringLiteral("1"));  // two polls
    core_->selectMode(mode);
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();
    QCOMPARE(bench_->sentCount(QStringLiteral("R 268")), 2);
    QCOMPARE(bench_->sentCount(QStringLiteral("R 106")), 0);
    QCOMPARE(bench_->sentCount(deviationRead), 1);
    QCOMPARE(bench_->records(), QStringList{fields(QStringList{"100234"} + tail)});
}

void TstVerifyZero::checkTheMeterDidNotStart_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("restarted");
    QTest::newRow("in situ, the meter not logged in") << ZeroMode::InSitu << false;
    QTest::newRow("out of pipe, the meter restarted before") << ZeroMode::OutOfPipe << true;
    QTest::newRow("baseline set, the meter not logged in") << ZeroMode::SetBaseline << false;
    QTest::newRow("baseline set, the meter restarted before") << ZeroMode::SetBaseline << true;
}

// A meter that takes the action but starts no check or set (one restarted
// and not logged in) reads no time remaining at the first poll: it did not
// run. Nothing vouches for a verdict or a new baseline: no verdict, value or
// record field is read, no record is written, the window says why, and the
// password is asked for again at the next window the main window opens.
void TstVerifyZero::checkTheMeterDidNotStart() {
    QFETCH(int, mode);
    QFETCH(bool, restarted);
    emu::MeterModel &m = bench_->model();
    if (restarted) {
        m.powerUp();
    } else {
        m.setAccessLevel(emu::kLevelNone);
    }
    shared::access().PasswordAccepted = true;
    core_->selectMode(mode);
    bench_->prompts().expectMessage(Answer::Ok,
                                    mode == ZeroMode::SetBaseline ? kSetPrompt : kCheckPrompt);
    bench_->prompts().expectMessage(Answer::Ok, QStringLiteral("did not start the check"));
    core_->startOrStop();
    QCOMPARE(view_->result, kNotStarted);
    QVERIFY(bench_->prompts().requests.last().text.contains(QStringLiteral("password again")));
    QCOMPARE(bench_->sentCount(QStringLiteral("R 268")), 1);
    for (const char *read : {"R 247", "R 261", "R 034", "R 265"}) {
        QVERIFY2(bench_->sentCount(QLatin1String(read)) == 0, read);
    }
    QVERIFY(!QFile::exists(bench_->logPath));
    QCOMPARE(m.param(265), QStringLiteral("0.12"));  // the field baseline as it was
    QVERIFY(core_->ZeroCheckIdle() && view_->startShown && !view_->stopShown);
    QVERIFY(!shared::passwordStillAccepted());
}

void TstVerifyZero::countdownWithoutNumber_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("answer");  // every R 268's value; "" the meter's count
    QTest::addColumn<bool>("stop");       // Stop clicked after the first poll
    QTest::addColumn<QString>("result");
    const QString setDone = QStringLiteral("ZERO SET COMPLETED: 0.1215");
    for (const char *answer : {"*", "NaN"}) {
        const QString a = QString::fromLatin1(answer);
        QTest::addRow("check, R 268 always %s", answer)
            << ZeroMode::InSitu << a << false << kNoResult;
        // A stopped check or set ends without a word, as ever.
        QTest::addRow("check, R 268 always %s, Stop", answer)
            << ZeroMode::InSitu << a << true << QString();
        QTest::addRow("baseline set, R 268 always %s", answer)
            << ZeroMode::SetBaseline << a << false << kNoResult;
        QTest::addRow("baseline set, R 268 always %s, Stop", answer)
            << ZeroMode::SetBaseline << a << true << QString();
    }
    // A countdown with numbers that lasts longer than the give-up time.
    QTest::newRow("check counting down for longer")
        << ZeroMode::InSitu << "" << false << "ZERO CHECK Pass";
    QTest::newRow("baseline set counting down for longer")
        << ZeroMode::SetBaseline << "" << false << setDone;
}

// A time remaining that never comes with a number (a meter without
// parameter 268 answers "*" every time) tells nothing, not even that a Stop
// took: once none has had a number for the give-up time, the run ends
// without a verdict, a record or any read of them, and Start shows again.
// A countdown with numbers goes on however long it lasts.
void TstVerifyZero::countdownWithoutNumber() {
    QFETCH(int, mode);
    QFETCH(QString, answer);
    QFETCH(bool, stop);
    QFETCH(QString, result);
    constexpr int kGiveUpMs = 20000;  // some forty polls
    setZeroGiveUpMs(kGiveUpMs);
    emu::MeterModel &m = bench_->model();
    m.setAccessLevel(emu::kLevelFieldService);
    m.setParam(263, QStringLiteral("60"));  // 30 s on the program's clock
    if (!answer.isEmpty()) {
        bench_->answerWith(268, answer);
    }
    // A poll that never gives up is ended by the program's end.
    int polls = 0;
    connect(&bench_->fixture.meter(), &emu::MeterEmulator::lineReceived, this,
            [&polls](const QString &line) {
                if (line == QLatin1String("R 268") && ++polls == 1000) {
                    link::BeginExit();
                }
            });
    if (stop) {
        bench_->duringWaitAfter(QStringLiteral("R 268"), [this] {
            core_->selectMode(ZeroMode::InSitu);
            core_->startOrStop();
        });
    }
    core_->selectMode(mode);
    bench_->prompts().expectMessage(Answer::Ok,
                                    mode == ZeroMode::SetBaseline ? kSetPrompt : kCheckPrompt);
    const qsizetype from = bench_->transactions().size();
    core_->startOrStop();

    QVERIFY2(!link::exitStarted(), "the poll did not give up");
    QCOMPARE(view_->result, result);
    QVERIFY(core_->ZeroCheckIdle() && view_->startShown && !view_->stopShown);
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 174")), stop ? 1 : 0);
    if (answer.isEmpty()) {
        QCOMPARE(bench_->records().size(), 1);
        QVERIFY(polls > kGiveUpMs / 500);
        return;
    }
    QVERIFY(!QFile::exists(bench_->logPath));
    // It gave up after the give-up time, and read nothing of a verdict or a
    // record: after its last poll at most the rest of that pass.
    QVERIFY2(polls >= kGiveUpMs / 1000 && polls <= kGiveUpMs / 500 + 1,
             qPrintable(QString::number(polls)));
    const QStringList sent = bench_->transactions().mid(from);
    const QStringList after = sent.mid(sent.lastIndexOf(QStringLiteral("R 268")) + 1);
    const QStringList pass{"R 106", mode == ZeroMode::SetBaseline ? "R 261" : "R 266"};
    QVERIFY2(after.isEmpty() || after == pass, qPrintable(sent.join(u'|')));
    QCOMPARE(bench_->sentCount(QStringLiteral("R 247")), 0);
    QCOMPARE(bench_->sentCount(QStringLiteral("R 034")), 0);
}

void TstVerifyZero::cancelLeavesNoRecord() {
    bench_->prompts().expectMessage(Answer::Cancel, kCheckPrompt);
    core_->startOrStop();
    QCOMPARE(bench_->fixture.sent(), QStringList());
    QVERIFY(!QFile::exists(bench_->logPath));
    QVERIFY(core_->ZeroCheckIdle() && view_->startShown && !view_->stopShown);
}

void TstVerifyZero::abortAndACheckStartedMeanwhile_data() {
    QTest::addColumn<bool>("abortStops");
    QTest::newRow("the meter ends at the abort") << true;
    QTest::newRow("the meter counts on after the abort") << false;
}

void TstVerifyZero::abortAndACheckStartedMeanwhile() {
    QFETCH(bool, abortStops);
    bench_->model().setAbortStopsZero(abortStops);
    bool idleAfterAbort = false;
    // On the first deviation poll of the in-situ check: Stop with Out of
    // Pipe selected, then a new out-of-pipe check, all inside its wait.
    bench_->duringWaitAfter(QStringLiteral("R 266"), [&] {
        core_->selectMode(ZeroMode::OutOfPipe);
        core_->startOrStop();  // the abort
        idleAfterAbort = core_->ZeroCheckIdle() && view_->startShown;
        core_->startOrStop();  // a new check, run to its end
    });
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();

    QVERIFY(idleAfterAbort);
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 174")), 1);
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 176")), 1);
    QCOMPARE(bench_->sentCount(QStringLiteral("R 247")), 1);  // the aborted one reads no verdict
    const QStringList records = bench_->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().section(u'\t', 3, 3), QStringLiteral("ZERO OUT-PIPE CHK"));
    QVERIFY(core_->ZeroCheckIdle() && view_->startShown);
}

void TstVerifyZero::accessGate_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("inBottle");
    QTest::addColumn<bool>("shown");
    const QString field = test::MeterFixture::kFieldServiceCode;
    const QString factory = test::MeterFixture::kFactoryCode;
    QTest::newRow("field code") << field << false << true;
    QTest::newRow("field code, in bottle") << field << true << false;
    QTest::newRow("factory code") << factory << false << true;
    QTest::newRow("factory code, in bottle") << factory << true << true;
    QTest::newRow("user password") << test::MeterFixture::kUserPassword << false << false;
    QTest::newRow("user password, in bottle") << test::MeterFixture::kUserPassword << true << false;
    QTest::newRow("none") << "-" << false << false;
    QTest::newRow("none, in bottle") << "" << true << false;
}

void TstVerifyZero::accessGate() {
    QFETCH(QString, entered);
    QFETCH(bool, inBottle);
    QFETCH(bool, shown);
    shared::access().EnteredPassword = entered;
    core_->load();
    core_->setInBottle(inBottle);
    QCOMPARE(view_->baselineOptionShown, shown);
    core_->setInBottle(!inBottle);
    core_->setInBottle(inBottle);
    QCOMPARE(view_->baselineOptionShown, shown);
}

void TstVerifyZero::gateFollowsTheChecks() {
    shared::access().EnteredPassword = test::MeterFixture::kFieldServiceCode;
    core_->load();
    QVERIFY(view_->baselineOptionShown);
    bench_->model().setParam(263, QStringLiteral("1"));  // short checks
    core_->selectMode(ZeroMode::OutOfPipe);
    bool hiddenDuring = false;
    view_->changed = [&] {
        hiddenDuring |= !core_->ZeroCheckIdle() && !view_->baselineOptionShown;
    };
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();
    QVERIFY(hiddenDuring);
    QVERIFY(!view_->baselineOptionShown);
    core_->selectMode(ZeroMode::InSitu);
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();
    QVERIFY(view_->baselineOptionShown);
}

void TstVerifyZero::baselineSet() {
    shared::access().EnteredPassword = test::MeterFixture::kFieldServiceCode;
    bench_->model().setAccessLevel(emu::kLevelFieldService);
    core_->load();
    core_->selectMode(ZeroMode::SetBaseline);
    QStringList values;
    view_->changed = [&] {
        const QString &v = view_->value;
        if (!v.isEmpty() && (values.isEmpty() || values.last() != v)) {
            values << v;
        }
    };
    // A new file, then an append: the dashes of the two cases.
    for (int run = 0; run < 2; ++run) {
        bench_->prompts().expectMessage(Answer::Ok, kSetPrompt);
        core_->startOrStop();
    }
    QCOMPARE(values.first(), QStringLiteral("Zero Check Set: 0.V    "));
    QVERIFY(values.contains(QStringLiteral("Zero Check Set: 0.1215V    ")));
    QCOMPARE(view_->result, QStringLiteral("ZERO SET COMPLETED: 0.1215"));
    QVERIFY(view_->startShown && core_->ZeroCheckIdle());
    QCOMPARE(bench_->model().param(265), QStringLiteral("0.1215"));  // the new field baseline
    const QStringList set{"100234",           "January 05 2025", "09:07:03",
                          "ZERO IN-PIPE SET", "0.12150",         "0.12150"};
    const QStringList people{" 70.2 F", " ", " ", ""};
    QCOMPARE(bench_->records(),
             (QStringList{fields(set + QStringList{"-----", "------"} + people),
                          fields(set + QStringList{"----", "---------"} + people)}));
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 172")), 2);
}

void TstVerifyZero::baselineWithoutReply() {
    bench_->silence(57);
    core_->selectMode(ZeroMode::SetBaseline);
    bench_->prompts().expectMessage(Answer::Ok, kSetPrompt);
    bench_->prompts().expectMessage(Answer::Ok, kNoResponse);
    core_->startOrStop();
    QCOMPARE(bench_->sentCount(QStringLiteral("R 268")), 0);
    QVERIFY(!QFile::exists(bench_->logPath));
    QVERIFY(core_->ZeroCheckIdle());
}

void TstVerifyZero::baselineInterruptedOutOfPipe() {
    bench_->model().setAccessLevel(emu::kLevelFieldService);
    bench_->model().setParam(263, QStringLiteral("1000"));  // only the abort ends it
    core_->selectMode(ZeroMode::SetBaseline);
    bench_->duringWaitAfter(QStringLiteral("R 261"), [this] {
        core_->selectMode(ZeroMode::OutOfPipe);
        core_->startOrStop();
    });
    bench_->prompts().expectMessage(Answer::Ok, kSetPrompt);
    core_->startOrStop();
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 174")), 1);
    QCOMPARE(bench_->sentCount(QStringLiteral("S 57 176")), 0);
    // The meter set nothing, and the stopped set records nothing: it ends
    // without a word, and nothing of a record is read.
    QCOMPARE(bench_->model().param(265), QStringLiteral("0.12"));
    QVERIFY(!QFileInfo::exists(bench_->logPath));
    QCOMPARE(view_->result, QString());
    QCOMPARE(bench_->sentCount(QStringLiteral("R 034")), 0);
    QVERIFY(core_->ZeroCheckIdle());
}

void TstVerifyZero::commentsRule_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<QString>("field");
    QTest::newRow("as loaded: one blank") << " "
                                          << " "
                                          << "";
    QTest::newRow("emptied") << ""
                             << " "
                             << "";
    QTest::newRow("typed after the blank") << " after cleaning"
                                           << " after cleaning"
                                           << "after cleaning";
    QTest::newRow("typed over the blank") << "after cleaning"
                                          << "after cleaning"
                                          << "after cleaning";
    QTest::newRow("two blanks") << "  indented"
                                << "  indented"
                                << " indented";
}

void TstVerifyZero::commentsRule() {
    QFETCH(QString, box);
    QFETCH(QString, boxAfter);
    QFETCH(QString, field);
    bench_->model().setParam(263, QStringLiteral("1"));  // a short check
    core_->setComments(box);
    core_->setPerformedBy(QString());
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();
    QCOMPARE(view_->comments, boxAfter);
    QCOMPARE(view_->performedBy, QStringLiteral(" "));
    const QString record = bench_->records().value(0);
    QCOMPARE(record.section(u'\t', 11), field);
    QCOMPARE(record.section(u'\t', 9, 9), QStringLiteral(" "));
}

void TstVerifyZero::programEndEndsTheRun() {
    // The exit closes the link: the check's poll would never see its end.
    bench_->model().setParam(263, QStringLiteral("100000"));
    bench_->duringWaitAfter(QStringLiteral("R 268"), [] { link::BeginExit(); });
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    core_->startOrStop();
    QVERIFY(core_->ZeroCheckIdle());
    QCOMPARE(bench_->sentCount(QStringLiteral("R 247")), 0);
    QVERIFY(!QFile::exists(bench_->logPath));
}

QTEST_MAIN(TstVerifyZero)
#include "tst_verify_zero.moc"
