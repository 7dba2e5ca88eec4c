#pragma once
// The meter link: one checked request line in, one checked reply line out,
// over the meter's serial port. Everything here runs on the UI thread; every
// wait pumps events, so timer ticks and clicks may start another transaction
// while one is waiting (the link lock CommBusy is advisory).
//
// Requests and replies are Latin-1 text; CR is "\r". A request is built by the
// caller ("R 023\r", "S 57 2\r") and checked here before anything is sent.
//
// Nesting: a transaction started inside another one's reply wait (a timer of
// another window, a click) lets the interrupted exchange finish first (its
// reply complete, or its 100 ms passed), then goes out; the interrupted one
// keeps its own reply and finds it when it resumes. The lock is released only
// by the transaction that took it, and a nested transaction never waits for a
// lock held lower on its own stack (that holder cannot go on before it returns).

#include <QString>
#include <memory>
#include <vector>

#include "link/Protocol.h"

namespace kestiva::platform {
class ClockTimer;
class SerialPort;
}  // namespace kestiva::platform

namespace kestiva::link {

// The shared wait timer: one timer for every Wait_ms, each wait keeping its own
// due time, so a nested wait can neither cut short nor stretch the one it
// interrupts beyond what the call stack forces.
class WaitTimer;

// The hidden error box of the main window: its text and background follow the
// failed reply waits; the main window shows it (it stays hidden).
struct ErrorBox {
    enum class Background { Initial, WindowBackground };
    QString text = QStringLiteral("No comm errors\r\n");
    Background background = Background::Initial;
};

// One request on the wire and what came back for it (see SendRequest).
struct Exchange;

// The program-wide link state.
struct LinkState {
    bool CommBusy = false;          // a transaction holds the link lock
    bool ChecksumDisabled = false;  // requests without checksum, unlogged; replies end at CR
    QString RxBuffer;               // characters received so far for the current reply
    QString RxReply;                // the last complete raw reply (with CR and checksum)
    bool RxComplete = false;        // the receive handler has seen a complete reply
    int RxDropped = 0;              // characters of the current reply dropped (over-long line)
    unsigned RxDroppedXor = 0;      // their checksum share, so the line's checksum still holds
    qint64 DroppedCharCount = 0;    // characters dropped in the run
    QString MeterReply;             // shared reply buffer; cleared at every reply wait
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

    platform::SerialPort *MSComm1 = nullptr;  // the meter's port
    platform::ClockTimer *Timer1 = nullptr;   // reply time-out
    WaitTimer *timer_wait = nullptr;          // the shared wait
};

// The one link of the program. Its port and timers are made on first use and
// released when the application object goes away.
LinkState &linkState();

// Puts the link's flags, counters and reception state back as at program
// start (the port, its settings and the timers stay). For tests.
void resetLinkState();

// One checked exchange with up to four attempts. True when a valid reply came:
// reply then holds the reply line up to, not including, its CR. On False the
// reply is empty. The request is not changed.
bool MeterTransaction(const QString &request, QString &reply);

// MeterTransaction followed by two waits of 100 ms, whatever the result.
bool SendSetCommand(const QString &request, QString &reply);

// True while an exchange with the meter is under way: a MeterTransaction runs
// (its attempts, reply waits and retry pauses), or a request sent with
// SendRequest waits for its reply in WaitForReply. The pauses of
// SendSetCommand after its transaction, and Wait_ms on its own, are not
// exchanges. Whatever runs now runs inside that exchange's wait.
bool exchangeRunning();

// The program's exit: from now on every transaction and raw request is
// refused at once (nothing sent, nothing logged) except those made with
// SendExitCommand; a transaction already running makes no further attempt.
void BeginExit();
// SendSetCommand that passes the exit's gate (for the exit sequence alone).
bool SendExitCommand(const QString &request, QString &reply);

// The send half: when another request's reply wait is still open (this call
// runs inside it) it first lets that exchange finish and keeps its outcome
// for it; then restarts the reply time-out, clears the reception state, opens
// the port when closed, discards stale input, appends the checksum and logs
// the line (unless checksum is off), and writes it. No lock, no check.
void SendRequest(const QString &request);

// The receive half: pumps events until the reply is complete or the time-out
// fired, verifies the checksum and logs. On True reply holds the reply up to
// its CR; on False reply is left as it was.
bool WaitForReply(QString &reply);

// Waits ms milliseconds on the shared wait timer, pumping events.
void Wait_ms(qint32 ms);

// The wait between two polls of a long meter procedure (a zero check, the
// SEN-Q wait, a calibration step): Wait_ms of ms. Like every wait it is on
// the one clock (platform/Clock.h), which tests run virtual to get through
// a procedure of minutes in moments, in step with the emulated meter.
void ProcedureWait_ms(qint32 ms);

// Sets the port's read length to 0 (a read returns every waiting character).
void ClearInputLen();

// Event handlers: receive notification of the port, reply time-out, end of a wait.
void MSComm1_OnComm();
void Timer1_Timer();
void timer_wait_Timer();

// The body of the receive handler, for text that has been read from the port:
// appends to RxBuffer and, once the reply is complete, moves it to RxReply and
// sets RxComplete. Returns true when the reply became complete. The reply
// kept is at most the longest valid one: kMaxLineLength characters of the
// line (the rest up to the CR dropped and counted in RxDropped), the CR and,
// with checksum on, two characters; what follows in the same text is dropped.
bool ReceiveText(LinkState &state, const QString &chars);

}  // namespace kestiva::link
