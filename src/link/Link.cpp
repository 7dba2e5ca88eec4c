#include "link/Link.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "link/ComLog.h"
#include "link/LinkTesting.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/SerialPort.h"

namespace kestiva::link {

// One timer shared by every Wait_ms. Each pending wait keeps its due time; when
// the timer fires it is re-armed for the earliest wait still pending, so no
// wait ends before its own time.
class WaitTimer;

// One request on the wire and what came back for it (see SendRequest).
struct Exchange;

namespace {

// The program-wide link state: the link's alone.
struct LinkState {
    bool CommBusy = false;          // a transaction holds the link lock
    bool ChecksumDisabled = false;  // requests without checksum, unlogged; replies end at CR
    QString RxBuffer;               // characters received so far for the current reply
    QString RxReply;                // the last complete raw reply (with CR and checksum)
    bool RxComplete = false;        // the receive handler has seen a complete reply
    int RxDropped = 0;              // characters of the current reply dropped (over-long line)
    unsigned RxDroppedXor = 0;      // their checksum share, so the line's checksum still holds
    qint64 DroppedCharCount = 0;    // characters dropped in the run
    qint32 CommErrorCount = 0;      // failed reply waits (and NaN replies counted by readers)
    bool PauseRefresh = false;      // shared refresh-pause flag, restored around each exchange
    int InputLen = 0;               // the port's read length; 0 reads every waiting character
    ErrorBox text_comm_error;

    int TransactionDepth = 0;     // MeterTransaction calls now running (nested ones included)
    int MaxTransactionDepth = 0;  // the deepest nesting seen in the run
    // Requests on the wire whose reply wait has not ended, innermost last.
    std::vector<std::shared_ptr<Exchange>> exchanges;
    // Once the exit has begun only the exit sequence's own requests go out.
    bool ExitStarted = false;
    bool ExitPermit = false;  // the next MeterTransaction is the exit's own
    // Losses of the meter's port in the run (PortLossWatch). Only ever
    // counted up, never reset: a watch compares it with what it was at its
    // making.
    quint64 PortLosses = 0;

    platform::SerialPort *MSComm1 = nullptr;  // the meter's port
    platform::ClockTimer *Timer1 = nullptr;   // reply time-out
    WaitTimer *timer_wait = nullptr;          // the shared wait
};

// The one link of the program. Its port and timers are made on first use and
// released when the application object goes away.
LinkState &linkState();

// Event handlers: receive notification of the port, reply time-out, end of a wait.
void MSComm1_OnComm();
void Timer1_Timer();
void timer_wait_Timer();

}  // namespace

class WaitTimer {
public:
    WaitTimer() {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &platform::ClockTimer::timeout, &timer, &timer_wait_Timer);
    }
    platform::ClockTimer timer;
    std::vector<qint64> pending;  // due times of the waits in progress
};

