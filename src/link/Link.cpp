#include "Link.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ComLog.h"
#include "platform/EventLoop.h"
#include "platform/SerialPort.h"

namespace kestiva::link {

// One timer shared by every Wait_ms. Each pending wait keeps its due time; when
// the timer fires it is re-armed for the earliest wait still pending, so no
// wait ends before its own time.
class WaitTimer {
public:
    WaitTimer() {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, &timer_wait_Timer);
    }
    QTimer timer;
    std::vector<qint64> pending;  // due times of the waits in progress
};

namespace {

constexpr QChar kCR = u'\r';

void releaseLinkObjects();

void createLinkObjects(LinkState &s) {
    s.MSComm1 = new platform::SerialPort();
    s.MSComm1->setSettings(QStringLiteral("9600,n,8,1"));
    QObject::connect(s.MSComm1, &platform::SerialPort::received, s.MSComm1, &MSComm1_OnComm);

    s.Timer1 = new QTimer();
    s.Timer1->setSingleShot(true);
    s.Timer1->setTimerType(Qt::PreciseTimer);
    s.Timer1->setInterval(kReplyTimeoutMs);
    QObject::connect(s.Timer1, &QTimer::timeout, s.Timer1, &Timer1_Timer);

    s.timer_wait = new WaitTimer();

    // The port and the timers must go before the application object does.
    if (QCoreApplication::instance() != nullptr) {
        qAddPostRoutine(releaseLinkObjects);
    }
}

LinkState &stateStorage() {
    static LinkState state;
    return state;
}

void releaseLinkObjects() {
    LinkState &s = stateStorage();
    if (s.MSComm1 != nullptr) {
        s.MSComm1->close();
    }
    delete s.MSComm1;
    delete s.Timer1;
    delete s.timer_wait;
    s.MSComm1 = nullptr;
    s.Timer1 = nullptr;
    s.timer_wait = nullptr;
}

// 1-based column of the first blank at or after 1-based column from; 0 when none.
qsizetype blankColumn(const QString &text, qsizetype from) {
    const qsizetype i = text.indexOf(u' ', from - 1);
    return i < 0 ? 0 : i + 1;
}

double roundedNumber(QStringView text) {
    return std::rint(LeadingNumber(text));
}

}  // namespace

LinkState &linkState() {
    LinkState &s = stateStorage();
    if (s.MSComm1 == nullptr) {
        createLinkObjects(s);
    }
    return s;
}

// ---- Pure rules ----

