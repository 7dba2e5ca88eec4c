/*
 * Builds the meter's request lines from a verb, a parameter number and a digit width, and checks
 * requests and reply echoes by where their blanks fall. It also decides when received text forms a
 * complete reply, computes the XOR checksum, masks password parameters for the log, and cuts
 * values out of reply lines into ReplyValue. Everything is stateless string work. Numbers in
 * requests and echoes are read with platform::LeadingNumber and rounded, so "023" and "23" name
 * the same parameter. Columns follow the header's 1-based counting and are turned into 0-based
 * QString indexes at each call.
 */
#include "link/Protocol.h"

#include <cmath>
#include <optional>
#include <utility>

#include "platform/Numbers.h"

namespace kestiva::link {

namespace {

constexpr QChar kCR = u'\r';

// 1-based column of the first blank at or after 1-based column from; 0 when none.
qsizetype blankColumn(const QString &text, qsizetype from) {
    // Searching from index from - 1 turns the 1-based column into a QString index. The +1 below
    // turns the found index back into a column.
    const qsizetype i = text.indexOf(u' ', from - 1);
    return i < 0 ? 0 : i + 1;
}

double roundedNumber(QStringView text) {
    return std::rint(platform::LeadingNumber(text));
}

}  // namespace

Digits digitsOfWidth(int width) {
    return width >= 3 ? Digits::Three : width == 2 ? Digits::Two : Digits::Plain;
}

QString requestNumber(int prm, Digits digits) {
    if (digits == Digits::Plain) {
        return QString::number(prm);
    }
    // The digits after the sign: -1 is "-001" (which the request check refuses).
    const int width = digits == Digits::Two ? 2 : 3;
    // The number is widened to qint64 before qAbs, so the most negative int has a magnitude too.
    // rightJustified pads but never truncates, so 1234 with Three stays "1234".
    const QString magnitude = QString::number(qAbs(qint64(prm))).rightJustified(width, u'0');
    return prm < 0 ? u'-' + magnitude : magnitude;
}

QString request(Verb verb, int prm, Digits digits) {
    return (verb == Verb::Read ? QStringLiteral("R ") : QStringLiteral("S ")) +
           requestNumber(prm, digits) + kCR;
}

QString request(Verb verb, int prm, Digits digits, const QString &value) {
    QString text = request(verb, prm, digits);
    // The CR is dropped so that the blank and the value go before it. With an empty value this
    // gives "R 023 \r".
    text.chop(1);
    return text + u' ' + value + kCR;
}

QString readRequest(int prm, Digits digits) {
    return request(Verb::Read, prm, digits);
}

QString readRequestWithBlank(int prm, Digits digits) {
    return request(Verb::Read, prm, digits, QString());
}

QString setRequest(int prm, Digits digits, const QString &value) {
    return request(Verb::Set, prm, digits, value);
}

QString actionRequest(int action) {
    return QStringLiteral("S 57 ") + QString::number(action) + kCR;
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
    // The first blank must be at column 2, so the verb is exactly one character.
    if (blankColumn(request, 1) != 2) {
        return false;
    }
    qsizetype b2 = blankColumn(request, 3);
    if (b2 == 0) {
        // Without a second blank the number runs to the end, and the line's last character (the
        // CR) is left out. For "R 023\r" b2 is 6, and mid(2, 3) is "023".
        b2 = request.size();
    }
    if (b2 > 6 || b2 < 3) {
        return false;
    }
    // For "S 57 2\r" the second blank is at column 5, so b2 is 5, and mid(2, 2) reads "57".
    const double requested = roundedNumber(QStringView(request).mid(2, b2 - 3));
    // Written as a negated comparison, so a NaN number is refused as well.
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
    // With checksum on, the two checksum characters must also have arrived. For example, "R 23
    // 5\rA" is not yet complete, and "R 23 5\rAB" is.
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
    // Unlike the request check, the echo must have a second blank, at column 4 to 6.
    if (b2 < 4 || b2 > 6) {
        return false;
    }
    // Columns 3 up to and including the second blank.
    return roundedNumber(QStringView(reply).mid(2, b2 - 2)) == number;
}

namespace {

// The number of the parameter a "X nnn" text names and where it ends, or
// none when the text does not start that way.
std::optional<std::pair<double, qsizetype>> namedParameter(const QString &text) {
    if (text.size() < 3 || text[1] != u' ') {
        return std::nullopt;
    }
    qsizetype end = 2;
    // The number ends at the next blank or CR. The end index returned is that character's index,
    // or the text's size.
    while (end < text.size() && text[end] != u' ' && text[end] != kCR) {
        ++end;
    }
    return std::make_pair(roundedNumber(QStringView(text).mid(2, end - 2)), end);
}

bool isPassword(double param) {
    return param == 24 || param == 42;
}

QString maskedFrom(const QString &text, qsizetype from) {
    QString masked = text;
    for (qsizetype i = from; i < masked.size(); ++i) {
        if (masked[i] != kCR) {
            masked[i] = u'*';
        }
    }
    return masked;
}

}  // namespace

QString MaskPasswords(const QString &text) {
    const auto named = namedParameter(text);
    // Only a blank right after the number starts the masking. "S 024 abc\r" becomes "S 024 ***\r",
    // while "R 024\r" stays unchanged.
    if (!named || named->second >= text.size() || text[named->second] != u' ' ||
        !isPassword(named->first)) {
        return text;
    }
    return maskedFrom(text, named->second + 1);
}

bool IsPasswordRequest(const QString &request) {
    const auto named = namedParameter(request);
    return named && isPassword(named->first);
}

QString MaskPasswordReply(const QString &reply) {
    const QString masked = MaskPasswords(reply);
    // Any reply that MaskPasswords leaves as it was, including a well-formed one whose value is
    // empty, is masked from its second character on.
    return masked != reply ? masked : maskedFrom(reply, 1);
}

unsigned CharChecksumCode(QChar ch) {
    const char16_t c = ch.unicode();
    // Characters beyond Latin-1 count as the code of "?", 0x3F.
    return c <= 0xFF ? c : u'?';
}

namespace {

unsigned lineXor(const QString &text) {
    unsigned sum = 0;
    for (const QChar ch : text) {
        // The CR is XORed in before the loop stops, so the checksum covers the line through its
        // CR. "R 1\r" gives 0x52^0x20^0x31^0x0D = 0x4E, which is written "4E".
        sum ^= CharChecksumCode(ch);
        if (ch == kCR) {
            break;
        }
    }
    return sum;
}

QString checksumText(unsigned sum) {
    static const char kDigits[] = "0123456789ABCDEF";
    return QString(QChar(kDigits[(sum >> 4) & 0xF])) + QChar(kDigits[sum & 0xF]);
}

}  // namespace

QString CalcChecksum(const QString &text) {
    return checksumText(lineXor(text));
}

bool VerifyChecksum(const QString &rawReply, unsigned droppedXor) {
    return rawReply.size() >= 5 &&
           rawReply.right(2) == checksumText(lineXor(rawReply) ^ droppedXor);
}

void StripAtCR(QString &text) {
    const qsizetype cr = text.indexOf(kCR);
    if (cr >= 0) {
        text.truncate(cr);
    }
}

int valueColumn(int prm) {
    // Negative numbers count as one digit, so their value column is 5.
    const int digits = prm >= 100 ? 3 : (prm >= 10 ? 2 : 1);
    return 4 + digits;
}

std::optional<QString> valueAfterSecondBlank(const QString &reply) {
    const qsizetype first = reply.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : reply.indexOf(u' ', first + 1);
    if (second < 0) {
        return std::nullopt;
    }
    return reply.mid(second + 1);
}

QString replyFrom(const QString &reply, int column) {
    // Columns below 1 read from the start.
    return reply.mid(qMax(0, column - 1));
}

double replyNumber(const QString &reply, int column) {
    return platform::LeadingNumber(
        QStringView(reply).mid(qMin<qsizetype>(reply.size(), qMax(0, column - 1))));
}

int replyInt(const QString &reply, int column) {
    const double v = std::nearbyint(replyNumber(reply, column));
    // Both a NaN and a value of magnitude 2147483647 or more fail the comparison and give 0.
    return std::fabs(v) < 2147483647.0 ? static_cast<int>(v) : 0;
}

ReplyValue ReplyValue::fromText(const QString &valueText) {
    ReplyValue value;
    // The text is trimmed, but the number is parsed from the untrimmed value text. When cut is
    // given, it has already been applied in fromReply.
    value.text_ = valueText.trimmed();
    const std::optional<double> number = platform::parseLeadingNumber(valueText);
    value.kind_ = number ? Kind::Number : Kind::NoNumber;
    value.number_ = number.value_or(0.0);
    return value;
}

ReplyValue ReplyValue::fromReply(const QString &reply, int column, int cut) {
    const QString text = replyFrom(reply, column);
    return fromText(cut > 0 ? text.left(cut) : text);
}

ReplyValue ReplyValue::ofRead(bool answered, const QString &reply, int column, int cut) {
    return answered ? fromReply(reply, column, cut) : noReply();
}

ReplyValue ReplyValue::ofParam(bool answered, const QString &reply, int prm) {
    return ofRead(answered, reply, valueColumn(prm));
}

std::optional<double> ReplyValue::toNumber() const {
    return isNumber() ? std::optional<double>(number_) : std::nullopt;
}

std::optional<int> ReplyValue::whole() const {
    if (!isNumber()) {
        return std::nullopt;
    }
    const double v = std::nearbyint(number_);
    // Uses the same bounds as replyInt, but returns none instead of 0.
    return std::fabs(v) < 2147483647.0 ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
}

}  // namespace kestiva::link
