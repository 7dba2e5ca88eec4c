/*
 * Emulates a bench ammeter on a pseudo-terminal. Bytes read from the terminal collect in rx,
 * onReadable cuts them into LF-ended lines, and handle sorts each one with parseCommand. read()
 * turns a READ? into a reading, queued in due with its send time. sendDue writes every reply whose
 * time has come and arms the single-shot dueTimer for the next, so replies leave in request order.
 * The public setters only change Impl fields that read() consults when each READ? arrives, and
 * stop() bumps generation and clears the queue, the buffer and the remote flag.
 */
#include "AmmeterEmulator.h"

#include <QRandomGenerator>
#include <QTime>
#include <algorithm>
#include <optional>

#include "MeterModel.h"
#include "PseudoTerminal.h"
#include "platform/Clock.h"

namespace kestiva::emu {

namespace {

// Checked only after all complete lines are taken, so a buffer over 256 bytes that holds no LF is
// logged and cleared in one go.
constexpr int kMaxLineBytes = 256;  // a longer run without LF is dropped

enum class Command { Remote, Local, Read, Unknown };

// SCPI keywords: the short form is the upper-case part of "SYSTem", "REMote", "LOCal".
bool keyword(const QString &word, const char *shortForm, const char *longForm) {
    return word == QLatin1String(shortForm) || word == QLatin1String(longForm);
}

// Case and surrounding blanks are ignored and one leading colon is stripped. READ? must then match
// exactly; the other commands need SYST or SYSTEM, a colon, then the short or long keyword. So
// "syst:remote" gives Remote while "SYST:REM:X" gives Unknown.
Command parseCommand(const QString &line) {
    QString c = line.trimmed().toUpper();
    if (c.startsWith(QLatin1Char(':')))
        c.remove(0, 1);
    if (c == QLatin1String("READ?"))
        return Command::Read;
    const qsizetype colon = c.indexOf(QLatin1Char(':'));
    if (colon < 0 || !keyword(c.left(colon), "SYST", "SYSTEM"))
        return Command::Unknown;
    const QString tail = c.mid(colon + 1);
    if (keyword(tail, "REM", "REMOTE"))
        return Command::Remote;
    if (keyword(tail, "LOC", "LOCAL"))
        return Command::Local;
    return Command::Unknown;
}

}  // namespace

struct AmmeterEmulator::Impl {
    explicit Impl(AmmeterEmulator *owner, MeterModel *m) : q(owner), meter(m) {}

    AmmeterEmulator *q;
    MeterModel *meter;
    PseudoTerminal pty;
    QString linkPath;
    bool running = false;
    int generation = 0;  // counts stops: lines after a handler stopped the ammeter are dropped

    int output = MeterModel::kFlowOutput;
    int replyDelayMs = kDefaultReplyDelayMs;
    double noise = 0;
    QRandomGenerator random{1};
    bool silent = false;
    // 0 turns late replies off; otherwise every lateEvery-th answered READ? gets lateMs added to
    // its delay.
    int lateEvery = 0;
    int lateMs = 1000;
    bool outOfRange = false;
    std::optional<double> fixed;
    QList<double> scripted;

    static qint64 nowMs() { return platform::monotonicMs(); }  // delays on the one clock
    // Replies due, in the order asked; none goes out before an earlier one.
    struct Due {
        qint64 at;
        QString reply;
    };
    QList<Due> due;
    platform::ClockTimer dueTimer;

    bool remote = false;
    int reads = 0;
    int answered = 0;
    QByteArray rx;
    QStringList log;
    QStringList lines;

    void addLog(const QString &dir, const QString &text) {
        log << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') +
                   dir + QLatin1Char(' ') + text;
    }

    void onReadable() {
        pty.readAvailable(&rx);
        // Each pass takes one LF-ended line off the front of rx and strips a CR just before the
        // LF.
        for (;;) {
            const qsizetype lf = rx.indexOf('\n');
            if (lf < 0)
                break;
            const QByteArray raw = rx.left(lf + 1);
            rx.remove(0, lf + 1);
            addLog(QStringLiteral("RX"), wireText(raw));
            QByteArray text = raw.left(lf);
            if (text.endsWith('\r'))
                text.chop(1);
            const int openedAt = generation;
            handle(QString::fromLatin1(text));
            // handle() emits lineReceived, and its handler may call stop(); the changed generation
            // makes this loop return at once instead of working on cleared state.
            if (generation != openedAt)
                return;  // stopped by a handler
        }
        if (rx.size() > kMaxLineBytes) {
            addLog(QStringLiteral("RX"), wireText(rx) + QLatin1String(" [ignored: no LF]"));
            rx.clear();
        }
    }

    void handle(const QString &line) {
        lines << line;
        emit q->lineReceived(line);
        switch (parseCommand(line)) {
            case Command::Remote:
                remote = true;
                return;
            case Command::Local:
                remote = false;
                return;
            case Command::Unknown:
                addLog(QStringLiteral("--"), QLatin1String("unknown command: ") + line);
                return;
            case Command::Read:
                read();
                return;
        }
    }

    double measured() const { return meter ? meter->outputCurrent(output) : 0.0; }

