#pragma once
// The meter link: one checked request line in, one checked reply line out,
// over the meter's serial port. Everything here runs on the UI thread; every
// wait pumps events, so timer ticks and clicks may start another transaction
// while one is waiting (the link lock CommBusy is advisory).
//
// Requests and replies are Latin-1 text; CR is "\r". A request is written by
// the builders of link/Protocol.h from a parameter number ("R 023\r",
// "S 57 2\r") and checked here before anything is sent.
//
// Nesting: a transaction started inside another one's reply wait (a timer of
// another window, a click) lets the interrupted exchange finish first (its
// reply complete, or its 100 ms passed), then goes out; the interrupted one
// keeps its own reply and finds it when it resumes. The lock is released only
// by the transaction that took it, and a nested transaction never waits for a
// lock held lower on its own stack (that holder cannot go on before it returns).

#include <QString>

#include "link/Protocol.h"

namespace kestiva::link {

// The hidden error box of the main window: its text and background follow the
// failed reply waits; the main window shows it (it stays hidden).
struct ErrorBox {
    enum class Background { Initial, WindowBackground };
    QString text = QStringLiteral("No comm errors\r\n");
    Background background = Background::Initial;
};

// The link's state (its lock, reception, counters, flags, port and timers)
// is its own: the calls below are all that the rest of the program sees of
// it. Tests reach a little more through link/LinkTesting.h.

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

// What runs each time an exchange returns and no other exchange is under way
// any more (exchangeRunning() has just turned false), before the call that
// made it returns to its caller: the window kit's look at the user actions it
// held. Set once, by the kit; nothing by default.
void setExchangesEnded(void (*ended)());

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

// One transaction's outcome as its result: ok when a valid reply came, and
// the reply up to its CR (empty when none came).
struct Reply {
    bool ok = false;
    QString text;
};
Reply transaction(const QString &request);

// ---- The meter's port lost ----
// Notes, from its making on, whether the meter's port was lost: its device
// went away, as when the meter loses power or its cable is pulled (a port
// closed by the program is not a loss). A meter back on a lost port may have
// powered up afresh and forgotten what it was doing.
class PortLossWatch {
public:
    PortLossWatch();
    bool portLost() const;

private:
    quint64 from_ = 0;
};

// ---- The refresh pause ----
// Set while a window's long operation runs (a backup, a calibration step, a
// curve window's reading of the meter), so that the factory window's live
// readout and screen refresh leave the link to it; cleared at its end. Every
// exchange puts the flag back as it was just before its request went out: a
// handler that changes it inside a reply wait is undone.
void pauseRefresh();
void resumeRefresh();
bool refreshPaused();

// Whether the program's exit has begun (BeginExit): no request but the exit
// sequence's own goes out any more.
bool exitStarted();

// ---- Errors ----
// The failed reply waits, and the NaN values the readers count, as the error
// box shows them.
const ErrorBox &errorBox();
qint32 commErrorCount();
// One more error: the box reads "<count>: <what>" on the window background.
void countCommError(const QString &what);

// ---- The line ----
// Requests without checksum (not logged); replies end at their CR.
void setChecksumDisabled(bool disabled);
bool checksumDisabled();

// The meter's port, COM1 to COM255 (platform::SerialPort). usePort closes it
// and points it at the port number: the next request opens it. openPort does
// that and opens it at once; false when it cannot be opened (the port stays
// closed). Both apply the line settings.
void usePort(int number);
bool openPort(int number);
void closePort();
bool portOpen();

}  // namespace kestiva::link
