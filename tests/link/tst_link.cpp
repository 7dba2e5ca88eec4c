// The meter link through the real serial layer against the meter emulator on
// a pseudo-terminal: request checks, checksum, echo check and retries, error
// counting, logging and masking, the advisory lock, nested waits and
// transactions, and a pulled USB connection. It runs on the virtual clock
// (the fixture's default): the link's waits, time-outs and turnarounds are
// asserted in the one clock's milliseconds, which a busy machine cannot
// stretch. One case keeps real time: the CPU the waits use against it.

#include <time.h>

#include <clocale>
#include <cstring>
#include <string>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "link/ComLog.h"
#include "link/Link.h"
#include "link/LinkTesting.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Numbers.h"
#include "platform/Settings.h"
#include "support/MeterFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"

using namespace kestiva;
using emu::Fault;
using emu::FaultRule;

Q_DECLARE_METATYPE(kestiva::emu::Fault)

namespace {

// Resident memory of this process in KiB.
qint64 residentKiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : -1;
}

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The text of a log line after its timestamp ("dd/mm/yy hh:mm:ss " and a blank).
QString logText(const QString &line) {
    return line.mid(19);
}

// Every character after the blank that follows the parameter number (after
// the first character, for a reply without that blank) is an asterisk or CR,
// and there is at least one (the checksum characters count).
bool masked(const QString &raw) {
    const qsizetype blank = raw.indexOf(u' ', 2);
    const QString tail = blank < 0 ? raw.mid(1) : raw.mid(blank + 1);
    return !tail.isEmpty() && tail.count(u'*') > 0 &&
           QRegularExpression(QStringLiteral("^[*\\r]+$")).match(tail).hasMatch();
}

// Sets the C library's numeric locale to one with a decimal comma (as the
// application object does from the environment) for the guard's lifetime.
class CommaNumericLocale {
public:
    CommaNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
        for (const char *name :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, saved_.c_str());
    }
    ~CommaNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// The one clock real while it lives, for a case that measures real time (the
// suite's fixture runs it virtual).
class RealClock {
public:
    RealClock() { platform::setClockMode(platform::ClockMode::Real); }
    ~RealClock() { platform::setClockMode(platform::ClockMode::Virtual); }
    RealClock(const RealClock &) = delete;
    RealClock &operator=(const RealClock &) = delete;
};

}  // namespace

class LinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::MeterFixture> fixture_;
    emu::MeterEmulator *emu_ = nullptr;  // the fixture's
    int logMark_ = 0;
    QList<QMetaObject::Connection> hooks_;

    // Lines the link logged since the test started (the ring does not wrap here).
    QStringList logged() const {
        QStringList lines;
        for (int i = logMark_; i < link::ComLog().nextSlot(); ++i) {
            lines << logText(link::ComLog().slot(i));
        }
        return lines;
    }
    QStringList loggedWith(const QString &prefix) const {
        QStringList lines;
        for (const QString &line : logged()) {
            if (line.startsWith(prefix)) {
                lines << line.mid(prefix.size());
            }
        }
        return lines;
    }
    template <typename F>
    void onRequest(F f) {
        hooks_ << connect(emu_, &emu::MeterEmulator::lineReceived, this, f);
    }

