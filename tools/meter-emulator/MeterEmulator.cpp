/*
 * Emulates the meter on a pseudo-terminal, with faults that can be switched on per request. Bytes
 * read collect in rx, and takeLines cuts out CR-ended requests with their two checksum characters.
 * onRawLine checks the checksum and, when paced, holds the request for its 9600-baud transfer
 * time; process then takes the MeterModel's reply, alters it by the matching fault rules and
 * passes the bytes to schedule, after which writeDue writes each byte once its due time passes.
 * Four single-shot timers drive the idle drop, paced arrival, paced writing and the return after
 * an unplug, and generation lets a lineReceived handler unplug or stop mid-line.
 */
#include "MeterEmulator.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QVector>

#include <cmath>

#include "MeterModel.h"
#include "PseudoTerminal.h"
#include "platform/Clock.h"

namespace kestiva::emu {

namespace {

// One character is 10 bits, so about 1.0417 ms at 9600 baud; a 12-byte request therefore arrives
// ceil(12.5) = 13 ms after its first byte.
constexpr double kMsPerChar9600 = 10.0 * 1000.0 / 9600.0;  // start, 8 data, stop bit
constexpr int kRxIdleDiscardMs = 40;  // a partial request older than this is dropped
constexpr int kSplitGapMs = 10;       // pause between the pieces of a split reply
// OverLong pads the reply text with # up to this many characters, before the CR and checksum.
constexpr int kOverLongChars = 34;
// A buffer longer than this with no CR is logged and cleared.
constexpr int kMaxRxBuffer = 512;

// Names used by parseFault, faultName and faultNames; parseFault compares them without hyphens,
// underscores or case.
const struct {
    Fault fault;
    const char *name;
} kFaultNames[] = {
    {Fault::None, "none"},
    {Fault::NoReply, "no-reply"},
    {Fault::LateReply, "late-reply"},
    {Fault::BadChecksum, "bad-checksum"},
    {Fault::LowerCaseChecksum, "lower-case-checksum"},
    {Fault::WrongVerb, "wrong-verb"},
    {Fault::WrongNumber, "wrong-number"},
    {Fault::NoSecondBlank, "no-second-blank"},
    {Fault::OverLong, "over-long"},
    {Fault::SplitReply, "split-reply"},
    {Fault::TrailingGarbage, "trailing-garbage"},
    {Fault::NaN, "nan"},
    {Fault::LongReply, "long-reply"},
    {Fault::SilentAfter, "silent-after"},
};

// Makes "late-reply", "LateReply" and "late_reply" all compare equal to "latereply".
QString squash(QString s) {
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('_'));
    return s.toLower();
}

// A log entry with the value of every parameter 24 or 42 line, and the two
// checksum characters after its CR, written as asterisks.
QString maskPasswords(const QString &entry) {
    // Matches R or S, a blank, 24 or 42 with any leading zeros, a blank, the value up to the next
    // '<', and up to two characters after <CR>. Only groups 3 and 4 are replaced, so "R 024
    // abc<CR>1F" becomes "R 024 ***<CR>**".
    static const QRegularExpression line(
        QStringLiteral("\\b([RS]) 0*(24|42) ([^<]*)(?:<CR>(.{0,2}))?"));
    QString out = entry;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = line.match(out, from);
        if (!m.hasMatch())
            break;
        for (int group : {3, 4}) {
            if (m.capturedLength(group) > 0)
                out.replace(m.capturedStart(group), m.capturedLength(group),
                            QString(m.capturedLength(group), QLatin1Char('*')));
        }
        // Continues after the whole match, so an entry with several such lines is masked
        // throughout.
        from = m.capturedEnd(0);
    }
    return out;
}

int requestNumber(const QString &line) {
    // "R 023..." -> 23; -1 when the line has no number at its place.
    int n = 0;
    int digits = 0;
    // Digits are read from index 2, after the verb and its blank: "R 023" gives 23 and "R X" gives
    // -1.
    for (int i = 2; i < line.size() && line[i].isDigit(); ++i, ++digits)
        n = n * 10 + line[i].digitValue();
    return digits ? n : -1;
}

}  // namespace

