// The SEN-Q verification and set against the meter emulator, through the
// real link: the verdict and its record, the timing of the first poll, the
// ways a run ends without a record, the Test Type at load, and the set.

#include <QtTest>
#include <memory>

#include "meter-emulator/MeterEmulator.h"
#include "platform/EventLoop.h"
#include "shared/MeterAccess.h"
#include "support/MeterFixture.h"
#include "verify/SenQCore.h"
#include "verify/VerifyBench.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyViews.h"

using namespace kestiva;
using namespace kestiva::verify;
using test::Answer;
using test::fields;

namespace {

const QString kProceed = QStringLiteral("stop the measurement for about 4 minutes");

}  // namespace

class TstVerifySenQ : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void verdictAndRecord_data();
    void verdictAndRecord();
    void firstPollAfterTenWaits();
    void runTheMeterDidNotStart_data();
    void runTheMeterDidNotStart();
    void endsWithoutRecord_data();
    void endsWithoutRecord();
    void statusWordsWithoutNumberLeaveNoResult();
    void aRunWithoutVerdictShowsNoEarlierOne();
    void testTypeAtLoad_data();
    void testTypeAtLoad();
    void setButtonForTheFactoryCode_data();
    void setButtonForTheFactoryCode();
    void senQSet();

private:
    // Loads the core (the Test Type read is answered), then forgets what was sent.
    void load();

    std::unique_ptr<test::VerifyBench> bench_;
    std::unique_ptr<test::SenQRecorder> view_;
    std::unique_ptr<SenQCore> core_;
};

void TstVerifySenQ::init() {
    bench_ = std::make_unique<test::VerifyBench>();
    QVERIFY(bench_->fixture.isValid());
    shared::settings::verifyLogFileForSenQ().write(bench_->logPath);
    view_ = std::make_unique<test::SenQRecorder>();
    core_ = std::make_unique<SenQCore>(*view_);
    core_->showAll();
}

void TstVerifySenQ::cleanup() {
    core_.reset();
    // The bench goes also when a box was left unasked, so that a failed
    // case leaves nothing to the next.
    const int boxesLeft = bench_->prompts().remaining();
    bench_.reset();
    QCOMPARE(boxesLeft, 0);
}

void TstVerifySenQ::load() {
    core_->load();
    QCOMPARE(view_->logFilename, bench_->logPath);
    bench_->fixture.clearSent();
}

void TstVerifySenQ::verdictAndRecord_data() {
    QTest::addColumn<double>("deviation");
    QTest::addColumn<QStringList>("boxes");  // performed by, tag, comments
    QTest::addColumn<bool>("pass");
    QTest::addColumn<QString>("valueBox");
    QTest::addColumn<QStringList>("logged");  // the record's Verify and last three fields
    const QStringList empty{"", "", ""};
    const QStringList blanks{" ", " ", " "};
    QTest::newRow("4.99 passes") << 4.99 << empty << true << "4.99%"
                                 << QStringList{"4.99%"} + blanks;
    QTest::newRow("-4.99 passes") << -4.99 << empty << true << "-4.99%"
                                  << QStringList{"-4.99%"} + blanks;
    QTest::newRow("5.00 fails") << 5.0 << empty << false << "5.%" << QStringList{"5.00%"} + blanks;
    QTest::newRow("-5.00 fails, boxes logged whole")
        << -5.0 << QStringList{"Ann", "FT-101", " after cleaning"} << false << "-5.%"
        << QStringList{"-5.00%", "Ann", "FT-101", " after cleaning"};
}

