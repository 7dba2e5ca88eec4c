#pragma once
// The meter's line protocol as pure rules, without port or state: how a
// request is written and checked, when a reply is complete, the echo check,
// the checksum, the masking of passwords, and where a reply's value stands.
//
// A request is a one-letter verb ("R" read, "S" set), a blank, the parameter
// number, optionally a blank and a value, and CR. The number is written with
// three digits ("R 023") or plainly ("S 57 2"); which one a request uses is
// part of its exact text on the wire, so the builders take it explicitly.
// Requests are written here alone: the program names a parameter number
// and its digit width, and these builders write the text.
// A reply echoes the verb and the number without leading zeros ("R 23 ..."):
// its value starts at the fifth character for a one-digit number, the sixth
// for two digits, the seventh for three.

#include <QString>
#include <QStringView>
#include <optional>

namespace kestiva::link {

// The meter's serial line: 9600 baud, no parity, 8 data bits, 1 stop bit.
inline const QString kLineSettings = QStringLiteral("9600,n,8,1");

// How long a transaction that finds the link busy, with no transaction of its
// own call stack holding it, pumps events before it proceeds anyway (the lock
// is advisory).
inline constexpr int kCommBusyWaitMs = 250;
// A reply must be complete this long after the request was sent.
inline constexpr int kReplyTimeoutMs = 100;
// Attempts of one transaction, and the pause after each failed one.
inline constexpr int kAttempts = 4;
inline constexpr int kRetryPauseMs = 10;
// Longest request (CR included) and reply (CR excluded) line. The receive
// handler keeps at most this much of a reply line; the rest of an over-long
// line, up to its CR, is dropped and counted.
inline constexpr int kMaxLineLength = 30;
// Highest parameter number a request may name.
inline constexpr int kMaxParamNumber = 300;

// ---- Requests ----

// How a request writes its parameter number: at least this many digits,
// leading zeros filling up (a number with more digits is written whole).
enum class Digits {
    Plain,  // "S 57 2", "R 23", "S 5 1"
    Two,    // "R 05": as a backup file may hold a number
    Three,  // "R 023", "S 024 "
};
// The Digits of a number written with width digits (1 to 3; Plain below).
Digits digitsOfWidth(int width);

enum class Verb {
    Read,  // "R"
    Set,   // "S"
};

// The number as the request writes it: 23 -> "23", "23" or "023".
QString requestNumber(int prm, Digits digits);
// Verb, blank, number, CR; with a value, a blank and the value before the CR.
QString request(Verb verb, int prm, Digits digits);
QString request(Verb verb, int prm, Digits digits, const QString &value);
// "R " + number + CR.
QString readRequest(int prm, Digits digits = Digits::Three);
// "R " + number + " " + CR: a read written with a blank after the number, as
// some of the meter's tables have it ("R 027 "); the meter answers it as the
// plain read.
QString readRequestWithBlank(int prm, Digits digits = Digits::Three);
// "S " + number + " " + value + CR. The value goes as given: a number from
// shared::numberText brings its own leading blank ("S 102  12.5").
QString setRequest(int prm, Digits digits, const QString &value);
// A meter action: "S 57 " + action + CR.
QString actionRequest(int action);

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

// Whether a request names parameter 24 or 42 ("R 024", "S 42 x", ...).
bool IsPasswordRequest(const QString &request);

// A reply to a password request as logged: masked like MaskPasswords when it
// is well formed, otherwise every character after the first (CR kept), so a
// garbled reply cannot bring the password into the log.
QString MaskPasswordReply(const QString &reply);

// Two upper-case hex digits: the XOR of the character codes up to and
// including the first CR (all of them when there is none).
QString CalcChecksum(const QString &text);

// True when the raw reply has at least 5 characters and ends in the exact
// (case-sensitive) checksum of its line. droppedXor is the checksum share of
// line characters the receive handler dropped (0 when it dropped none).
bool VerifyChecksum(const QString &rawReply, unsigned droppedXor = 0);

// Cuts text before its first CR; no change when it holds none.
void StripAtCR(QString &text);

// The checksum share of one character (its 8-bit code; "?" beyond Latin-1).
unsigned CharChecksumCode(QChar ch);

// ---- Reply values ----

// The column (1-based) at which the value of a reply to parameter prm starts:
// 5 for a one-digit number, 6 for two digits, 7 for three.
int valueColumn(int prm);
// The value of a reply (or of a line in its form): everything after its
// second blank, possibly nothing; none when it has no second blank.
std::optional<QString> valueAfterSecondBlank(const QString &reply);
// The reply from its column-th character on (columns count from 1).
QString replyFrom(const QString &reply, int column);
// The leading number of the reply from its column-th character (0 when none).
double replyNumber(const QString &reply, int column);
// The same rounded to the nearest whole number; 0 when it is beyond an int.
int replyInt(const QString &reply, int column);

// ---- What a read gave ----

// The value of one read as every reader takes it, the one rule for what a
// failed or numberless reply becomes: a number; a reply that came but whose
// value holds no number (the meter's "NaN" for a value it cannot give, its
// "*" for a parameter it does not have, or nothing at all); or no reply.
// Only the number of a Number is ever shown as measured, taken for the
// meter's setting, recorded, written to a file or sent back to the meter;
// the other two say what happened instead.
class ReplyValue {
public:
    enum class Kind { Number, NoNumber, NoReply };

    // No reply.
    ReplyValue() = default;
    static ReplyValue noReply() { return ReplyValue(); }
    // The value text of a reply that came (blanks before a number skipped):
    // a Number when it starts with one, else NoNumber.
    static ReplyValue fromText(const QString &valueText);
    // The value of a reply that came: its text from its column-th character
    // (1-based) on, at most cut characters of it (0: to the end).
    static ReplyValue fromReply(const QString &reply, int column, int cut = 0);
    // A read's value: fromReply of its reply when the read was answered,
    // noReply() otherwise.
    static ReplyValue ofRead(bool answered, const QString &reply, int column, int cut = 0);
    // fromReply where prm's value stands in a reply to it (valueColumn).
    static ReplyValue ofParam(bool answered, const QString &reply, int prm);

    Kind kind() const { return kind_; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool answered() const { return kind_ != Kind::NoReply; }
    // The number; only for a Number (0 otherwise).
    double number() const { return number_; }
    std::optional<double> toNumber() const;
    // The number rounded to the nearest whole number; none for anything but
    // a Number, and for a number beyond an int.
    std::optional<int> whole() const;
    // What the meter said where the value stands, without the blanks around
    // it: "NaN", "*" or "" for NoNumber, the number as it came for a Number
    // (with whatever followed it), "" for NoReply.
    QString text() const { return text_; }

private:
    Kind kind_ = Kind::NoReply;
    double number_ = 0;
    QString text_;
};

}  // namespace kestiva::link