private slots:
    void initTestCase() {
        fixture_ = std::make_unique<test::MeterFixture>();
        QVERIFY(fixture_->isValid());
        emu_ = &fixture_->meter();
        // The link opens the port by itself at its first send.
        QVERIFY(!link::portOpen());
    }

    void init() {
        emu_->clearFaults();
        emu_->setChecksumEnabled(true);
        emu_->setPacing(false, 0);
        emu_->model().setAccessLevel(emu::kLevelFactory);
        emu_->clearLog();
        link::setChecksumDisabled(false);
        link::resumeRefresh();
        link::testing::setCommBusy(false);
        link::testing::endExit();
        logMark_ = link::ComLog().nextSlot();
    }

    void cleanup() {
        for (const auto &c : hooks_) {
            disconnect(c);
        }
        hooks_.clear();
        if (!emu_->isRunning()) {
            emu_->plugIn();
        }
    }

    // The checksum goes out after the CR and the echo of the number is
    // compared as a number ("R 23 " answers "R 023").
    void knownAnswers_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<QString>("replyStart");
        QTest::addColumn<bool>("viaSetCommand");
        QTest::newRow("read 023") << "R 023\r"
                                  << "4E"
                                  << "R 23 " << false;
        QTest::newRow("action 57 2") << "S 57 2\r"
                                     << "6E"
                                     << "S 57 2" << true;
    }
    void knownAnswers() {
        QFETCH(QString, request);
        QFETCH(QString, checksum);
        QFETCH(QString, replyStart);
        QFETCH(bool, viaSetCommand);
        QCOMPARE(link::CalcChecksum(request), checksum);

        QString reply = QStringLiteral("stale");
        const qint64 t0 = platform::monotonicMs();
        const bool ok = viaSetCommand ? link::SendSetCommand(request, reply)
                                      : link::MeterTransaction(request, reply);
        const qint64 elapsed = platform::monotonicMs() - t0;
        QVERIFY(ok);
        QVERIFY2(reply.startsWith(replyStart), qPrintable(reply));
        QVERIFY(!reply.contains(u'\r'));
        if (viaSetCommand) {
            QVERIFY(elapsed >= 200);  // two waits of 100 ms after the exchange
        }

        // On the wire exactly once, checksum after the CR; logged raw.
        QString wire = request;
        wire.replace(u'\r', QStringLiteral("<CR>"));
        const QStringList rx = emu_->requestLog().filter(QStringLiteral(" RX "));
        QCOMPARE(rx.size(), 1);
        QVERIFY2(rx.first().endsWith(QStringLiteral("RX ") + wire + checksum),
                 qPrintable(rx.first()));
        QCOMPARE(loggedWith(QStringLiteral("Request:  ")), QStringList{request + checksum});
        const QStringList responses = loggedWith(QStringLiteral("Response: "));
        QCOMPARE(responses.size(), 1);
        QVERIFY(responses.first().startsWith(reply + u'\r'));
        QVERIFY(link::VerifyChecksum(responses.first()));
    }

    // Requests that fail the checks never reach the wire: four attempts of
    // 10 ms, nothing logged or counted, reply empty, PauseRefresh untouched.
    void invalidRequestsNeverSent_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("parameter 301") << "R 301\r";
        QTest::newRow("31 characters") << "S 102 " + QString(24, u'1') + "\r";
        QTest::newRow("CR inside (second request)") << "S 042 ab\rS 57 2\r";
        QTest::newRow("control character") << "S 102 1\x01\r";
        QTest::newRow("tab") << "S 102 1\t\r";
        QTest::newRow("non-ASCII") << QString("S 102 1") + QChar(0xE9) + "\r";
        QTest::newRow("first blank not at column 2") << "R023\r";
        QTest::newRow("number ends after column 6") << "R 0233\r";
        QTest::newRow("no number at all") << "R\r";
        QTest::newRow("empty") << "";
    }
    void invalidRequestsNeverSent() {
        QFETCH(QString, request);
        link::pauseRefresh();
        const qint32 errors = link::commErrorCount();
        QString reply = QStringLiteral("stale");
        const qint64 t0 = platform::monotonicMs();
        QVERIFY(!link::MeterTransaction(request, reply));
        QVERIFY(platform::monotonicMs() - t0 >= 4 * link::kRetryPauseMs);
        QVERIFY(reply.isEmpty());
        QVERIFY(link::refreshPaused());
        QCOMPARE(link::commErrorCount(), errors);
        QVERIFY(!link::testing::commBusy());
        platform::pumpUntil([] { return false; }, 30);  // anything on the wire arrives
        QCOMPARE(emu_->receivedLines(), QStringList{});
        QCOMPARE(logged(), QStringList{});
    }

    // A request that is never sent does not touch PauseRefresh: a handler
    // that changes it during the retry pauses has the last word.
    void pauseRefreshLeftAloneWhenNothingSent() {
        bool changed = false;
        platform::ClockTimer::singleShot(5, this, [&changed] {
            link::pauseRefresh();
            changed = true;
        });
        QString reply;
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 301\r"), reply));
        QVERIFY(changed);
        QVERIFY(link::refreshPaused());
    }

    // The two 100 ms waits of a set command follow a failed exchange too.
    void setCommandWaitsWhateverTheResult() {
        QString reply = QStringLiteral("stale");
        const qint64 t0 = platform::monotonicMs();
        QVERIFY(!link::SendSetCommand(QStringLiteral("S 301 1\r"), reply));
        QVERIFY(platform::monotonicMs() - t0 >= 4 * link::kRetryPauseMs + 200);
        QVERIFY(reply.isEmpty());
    }

    // Numbers of the protocol use "." whatever the C library's locale.
    void leadingNumberIgnoresLocale_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("point") << " 12.5" << 12.5;
        QTest::newRow("below 1 with exponent") << "-.25e1" << -2.5;
        QTest::newRow("number echo") << "1.6 " << 1.6;
        QTest::newRow("comma is not a point") << "1,5" << 1.0;
    }
    void leadingNumberIgnoresLocale() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(platform::LeadingNumber(text), expected);
        const CommaNumericLocale comma;
        if (!comma.active()) {
            QSKIP("no locale with a decimal comma installed");
        }
        QCOMPARE(platform::LeadingNumber(text), expected);
    }

    // Boundary requests that pass the checks do go out.
    void boundaryRequestsSent_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("parameter 300") << "R 300\r";
        QTest::newRow("plain number") << "R 23\r";
        QTest::newRow("30 characters") << "S 102 " + QString(23, u'1') + "\r";
    }
    void boundaryRequestsSent() {
        QFETCH(QString, request);
        QString reply;
        link::MeterTransaction(request, reply);
        QVERIFY(!emu_->receivedLines().isEmpty());
        QCOMPARE(emu_->receivedLines().first(), request.chopped(1));
    }

    // A reply that passes the checksum but not the echo check is logged as a
    // normal response, not counted, and the request is sent four times.
    void wrongEchoRetried_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("other parameter number") << Fault::WrongNumber;
        QTest::newRow("other verb") << Fault::WrongVerb;
        QTest::newRow("no second blank") << Fault::NoSecondBlank;
        QTest::newRow("over 30 characters") << Fault::OverLong;
    }
    void wrongEchoRetried() {
        QFETCH(Fault, fault);
        emu_->addFault(FaultRule{fault});
        const qint32 errors = link::commErrorCount();
        QString reply = QStringLiteral("stale");
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY(reply.isEmpty());
        QCOMPARE(emu_->receivedLines(), QStringList(4, QStringLiteral("R 023")));
        const QStringList responses = loggedWith(QStringLiteral("Response: "));
        QCOMPARE(responses.size(), 4);
        for (const QString &r : responses) {
            // Logged as it came (an echo of parameter 24 is masked like a password reply);
            // an over-long line is logged cut at 30 characters with a note.
            if (fault == Fault::OverLong) {
                QVERIFY2(r.contains(QStringLiteral("R 23 ")) &&
                             r.endsWith(QStringLiteral(" (4 characters dropped)")),
                         qPrintable(r));
            } else {
                QVERIFY(!r.contains(QStringLiteral("Response: R 23 ")));
            }
        }
        QCOMPARE(link::commErrorCount(), errors);
    }

    // No reply, a wrong checksum and a lower-case checksum: each attempt is
    // logged with what was received, counted and shown in the error box.
    void replyErrorsCounted_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("lower-case checksum") << Fault::LowerCaseChecksum;
        QTest::newRow("wrong checksum") << Fault::BadChecksum;
        QTest::newRow("no reply") << Fault::NoReply;
    }
    void replyErrorsCounted() {
        QFETCH(Fault, fault);
        // A value whose checksum holds a letter, so that lower case differs.
        QString value;
        for (int i = 0;
             !link::CalcChecksum("R 23 " + value + "\r").contains(QRegularExpression("[A-F]"));
             ++i) {
            value = QStringLiteral("V%1").arg(i);
        }
        const QString version = emu_->model().param(23);
        emu_->model().setParam(23, value);
        emu_->addFault(FaultRule{fault});
        const qint32 errors = link::commErrorCount();
        QString reply = QStringLiteral("stale");
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        emu_->model().setParam(23, version);
        QVERIFY(reply.isEmpty());
        QCOMPARE(emu_->receivedLines().size(), 4);
        QCOMPARE(link::commErrorCount(), errors + 4);
        QCOMPARE(link::errorBox().text,
                 QString::number(errors + 4) + QStringLiteral(": No Response Detected"));
        QCOMPARE(link::errorBox().background, link::ErrorBox::Background::WindowBackground);
        QCOMPARE(loggedWith(QStringLiteral("Response: ")), QStringList{});
        const QStringList errs = loggedWith(QStringLiteral("Err Response Detected, rx="));
        QCOMPARE(errs.size(), 4);
        for (const QString &raw : errs) {
            if (fault == Fault::NoReply) {
                QCOMPARE(raw, QString());
                continue;
            }
            QVERIFY2(raw.startsWith(QStringLiteral("R 23 ")), qPrintable(raw));
            const QString right = link::CalcChecksum(raw);
            QCOMPARE(raw.right(2) == right.toLower(), fault == Fault::LowerCaseChecksum);
            QVERIFY(!link::VerifyChecksum(raw));
        }
    }

    // A reply written in pieces completes only at CR plus two characters.
    void splitReplyAccepted() {
        emu_->addFault(FaultRule{Fault::SplitReply});
        QString reply;
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY(reply.startsWith(QStringLiteral("R 23 ")));
        QCOMPARE(emu_->receivedLines().size(), 1);
    }

    void checksumOff() {
        link::setChecksumDisabled(true);
        emu_->setChecksumEnabled(false);
        QString reply;
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY(reply.startsWith(QStringLiteral("R 23 ")));
        const QStringList rx = emu_->requestLog().filter(QStringLiteral(" RX "));
        QCOMPARE(rx.size(), 1);
        QVERIFY2(rx.first().endsWith(QStringLiteral("RX R 023<CR>")), qPrintable(rx.first()));
        QCOMPARE(loggedWith(QStringLiteral("Request:  ")), QStringList{});
        QCOMPARE(loggedWith(QStringLiteral("Response: ")), QStringList{reply + u'\r'});
    }

    // Passwords (parameters 24 and 42) never reach the log in clear, checksum
    // characters included; the wire and the caller's reply are unchanged.
    void passwordsMasked_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("secret");
        QTest::newRow("S 024 request and reply")
            << "S 024 Zq7secret\r" << Fault::None << "Zq7secret";
        QTest::newRow("S 24 with error replies")
            << "S 24 Zq7secret\r" << Fault::BadChecksum << "Zq7secret";
        QTest::newRow("R 042 reply") << "R 042\r" << Fault::None << "Pw42value";
        QTest::newRow("S 042 request") << "S 042 Pw42value\r" << Fault::None << "Pw42value";
        QTest::newRow("R 042, reply without its second blank")
            << "R 042\r" << Fault::NoSecondBlank << "Pw42value";
        QTest::newRow("R 042, reply naming another parameter")
            << "R 042\r" << Fault::WrongNumber << "Pw42value";
    }
    void passwordsMasked() {
        QFETCH(QString, request);
        QFETCH(Fault, fault);
        QFETCH(QString, secret);
        emu_->model().setParam(42, QStringLiteral("Pw42value"));
        if (fault != Fault::None) {
            emu_->addFault(FaultRule{fault});
        }
        QString reply;
        const bool ok = link::MeterTransaction(request, reply);
        QCOMPARE(ok, fault == Fault::None);

        QVERIFY(emu_->receivedLines().first().startsWith(request.chopped(1)));  // the wire is clear
        const QStringList lines = logged();
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        const QStringList requests = loggedWith(QStringLiteral("Request:  "));
        QVERIFY(!requests.isEmpty());
        for (const QString &r : requests) {
            QCOMPARE(masked(r), request.count(u' ') == 2);  // "R 042" carries nothing to hide
        }
        const QStringList replies = loggedWith(QStringLiteral("Response: ")) +
                                    loggedWith(QStringLiteral("Err Response Detected, rx="));
        QVERIFY(!replies.isEmpty());
        for (const QString &r : replies) {
            QVERIFY2(masked(r), qPrintable(r));
        }
        if (request.startsWith(QStringLiteral("R 042")) && fault == Fault::None) {
            QCOMPARE(reply, QStringLiteral("R 42 Pw42value"));
        }
    }

    // A handler that changes PauseRefresh during the reply wait is undone: the
    // flag ends as it was just before the last request was sent.
    void pauseRefreshRestored_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("setOnLine");  // the request during whose wait a handler sets it
        QTest::newRow("valid reply") << Fault::None << 1;
        QTest::newRow("four failed attempts") << Fault::WrongNumber << 4;
    }
    void pauseRefreshRestored() {
        QFETCH(Fault, fault);
        QFETCH(int, setOnLine);
        if (fault != Fault::None) {
            emu_->addFault(FaultRule{fault});
        }
        int lines = 0;
        onRequest([&lines, setOnLine](const QString &) {
            if (++lines == setOnLine) {
                link::pauseRefresh();
            }
        });
        QString reply;
        QCOMPARE(link::MeterTransaction(QStringLiteral("R 023\r"), reply), fault == Fault::None);
        QCOMPARE(lines, setOnLine);
        QVERIFY(!link::refreshPaused());
    }

    // A timer tick during a reply wait starts a second transaction: it lets
    // the first one's reply come in, goes out, and each gets its own reply;
    // nothing is counted as an error and the lock ends free.
    void nestedTransactionFromTimer_data() {
        QTest::addColumn<int>("turnaroundMs");
        QTest::addColumn<int>("startAfterMs");
        QTest::addColumn<bool>("clearsReception");  // the link's buffers emptied before it sends
        QTest::newRow("during the wait") << 30 << 10 << false;
        QTest::newRow("reply in the same pass") << 0 << 0 << false;
        QTest::newRow("a reader during the wait") << 30 << 10 << true;
        QTest::newRow("a reader, reply in the same pass") << 0 << 0 << true;
    }
    void nestedTransactionFromTimer() {
        QFETCH(int, turnaroundMs);
        QFETCH(int, startAfterMs);
        QFETCH(bool, clearsReception);
        emu_->setPacing(false, turnaroundMs);
        QString innerReply;
        bool innerOk = false;
        bool innerRan = false;
        bool innerSawLock = false;
        platform::ClockTimer::singleShot(startAfterMs, this, [&] {
            innerRan = true;
            innerSawLock = link::testing::commBusy();
            if (clearsReception) {
                link::testing::clearReception();
            }
            innerOk = link::MeterTransaction(QStringLiteral("R 012\r"), innerReply);
        });
        const qint32 errors = link::commErrorCount();
        const qint64 t0 = platform::monotonicMs();
        QString outerReply;
        const bool outerOk = link::MeterTransaction(QStringLiteral("R 023\r"), outerReply);
        const qint64 elapsed = platform::monotonicMs() - t0;

        QVERIFY2(innerRan, "the timer did not fire inside the reply wait");
        QVERIFY(innerSawLock);
        QVERIFY(innerOk);
        QVERIFY(outerOk);
        QVERIFY2(innerReply.startsWith(QStringLiteral("R 12 ")), qPrintable(innerReply));
        QVERIFY2(outerReply.startsWith(QStringLiteral("R 23 ")), qPrintable(outerReply));
        QCOMPARE(link::commErrorCount(), errors);
        QCOMPARE(emu_->receivedLines(),
                 (QStringList{QStringLiteral("R 023"), QStringLiteral("R 012")}));
        QVERIFY(!link::testing::commBusy());
        QVERIFY(!link::testing::exchangesOpen());
        // The inner one went out once the outer reply was in, not after the
        // busy lock's wait (one clock ms: the turnarounds and no time-out).
        QVERIFY2(elapsed < link::kCommBusyWaitMs, qPrintable(QString::number(elapsed)));
    }

    // Three levels: a transaction inside the nested one's wait, and a raw
    // exchange (the simulation window's way) inside that; each finds its own
    // reply and the order on the wire follows the nesting.
    void deeplyNestedExchanges() {
        emu_->setPacing(false, 20);
        QString middleReply;
        QString rawReply;
        QString innerReply;
        bool middleOk = false;
        bool rawOk = false;
        platform::ClockTimer::singleShot(5, this, [&] {
            platform::ClockTimer::singleShot(5, this, [&] {
                link::SendRequest(QStringLiteral("R 038\r"));
                rawOk = link::WaitForReply(rawReply);
                link::MeterTransaction(QStringLiteral("R 036\r"), innerReply);
            });
            middleOk = link::MeterTransaction(QStringLiteral("R 012\r"), middleReply);
        });
        const qint32 errors = link::commErrorCount();
        QString outerReply;
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), outerReply));
        QVERIFY(middleOk);
        QVERIFY(rawOk);
        QVERIFY2(outerReply.startsWith(QStringLiteral("R 23 ")), qPrintable(outerReply));
        QVERIFY2(middleReply.startsWith(QStringLiteral("R 12 ")), qPrintable(middleReply));
        QVERIFY2(rawReply.startsWith(QStringLiteral("R 38 ")), qPrintable(rawReply));
        QVERIFY2(innerReply.startsWith(QStringLiteral("R 36 ")), qPrintable(innerReply));
        QCOMPARE(link::commErrorCount(), errors);
        QCOMPARE(emu_->receivedLines().size(), 4);
        QVERIFY(!link::testing::commBusy());
        QVERIFY(!link::testing::exchangesOpen());
    }

    // A device that answers with 64 KiB lines: each attempt takes the whole
    // line in and keeps its first kMaxLineLength characters, dropping the
    // rest; what the link keeps is bounded (the receive buffer, the reply,
    // every log line), memory stays flat over 60 transactions (15 M
    // characters), and the next good reply is taken as usual.
    void longRepliesBounded() {
        constexpr qint64 kLineLength = 65536;  // the fault's line, without CR and checksum
        constexpr int kTransactions = 60;
        emu_->addFault(FaultRule{Fault::LongReply});
        QString reply;
        link::MeterTransaction(QStringLiteral("R 023\r"), reply);  // warm-up
        const qint64 rss0 = residentKiB();
        const qint64 dropped0 = link::testing::droppedCharCount();
        for (int t = 0; t < kTransactions; ++t) {
            emu_->clearLog();  // the emulator's log keeps every reply whole
            QVERIFY(!link::MeterTransaction(QStringLiteral("R 023\r"), reply));
            QVERIFY(reply.isEmpty());
            QCOMPARE(emu_->receivedLines(), QStringList(link::kAttempts, QStringLiteral("R 023")));
            const link::testing::Reception kept = link::testing::reception();
            QVERIFY(kept.buffer.size() <= link::kMaxLineLength + 3);
            QVERIFY(kept.reply.size() <= link::kMaxLineLength + 3);
        }
        const qint64 grown = residentKiB() - rss0;
#if !defined(__SANITIZE_ADDRESS__)
        // (AddressSanitizer holds freed memory back for a while: no figure there.)
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
#else
        Q_UNUSED(grown);
#endif
        // Every attempt got its whole line (no time-out cut one short).
        QCOMPARE(link::testing::droppedCharCount() - dropped0,
                 qint64(kTransactions) * link::kAttempts * (kLineLength - link::kMaxLineLength));
        for (const QString &line : logged()) {
            QVERIFY2(line.size() <= 80, qPrintable(line.left(100)));
        }
        // Cut lines still pass their checksum and fail the echo check.
        QVERIFY(!loggedWith(QStringLiteral("Response: "))
                     .filter(QStringLiteral("characters dropped)"))
                     .isEmpty());

        emu_->clearFaults();
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY2(reply.startsWith(QStringLiteral("R 23 ")), qPrintable(reply));
    }

    // The exit's gate: once the exit has begun, a transaction started by
    // anything but the exit sequence sends nothing, and one already waiting
    // makes no further attempt.
    void exitGate() {
        emu_->addFault(FaultRule{Fault::NoReply, 1, 23});  // the first transaction keeps failing
        QString refusedReply = QStringLiteral("stale");
        bool refusedOk = true;
        QString exitReply;
        bool exitOk = false;
        platform::ClockTimer::singleShot(20, this, [&] {
            link::BeginExit();
            refusedOk = link::MeterTransaction(QStringLiteral("R 012\r"), refusedReply);
            exitOk = link::SendExitCommand(QStringLiteral("S 57 4\r"), exitReply);
        });
        QString reply;
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY(exitOk);
        QVERIFY(!refusedOk);
        QVERIFY(refusedReply.isEmpty());
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 036\r"), reply));
        link::SendRequest(QStringLiteral("R 038\r"));
        QVERIFY(!link::WaitForReply(reply));
        QCOMPARE(emu_->receivedLines(),
                 (QStringList{QStringLiteral("R 023"), QStringLiteral("S 57 4")}));
        QVERIFY(!link::testing::commBusy());
        link::testing::endExit();
    }

    // A busy link delays a transaction by a bounded time; a lock released
    // early lets it go at once (waitsDoNotSpin holds the CPU of the wait).
    void busyLockBounded_data() {
        QTest::addColumn<int>("releaseAfterMs");  // -1: never released
        QTest::newRow("never released") << -1;
        QTest::newRow("released after 20 ms") << 20;
    }
    void busyLockBounded() {
        QFETCH(int, releaseAfterMs);
        link::testing::setCommBusy(true);
        if (releaseAfterMs >= 0) {
            platform::ClockTimer::singleShot(releaseAfterMs, this,
                                             [] { link::testing::setCommBusy(false); });
        }
        const qint64 t0 = platform::monotonicMs();
        QString reply;
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        const qint64 elapsed = platform::monotonicMs() - t0;
        // Released only by whoever took it.
        QCOMPARE(link::testing::commBusy(), releaseAfterMs < 0);
        link::testing::setCommBusy(false);
        if (releaseAfterMs < 0) {
            QVERIFY(elapsed >= link::kCommBusyWaitMs);
        } else {
            QVERIFY2(elapsed < link::kCommBusyWaitMs, qPrintable(QString::number(elapsed)));
        }
    }

    // One shared wait timer, but no wait ends before its own time; a long
    // wait inside a short one holds the short one until it ends.
    void nestedWaits_data() {
        QTest::addColumn<int>("outerMs");
        QTest::addColumn<int>("innerMs");
        QTest::newRow("200 ms inside 10 ms") << 10 << 200;
        QTest::newRow("10 ms inside 200 ms") << 200 << 10;
        QTest::newRow("30 ms inside 60 ms") << 60 << 30;
    }
    void nestedWaits() {
        QFETCH(int, outerMs);
        QFETCH(int, innerMs);
        qint64 innerStart = -1;
        qint64 innerEnd = -1;
        platform::ClockTimer::singleShot(2, this, [&] {
            innerStart = platform::monotonicMs();
            link::Wait_ms(innerMs);
            innerEnd = platform::monotonicMs();
        });
        const qint64 t0 = platform::monotonicMs();
        link::Wait_ms(outerMs);
        const qint64 outerEnd = platform::monotonicMs();
        QVERIFY(innerStart >= 0);  // the tick ran inside the outer wait
        QVERIFY(innerEnd - innerStart >= innerMs);
        QVERIFY(outerEnd - t0 >= outerMs);
        QVERIFY(outerEnd >= innerEnd);
    }

    // The waits block in the event dispatcher rather than spin a core: a
    // wait, a busy lock waited out, a meter that never answers and a
    // transaction inside another one's reply wait each take well under half
    // of a core over their time. In real time (the CPU is measured against
    // it): a loaded machine only makes the share smaller, as the time grows
    // and the CPU the work needs does not.
    void waitsDoNotSpin_data() {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("atLeastMs");  // the wait's own length
        const int unanswered = link::kAttempts * link::kReplyTimeoutMs;
        QTest::newRow("a wait") << "wait" << 300;
        QTest::newRow("the busy lock waited out") << "busy lock" << link::kCommBusyWaitMs;
        QTest::newRow("no reply") << "no reply" << unanswered;
        QTest::newRow("a transaction inside a reply wait") << "nested" << unanswered;
    }
    void waitsDoNotSpin() {
        QFETCH(QString, wait);
        QFETCH(int, atLeastMs);
        const RealClock real;
        if (wait == "no reply") {
            emu_->addFault(FaultRule{Fault::NoReply});
        } else if (wait == "nested") {
            emu_->addFault(FaultRule{Fault::NoReply, 1, 23});  // only the outer one is unanswered
            platform::ClockTimer::singleShot(20, this, [] {
                QString inner;
                link::MeterTransaction(QStringLiteral("R 012\r"), inner);
            });
        } else if (wait == "busy lock") {
            link::testing::setCommBusy(true);
        }
        const double cpu0 = cpuMs();
        const qint64 t0 = platform::monotonicMs();
        QString reply;
        if (wait == "wait") {
            link::Wait_ms(atLeastMs);
        } else {
            link::MeterTransaction(QStringLiteral("R 023\r"), reply);
        }
        const qint64 elapsed = platform::monotonicMs() - t0;
        const double cpu = cpuMs() - cpu0;
        link::testing::setCommBusy(false);
        QVERIFY2(elapsed >= atLeastMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(cpu < 0.5 * double(elapsed),
                 qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpu).arg(elapsed)));
        if (wait == "nested") {
            QVERIFY(emu_->receivedLines().contains(QStringLiteral("R 012")));  // it ran inside
        }
    }

    // The meter's USB pulled in the middle of a transaction: that one and the
    // next fail cleanly; once the port is back the link works again.
    void usbPullMidTransaction() {
        emu_->setPacing(false, 50);  // the reply is due 50 ms after the request
        bool pulled = false;
        onRequest([this, &pulled](const QString &) {
            if (!pulled) {
                pulled = true;
                platform::ClockTimer::singleShot(0, emu_, [this] { emu_->unplug(-1); });
            }
        });
        QString reply = QStringLiteral("stale");
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY(pulled);
        QVERIFY(reply.isEmpty());
        QVERIFY(!link::MeterTransaction(QStringLiteral("R 012\r"), reply));
        QVERIFY(reply.isEmpty());
        QVERIFY(!link::testing::commBusy());

        emu_->plugIn();
        emu_->setPacing(false, 0);
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QVERIFY(reply.startsWith(QStringLiteral("R 23 ")));
        QVERIFY(link::portOpen());
    }

    // A watch notes the meter's port lost from its making on (the meter
    // back before the next request, which then is answered); not a
    // transaction that went unanswered, a port the program closed itself,
    // or a loss before the watch.
    void portLossWatch_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("lost");
        QTest::newRow("every exchange answered") << "nothing" << false;
        QTest::newRow("the port lost, the meter back before the next request") << "lost" << true;
        QTest::newRow("a transaction unanswered") << "unanswered" << false;
        QTest::newRow("the port closed by the program") << "closed" << false;
        QTest::newRow("the port lost before the watch") << "before" << false;
    }
    void portLossWatch() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, lost);
        QString reply;
        const auto loseThePort = [this, &reply] {
            QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
            emu_->unplug(200);
            QVERIFY(platform::pumpUntil([this] { return emu_->isPlugged(); }, 5000));
        };
        if (meanwhile == "before") {
            loseThePort();
            QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        }
        const link::PortLossWatch watch;
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        if (meanwhile == "lost") {
            loseThePort();
        } else if (meanwhile == "unanswered") {
            FaultRule silent;
            silent.fault = Fault::NoReply;
            silent.param = 12;
            emu_->addFault(silent);
            QVERIFY(!link::MeterTransaction(QStringLiteral("R 012\r"), reply));
            emu_->clearFaults();
        } else if (meanwhile == "closed") {
            link::closePort();
        }
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QCOMPARE(watch.portLost(), lost);
    }

    // The file line of a logged request: timestamp, two blanks, "Request:  ",
    // the request with its CR, the checksum characters, CR LF.
    void logFileLines() {
        QString reply;
        QVERIFY(link::MeterTransaction(QStringLiteral("R 023\r"), reply));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KX4_log.txt"));
        test::ScriptedPrompts prompts;
        prompts.expectInput(path, QStringLiteral("Enter Log Filename"));
        link::PrintComLog();
        QCOMPARE(prompts.remaining(), 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        const QRegularExpression request(
            QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  Request:  R 023\\r4E\\r$"));
        const QRegularExpression response(
            QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  Response: R 23 "
                           "[^\\r]*\\r[0-9A-F]{2}\\r$"));
        QVERIFY(lines.size() >= 3);
        QVERIFY2(request.match(QString::fromLatin1(lines.at(lines.size() - 3))).hasMatch(),
                 lines.at(lines.size() - 3).constData());
        QVERIFY2(response.match(QString::fromLatin1(lines.at(lines.size() - 2))).hasMatch(),
                 lines.at(lines.size() - 2).constData());
        QVERIFY(lines.last().isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "tst_link.moc"