void TstVerifySenQ::verdictAndRecord() {
    QFETCH(double, deviation);
    QFETCH(QStringList, boxes);
    QFETCH(bool, pass);
    QFETCH(QString, valueBox);
    QFETCH(QStringList, logged);
    bench_->model().setSenQBehaviour({20, 3.125, deviation});
    bench_->model().setParam(232, QStringLiteral("2.504"));
    load();
    core_->setPerformedBy(boxes.at(0));
    core_->setMeterTag(boxes.at(1));
    core_->setComments(boxes.at(2));
    QStringList buttons;  // start and stop of the verify, as each change shows them
    view_->changed = [&] {
        const QString state =
            QStringLiteral("%1%2").arg(view_->startVerifyShown).arg(view_->stopVerifyShown);
        if (buttons.isEmpty() || buttons.last() != state) {
            buttons << state;
        }
    };
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    core_->SEN_Q_Verify();

    QCOMPARE(buttons, (QStringList{"01", "10"}));
    QCOMPARE(view_->result, pass ? kSenQPassText : kSenQFailText);
    QCOMPARE(view_->value, valueBox);
    // Empty boxes are logged, and left, as one blank.
    QCOMPARE(view_->performedBy, logged.at(1));
    QCOMPARE(view_->comments, logged.at(3));
    QCOMPARE(bench_->logLines().value(0).left(8), QStringLiteral("Ser. NB\t"));
    QCOMPARE(bench_->records(),
             QStringList{fields(QStringList{"100234", "January 05 2025", "09:07:03",
                                            "SEN-Q CHECK     ", "-----", "2.50", logged.at(0),
                                            pass ? "SEN-Q CHK PASS" : "SEN-Q CHK FAIL", "-----"} +
                                logged.mid(1))});
    const QStringList sent = bench_->fixture.sent();
    QCOMPARE(sent.first(), QStringLiteral("S 57 161"));
    QCOMPARE(sent.mid(sent.size() - 3), (QStringList{"R 239", "R 034", "R 232"}));
}

void TstVerifySenQ::firstPollAfterTenWaits() {
    // A meter that does not start (not logged in) is idle at the first poll;
    // it still comes only after ten waits (and the verify did not run).
    bench_->model().setAccessLevel(emu::kLevelNone);
    load();
    qint64 start = -1;
    QList<qint64> at;
    QStringList lines;
    connect(&bench_->fixture.meter(), &emu::MeterEmulator::lineReceived, this,
            [&](const QString &line) {
                if (lines.isEmpty()) {
                    start = platform::monotonicMs();
                }
                lines << line;
                at << platform::monotonicMs() - start;
            });
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    bench_->prompts().expectMessage(Answer::Ok, QStringLiteral("did not start the check"));
    core_->SEN_Q_Verify();
    QCOMPARE(lines.mid(0, 3), (QStringList{"S 57 161", "R 106", "R 239"}));
    // SendSetCommand's own 200 ms, then ten waits of 500 ms.
    QVERIFY2(at.at(1) >= 200 + 10 * 500, qPrintable(QString::number(at.at(1))));
    QCOMPARE(bench_->sentCount(QStringLiteral("R 106")), 1);
    QCOMPARE(bench_->records().size(), 0);
}

void TstVerifySenQ::runTheMeterDidNotStart_data() {
    QTest::addColumn<bool>("set");   // the SEN-Q set, else the verify
    QTest::addColumn<int>("level");  // the meter's access level
    QTest::addColumn<bool>("blip");  // the meter restarts once it took the action
    QTest::newRow("verify, the meter not logged in") << false << int(emu::kLevelNone) << false;
    QTest::newRow("verify, the meter restarted after the action")
        << false << int(emu::kLevelUser) << true;
    QTest::newRow("set, the meter at the user level") << true << int(emu::kLevelUser) << false;
    QTest::newRow("set, the meter restarted after the action")
        << true << int(emu::kLevelFactory) << true;
}

// A meter that takes the action but runs nothing (not logged in, or at a
// level too low for the set; or restarted since) shows itself idle at the
// first status word, which comes some five seconds after the action while
// a SEN-Q takes minutes: the run did not happen. The deviation or reference
// the meter holds is an earlier run's: it is not read after the wait, not
// shown, not judged and not logged; the window says why, and the password is
// asked for again at the next window the main window opens.
void TstVerifySenQ::runTheMeterDidNotStart() {
    QFETCH(bool, set);
    QFETCH(int, level);
    QFETCH(bool, blip);
    emu::MeterModel &m = bench_->model();
    m.setParam(239, QStringLiteral("0.5"));    // the last verify's deviation
    m.setParam(232, QStringLiteral("2.504"));  // the last set's reference
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    load();
    m.setAccessLevel(level);
    shared::access().PasswordAccepted = true;
    const QString action = set ? QStringLiteral("S 57 160") : QStringLiteral("S 57 161");
    if (blip) {
        bench_->duringWaitAfter(action, [&m] { m.powerUp(); });
    }
    QStringList values;  // what the value box showed
    view_->changed = [&] {
        if (values.isEmpty() || values.last() != view_->value) {
            values << view_->value;
        }
    };
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    bench_->prompts().expectMessage(Answer::Ok, QStringLiteral("did not start the check"));
    if (set) {
        core_->SEN_Q_Set();
    } else {
        core_->SEN_Q_Verify();
    }
    QVERIFY(bench_->prompts().requests.last().text.contains(QStringLiteral("password again")));
    // The wait's one pass, then nothing.
    QCOMPARE(bench_->fixture.sent(), (QStringList{action, "R 106", set ? "R 232" : "R 239"}));
    QCOMPARE(set ? view_->value : view_->result, kNotStarted);
    for (const QString &value : values) {
        QVERIFY2(!value.contains(QLatin1String("0.5")) && !value.contains(QLatin1String("2.5")),
                 qPrintable(value));
    }
    QVERIFY(!QFile::exists(bench_->logPath));
    QVERIFY(view_->startVerifyShown && !view_->stopVerifyShown);
    QVERIFY(view_->startSetShown && !view_->stopSetShown);
    QVERIFY(!shared::passwordStillAccepted());
}

