#pragma once
// The meter link: one checked request line in, one checked reply line out,
// over the meter's serial port. Everything here runs on the UI thread; every
// wait pumps events, so timer ticks and clicks may start another transaction
// while one is waiting (the link lock CommBusy is advisory).
//
// Requests and replies are Latin-1 text; CR is "\r". A request is built by the
// caller ("R 023\r", "S 57 2\r") and checked here before anything is sent.

#include <QString>

class QTimer;

namespace kestiva::platform {
class SerialPort;
}

namespace kestiva::link {

// How long a transaction that finds the link busy pumps events before it
// proceeds anyway (the lock is advisory).
inline constexpr int kCommBusyWaitMs = 250;
// A reply must be complete this long after the request was sent.
inline constexpr int kReplyTimeoutMs = 100;
// Attempts of one transaction, and the pause after each failed one.
inline constexpr int kAttempts = 4;
inline constexpr int kRetryPauseMs = 10;
// Longest request (CR included) and reply (CR excluded) line.
inline constexpr int kMaxLineLength = 30;
// Highest parameter number a request may name.
inline constexpr int kMaxParamNumber = 300;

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

// The program-wide link state.
struct LinkState {
    bool CommBusy = false;          // a transaction holds the link lock
    bool ChecksumDisabled = false;  // requests without checksum, unlogged; replies end at CR
    QString RxBuffer;               // characters received so far for the current reply
    QString RxReply;                // the last complete raw reply (with CR and checksum)
    bool RxComplete = false;        // the receive handler has seen a complete reply
    QString MeterReply;             // shared reply buffer; cleared at every reply wait
    qint32 CommErrorCount = 0;      // failed reply waits (and NaN replies counted by readers)
    bool PauseRefresh = false;      // shared refresh-pause flag, restored around each exchange
    int InputLen = 0;               // the port's read length; 0 reads every waiting character
    ErrorBox text_comm_error;

    platform::SerialPort *MSComm1 = nullptr;  // the meter's port
    QTimer *Timer1 = nullptr;                 // reply time-out
    WaitTimer *timer_wait = nullptr;          // the shared wait
};

// The one link of the program. Its port and timers are made on first use and
// released when the application object goes away.
LinkState &linkState();

// One checked exchange with up to four attempts. True when a valid reply came:
// reply then holds the reply line up to, not including, its CR. On False the
// reply is empty. The request is not changed.
bool MeterTransaction(const QString &request, QString &reply);

// MeterTransaction followed by two waits of 100 ms, whatever the result.
bool SendSetCommand(const QString &request, QString &reply);

// The send half: restarts the reply time-out, clears the reception state,
// opens the port when closed, discards stale input, appends the checksum and
// logs the line (unless checksum is off), and writes it. No lock, no check.
void SendRequest(const QString &request);

// The receive half: pumps events until the reply is complete or the time-out
// fired, verifies the checksum and logs. On True reply holds the reply up to
// its CR; on False reply is left as it was.
bool WaitForReply(QString &reply);

// Two upper-case hex digits: the XOR of the character codes up to and
// including the first CR (all of them when there is none).
QString CalcChecksum(const QString &text);

// True when the raw reply has at least 5 characters and ends in the exact
// (case-sensitive) checksum of its line.
bool VerifyChecksum(const QString &rawReply);

// Cuts text before its first CR; no change when it holds none.
void StripAtCR(QString &text);

// Waits ms milliseconds on the shared wait timer, pumping events.
void Wait_ms(qint32 ms);

// Sets the port's read length to 0 (a read returns every waiting character).
void ClearInputLen();

// Event handlers: receive notification of the port, reply time-out, end of a wait.
void MSComm1_OnComm();
void Timer1_Timer();
void timer_wait_Timer();

// ---- The rules of the link as pure functions (no port, no state) ----

// The leading number of text as the meter's protocol reads it (blanks before
// it skipped, sign, digits, point, exponent); 0 when there is none.
double LeadingNumber(QStringView text);

// The checks made before a request is sent: one-character verb, first blank at
// column 2, number ending by column 6 and at most 300, line of at most 30
// characters, and nothing but printable ASCII before the one final CR. On
// success *number (when given) holds the requested number, rounded.
bool RequestIsValid(const QString &request, double *number = nullptr);

// The completion rule of the receive handler: a CR has arrived and, with
// checksum on, at least two characters follow the first CR.
bool ReplyComplete(const QString &buffer, bool checksumOn);

// The echo check of a reply line (without its CR) against the request's verb
// and number: same verb, first blank at column 2, second blank at column 4 to
// 6, the same number (compared as a number, rounded), at most 30 characters.
bool EchoMatches(const QString &reply, QChar verb, double number);

// A request or reply text of parameter 24 or 42 (the passwords) with every
// character after the blank that follows the number, other than CR, written
// as an asterisk; other texts unchanged. Applied to every logged line.
QString MaskPasswords(const QString &text);

// The body of the receive handler, for text that has been read from the port:
// appends to RxBuffer and, once the reply is complete, moves it to RxReply and
// sets RxComplete. Returns true when the reply became complete.
bool ReceiveText(LinkState &state, const QString &chars);

}  // namespace kestiva::link