struct MeterEmulator::Impl {
    explicit Impl(MeterEmulator *owner, Preset preset) : q(owner), model(preset) {}

    MeterEmulator *q;
    MeterModel model;

    QString linkPath;
    PseudoTerminal pty;
    int generation = 0;  // counts pseudo-terminals opened and closed
    bool running = false;
    bool plugged = false;

    // Pacing and delays are on the program's one clock.
    platform::ClockTimer plugTimer;    // coming back after an unplug
    platform::ClockTimer idleTimer;    // drops a partial request
    platform::ClockTimer arriveTimer;  // paced arrival of a request
    platform::ClockTimer writeTimer;   // timed writing of a reply
    static qint64 nowMs() { return platform::monotonicMs(); }

    QByteArray rx;
    // When the first byte of the current partial request arrived, or -1 while rx is empty; paced
    // arrival counts from it.
    qint64 rxFirstAt = -1;

    // These three vectors run in parallel, one entry per rule added: the rule, how many matching
    // replies it has counted, and when it was added.
    QVector<FaultRule> faults;
    QVector<int> faultCounts;
    QVector<qint64> faultAddedAt;
    bool checksum = true;
    bool paced = false;
    int turnaroundMs = 0;

    QStringList log;
    QStringList lines;
    QString logFile;

    // A request waiting for its paced arrival.
    bool incomingPending = false;
    QString incomingLine;
    qint64 incomingReadyAt = 0;

    // The reply being written: each byte with its due time (ms after outStart).
    QByteArray outBytes;
    // Due time of each byte in outBytes, in ms after outStart; outPos is the first byte not yet
    // written.
    QVector<double> outDue;
    int outPos = 0;
    qint64 outStart = 0;
    QString outLine;

    void addLog(const QString &dir, const QString &text) {
        const QString entry = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
                              QLatin1Char(' ') + dir + QLatin1Char(' ') + text;
        log << entry;
        if (!logFile.isEmpty()) {
            // The file may be read by anyone who can see the folder: passwords
            // (parameters 24 and 42) and their checksums go there as asterisks.
            QFile f(logFile);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                f.write(maskPasswords(entry).toUtf8() + '\n');
        }
    }

    // Each open and each close changes generation, which onRawLine compares across lineReceived.
    bool openPty() {
        if (!pty.open(q, [this] { onReadable(); }))
            return false;
        ++generation;
        return true;
    }

    void closePty() {
        // An unplug may come from a handler of lineReceived, that is from
        // inside the notifier's own signal: PseudoTerminal deletes it later.
        pty.close();
        ++generation;
        resetWire();
    }

    void resetWire() {
        rx.clear();
        rxFirstAt = -1;
        idleTimer.stop();
        arriveTimer.stop();
        incomingPending = false;
        dropReply(QString());
    }

    bool makeLink() { return pty.makeLink(linkPath); }

    // Removes the link only while it is still the one this emulator made: a
    // second emulator that took the same path over keeps its link.
    void removeLink() { pty.removeLink(); }

    // Opens the terminal and makes the link; if the link fails, the terminal is closed again and
    // plugged stays false.
    bool plug() {
        if (!openPty())
            return false;
        if (!makeLink()) {
            closePty();
            return false;
        }
        plugged = true;
        return true;
    }

    void onReadable() {
        QByteArray got;
        pty.readAvailable(&got);  // end of file or an error: it stops listening
        if (!got.isEmpty()) {
            if (rx.isEmpty())
                rxFirstAt = nowMs();
            rx.append(got);
        }
        // Restarted on every read, so a partial request is dropped 40 ms after its last byte
        // rather than its first.
        idleTimer.start(kRxIdleDiscardMs);
        takeLines();
    }

    void takeLines() {
        for (;;) {
            const int cr = int(rx.indexOf('\r'));
            if (cr < 0) {
                if (rx.size() > kMaxRxBuffer) {
                    addLog(QStringLiteral("RX"), wireText(rx) + QLatin1String(" [ignored: no CR]"));
                    rx.clear();
                }
                break;
            }
            // With checksums on, a request is complete only once the two characters after its CR
            // are there too: "R 23\r" plus checksum needs 7 bytes.
            const int need = cr + 1 + (checksum ? 2 : 0);
            if (rx.size() < need)
                break;
            const QByteArray raw = rx.left(need);
            rx.remove(0, need);
            const qint64 firstAt = rxFirstAt;
            // Bytes left over belong to the next request and are timed from now.
            rxFirstAt = rx.isEmpty() ? -1 : nowMs();
            onRawLine(raw, cr, firstAt);
        }
        if (rx.isEmpty())
            idleTimer.stop();
    }