void TstVerifySenQ::endsWithoutRecord_data() {
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<int>("silentParam");  // -1 none
    QTest::addColumn<bool>("noResponseBox");
    QTest::addColumn<QString>("lastSent");  // "" nothing sent
    QTest::addColumn<QString>("result");
    QTest::newRow("No in the confirmation") << false << -1 << false << ""
                                            << "";
    QTest::newRow("no reply to the action") << true << 57 << true << "S 57 161"
                                            << "";
    // The meter went unanswered during the verify: no result.
    QTest::newRow("no reply to R 239 at all") << true << 239 << false << "R 239" << kNoResult;
    QTest::newRow("no status word: the wait gives up")
        << true << 106 << false << "R 239" << kNoResult;
    // Nothing more of the record is read after a read of it failed.
    QTest::newRow("no reply to the record's serial") << true << 34 << false << "R 034" << kNoResult;
    QTest::newRow("no reply to the record's reference")
        << true << 232 << false << "R 232" << kNoResult;
}

void TstVerifySenQ::endsWithoutRecord() {
    QFETCH(bool, proceed);
    QFETCH(int, silentParam);
    QFETCH(bool, noResponseBox);
    QFETCH(QString, lastSent);
    QFETCH(QString, result);
    setSenQGiveUpMs(15000);  // three status polls
    load();
    if (silentParam >= 0) {
        bench_->silence(silentParam);
    }
    bench_->prompts().expectMessage(proceed ? Answer::Yes : Answer::No, kProceed);
    if (noResponseBox) {
        bench_->prompts().expectMessage(Answer::Ok, kNoResponse);
    }
    core_->SEN_Q_Verify();
    QCOMPARE(bench_->fixture.sent().value(bench_->fixture.sent().size() - 1), lastSent);
    QVERIFY(!QFile::exists(bench_->logPath));
    QCOMPARE(view_->result, result);
    QVERIFY(view_->startVerifyShown);
    QVERIFY(!view_->stopVerifyShown);
}

void TstVerifySenQ::statusWordsWithoutNumberLeaveNoResult() {
    // "R 106 " carries no value: the wait goes on to a reply that does, but
    // a run the meter gave a status word without a number vouches for nothing.
    bench_->model().setAccessLevel(emu::kLevelNone);  // the meter stays idle
    load();
    int polls = 0;
    connect(&bench_->fixture.meter(), &emu::MeterEmulator::lineReceived, this,
            [&](const QString &line) {
                if (line == QLatin1String("R 106") && ++polls <= 2) {
                    bench_->model().setParam(106, QString());
                } else {
                    bench_->model().releaseParam(106);
                }
            });
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    core_->SEN_Q_Verify();
    QCOMPARE(polls, 3);
    QCOMPARE(view_->result, kNoResult);
    QVERIFY(!QFile::exists(bench_->logPath));
    QCOMPARE(bench_->sentCount(QStringLiteral("R 034")), 0);
}

void TstVerifySenQ::aRunWithoutVerdictShowsNoEarlierOne() {
    load();
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    core_->SEN_Q_Verify();
    QCOMPARE(view_->result, kSenQPassText);
    // The next run's status words come without a value: the wait gives up,
    // without a result.
    setSenQGiveUpMs(15000);
    bench_->model().setParam(106, QString());
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    core_->SEN_Q_Verify();
    QCOMPARE(view_->result, kNoResult);
    QCOMPARE(bench_->records().size(), 1);
}

