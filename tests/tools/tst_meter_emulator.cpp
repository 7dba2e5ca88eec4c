// The emulated meter on a pseudo-terminal, driven from the slave side with
// plain file descriptors in the same thread, pumping events while waiting.
// The emulator's pacing, delays and silences run on the program's one clock,
// here virtual: a reply's timing is judged exactly in the emulator's own
// terms, and a busy machine cannot stretch one wait past another. The
// kx4-emulator program runs in real time (in a process of its own).

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>

#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"

using namespace kestiva::emu;
using kestiva::platform::ClockHold;
using kestiva::platform::monotonicMs;
using kestiva::platform::pumpUntil;
using kestiva::platform::WireEnd;

namespace {

// lstat does not follow the link, so a dangling symlink still counts as present. The stale-link
// test and cleanup depend on this, and QFileInfo::exists would miss it.
bool linkExists(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Waits for something another process does (no event here tells of it): looks
// every 5 ms.
bool pollUntil(const std::function<bool()> &pred, int timeoutMs) {
    // The 5 ms timer gives the pump something to wake on, so pred is looked at again even though
    // no event arrives from the other process. It stops when tick leaves scope.
    kestiva::platform::ClockTimer tick;
    tick.start(5);
    return pumpUntil(pred, timeoutMs);
}

// The program's side of the line: the slave device opened in raw mode, its
// bytes told to the one clock as the program's serial port tells them.
class Client {
public:
    // The descriptor is closed and the wire detached however a test ends.
    ~Client() { close(); }

    bool open(const QString &path) {
        // Reopening first drops any earlier descriptor, so one Client can reconnect after an
        // unplug.
        close();
        // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK lets
        // read return EAGAIN instead of blocking the only thread.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        // Raw mode stops the line discipline from translating the CR the framing relies on and
        // from holding input until a newline. The attribute calls' results are not checked.
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
        // Reports this end's traffic to the one clock; send and collect keep it informed through
        // wrote and read.
        wire_.attach(path);
        return true;
    }

    void close() {
        // Can be called twice: the second call finds fd_ at -1 and only detaches.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        wire_.detach();
    }

    bool send(const QByteArray &bytes) {
        // A short write counts as failure, and only complete writes are reported to the wire.
        if (fd_ < 0 || ::write(fd_, bytes.constData(), bytes.size()) != bytes.size())
            return false;
        wire_.wrote(bytes.size());
        return true;
    }

    // Collects what arrives until done(buffer) holds or timeoutMs has passed
    // on the one clock. chunks: how many reads delivered it.
    QByteArray collect(int timeoutMs, const std::function<bool(const QByteArray &)> &done,
                       int *chunks = nullptr) {
        QByteArray buf;
        int reads = 0;
        // hungUp_ describes only this call, so it is cleared before the notifier starts.
        hungUp_ = false;
        // The notifier lives only for this call, so nothing reads the descriptor between collects
        // and bytes wait in the pty.
        QSocketNotifier n(fd_, QSocketNotifier::Read);
        QObject::connect(&n, &QSocketNotifier::activated, [&] {
            char tmp[256];
            const ssize_t got = ::read(fd_, tmp, sizeof tmp);
            if (got > 0) {
                // Up to 256 bytes per read; each successful read counts as one chunk, which is how
                // the split-reply and pacing tests see several writes.
                buf.append(tmp, int(got));
                wire_.read(got);
                ++reads;
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                hungUp_ = true;
                n.setEnabled(false);
            }
        });
        // With done null, the call waits the whole timeout unless the line hangs up. That is how
        // the tests check that nothing comes.
        pumpUntil([&] { return hungUp_ || (done && done(buf)); }, timeoutMs);
        if (chunks)
            *chunks = reads;
        return buf;
    }

    // A complete reply: CR and, with checksum, two more characters.
    static std::function<bool(const QByteArray &)> complete(bool checksum) {
        // For example, "R 22 0\r6F" has its CR at index 6 and size 9, and 9 >= 6+1+2, so it is
        // complete. Without checksum, "R 22 0\r" of size 7 suffices.
        return [checksum](const QByteArray &b) {
            const qsizetype cr = b.indexOf('\r');
            return cr >= 0 && b.size() >= cr + 1 + (checksum ? 2 : 0);
        };
    }

    static QByteArray frame(const QString &line, bool checksum = true) {
        QByteArray bytes = line.toLatin1() + '\r';
        // The checksum covers the text and the CR, e.g. "R 023\r" gets "4E" per the known answers
        // below.
        if (checksum)
            bytes += MeterEmulator::lineChecksum(bytes);
        return bytes;
    }

    QByteArray ask(const QString &line, bool checksum = true, int timeoutMs = 300) {
        // An empty result means either a failed write or no reply; callers cannot tell the two
        // apart.
        if (!send(frame(line, checksum)))
            return QByteArray();
        return collect(timeoutMs, complete(checksum));
    }

    bool hungUp() const { return hungUp_; }

private:
    int fd_ = -1;
    bool hungUp_ = false;
    WireEnd wire_{WireEnd::Side::Host};
};

// Codes matching the requests used below: "S 024 user-42" is answered "S 24 1" and "S 024
// fac-7731" "S 24 3". The field service code is set but no request here uses it.
AccessCodes testCodes() {
    AccessCodes c;
    c.factoryAccessCode = QStringLiteral("fac-7731");
    c.defaultUserPassword = QStringLiteral("user-42");
    c.fieldServiceCode = QStringLiteral("field-19");
    return c;
}

}  // namespace

class TstMeterEmulator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void checksumKnownAnswers_data();
    void checksumKnownAnswers();
    void repliesOnTheWire_data();
    void repliesOnTheWire();
    void requestsTheMeterIgnores_data();
    void requestsTheMeterIgnores();
    void actionsOnTheWire();
    void faults_data();
    void faults();
    void faultEveryNthForOneParameter();
    void faultForOneVerb();
    void newRequestDropsPendingReply();
    void checksumOff();
    void clientReopens();
    void unplugAndComeBack();
    void unplugFromAHandler_data();
    void unplugFromAHandler();
    void staleLinkReplaced();
    void linkTakenOverIsLeftAlone();
    void pacing_data();
    void pacing();
    void requestLogAndFile();
    void parseFault_data();
    void parseFault();
    void program();

private:
    // One temporary folder serves every test function; init builds the same "meter" link in it
    // each time.
    QTemporaryDir dir_;
    QString link_;
    std::unique_ptr<MeterEmulator> emu_;
    // Shared across test functions; init reopens it and cleanup closes it.
    Client client_;
};