    // On idle timeout, a request that has its CR but not its checksum still reaches lineReceived
    // and receivedLines. The whole buffer is then logged as incomplete and discarded.
    void onIdle() {
        if (rx.isEmpty())
            return;
        const int cr = int(rx.indexOf('\r'));
        if (cr >= 0) {
            const QString line = QString::fromLatin1(rx.left(cr));
            lines << line;
            emit q->lineReceived(line);
        }
        addLog(QStringLiteral("RX"), wireText(rx) + QLatin1String(" [ignored: incomplete]"));
        rx.clear();
        rxFirstAt = -1;
    }

    void onRawLine(const QByteArray &raw, int cr, qint64 firstAt) {
        const QString line = QString::fromLatin1(raw.left(cr));
        lines << line;
        const int openedAt = generation;
        emit q->lineReceived(line);
        if (generation != openedAt)
            return;  // unplugged or stopped by a handler: the line is lost with the cable
        // lineChecksum stops at the CR, so raw.left(cr + 1) gives the value that the two bytes
        // after the CR must equal.
        if (checksum && raw.mid(cr + 1, 2) != lineChecksum(raw.left(cr + 1))) {
            addLog(QStringLiteral("RX"), wireText(raw) + QLatin1String(" [ignored: checksum]"));
            return;
        }
        addLog(QStringLiteral("RX"), wireText(raw));
        // The meter answers one request at a time: a new request drops a
        // reply that has not gone out completely.
        dropReply(QStringLiteral("new request"));
        incomingPending = false;
        arriveTimer.stop();
        qint64 readyAt = nowMs();
        // When paced, the request counts as arrived once all its characters could have crossed at
        // 9600 baud from its first byte. A 7-byte request first seen at 100 ms is ready at 100 +
        // ceil(7.29) = 108 ms.
        if (paced && firstAt >= 0)
            readyAt = firstAt + qint64(std::ceil(raw.size() * kMsPerChar9600));
        const qint64 wait = readyAt - nowMs();
        if (wait > 0) {
            incomingPending = true;
            incomingLine = line;
            incomingReadyAt = readyAt;
            arriveTimer.start(int(wait));
            return;
        }
        process(line);
    }

    // If the timer fires before the ready time, it waits again. A newer request or resetWire
    // clears incomingPending, so a stale firing does nothing.
    void onArrived() {
        if (!incomingPending)
            return;
        const qint64 wait = incomingReadyAt - nowMs();
        if (wait > 0) {
            arriveTimer.start(int(wait));
            return;
        }
        incomingPending = false;
        process(incomingLine);
    }