    // The reading comes from the first source that applies: overload, then the next scripted
    // value, then the fixed one, then the meter's current plus noise. generateDouble lies in
    // [0,1), so the noise is uniform in [-noise, +noise). A silent READ? counts in reads but not
    // in answered, so it does not shift the late-reply count.
    void read() {
        ++reads;
        if (silent) {
            addLog(QStringLiteral("--"), QStringLiteral("no reply (silent)"));
            return;
        }
        double amps = 0;
        if (outOfRange) {
            amps = kOverload;
        } else if (!scripted.isEmpty()) {
            amps = scripted.takeFirst();
        } else if (fixed) {
            amps = *fixed;
        } else {
            amps = measured();
            if (noise > 0)
                amps += noise * (2.0 * random.generateDouble() - 1.0);
        }
        ++answered;
        int delay = replyDelayMs;
        // With lateEvery 3, the 3rd, 6th, ... answered READ? gets lateMs more delay.
        if (lateEvery > 0 && answered % lateEvery == 0)
            delay += lateMs;
        qint64 at = nowMs() + delay;
        // Raising the time to the last queued one keeps the order. A READ? at 0 ms made late by
        // 1000 ms is due at 1050, so one at 100 ms, normally due at 150, also waits until 1050.
        if (!due.isEmpty())
            at = std::max(at, due.last().at);
        due.append(Due{at, readingText(amps)});
        sendDue();
    }

    // Sends every reply whose time has passed, then arms the timer for the first one left, at
    // least 1 ms ahead.
    void sendDue() {
        dueTimer.stop();
        while (!due.isEmpty() && due.first().at <= nowMs())
            send(due.takeFirst().reply);
        if (!due.isEmpty())
            dueTimer.start(int(std::max<qint64>(1, due.first().at - nowMs())));
    }

    // Loops because write may take only part of the bytes; a write of zero or less drops the
    // reply, which is logged instead of emitted.
    void send(const QString &reply) {
        const QByteArray bytes = reply.toLatin1() + "\r\n";
        qsizetype done = 0;
        while (done < bytes.size()) {
            const qsizetype put = pty.write(bytes.constData() + done, bytes.size() - done);
            if (put <= 0)
                break;
            done += put;
        }
        if (done < bytes.size()) {
            addLog(QStringLiteral("--"), QLatin1String("reply dropped: ") + wireText(bytes));
            return;
        }
        addLog(QStringLiteral("TX"), wireText(bytes));
        emit q->replySent(reply);
    }
};

AmmeterEmulator::AmmeterEmulator(MeterModel *meter, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, meter)) {
    d->dueTimer.setSingleShot(true);
    d->dueTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->dueTimer, &platform::ClockTimer::timeout, this, [this] { d->sendDue(); });
}

AmmeterEmulator::~AmmeterEmulator() {
    stop();
}

// Stops first, so a second start replaces the running terminal. If the link cannot be made, the
// terminal is closed again and start fails.
bool AmmeterEmulator::start(const QString &linkPath) {
    stop();
    d->linkPath = linkPath;
    if (!d->pty.open(this, [this] { d->onReadable(); }))
        return false;
    if (!d->pty.makeLink(linkPath)) {
        d->pty.close();
        return false;
    }
    d->running = true;
    return true;
}

void AmmeterEmulator::stop() {
    ++d->generation;
    if (d->running) {
        d->pty.close();
        d->pty.removeLink();
    }
    d->running = false;
    d->rx.clear();
    d->remote = false;
    d->due.clear();
    d->dueTimer.stop();
}

bool AmmeterEmulator::isRunning() const {
    return d->running;
}

QString AmmeterEmulator::devicePath() const {
    return d->linkPath.isEmpty() ? d->pty.slaveName() : d->linkPath;
}

void AmmeterEmulator::setMeter(MeterModel *meter) {
    d->meter = meter;
}

void AmmeterEmulator::setOutput(int output) {
    d->output = output;
}

int AmmeterEmulator::output() const {
    return d->output;
}

void AmmeterEmulator::setReplyDelay(int ms) {
    d->replyDelayMs = std::max(0, ms);
}

void AmmeterEmulator::setNoise(double amps, quint32 seed) {
    d->noise = std::max(0.0, amps);
    d->random.seed(seed);
}

void AmmeterEmulator::setSilent(bool silent) {
    d->silent = silent;
}

// Resets the answered count so the late pattern counts from the next reply.
void AmmeterEmulator::setLateReplies(int everyNth, int lateMs) {
    d->lateEvery = std::max(0, everyNth);
    d->lateMs = std::max(0, lateMs);
    d->answered = 0;
}

void AmmeterEmulator::setOutOfRange(bool on) {
    d->outOfRange = on;
}

void AmmeterEmulator::setFixedReading(double amps) {
    d->fixed = amps;
}

void AmmeterEmulator::clearFixedReading() {
    d->fixed.reset();
}

void AmmeterEmulator::setScriptedReadings(const QList<double> &amps) {
    d->scripted = amps;
}

int AmmeterEmulator::scriptedReadingsLeft() const {
    return int(d->scripted.size());
}

bool AmmeterEmulator::isRemote() const {
    return d->remote;
}

int AmmeterEmulator::readRequests() const {
    return d->reads;
}

QStringList AmmeterEmulator::requestLog() const {
    return d->log;
}

QStringList AmmeterEmulator::receivedLines() const {
    return d->lines;
}

// Leaves answered alone, so the late-reply pattern continues across a clearLog.
void AmmeterEmulator::clearLog() {
    d->log.clear();
    d->lines.clear();
    d->reads = 0;
}

QString AmmeterEmulator::readingText(double amps) {
    // With %+.8E, 0.0040035 becomes +4.00350000E-03 and kOverload becomes +9.90000000E+37.
    return QString::asprintf("%+.8E", amps);
}

}  // namespace kestiva::emu