void TstMeterEmulator::initTestCase() {
    // Every test function here runs on the virtual clock; cleanupTestCase returns to real time for
    // whatever runs after.
    kestiva::platform::setClockMode(kestiva::platform::ClockMode::Virtual);
}

void TstMeterEmulator::cleanupTestCase() {
    kestiva::platform::setClockMode(kestiva::platform::ClockMode::Real);
}

void TstMeterEmulator::init() {
    // Any warning starting "virtual clock: " fails the current test function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^virtual clock: ")));
    link_ = dir_.filePath(QStringLiteral("meter"));
    emu_ = std::make_unique<MeterEmulator>(Preset::KX4B_V2);
    emu_->model().setAccessCodes(testCodes());
    // The emulator must be started before the client opens, because the link path exists only
    // while the emulator serves it.
    QVERIFY(emu_->start(link_));
    QVERIFY(client_.open(link_));
}

void TstMeterEmulator::cleanup() {
    // The client closes before the emulator goes, then the test checks that destruction removed
    // the link.
    client_.close();
    emu_.reset();
    QVERIFY(!linkExists(link_));  // the link goes with the emulator
}

void TstMeterEmulator::checksumKnownAnswers_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("checksum");
    QTest::newRow("R 023") << QByteArray("R 023\r") << QByteArray("4E");
    QTest::newRow("S 57 2") << QByteArray("S 57 2\r") << QByteArray("6E");
    // Only the bytes up to and including the first CR count.
    QTest::newRow("stops at the first CR") << QByteArray("R 023\r4E\rxyz") << QByteArray("4E");
    // The same text without its CR gives another sum, so the CR is part of what is summed.
    QTest::newRow("no CR") << QByteArray("R 023") << QByteArray("43");
    QTest::newRow("8-bit code") << QByteArray("\xb5\r") << QByteArray("B8");
}

void TstMeterEmulator::checksumKnownAnswers() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, checksum);
    QCOMPARE(MeterEmulator::lineChecksum(bytes), checksum);
}

void TstMeterEmulator::repliesOnTheWire_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    // The request's "023" comes back as "23".
    QTest::newRow("read, leading zeros dropped") << "R 023"
                                                 << "R 23 KX4B V2.10";
    QTest::newRow("read, plain number") << "R 59"
                                        << "R 59 KX4B";
    QTest::newRow("set, leading zeros dropped") << "S 024 user-42"
                                                << "S 24 1";
    QTest::newRow("access level") << "R 017"
                                  << "R 17 0";
    // At access level 0 the set is refused, and the reply carries the value the meter still holds.
    QTest::newRow("refused set holds value") << "S 022 5"
                                             << "S 22 0";
}