    // An empty reply from the model means no answer. A rule applies only when its param matches
    // the request number (param below 0 matches any) and its verb matches the first character (0
    // matches any). Several rules can act on one reply, in the order they were added.
    void process(const QString &line) {
        QString reply = model.handleRequest(line);
        if (reply.isEmpty()) {
            addLog(QStringLiteral("--"), QLatin1String("no reply to ") + line);
            return;
        }
        const int n = requestNumber(line);
        bool send = true;
        bool split = false;
        bool badChecksum = false;
        bool lowerChecksum = false;
        bool garbage = false;
        int delayMs = turnaroundMs;
        for (int i = 0; i < faults.size(); ++i) {
            const FaultRule &rule = faults[i];
            if (rule.fault == Fault::None || (rule.param >= 0 && rule.param != n) ||
                (rule.verb != 0 && !line.startsWith(QLatin1Char(rule.verb))))
                continue;
            // SilentAfter is timed, not counted. Replies are withheld from afterMs after addFault
            // until afterMs + forMs, or from then on when forMs is below 0; with afterMs 1000 and
            // forMs 500, that is 1000 to 1499 ms.
            if (rule.fault == Fault::SilentAfter) {
                const qint64 since = nowMs() - faultAddedAt[i];
                if (since >= rule.afterMs &&
                    (rule.forMs < 0 || since < qint64(rule.afterMs) + rule.forMs))
                    send = false;
                continue;
            }
            // Counted rules fire on every everyNth matching reply; everyNth 3 fires on the 3rd,
            // 6th, ... and values below 1 act as 1.
            ++faultCounts[i];
            if (faultCounts[i] % std::max(1, rule.everyNth) != 0)
                continue;
            switch (rule.fault) {
                case Fault::None:
                    break;
                case Fault::NoReply:
                    send = false;
                    break;
                case Fault::LateReply:
                    delayMs += std::max(0, rule.lateMs);
                    break;
                case Fault::BadChecksum:
                    badChecksum = true;
                    break;
                case Fault::LowerCaseChecksum:
                    lowerChecksum = true;
                    break;
                case Fault::WrongVerb:
                    reply[0] = reply[0] == QLatin1Char('R') ? QLatin1Char('S') : QLatin1Char('R');
                    break;
                case Fault::WrongNumber: {
                    const int b2 = int(reply.indexOf(QLatin1Char(' '), 2));
                    // The number after the verb is swapped for a neighbouring one within
                    // kMaxParam: request 23 gets a reply for 24, and request kMaxParam gets one
                    // for kMaxParam - 1.
                    const int other = n >= MeterModel::kMaxParam ? n - 1 : n + 1;
                    reply = reply.left(2) + QString::number(other) + reply.mid(b2);
                    break;
                }
                case Fault::NoSecondBlank: {
                    const int b2 = int(reply.indexOf(QLatin1Char(' '), 2));
                    if (b2 > 0)
                        reply.remove(b2, 1);
                    break;
                }
                case Fault::OverLong:
                    while (reply.size() < kOverLongChars)
                        reply += QLatin1Char('#');
                    break;
                case Fault::SplitReply:
                    split = true;
                    break;
                case Fault::TrailingGarbage:
                    garbage = true;
                    break;
                case Fault::NaN: {
                    const int b2 = int(reply.indexOf(QLatin1Char(' '), 2));
                    reply = reply.left(b2) + QLatin1String(" NaN");
                    break;
                }
                case Fault::LongReply:
                    if (reply.size() < rule.length)
                        reply += QString(rule.length - reply.size(), QLatin1Char('#'));
                    break;
                case Fault::SilentAfter:
                    break;
            }
        }

        QByteArray bytes = reply.toLatin1() + '\r';
        const int cr = int(bytes.size()) - 1;
        if (checksum) {
            QByteArray cs = lineChecksum(bytes);
            if (badChecksum) {
                // XOR with 0x5A always changes the value, so the checksum is wrong yet still two
                // upper-case hex digits: 4C becomes 16.
                const int v = cs.toInt(nullptr, 16) ^ 0x5A;
                cs = QByteArray::number(v, 16).toUpper().rightJustified(2, '0');
            }
            if (lowerChecksum)
                cs = cs.toLower();
            bytes += cs;
        }
        // The extra bytes go after the checksum, so the checksum itself stays right.
        if (garbage)
            bytes += "ZZ";
        // A withheld reply is still built and logged in full, so the log shows what was
        // suppressed.
        if (!send) {
            addLog(QStringLiteral("--"), QLatin1String("reply withheld: ") + wireText(bytes));
            return;
        }
        schedule(bytes, reply, delayMs, split, cr);
    }

    // Without pacing or a split, every byte is due at delayMs and all go out in one write. A split
    // adds 10 ms from cutA and another 10 ms from cutB. For a 6-character reply, cr is 6: bytes
    // 0-2 go at delayMs, bytes 3-6 with the CR 10 ms later, and the checksum bytes 20 ms later.
    void schedule(const QByteArray &bytes, const QString &line, int delayMs, bool split, int cr) {
        outBytes = bytes;
        outLine = line;
        outPos = 0;
        outDue.resize(bytes.size());
        const int cutA = std::max(1, cr / 2);
        const int cutB = cr + 1;
        for (int i = 0; i < bytes.size(); ++i) {
            double due = delayMs;
            if (paced)
                due += (i + 1) * kMsPerChar9600;  // a character is there at the end of its frame
            if (split)
                due += kSplitGapMs * ((i >= cutA ? 1 : 0) + (i >= cutB ? 1 : 0));
            outDue[i] = due;
        }
        outStart = nowMs();
        writeDue();
    }