double LeadingNumber(QStringView text) {
    // Blanks, tabs and line ends before the number are skipped; then an
    // optional sign, digits with at most one ".", and an exponent (e or d)
    // only when a digit follows it. Read with "." whatever the locale.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) {
        ++i;
    }
    const auto isDigit = [&](qsizetype k) {
        return k < n && text[k].unicode() >= '0' && text[k].unicode() <= '9';
    };
    std::string number;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') {
            number += '-';
        }
        ++i;
    }
    bool digits = false;
    for (; isDigit(i); ++i) {
        number += char(text[i].unicode());
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        number += '.';
        for (++i; isDigit(i); ++i) {
            number += char(text[i].unicode());
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            exponent += char(text[j].unicode());
            ++j;
        }
        bool expDigits = false;
        for (; isDigit(j); ++j) {
            exponent += char(text[j].unicode());
            expDigits = true;
        }
        if (expDigits) {
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    // Out of range reads as 0, like any other text that is not a number.
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

bool RequestIsValid(const QString &request, double *number) {
    if (request.isEmpty() || request.size() > kMaxLineLength) {
        return false;
    }
    // Nothing but printable ASCII before the one final CR: a CR or another
    // control character inside would put a second line on the wire.
    const qsizetype bodyLength = request.endsWith(kCR) ? request.size() - 1 : request.size();
    for (qsizetype i = 0; i < bodyLength; ++i) {
        const char16_t c = request[i].unicode();
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    if (blankColumn(request, 1) != 2) {
        return false;
    }
    qsizetype b2 = blankColumn(request, 3);
    if (b2 == 0) {
        b2 = request.size();
    }
    if (b2 > 6 || b2 < 3) {
        return false;
    }
    const double requested = roundedNumber(QStringView(request).mid(2, b2 - 3));
    if (!(requested <= kMaxParamNumber)) {
        return false;
    }
    if (number != nullptr) {
        *number = requested;
    }
    return true;
}

bool ReplyComplete(const QString &buffer, bool checksumOn) {
    const qsizetype cr = buffer.indexOf(kCR);
    if (cr < 0) {
        return false;
    }
    return !checksumOn || buffer.size() - cr - 1 >= 2;
}

bool EchoMatches(const QString &reply, QChar verb, double number) {
    if (reply.isEmpty() || reply[0] != verb || reply.size() > kMaxLineLength) {
        return false;
    }
    if (blankColumn(reply, 1) != 2) {
        return false;
    }
    const qsizetype b2 = blankColumn(reply, 3);
    if (b2 < 4 || b2 > 6) {
        return false;
    }
    // Columns 3 up to and including the second blank.
    return roundedNumber(QStringView(reply).mid(2, b2 - 2)) == number;
}

QString MaskPasswords(const QString &text) {
    if (text.size() < 3 || text[1] != u' ') {
        return text;
    }
    qsizetype end = 2;
    while (end < text.size() && text[end] != u' ' && text[end] != kCR) {
        ++end;
    }
    if (end >= text.size() || text[end] != u' ') {
        return text;
    }
    const double param = roundedNumber(QStringView(text).mid(2, end - 2));
    if (param != 24 && param != 42) {
        return text;
    }
    QString masked = text;
    for (qsizetype i = end + 1; i < masked.size(); ++i) {
        if (masked[i] != kCR) {
            masked[i] = u'*';
        }
    }
    return masked;
}

QString CalcChecksum(const QString &text) {
    static const char kDigits[] = "0123456789ABCDEF";
    unsigned sum = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        sum ^= c <= 0xFF ? c : u'?';
        if (ch == kCR) {
            break;
        }
    }
    return QString(QChar(kDigits[(sum >> 4) & 0xF])) + QChar(kDigits[sum & 0xF]);
}

bool VerifyChecksum(const QString &rawReply) {
    return rawReply.size() >= 5 && rawReply.right(2) == CalcChecksum(rawReply);
}

void StripAtCR(QString &text) {
    const qsizetype cr = text.indexOf(kCR);
    if (cr >= 0) {
        text.truncate(cr);
    }
}

bool ReceiveText(LinkState &state, const QString &chars) {
    state.RxBuffer += chars;
    if (!ReplyComplete(state.RxBuffer, !state.ChecksumDisabled)) {
        return false;
    }
    state.RxReply = state.RxBuffer;
    state.RxBuffer.clear();
    state.RxComplete = true;
    return true;
}

// ---- Event handlers ----

void MSComm1_OnComm() {
    LinkState &s = linkState();
    if (s.MSComm1->bytesWaiting() == 0) {
        return;
    }
    if (ReceiveText(s, s.MSComm1->readAllText())) {
        // Anything that came after the complete reply is dropped.
        s.MSComm1->discardInput();
    }
}

void Timer1_Timer() {
    linkState().Timer1->stop();
}

void timer_wait_Timer() {
    WaitTimer &w = *linkState().timer_wait;
    w.timer.stop();
    const qint64 now = platform::monotonicMs();
    qint64 next = -1;
    for (const qint64 due : w.pending) {
        if (due > now && (next < 0 || due < next)) {
            next = due;
        }
    }
    if (next >= 0) {
        w.timer.start(int(next - now));
    }
}

// ---- Waits ----

void Wait_ms(qint32 ms) {
    if (ms <= 0) {
        platform::pumpPending();
        return;
    }
    WaitTimer &w = *linkState().timer_wait;
    const qint64 due = platform::monotonicMs() + ms;
    w.pending.push_back(due);
    w.timer.setInterval(ms);
    w.timer.start();
    while (platform::monotonicMs() < due) {
        // The timer wakes the pump; the time-out only guards against a lost tick.
        platform::pumpUntil([due] { return platform::monotonicMs() >= due; },
                            int(due - platform::monotonicMs()) + 50);
    }
    WaitTimer &after = *linkState().timer_wait;
    const auto it = std::find(after.pending.begin(), after.pending.end(), due);
    if (it != after.pending.end()) {
        after.pending.erase(it);
    }
}

void ClearInputLen() {
    linkState().InputLen = 0;
}

// ---- The exchange ----

void SendRequest(const QString &request) {
    LinkState &s = linkState();
    s.Timer1->stop();
    s.Timer1->setInterval(kReplyTimeoutMs);
    s.Timer1->start();

    s.RxComplete = false;
    s.RxBuffer.clear();
    s.RxReply.clear();

    platform::SerialPort &port = *s.MSComm1;
    if (!port.isOpen()) {
        // A port that cannot be opened (the meter's USB pulled) makes this
        // attempt run into the reply time-out; the next send tries again.
        port.open();
    }
    if (port.isOpen()) {
        port.readAll();
        port.discardInput();
    }

    if (s.ChecksumDisabled) {
        port.writeText(request);
        return;
    }
    const QString line = request + CalcChecksum(request);
    port.writeText(line);
    AddComLog(QStringLiteral("Request:  ") + MaskPasswords(line));
}

bool WaitForReply(QString &reply) {
    LinkState &s = linkState();
    s.MeterReply.clear();
    platform::pumpUntil([&s] { return s.RxComplete || !s.Timer1->isActive(); });

    if (!s.ChecksumDisabled && !VerifyChecksum(s.RxReply)) {
        s.RxComplete = false;
    }
    s.Timer1->stop();

    bool result = false;
    if (s.RxComplete) {
        AddComLog(QStringLiteral("Response: ") + MaskPasswords(s.RxReply));
        reply = s.RxReply;
        StripAtCR(reply);
        result = true;
    } else {
        AddComLog(QStringLiteral("Err Response Detected, rx=") + MaskPasswords(s.RxReply));
        ++s.CommErrorCount;
        s.text_comm_error.background = ErrorBox::Background::WindowBackground;
        s.text_comm_error.text =
            QString::number(s.CommErrorCount) + QStringLiteral(": No Response Detected");
    }
    s.RxComplete = false;
    return result;
}

bool MeterTransaction(const QString &requestIn, QString &reply) {
    const QString request = requestIn;  // the reply may be the caller's request variable
    LinkState &s = linkState();

    // The lock is advisory: a transaction that finds it taken waits a little,
    // then proceeds anyway.
    if (s.CommBusy) {
        platform::pumpUntil([&s] { return !s.CommBusy; }, kCommBusyWaitMs);
    }
    s.CommBusy = true;

    bool sentAny = false;
    bool savedPauseRefresh = s.PauseRefresh;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QChar verb = request.isEmpty() ? QChar() : request[0];
        double number = 0;
        if (RequestIsValid(request, &number)) {
            savedPauseRefresh = s.PauseRefresh;
            sentAny = true;
            s.RxBuffer.clear();
            SendRequest(request);
            const bool received = WaitForReply(reply);
            if (received && EchoMatches(reply, verb, number)) {
                s.PauseRefresh = savedPauseRefresh;
                s.CommBusy = false;
                return true;
            }
        }
        Wait_ms(kRetryPauseMs);
    }
    if (sentAny) {
        s.PauseRefresh = savedPauseRefresh;
    }
    reply.clear();
    s.CommBusy = false;
    return false;
}

bool SendSetCommand(const QString &request, QString &reply) {
    const bool result = MeterTransaction(request, reply);
    Wait_ms(100);
    Wait_ms(100);
    return result;
}

}  // namespace kestiva::link