void TstVerifySenQ::testTypeAtLoad_data() {
    QTest::addColumn<QString>("meterValue");  // "" no reply
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("flow holds, echoed") << "1" << 1 << QStringList{"R 248", "S 248 1"};
    QTest::newRow("flow to zero, echoed") << "0" << 0 << QStringList{"R 248", "S 248 0"};
    // A read without a code selects no entry (none is the meter's) and sends
    // nothing.
    QTest::newRow("no reply: nothing selected, nothing sent")
        << "" << -1 << QStringList{"R 248", "R 248", "R 248", "R 248"};
    QTest::newRow("no parameter (*): nothing selected, nothing sent")
        << "*" << -1 << QStringList{"R 248"};
    QTest::newRow("NaN: nothing selected, nothing sent") << "NaN" << -1 << QStringList{"R 248"};
    QTest::newRow("2: nothing selected, nothing sent") << "2" << -1 << QStringList{"R 248"};
}

void TstVerifySenQ::testTypeAtLoad() {
    QFETCH(QString, meterValue);
    QFETCH(int, selected);
    QFETCH(QStringList, sent);
    if (meterValue.isEmpty()) {
        bench_->silence(248);
    } else {
        bench_->model().setParam(248, meterValue);
    }
    core_->load();
    QCOMPARE(view_->testType, selected);
    QCOMPARE(bench_->fixture.sent(), sent);
    // A choice of the user goes to the meter at once.
    bench_->fixture.clearSent();
    bench_->fixture.meter().clearFaults();
    core_->chooseTestType(1);
    QCOMPARE(bench_->fixture.sent(), QStringList{"S 248 1"});
    QCOMPARE(bench_->model().param(248), QStringLiteral("1"));
}

void TstVerifySenQ::setButtonForTheFactoryCode_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("shown");
    QTest::newRow("factory code") << test::MeterFixture::kFactoryCode << true;
    QTest::newRow("field service code") << test::MeterFixture::kFieldServiceCode << false;
    QTest::newRow("user password") << test::MeterFixture::kUserPassword << false;
    QTest::newRow("none") << "-" << false;
    QTest::newRow("empty") << "" << false;
}

void TstVerifySenQ::setButtonForTheFactoryCode() {
    QFETCH(QString, entered);
    QFETCH(bool, shown);
    shared::access().EnteredPassword = entered;
    core_->load();
    QCOMPARE(view_->startSetShown, shown);
    QVERIFY(!view_->stopSetShown);
    QVERIFY(view_->startVerifyShown);
    QVERIFY(!view_->stopVerifyShown);
}

void TstVerifySenQ::senQSet() {
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    bench_->model().setAccessLevel(emu::kLevelFactory);
    load();
    QStringList values;
    QStringList buttons;
    view_->changed = [&] {
        const test::SenQRecorder &s = *view_;
        if (!s.value.isEmpty() && (values.isEmpty() || values.last() != s.value)) {
            values << s.value;
        }
        const QString state = QStringLiteral("%1%2").arg(s.startSetShown).arg(s.stopSetShown);
        if (buttons.isEmpty() || buttons.last() != state) {
            buttons << state;
        }
    };
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    core_->SEN_Q_Set();
    QCOMPARE(buttons, (QStringList{"01", "10"}));
    QCOMPARE(values.first(), QStringLiteral("SEN-Q  Set: 0."));
    QCOMPARE(values.last(), QStringLiteral("SEN-Q Set: 3.13"));
    QCOMPARE(bench_->fixture.sent().first(), QStringLiteral("S 57 160"));
    QVERIFY(bench_->sentCount(QStringLiteral("R 232")) >= 1);
    QVERIFY(!QFile::exists(bench_->logPath));  // the set writes no record

    // Without an answer to the action: the box, and the buttons as before.
    bench_->silence(57);
    bench_->prompts().expectMessage(Answer::Yes, kProceed);
    bench_->prompts().expectMessage(Answer::Ok, kNoResponse);
    core_->SEN_Q_Set();
    QCOMPARE(buttons.last(), QStringLiteral("10"));
}

QTEST_MAIN(TstVerifySenQ)
#include "tst_verify_senq.moc"