    void writeDue() {
        writeTimer.stop();
        if (outPos >= outBytes.size() || !pty.isOpen())
            return;
        const double elapsed = double(nowMs() - outStart);
        int end = outPos;
        while (end < outBytes.size() && outDue[end] <= elapsed)
            ++end;
        if (end > outPos) {
            // Writes every byte that has become due in one call. A short write leaves outPos where
            // it stopped, and the timer below tries the rest at least 1 ms later.
            const qsizetype put = pty.write(outBytes.constData() + outPos, end - outPos);
            if (put > 0)
                outPos += int(put);
            else if (put < 0)
                outPos = int(outBytes.size());  // the line is gone; drop the rest
        }
        if (outPos >= outBytes.size()) {
            addLog(QStringLiteral("TX"), wireText(outBytes));
            const QString line = outLine;
            outBytes.clear();
            outDue.clear();
            outPos = 0;
            emit q->replySent(line);
            return;
        }
        // Time until the first unwritten byte is due, rounded up and never below 1 ms.
        const double next = outDue[outPos] - double(nowMs() - outStart);
        writeTimer.start(std::max(1, int(std::ceil(next))));
    }

    // An empty reason drops the reply without a log entry; resetWire uses that when the cable
    // goes.
    void dropReply(const QString &why) {
        writeTimer.stop();
        if (!outBytes.isEmpty() && !why.isEmpty())
            addLog(QStringLiteral("--"), QLatin1String("reply dropped (") + why +
                                             QLatin1String("): ") + wireText(outBytes));
        outBytes.clear();
        outDue.clear();
        outPos = 0;
    }
};

MeterEmulator::MeterEmulator(Preset preset, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, preset)) {
    // All four timers are single-shot and precise; each handler restarts its own timer when it
    // needs another firing.
    for (platform::ClockTimer *t :
         {&d->plugTimer, &d->idleTimer, &d->arriveTimer, &d->writeTimer}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&d->plugTimer, &platform::ClockTimer::timeout, this, [this] { plugIn(); });
    connect(&d->idleTimer, &platform::ClockTimer::timeout, this, [this] { d->onIdle(); });
    connect(&d->arriveTimer, &platform::ClockTimer::timeout, this, [this] { d->onArrived(); });
    connect(&d->writeTimer, &platform::ClockTimer::timeout, this, [this] { d->writeDue(); });
}

MeterEmulator::~MeterEmulator() {
    stop();
}

// Stops first, so start on a running emulator replaces its terminal and link.
bool MeterEmulator::start(const QString &linkPath) {
    stop();
    d->linkPath = linkPath;
    if (!d->plug())
        return false;
    d->running = true;
    return true;
}

// Closes the terminal before removing the link. plugTimer is stopped so a pending return after an
// unplug does not reopen the terminal.
void MeterEmulator::stop() {
    d->plugTimer.stop();
    if (d->plugged) {
        d->closePty();
        d->removeLink();
    }
    d->plugged = false;
    d->running = false;
}

bool MeterEmulator::isRunning() const {
    return d->running;
}
bool MeterEmulator::isPlugged() const {
    return d->plugged;
}

QString MeterEmulator::devicePath() const {
    return d->linkPath.isEmpty() ? d->pty.slaveName() : d->linkPath;
}

QString MeterEmulator::slaveDevice() const {
    return d->pty.slaveName();
}

// Works only while running. With backAfterMs below 0 the emulator stays unplugged until plugIn;
// otherwise plugTimer calls plugIn after that many ms, and a repeated unplug just restarts the
// timer.
void MeterEmulator::unplug(int backAfterMs) {
    if (!d->running)
        return;
    d->plugTimer.stop();
    if (d->plugged) {
        d->addLog(QStringLiteral("--"), QStringLiteral("unplugged"));
        d->closePty();
        d->removeLink();
        d->plugged = false;
        emit pluggedChanged(false);
    }
    if (backAfterMs >= 0)
        d->plugTimer.start(backAfterMs);
}