void TstMeterEmulator::repliesOnTheWire() {
    QFETCH(QString, request);
    QFETCH(QString, reply);
    const QByteArray got = client_.ask(request);
    QCOMPARE(got, Client::frame(reply));
    // receivedLines keeps the request text without its CR and checksum.
    QCOMPARE(emu_->receivedLines(), QStringList{request});
}

void TstMeterEmulator::requestsTheMeterIgnores_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("wrong checksum") << QByteArray("R 023\r4F");
    QTest::newRow("lower-case checksum") << QByteArray("S 57 2\r6e");
    QTest::newRow("no checksum") << QByteArray("R 023\r");
    QTest::newRow("bad form") << Client::frame(QStringLiteral("R023"));
    QTest::newRow("number above 300") << Client::frame(QStringLiteral("R 301"));
    // "S 034 " is 6 characters, and 25 more make 31.
    QTest::newRow("31 characters") << Client::frame(QStringLiteral("S 034 ") + QString(25, 'x'));
    QTest::newRow("garbage") << QByteArray("\x01\x02zz\r\x7f\x7f");
}

void TstMeterEmulator::requestsTheMeterIgnores() {
    QFETCH(QByteArray, bytes);
    QVERIFY(client_.send(bytes));
    // On the virtual clock the 80 ms pass at once, so the test checks silence without real
    // waiting.
    QCOMPARE(client_.collect(80, nullptr), QByteArray());
    // The meter is not stuck: the next good request is answered.
    QCOMPARE(client_.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 0")));
}

void TstMeterEmulator::actionsOnTheWire() {
    MeterModel &m = emu_->model();
    // Without a login, setting 57 to 2 is answered with 0 and the total stays above 1000. After
    // the user login the same request is echoed and the total drops below 1.
    QCOMPARE(client_.ask(QStringLiteral("S 57 2")), Client::frame(QStringLiteral("S 57 0")));
    QVERIFY(m.totalNow() > 1000);  // refused without a login
    QCOMPARE(client_.ask(QStringLiteral("S 024 user-42")), Client::frame(QStringLiteral("S 24 1")));
    QCOMPARE(client_.ask(QStringLiteral("S 57 2")), Client::frame(QStringLiteral("S 57 2")));
    QVERIFY(m.totalNow() < 1);
    QCOMPARE(client_.ask(QStringLiteral("S 57 3")), Client::frame(QStringLiteral("S 57 3")));
    QCOMPARE(client_.ask(QStringLiteral("R 106")), Client::frame(QStringLiteral("R 106 256")));
    QCOMPARE(client_.ask(QStringLiteral("S 57 4")), Client::frame(QStringLiteral("S 57 4")));
    QCOMPARE(client_.ask(QStringLiteral("R 106")), Client::frame(QStringLiteral("R 106 0")));
    // After the reply "S 24 0", setting 57 to 3 is answered with the held 4, and the model reports
    // its simulation stopped.
    QCOMPARE(client_.ask(QStringLiteral("S 24 ?")), Client::frame(QStringLiteral("S 24 0")));
    QCOMPARE(client_.ask(QStringLiteral("S 57 3")), Client::frame(QStringLiteral("S 57 4")));
    QVERIFY(!m.simulationRunning());
}

void TstMeterEmulator::faults_data() {
    // Every row asks "R 022"; the right reply is "R 22 0" with checksum 6F.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("text");   // what comes before the CR; empty: nothing comes
    QTest::addColumn<int>("checksum");      // 0 right, 1 wrong, 2 right in lower case
    QTest::addColumn<QByteArray>("after");  // what follows the checksum
    QTest::newRow("no reply") << int(Fault::NoReply) << QByteArray() << 0 << QByteArray();
    QTest::newRow("bad checksum") << int(Fault::BadChecksum) << QByteArray("R 22 0") << 1
                                  << QByteArray();
    QTest::newRow("lower-case checksum")
        << int(Fault::LowerCaseChecksum) << QByteArray("R 22 0") << 2 << QByteArray();
    QTest::newRow("wrong verb") << int(Fault::WrongVerb) << QByteArray("S 22 0") << 0
                                << QByteArray();
    QTest::newRow("wrong number") << int(Fault::WrongNumber) << QByteArray("R 23 0") << 0
                                  << QByteArray();
    QTest::newRow("no second blank")
        << int(Fault::NoSecondBlank) << QByteArray("R 220") << 0 << QByteArray();
    // 28 '#' characters go after the real text and before the CR.
    QTest::newRow("over-long") << int(Fault::OverLong) << QByteArray("R 22 0") + QByteArray(28, '#')
                               << 0 << QByteArray();
    QTest::newRow("split reply") << int(Fault::SplitReply) << QByteArray("R 22 0") << 0
                                 << QByteArray();
    QTest::newRow("trailing garbage")
        << int(Fault::TrailingGarbage) << QByteArray("R 22 0") << 0 << QByteArray("ZZ");
    QTest::newRow("not a number") << int(Fault::NaN) << QByteArray("R 22 NaN") << 0 << QByteArray();
}

void TstMeterEmulator::faults() {
    QFETCH(int, fault);
    QFETCH(QByteArray, text);
    QFETCH(int, checksum);
    QFETCH(QByteArray, after);
    FaultRule rule;
    rule.fault = static_cast<Fault>(fault);
    emu_->addFault(rule);
    QVERIFY(client_.send(Client::frame(QStringLiteral("R 022"))));
    int chunks = 0;
    // Wait long enough for a split reply and for anything trailing.
    const QByteArray got = client_.collect(120, nullptr, &chunks);
    if (text.isEmpty()) {
        QCOMPARE(got, QByteArray());
    } else {
        const QByteArray line = text + '\r';
        QVERIFY2(got.startsWith(line), got.constData());
        const QByteArray right = MeterEmulator::lineChecksum(line);
        // The two bytes right after the CR; the rest of the row's check compares what follows
        // them.
        const QByteArray cs = got.mid(line.size(), 2);
        if (checksum == 0)
            QCOMPARE(cs, right);
        else if (checksum == 1)
            QVERIFY(cs != right && cs.toUpper() != right && cs == cs.toUpper());
        else
            QVERIFY(cs == right.toLower() && cs != right);  // the row shows a real difference
        // The remainder must equal after exactly, so any extra byte fails the row.
        QCOMPARE(got.mid(line.size() + 2), after);
    }
    if (rule.fault == Fault::SplitReply)
        QVERIFY2(chunks >= 2, qPrintable(QString::number(chunks)));
    // The fault touched only the wire: the meter still holds its value.
    QCOMPARE(emu_->model().param(22), QStringLiteral("0"));
}

void TstMeterEmulator::faultEveryNthForOneParameter() {
    FaultRule rule;
    rule.fault = Fault::NoReply;
    // The count runs only over requests for parameter 22. "R 023" requests in between are always
    // answered and do not advance it, so the 2nd and 4th "R 022" go unanswered.
    rule.everyNth = 2;
    rule.param = 22;
    emu_->addFault(rule);
    const QByteArray r22 = Client::frame(QStringLiteral("R 22 0"));
    const QByteArray r23 = Client::frame(QStringLiteral("R 23 KX4B V2.10"));
    QCOMPARE(client_.ask(QStringLiteral("R 022")), r22);
    QCOMPARE(client_.ask(QStringLiteral("R 023")), r23);
    // The shorter 80 ms timeout limits the wait for a reply that should not come.
    QCOMPARE(client_.ask(QStringLiteral("R 022"), true, 80), QByteArray());
    QCOMPARE(client_.ask(QStringLiteral("R 023")), r23);
    QCOMPARE(client_.ask(QStringLiteral("R 022")), r22);
    QCOMPARE(client_.ask(QStringLiteral("R 022"), true, 80), QByteArray());
    emu_->clearFaults();
    QCOMPARE(client_.ask(QStringLiteral("R 022")), r22);

    // A late reply comes after its time, not before.
    rule = FaultRule{};
    rule.fault = Fault::LateReply;
    rule.lateMs = 120;
    emu_->addFault(rule);
    const qint64 t = monotonicMs();
    QVERIFY(client_.send(Client::frame(QStringLiteral("R 022"))));
    // The 400 ms timeout leaves room past the 120 ms; the elapsed time checked next must not be
    // below it.
    QCOMPARE(client_.collect(400, Client::complete(true)), r22);
    QVERIFY2(monotonicMs() - t >= 120, qPrintable(QString::number(monotonicMs() - t)));
}

// A rule for one verb leaves the other's requests of the parameter answered;
// an unanswered set is still taken.
void TstMeterEmulator::faultForOneVerb() {
    // Raising the access level lets "S 22" take effect; at level 0 it is refused, as the known
    // replies show.
    emu_->model().setAccessLevel(kLevelUser);
    FaultRule rule;
    rule.fault = Fault::NoReply;
    rule.param = 22;
    rule.verb = 'R';
    emu_->addFault(rule);
    QCOMPARE(client_.ask(QStringLiteral("S 22 1")), Client::frame(QStringLiteral("S 22 1")));
    QCOMPARE(client_.ask(QStringLiteral("R 022"), true, 80), QByteArray());
    QCOMPARE(client_.ask(QStringLiteral("R 023")),
             Client::frame(QStringLiteral("R 23 KX4B V2.10")));
    // The set was answered and applied even while reads of 22 went silent.
    QCOMPARE(emu_->model().param(22), QStringLiteral("1"));
    emu_->clearFaults();
    rule.verb = 'S';
    emu_->addFault(rule);
    // The set gets no reply, yet the read that follows shows it took effect.
    QCOMPARE(client_.ask(QStringLiteral("S 22 2"), true, 80), QByteArray());
    QCOMPARE(client_.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 2")));
}

void TstMeterEmulator::newRequestDropsPendingReply() {
    // The meter answers one request at a time: a request that comes while a
    // late reply is still due replaces it, so a retry never receives the
    // answer to the attempt before it.
    FaultRule rule;
    rule.fault = Fault::LateReply;
    rule.lateMs = 150;
    emu_->addFault(rule);
    QVERIFY(client_.send(Client::frame(QStringLiteral("R 022"))));
    // 100 ms is short of the 150 ms delay, so nothing has come yet.
    QCOMPARE(client_.collect(100, Client::complete(true)), QByteArray());
    QVERIFY(client_.send(Client::frame(QStringLiteral("R 023"))));
    const QByteArray got = client_.collect(300, nullptr);
    // Only the second request's reply arrives within 300 ms; the one due for "R 022" is gone.
    QCOMPARE(got, Client::frame(QStringLiteral("R 23 KX4B V2.10")));
}

void TstMeterEmulator::checksumOff() {
    emu_->setChecksumEnabled(false);
    // With checksum off, the request carries none and the reply ends at its CR.
    QVERIFY(client_.send(Client::frame(QStringLiteral("R 023"), false)));
    QCOMPARE(client_.collect(80, nullptr), QByteArray("R 23 KX4B V2.10\r"));
    // A faulted checksum does not exist without checksum.
    FaultRule rule;
    rule.fault = Fault::BadChecksum;
    emu_->addFault(rule);
    // The BadChecksum rule has nothing to alter once checksums are off, so the reply stays plain.
    QCOMPARE(client_.ask(QStringLiteral("S 024 fac-7731"), false), QByteArray("S 24 3\r"));
}

void TstMeterEmulator::clientReopens() {
    QCOMPARE(client_.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 0")));
    client_.close();
    QVERIFY(client_.open(link_));
    QCOMPARE(client_.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 0")));
}

void TstMeterEmulator::unplugAndComeBack() {
    QSignalSpy plugged(emu_.get(), &MeterEmulator::pluggedChanged);
    // The emulator keeps running while the link is gone and returns on its own after 60 ms.
    emu_->unplug(60);
    QVERIFY(!emu_->isPlugged());
    QVERIFY(emu_->isRunning());
    QVERIFY(!linkExists(link_));
    // The program's open device is dead now.
    client_.send(Client::frame(QStringLiteral("R 022")));
    QCOMPARE(client_.collect(30, nullptr), QByteArray());
    QVERIFY(client_.hungUp());
    // The link comes back pointing at the emulator's current slave device. The spy counts two
    // changes: the unplug and the return.
    QVERIFY(pumpUntil([&] { return emu_->isPlugged(); }, 2000));
    QVERIFY(linkExists(link_));
    QCOMPARE(QFileInfo(link_).symLinkTarget(), emu_->slaveDevice());
    QCOMPARE(plugged.size(), 2);
    QVERIFY(client_.open(link_));
    QCOMPARE(client_.ask(QStringLiteral("R 023")),
             Client::frame(QStringLiteral("R 23 KX4B V2.10")));

    // Away until plugged in by hand.
    emu_->unplug();
    QVERIFY(!pumpUntil([&] { return linkExists(link_); }, 50));
    emu_->plugIn();
    // plugIn restores the link at once, without pumping.
    QVERIFY(linkExists(link_));
    QVERIFY(client_.open(link_));
    QCOMPARE(client_.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 0")));
}

// A test that pulls the cable when it sees a request does so from inside the
// emulator's own receive notification: the request is lost with the cable,
// nothing is answered on the next line, and the meter comes back working.
void TstMeterEmulator::unplugFromAHandler_data() {
    QTest::addColumn<bool>("stopInstead");
    QTest::newRow("unplug") << false;
    QTest::newRow("stop") << true;
}

void TstMeterEmulator::unplugFromAHandler() {
    QFETCH(bool, stopInstead);
    bool pulled = false;
    // The handler runs inside the emulator's receive notification and acts only on the first login
    // line, guarded by pulled.
    connect(emu_.get(), &MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (line == QLatin1String("S 024 user-42") && !pulled) {
            pulled = true;
            if (stopInstead)
                emu_->stop();
            else
                emu_->unplug(-1);
        }
    });
    QSignalSpy replies(emu_.get(), &MeterEmulator::replySent);
    QVERIFY(client_.send(Client::frame(QStringLiteral("S 024 user-42"))));
    QVERIFY(pumpUntil([&] { return pulled; }, 2000));
    // The bytes collected are ignored; the call waits for the hang-up of the dead device.
    client_.collect(30, nullptr);
    QVERIFY(client_.hungUp());
    QCOMPARE(replies.size(), 0);
    // The login line was received but never applied.
    QCOMPARE(emu_->model().accessLevel(), int(kLevelNone));  // the request never took effect
    QVERIFY(!linkExists(link_));

    // After stop the emulator needs a new start with the link; after unplug(-1), plugIn brings it
    // back.
    if (stopInstead)
        QVERIFY(emu_->start(link_));
    else
        emu_->plugIn();
    QVERIFY(client_.open(link_));
    QCOMPARE(client_.ask(QStringLiteral("R 017")), Client::frame(QStringLiteral("R 17 0")));
    // Exactly one reply in all, the one for "R 017"; the lost login never got one.
    QCOMPARE(replies.size(), 1);
}

void TstMeterEmulator::staleLinkReplaced() {
    const QString stale = dir_.filePath(QStringLiteral("stale"));
    // A symlink to a path that does not exist stands in the way; start replaces it with a link to
    // its own device.
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/pts/99"), stale));
    MeterEmulator other;
    QVERIFY(other.start(stale));
    QCOMPARE(QFileInfo(stale).symLinkTarget(), other.slaveDevice());
    other.stop();
    QVERIFY(!linkExists(stale));
    // A real file at the link's place is never replaced.
    const QString file = dir_.filePath(QStringLiteral("file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A regular file at the path makes start fail and is left as it was.
    QVERIFY(!other.start(file));
    QVERIFY(QFileInfo(file).isFile());
    // Without a link the device itself is the path.
    QVERIFY(other.start());
    QCOMPARE(other.devicePath(), other.slaveDevice());
    QVERIFY(other.devicePath().startsWith(QLatin1String("/dev/")));
}

// A second emulator started on the same link takes it over; the first one,
// when it stops or is unplugged, leaves the second's link in place.
void TstMeterEmulator::linkTakenOverIsLeftAlone() {
    MeterEmulator second(Preset::KX5);
    QVERIFY(second.start(link_));
    QCOMPARE(QFileInfo(link_).symLinkTarget(), second.slaveDevice());
    // The first emulator's unplug finds the link pointing elsewhere and leaves it.
    emu_->unplug(-1);
    QVERIFY(linkExists(link_));
    emu_->plugIn();  // takes the link back
    QCOMPARE(QFileInfo(link_).symLinkTarget(), emu_->slaveDevice());
    // Starting the second again takes the link over once more, so stopping the first must leave it
    // alone.
    QVERIFY(second.start(link_));
    emu_->stop();
    QCOMPARE(QFileInfo(link_).symLinkTarget(), second.slaveDevice());
    QVERIFY(client_.open(link_));
    // "R 59 KX5" proves the client reached the second emulator through the link.
    QCOMPARE(client_.ask(QStringLiteral("R 059")), Client::frame(QStringLiteral("R 59 KX5")));
    client_.close();
    second.stop();
    QVERIFY(!linkExists(link_));
}

void TstMeterEmulator::pacing_data() {
    QTest::addColumn<bool>("at9600");
    QTest::addColumn<int>("turnaround");
    QTest::addColumn<int>("atLeastMs");
    // "R 023<CR>4E" is 8 characters, "R 23 KX4B V2.10<CR>50" 18: about 27 ms at 9600 baud.
    QTest::newRow("9600 baud") << true << 0 << 24;
    // With pacing at 9600 off, only the 40 ms turnaround counts, and 38 allows for the clock's
    // rounding. The "both" row adds the two: 24 + 40 = 64.
    QTest::newRow("turnaround") << false << 40 << 38;
    QTest::newRow("both") << true << 40 << 64;
}

void TstMeterEmulator::pacing() {
    QFETCH(bool, at9600);
    QFETCH(int, turnaround);
    QFETCH(int, atLeastMs);
    emu_->setPacing(at9600, turnaround);
    const qint64 t = monotonicMs();
    int chunks = 0;
    QVERIFY(client_.send(Client::frame(QStringLiteral("R 023"))));
    const QByteArray got = client_.collect(500, Client::complete(true), &chunks);
    const qint64 took = monotonicMs() - t;
    QCOMPARE(got, Client::frame(QStringLiteral("R 23 KX4B V2.10")));
    // The window is at most 5 ms wide, which only a virtual clock can hold to.
    QVERIFY2(took >= atLeastMs && took <= atLeastMs + 5, qPrintable(QString::number(took)));
    if (at9600)
        QVERIFY(chunks >= 2);  // written as the characters fall due
}

void TstMeterEmulator::requestLogAndFile() {
    const QString file = dir_.filePath(QStringLiteral("requests.log"));
    emu_->setLogFile(file);
    QSignalSpy lines(emu_.get(), &MeterEmulator::lineReceived);
    QSignalSpy replies(emu_.get(), &MeterEmulator::replySent);
    client_.ask(QStringLiteral("R 023"));
    // "00" is not the right checksum, so this request gets no reply. It still appears in
    // receivedLines, emits lineReceived and is logged.
    client_.send("R 022\r00");
    client_.collect(60, nullptr);
    const QStringList log = emu_->requestLog();
    QCOMPARE(log.size(), 3);
    // Each entry starts with a time as hh:mm:ss.mmm and a space.
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
    for (const QString &entry : log)
        QVERIFY2(stamp.match(entry).hasMatch(), qPrintable(entry));
    QVERIFY(log[0].endsWith(QLatin1String(" RX R 023<CR>4E")));
    QVERIFY(log[1].endsWith(QLatin1String(" TX R 23 KX4B V2.10<CR>50")));
    QVERIFY(log[2].contains(QLatin1String(" RX R 022<CR>00 ")));
    QCOMPARE(emu_->receivedLines(), (QStringList{"R 023", "R 022"}));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0][0].toString(), QStringLiteral("R 23 KX4B V2.10"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds the same entries, one per line, each ending with a newline.
    QCOMPARE(QString::fromUtf8(f.readAll()), log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    emu_->clearLog();
    QVERIFY(emu_->requestLog().isEmpty() && emu_->receivedLines().isEmpty());

    // Passwords reach the file only as asterisks, their checksums too; the
    // log in memory keeps the exact wire text for the tests.
    f.close();
    // The file is emptied so the checks below see only the new entries.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    client_.ask(QStringLiteral("S 024 secret"));
    client_.ask(QStringLiteral("R 42"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString onDisk = QString::fromUtf8(f.readAll());
    QVERIFY2(!onDisk.contains(QLatin1String("secret")), qPrintable(onDisk));
    // The six-letter password becomes six asterisks and its checksum two.
    QVERIFY2(onDisk.contains(QLatin1String(" RX S 024 ******<CR>**")), qPrintable(onDisk));
    // The login reply's value is masked too.
    QVERIFY2(onDisk.contains(QLatin1String(" TX S 24 *<CR>**")), qPrintable(onDisk));
    QVERIFY2(onDisk.contains(QLatin1String(" RX R 42<CR>")), qPrintable(onDisk));
    const QString param42 = emu_->model().param(42);
    QVERIFY(!param42.trimmed().isEmpty());
    // The reply to "R 42" does not show the model's value on disk either.
    QVERIFY2(!onDisk.contains(QLatin1String(" TX R 42 ") + param42), qPrintable(onDisk));
    // The in-memory log still holds the password as sent.
    QVERIFY(emu_->requestLog().join(QLatin1Char('\n')).contains(QLatin1String("S 024 secret")));
}

void TstMeterEmulator::parseFault_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("everyNth");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("lateMs");
    // Defaults when a spec leaves fields out: every request (1), any parameter (-1) and 150 ms
    // late.
    QTest::newRow("name") << "no-reply" << true << int(Fault::NoReply) << 1 << -1 << 150;
    QTest::newRow("enum spelling")
        << "LowerCaseChecksum" << true << int(Fault::LowerCaseChecksum) << 1 << -1 << 150;
    QTest::newRow("every 3rd") << "nan:3" << true << int(Fault::NaN) << 3 << -1 << 150;
    QTest::newRow("one parameter")
        << "wrong-number:1:23" << true << int(Fault::WrongNumber) << 1 << 23 << 150;
    // An empty third field keeps the parameter at -1 while the fourth sets the late time.
    QTest::newRow("late time") << "late-reply:2::400" << true << int(Fault::LateReply) << 2 << -1
                               << 400;
    QTest::newRow("unknown") << "slow" << false << 0 << 0 << 0 << 0;
    // "none" is refused like an unknown name.
    QTest::newRow("none") << "none" << false << 0 << 0 << 0 << 0;
    QTest::newRow("every 0th") << "nan:0" << false << 0 << 0 << 0 << 0;
    // 301 is refused as a parameter, the same limit as the request numbers the meter ignores above
    // 300.
    QTest::newRow("parameter 301") << "nan:1:301" << false << 0 << 0 << 0 << 0;
    QTest::newRow("not a number") << "nan:x" << false << 0 << 0 << 0 << 0;
}

void TstMeterEmulator::parseFault() {
    QFETCH(QString, spec);
    QFETCH(bool, ok);
    FaultRule rule;
    QCOMPARE(MeterEmulator::parseFault(spec, &rule), ok);
    if (!ok)
        return;
    QFETCH(int, fault);
    QFETCH(int, everyNth);
    QFETCH(int, param);
    QFETCH(int, lateMs);
    QCOMPARE(int(rule.fault), fault);
    QCOMPARE(rule.everyNth, everyNth);
    QCOMPARE(rule.param, param);
    QCOMPARE(rule.lateMs, lateMs);
    // Every listed name parses back to its fault.
    for (const QString &name : MeterEmulator::faultNames()) {
        FaultRule r;
        QVERIFY(MeterEmulator::parseFault(name, &r));
        QCOMPARE(MeterEmulator::faultName(r.fault), name);
    }
}

void TstMeterEmulator::program() {
    // The process keeps real time, so this test's own waits must too while the hold lasts.
    const ClockHold realTime;  // the program runs in real time, in a process of its own
    const QString link = dir_.filePath(QStringLiteral("program-link"));
    QProcess p;
    p.setProgram(QStringLiteral(KX4_EMULATOR_PATH));
    p.setArguments({"--link", link, "--preset", "kx5", "--factory-code", "fac-7731", "--param",
                    "22=3", "--param", "34=SN 77", "--fault", "no-reply:1:59", "--back-after",
                    "100", "--senq-seconds", "0.3"});
    p.start();
    QVERIFY(p.waitForStarted());
    // The link is made by the other process and no event reports it, so the test polls.
    QVERIFY(pollUntil([&] { return linkExists(link); }, 5000));
    Client c;
    QVERIFY(c.open(link));
    QCOMPARE(c.ask(QStringLiteral("R 023")), Client::frame(QStringLiteral("R 23 KX5 V3.10")));
    QCOMPARE(c.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 3")));
    QCOMPARE(c.ask(QStringLiteral("R 034")), Client::frame(QStringLiteral("R 34 SN 77")));
    // The "no-reply:1:59" fault silences every read of 59.
    QCOMPARE(c.ask(QStringLiteral("R 059"), true, 80), QByteArray());
    QCOMPARE(c.ask(QStringLiteral("S 024 fac-7731")), Client::frame(QStringLiteral("S 24 3")));
    // The SEN-Q verify keeps the meter busy for the time given.
    QCOMPARE(c.ask(QStringLiteral("S 57 161")), Client::frame(QStringLiteral("S 57 161")));
    QCOMPARE(c.ask(QStringLiteral("R 106")), Client::frame(QStringLiteral("R 106 4096")));
    QVERIFY(pollUntil(
        [&] { return c.ask(QStringLiteral("R 106")) == Client::frame(QStringLiteral("R 106 0")); },
        3000));

    ::kill(pid_t(p.processId()), SIGUSR1);
    QVERIFY(pollUntil([&] { return !linkExists(link); }, 2000));
    QVERIFY(pollUntil([&] { return linkExists(link); }, 2000));
    QVERIFY(c.open(link));
    QCOMPARE(c.ask(QStringLiteral("R 022")), Client::frame(QStringLiteral("R 22 3")));

    p.terminate();  // SIGTERM
    QVERIFY(p.waitForFinished(5000));
    // SIGTERM must end the program normally with code 0 and remove its link.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!linkExists(link));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.contains(QLatin1String("link: ") + link), qPrintable(out));
    // Two device lines: one for the start and one for the return after SIGUSR1.
    QVERIFY2(out.count(QLatin1String("device: /dev/")) == 2, qPrintable(out));

    // A bad option ends the program with a message instead of serving.
    for (const QStringList &option :
         {QStringList{"--fault", "slow"}, QStringList{"--senq-seconds", "soon"}}) {
        QProcess bad;
        bad.start(QStringLiteral(KX4_EMULATOR_PATH), QStringList{"--link", link} + option);
        QVERIFY(bad.waitForFinished(5000));
        // A bad value ends the program with a nonzero code before any link is made.
        QVERIFY(bad.exitCode() != 0);
        QVERIFY(!linkExists(link));
    }
}

QTEST_GUILESS_MAIN(TstMeterEmulator)
#include "tst_meter_emulator.moc"