namespace {

constexpr QChar kCR = u'\r';

void releaseLinkObjects();

void createLinkObjects(LinkState &s) {
    s.MSComm1 = new platform::SerialPort();
    s.MSComm1->setSettings(kLineSettings);
    QObject::connect(s.MSComm1, &platform::SerialPort::received, s.MSComm1, &MSComm1_OnComm);
    QObject::connect(s.MSComm1, &platform::SerialPort::portLost, s.MSComm1,
                     [] { ++linkState().PortLosses; });

    s.Timer1 = new platform::ClockTimer();
    s.Timer1->setSingleShot(true);
    s.Timer1->setTimerType(Qt::PreciseTimer);
    s.Timer1->setInterval(kReplyTimeoutMs);
    QObject::connect(s.Timer1, &platform::ClockTimer::timeout, s.Timer1, &Timer1_Timer);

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

LinkState &linkState() {
    LinkState &s = stateStorage();
    if (s.MSComm1 == nullptr) {
        createLinkObjects(s);
    }
    return s;
}

}  // namespace

void resetLinkState() {
    LinkState &s = linkState();
    s.Timer1->stop();
    s.timer_wait->timer.stop();
    s.timer_wait->pending.clear();
    s.CommBusy = false;
    s.ChecksumDisabled = false;
    s.RxBuffer.clear();
    s.RxReply.clear();
    s.RxComplete = false;
    s.RxDropped = 0;
    s.RxDroppedXor = 0;
    s.DroppedCharCount = 0;
    s.CommErrorCount = 0;
    s.PauseRefresh = false;
    s.InputLen = 0;
    s.text_comm_error = ErrorBox();
    s.TransactionDepth = 0;
    s.MaxTransactionDepth = 0;
    s.exchanges.clear();
    s.ExitStarted = false;
    s.ExitPermit = false;
}

namespace {

// The reception state of one reply: the link's own (LinkState) or an
// exchange's private copy.
struct ReceptionRefs {
    QString &buffer;
    QString &reply;
    bool &complete;
    int &dropped;
    unsigned &droppedXor;
};

// The receive handler's rule on one reception state; returns true when the
// reply became complete. *trailing counts what followed a complete reply.
bool receiveInto(ReceptionRefs r, const QString &chars, bool checksumDisabled, qint64 *trailing) {
    const qsizetype n = chars.size();
    qsizetype i = 0;
    qsizetype cr = r.buffer.indexOf(kCR);
    if (cr < 0) {
        // The line itself: at most kMaxLineLength characters are kept.
        const qsizetype end = chars.indexOf(kCR);
        const qsizetype lineChars = end < 0 ? n : end;
        const qsizetype room = std::max<qsizetype>(0, kMaxLineLength - r.buffer.size());
        const qsizetype keep = std::min(room, lineChars);
        r.buffer += QStringView(chars).left(keep);
        for (qsizetype k = keep; k < lineChars; ++k) {
            ++r.dropped;
            r.droppedXor ^= CharChecksumCode(chars[k]);
        }
        if (end < 0) {
            return false;
        }
        cr = r.buffer.size();
        r.buffer += kCR;
        i = end + 1;
    }
    const qsizetype need = checksumDisabled ? 0 : 2;
    const qsizetype have = r.buffer.size() - cr - 1;
    const qsizetype take = std::min(std::max<qsizetype>(0, need - have), n - i);
    r.buffer += QStringView(chars).mid(i, take);
    i += take;
    if (!ReplyComplete(r.buffer, !checksumDisabled)) {
        return false;
    }
    // Whatever follows the complete reply is dropped.
    *trailing = n - i;
    r.reply = r.buffer;
    r.buffer.clear();
    r.complete = true;
    return true;
}

// The body of the receive handler, for text that has been read from the port:
// appends to RxBuffer and, once the reply is complete, moves it to RxReply and
// sets RxComplete. Returns true when the reply became complete. The reply
// kept is at most the longest valid one: kMaxLineLength characters of the
// line (the rest up to the CR dropped and counted in RxDropped), the CR and,
// with checksum on, two characters; what follows in the same text is dropped.
bool ReceiveText(LinkState &state, const QString &chars) {
    qint64 trailing = 0;
    const bool complete = receiveInto(
        {state.RxBuffer, state.RxReply, state.RxComplete, state.RxDropped, state.RxDroppedXor},
        chars, state.ChecksumDisabled, &trailing);
    if (complete) {
        state.DroppedCharCount += state.RxDropped + trailing;
    }
    return complete;
}

}  // namespace

// ---- Exchanges ----

struct Exchange {
    bool waiting = false;   // its WaitForReply has begun
    bool refused = false;   // not sent: the exit had begun
    bool password = false;  // the request names a password: its reply is logged masked
    // A request sent inside this exchange's reply wait took the wire over
    // after this one had finished: its outcome below is final.
    bool sealed = false;
    // The exchange's own copy of what came back, kept by the receive handler
    // beside the link's state: a nested caller that clears the link's
    // reception state (as the readers do before they send) cannot lose it.
    QString buffer;
    QString raw;
    bool complete = false;
    int dropped = 0;
    unsigned droppedXor = 0;
};

// The exchange on the wire now: the innermost one whose reply wait runs and
// that no later request took over; null when none.
namespace {

Exchange *wireExchange(LinkState &s) {
    if (s.exchanges.empty()) {
        return nullptr;
    }
    Exchange *top = s.exchanges.back().get();
    return top->waiting && !top->sealed && !top->refused ? top : nullptr;
}

}  // namespace

// ---- Event handlers ----

namespace {

void MSComm1_OnComm() {
    LinkState &s = linkState();
    if (s.MSComm1->bytesWaiting() == 0) {
        return;
    }
    Exchange *wire = wireExchange(s);
    if (wire != nullptr ? wire->complete : s.RxComplete) {
        // A complete reply waits to be taken: what comes after it is dropped.
        s.DroppedCharCount += s.MSComm1->readAll().size();
        return;
    }
    const QString chars = s.MSComm1->readAllText();
    bool complete = ReceiveText(s, chars);
    if (wire != nullptr) {
        qint64 trailing = 0;
        complete =
            receiveInto({wire->buffer, wire->raw, wire->complete, wire->dropped, wire->droppedXor},
                        chars, s.ChecksumDisabled, &trailing);
    }
    if (complete) {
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

}  // namespace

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

void ProcedureWait_ms(qint32 ms) {
    Wait_ms(ms);
}

void ClearInputLen() {
    linkState().InputLen = 0;
}

// ---- The exchange ----

namespace {

// Lets the exchange whose reply wait this call interrupts finish (reply
// complete or reply time passed) and keeps its outcome for it.
void finishInterruptedExchange(LinkState &s) {
    while (!s.exchanges.empty() && !s.exchanges.back()->waiting) {
        s.exchanges.pop_back();  // sent without a reply wait: nobody takes its reply
    }
    Exchange *open = wireExchange(s);
    if (open == nullptr) {
        return;
    }
    // Its own reply (kept by the receive handler), or its reply time, ends it.
    // Timer1 is still its time-out: no request went out since it was sent.
    const std::shared_ptr<Exchange> keep = s.exchanges.back();
    platform::pumpUntil([&] { return open->sealed || open->complete || !s.Timer1->isActive(); });
    open->sealed = true;  // the next request takes the wire over
}

void sendRequest(const QString &request, bool exitPass) {
    LinkState &s = linkState();
    finishInterruptedExchange(s);
    auto exchange = std::make_shared<Exchange>();
    exchange->password = IsPasswordRequest(request);
    s.exchanges.push_back(exchange);
    if (s.ExitStarted && !exitPass) {
        exchange->refused = true;
        return;
    }

    s.Timer1->stop();
    s.Timer1->setInterval(kReplyTimeoutMs);
    s.Timer1->start();

    s.RxComplete = false;
    s.RxBuffer.clear();
    s.RxReply.clear();
    s.RxDropped = 0;
    s.RxDroppedXor = 0;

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

void removeExchange(LinkState &s, const std::shared_ptr<Exchange> &exchange) {
    const auto it = std::find(s.exchanges.begin(), s.exchanges.end(), exchange);
    if (it != s.exchanges.end()) {
        s.exchanges.erase(it);
    }
}

QString droppedNote(int dropped) {
    return dropped > 0 ? QStringLiteral(" (%1 characters dropped)").arg(dropped) : QString();
}

void (*exchangesEnded)() = nullptr;

// After an exchange has returned: the last one lets what waits for the link
// to be free run now.
void exchangeReturned() {
    if (exchangesEnded != nullptr && !exchangeRunning()) {
        exchangesEnded();
    }
}

}  // namespace

void setExchangesEnded(void (*ended)()) {
    exchangesEnded = ended;
}

void SendRequest(const QString &request) {
    sendRequest(request, false);
}

bool WaitForReply(QString &reply) {
    LinkState &s = linkState();
    // The exchange of the SendRequest just before this call, if there is one.
    std::shared_ptr<Exchange> exchange;
    if (!s.exchanges.empty() && !s.exchanges.back()->waiting) {
        exchange = s.exchanges.back();
        exchange->waiting = true;
    }
    if (exchange && exchange->refused) {
        removeExchange(s, exchange);
        exchangeReturned();
        return false;
    }
    platform::pumpUntil([&s, &exchange] {
        if (exchange) {
            return exchange->sealed || exchange->complete || !s.Timer1->isActive();
        }
        return s.RxComplete || !s.Timer1->isActive();
    });
    if (exchange) {
        // The exchange's own outcome: another request may have had the wire
        // meanwhile, or a nested reader cleared the link's reception state.
        s.RxReply = exchange->complete ? exchange->raw : QString();
        s.RxComplete = exchange->complete;
        s.RxDropped = exchange->dropped;
        s.RxDroppedXor = exchange->droppedXor;
    }
    if (exchange) {
        removeExchange(s, exchange);
    }

    if (!s.ChecksumDisabled && !VerifyChecksum(s.RxReply, s.RxDroppedXor)) {
        s.RxComplete = false;
    }
    s.Timer1->stop();

    bool result = false;
    const QString note = droppedNote(s.RxDropped);
    const bool password = exchange && exchange->password;
    const auto logged = [password](const QString &raw) {
        return password ? MaskPasswordReply(raw) : MaskPasswords(raw);
    };
    if (s.RxComplete) {
        AddComLog(QStringLiteral("Response: ") + logged(s.RxReply) + note);
        reply = s.RxReply;
        StripAtCR(reply);
        result = true;
    } else {
        AddComLog(QStringLiteral("Err Response Detected, rx=") + logged(s.RxReply) + note);
        countCommError(QStringLiteral("No Response Detected"));
    }
    s.RxComplete = false;
    exchangeReturned();
    return result;
}

bool MeterTransaction(const QString &requestIn, QString &reply) {
    const QString request = requestIn;  // the reply may be the caller's request variable
    LinkState &s = linkState();
    const bool exitPass = s.ExitPermit;
    s.ExitPermit = false;
    if (s.ExitStarted && !exitPass) {
        reply.clear();
        return false;
    }

    // The lock is advisory. A holder lower on this call stack cannot go on
    // before this call returns, so waiting for it would only delay; a lock
    // set by anything else is waited for a little, then passed anyway.
    if (s.CommBusy && s.TransactionDepth == 0) {
        platform::pumpUntil([&s] { return !s.CommBusy; }, kCommBusyWaitMs);
    }
    const bool tookLock = !s.CommBusy;
    s.CommBusy = true;
    ++s.TransactionDepth;
    s.MaxTransactionDepth = std::max(s.MaxTransactionDepth, s.TransactionDepth);
    const auto finish = [&s, tookLock](bool result) {
        --s.TransactionDepth;
        if (tookLock) {
            s.CommBusy = false;
        }
        exchangeReturned();
        return result;
    };

    bool sentAny = false;
    bool savedPauseRefresh = s.PauseRefresh;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (s.ExitStarted && !exitPass) {
            break;  // the exit began during this transaction: no further attempt
        }
        const QChar verb = request.isEmpty() ? QChar() : request[0];
        double number = 0;
        if (RequestIsValid(request, &number)) {
            savedPauseRefresh = s.PauseRefresh;
            sentAny = true;
            s.RxBuffer.clear();
            sendRequest(request, exitPass);
            const bool received = WaitForReply(reply);
            // A line the receive handler cut short was over-long: never valid.
            const bool cut = s.RxDropped > 0;
            if (received && !cut && EchoMatches(reply, verb, number)) {
                s.PauseRefresh = savedPauseRefresh;
                return finish(true);
            }
        }
        Wait_ms(kRetryPauseMs);
    }
    if (sentAny) {
        s.PauseRefresh = savedPauseRefresh;
    }
    reply.clear();
    return finish(false);
}

bool SendSetCommand(const QString &request, QString &reply) {
    const bool result = MeterTransaction(request, reply);
    Wait_ms(100);
    Wait_ms(100);
    return result;
}

bool exchangeRunning() {
    const LinkState &s = linkState();
    if (s.TransactionDepth > 0) {
        return true;
    }
    return std::any_of(s.exchanges.begin(), s.exchanges.end(),
                       [](const std::shared_ptr<Exchange> &e) { return e->waiting; });
}

void BeginExit() {
    linkState().ExitStarted = true;
}

bool SendExitCommand(const QString &request, QString &reply) {
    linkState().ExitPermit = true;
    return SendSetCommand(request, reply);
}

Reply transaction(const QString &request) {
    Reply r;
    r.ok = MeterTransaction(request, r.text);
    return r;
}

PortLossWatch::PortLossWatch() : from_(linkState().PortLosses) {}

bool PortLossWatch::portLost() const {
    return linkState().PortLosses != from_;
}

// ---- Flags, errors, the line ----

void pauseRefresh() {
    linkState().PauseRefresh = true;
}

void resumeRefresh() {
    linkState().PauseRefresh = false;
}

bool refreshPaused() {
    return linkState().PauseRefresh;
}

bool exitStarted() {
    return linkState().ExitStarted;
}

const ErrorBox &errorBox() {
    return linkState().text_comm_error;
}

qint32 commErrorCount() {
    return linkState().CommErrorCount;
}

void countCommError(const QString &what) {
    LinkState &s = linkState();
    ++s.CommErrorCount;
    s.text_comm_error.background = ErrorBox::Background::WindowBackground;
    s.text_comm_error.text = QString::number(s.CommErrorCount) + QStringLiteral(": ") + what;
}

void setChecksumDisabled(bool disabled) {
    linkState().ChecksumDisabled = disabled;
}

bool checksumDisabled() {
    return linkState().ChecksumDisabled;
}

// ---- The port ----

void usePort(int number) {
    platform::SerialPort &port = *linkState().MSComm1;
    if (port.isOpen()) {
        port.close();
    }
    port.setSettings(kLineSettings);
    port.setPortNumber(number);
}

bool openPort(int number) {
    usePort(number);
    return linkState().MSComm1->open();
}

void closePort() {
    platform::SerialPort &port = *linkState().MSComm1;
    if (port.isOpen()) {
        port.close();
    }
}

bool portOpen() {
    return linkState().MSComm1->isOpen();
}

// ---- What the tests see ----

namespace testing {

int portNumber() {
    return linkState().MSComm1->portNumber();
}

bool commBusy() {
    return linkState().CommBusy;
}

void setCommBusy(bool busy) {
    linkState().CommBusy = busy;
}

int transactionDepth() {
    return linkState().TransactionDepth;
}

int maxTransactionDepth() {
    return linkState().MaxTransactionDepth;
}

void clearMaxTransactionDepth() {
    linkState().MaxTransactionDepth = 0;
}

bool exchangesOpen() {
    return !linkState().exchanges.empty();
}

Reception reception() {
    const LinkState &s = linkState();
    return {s.RxBuffer, s.RxReply, s.RxComplete, s.RxDropped};
}

void clearReception() {
    LinkState &s = linkState();
    s.RxBuffer.clear();
    s.RxReply.clear();
    s.RxComplete = false;
    s.RxDropped = 0;
    s.RxDroppedXor = 0;
}

bool receiveText(const QString &chars) {
    return ReceiveText(linkState(), chars);
}

qint64 droppedCharCount() {
    return linkState().DroppedCharCount;
}

int inputLen() {
    return linkState().InputLen;
}

void setInputLen(int length) {
    linkState().InputLen = length;
}

void endExit() {
    linkState().ExitStarted = false;
}

}  // namespace testing

}  // namespace kestiva::link