// Does nothing when stopped or already plugged; a failed plug leaves it unplugged without a
// signal.
void MeterEmulator::plugIn() {
    d->plugTimer.stop();
    if (!d->running || d->plugged)
        return;
    if (d->plug()) {
        d->addLog(QStringLiteral("--"), QLatin1String("plugged in at ") + d->pty.slaveName());
        emit pluggedChanged(true);
    }
}

MeterModel &MeterEmulator::model() {
    return d->model;
}

// The count starts at 0, and the time is now, which starts a SilentAfter window.
void MeterEmulator::addFault(const FaultRule &rule) {
    d->faults << rule;
    d->faultCounts << 0;
    d->faultAddedAt << d->nowMs();
}

void MeterEmulator::clearFaults() {
    d->faults.clear();
    d->faultCounts.clear();
    d->faultAddedAt.clear();
}

void MeterEmulator::setChecksumEnabled(bool on) {
    d->checksum = on;
}

void MeterEmulator::setPacing(bool at9600, int turnaroundMs) {
    d->paced = at9600;
    d->turnaroundMs = std::max(0, turnaroundMs);
}

QStringList MeterEmulator::requestLog() const {
    return d->log;
}
QStringList MeterEmulator::receivedLines() const {
    return d->lines;
}

void MeterEmulator::clearLog() {
    d->log.clear();
    d->lines.clear();
}

void MeterEmulator::setLogFile(const QString &path) {
    d->logFile = path;
}

// XOR of every byte up to and including the first CR, as two upper-case hex digits: "A\r" gives
// 0x41 ^ 0x0D = 0x4C, that is "4C". Bytes after the CR are ignored.
QByteArray MeterEmulator::lineChecksum(const QByteArray &bytes) {
    unsigned char x = 0;
    for (char c : bytes) {
        x ^= static_cast<unsigned char>(c);
        if (c == '\r')
            break;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const char digits[2] = {kHex[x >> 4], kHex[x & 0x0f]};
    return QByteArray(digits, 2);
}

QString MeterEmulator::faultName(Fault fault) {
    for (const auto &f : kFaultNames) {
        if (f.fault == fault)
            return QLatin1String(f.name);
    }
    return QString();
}

// Lists every name except none, in table order.
QStringList MeterEmulator::faultNames() {
    QStringList names;
    for (const auto &f : kFaultNames) {
        if (f.fault != Fault::None)
            names << QLatin1String(f.name);
    }
    return names;
}

// The spec is name:everyNth:param:value:forMs. Value is lateMs, or length for long-reply, or
// afterMs for silent-after, and forMs is allowed only for silent-after. Empty or absent fields
// keep the FaultRule defaults. everyNth must be at least 1, param between -1 and kMaxParam, value
// at least 0 and forMs at least -1. So "late-reply:2:23:500" delays every second reply to request
// 23 by 500 ms.
bool MeterEmulator::parseFault(const QString &spec, FaultRule *rule) {
    const QStringList parts = spec.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 5)
        return false;
    FaultRule r;
    const QString name = squash(parts[0].trimmed());
    bool found = false;
    for (const auto &f : kFaultNames) {
        if (squash(QLatin1String(f.name)) == name) {
            r.fault = f.fault;
            found = true;
        }
    }
    if (!found || r.fault == Fault::None)
        return false;
    auto number = [&parts](int i, int *out, int min) {
        if (parts.size() <= i || parts[i].trimmed().isEmpty())
            return true;
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        if (!ok || v < min)
            return false;
        *out = v;
        return true;
    };
    int *fourth = &r.lateMs;
    if (r.fault == Fault::LongReply)
        fourth = &r.length;
    else if (r.fault == Fault::SilentAfter)
        fourth = &r.afterMs;
    if (!number(1, &r.everyNth, 1) || !number(2, &r.param, -1) || !number(3, fourth, 0))
        return false;
    if (parts.size() == 5 && (r.fault != Fault::SilentAfter || !number(4, &r.forMs, -1)))
        return false;
    if (r.param > MeterModel::kMaxParam)
        return false;
    *rule = r;
    return true;
}

}  // namespace kestiva::emu
