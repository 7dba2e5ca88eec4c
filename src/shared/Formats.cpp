/*
 * Turns doubles and date-times into text. Every number path first goes through Decimal, a string
 * of rounded decimal digits plus an exponent taken from std::to_chars. numberTextOf places the
 * point or an exponent on those digits. fixedDigits and scientificDigits redo the rounding at a
 * display pattern's decimal places for formatNumber, which splits the pattern into prefix, body,
 * optional exponent part and suffix before assembling the result. formatDateTime walks its pattern
 * in runs of one repeated letter and carries a single flag, afterHour, from one run to the next.
 */
#include "shared/Formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QRegularExpression>

#include "platform/Numbers.h"

namespace kestiva::shared {

namespace {

// |value| as `significant` decimal digits: digits "d1d2...dn" and the
// exponent of d1, so that |value| = d1.d2...dn x 10^exponent.
struct Decimal {
    // Exactly `significant` digits, with no sign and no point; trailing zeros stay until a caller
    // drops them.
    std::string digits;
    int exponent = 0;
};

// Scientific form with significant-1 fraction digits gives "d.ddd...e+XX": the loop keeps the
// digits, skipping the point, up to the "e". Example: 1234.5 at 15 digits gives digits
// "123450000000000" and exponent 3. Callers pass a finite, non-negative value; the last byte of
// buf is kept free for the terminator.
Decimal toDecimal(double absValue, int significant) {
    // to_chars, unlike printf, ignores the C locale's decimal point.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf - 1, absValue,
                                      std::chars_format::scientific, significant - 1);
    *result.ptr = '\0';
    Decimal d;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits.push_back(*p);
        }
    }
    if (*p == 'e') {
        d.exponent = std::atoi(p + 1);
    }
    return d;
}

// 15 significant digits is the most a double holds reliably, so these digits carry no binary
// noise.
Decimal toDecimal15(double absValue) {
    return toDecimal(absValue, 15);
}

// The number text of numberText with `significant` digits at most; exponent
// form from 10^significant up and below 1E-04.
QString numberTextOf(double value, int significant) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral(" Inf") : QStringLiteral("-Inf");
    }
    if (value == 0.0) {
        return QStringLiteral(" 0");
    }
    // The rounding to `significant` digits happens here, so the exponent tested below is the
    // rounded one. For example, 999999999999999.9 becomes digits "1" and exponent 15, and so takes
    // the exponent form.
    Decimal d = toDecimal(std::fabs(value), significant);
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    std::string out(1, value < 0 ? '-' : ' ');
    const int e = d.exponent;
    // Example: 0.00001 gives digits "1" and e = -5, so the text is " 1E-05"; 1e15 gives " 1E+15".
    if (e >= significant || e < -4) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += '.';
            out += d.digits.substr(1);
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        out += exp;
    } else if (e >= 0) {
        // intLen digits stand before the point. 12.5 (digits "125", e = 1) splits into "12" and
        // ".5". 1000 (digits "1", e = 3) is padded to "1000".
        const size_t intLen = static_cast<size_t>(e) + 1;
        if (d.digits.size() <= intLen) {
            out += d.digits;
            out.append(intLen - d.digits.size(), '0');
        } else {
            out += d.digits.substr(0, intLen);
            out += '.';
            out += d.digits.substr(intLen);
        }
    } else {
        // Below 1 the text has no 0 before the point: 0.05 has e = -2, so one zero follows the
        // point, giving " .05".
        out += '.';
        out.append(static_cast<size_t>(-e - 1), '0');
        out += d.digits;
    }
    return QString::fromLatin1(out);
}

// |value| rounded half away from zero to `places` decimals, as integer digits
// (no leading zeros, empty for zero) and exactly `places` fraction digits.
void fixedDigits(double absValue, int places, std::string &intPart, std::string &fracPart) {
    intPart.clear();
    // Preset so that zero returns an empty integer part and `places` zeros.
    fracPart.assign(static_cast<size_t>(places), '0');
    if (absValue == 0.0) {
        return;
    }
    const Decimal d = toDecimal15(absValue);
    // All digits from the units place on, as one string; `pointAt` digits
    // stand before the point.
    std::string all;
    // pointAt is the number of digits before the point, for example 3 for 123.4.
    int pointAt = d.exponent + 1;
    if (pointAt > 0) {
        all = d.digits;
        if (static_cast<int>(all.size()) < pointAt) {
            all.append(static_cast<size_t>(pointAt) - all.size(), '0');
        }
    } else {
        // Below 1, leading zeros are put in front so that the rounding digit exists. pointAt = 1
        // leaves a single "0" as the integer digit, which the stripping below removes. Example:
        // 0.005 gives all = "000500..." with pointAt 1.
        all.assign(static_cast<size_t>(1 - pointAt), '0');
        all += d.digits;
        pointAt = 1;
    }
    // all[keep] is the first dropped digit. Rounding up on it being 5 or more, applied to the
    // magnitude, rounds half away from zero.
    const size_t keep = static_cast<size_t>(pointAt + places);
    if (all.size() < keep + 1) {
        all.append(keep + 1 - all.size(), '0');
    }
    const bool roundUp = all[keep] >= '5';
    all.resize(keep);
    if (roundUp) {
        // The carry runs leftwards through 9s. When every kept digit was 9, a "1" is put in front.
        // Example: 9.996 at 2 places gives "999" with a carry, which becomes "1000" with pointAt
        // 2, so "10" and "00".
        int i = static_cast<int>(keep) - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<size_t>(i)] == '9') {
                all[static_cast<size_t>(i)] = '0';
            } else {
                ++all[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            all = '1' + all;
            ++pointAt;
        }
    }
    intPart = all.substr(0, static_cast<size_t>(pointAt));
    fracPart = all.substr(static_cast<size_t>(pointAt));
    // Leading zeros are stripped, so 0.4 gives an empty integer part that formatNumber pads up to
    // the pattern's minimum.
    const size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
}

bool isPlaceholder(QChar c) {
    return c == u'0' || c == u'#' || c == u'.';
}

// The position of the exponent part ("e-0", "E+00", ...) in a pattern body,
// or -1 when the pattern has none.
qsizetype exponentAt(const QString &body) {
    // A letter counts as the exponent only when followed by a sign and a digit place, so a plain
    // "e" in the pattern stays literal text.
    for (qsizetype i = 0; i + 2 < body.size(); ++i) {
        const QChar c = body[i];
        const QChar sign = body[i + 1];
        if ((c == u'e' || c == u'E') && (sign == u'-' || sign == u'+') &&
            (body[i + 2] == u'0' || body[i + 2] == u'#')) {
            return i;
        }
    }
    return -1;
}

// |value| (not zero) as a mantissa of one digit before the point, rounded half
// away from zero to `places` decimals, and its decimal exponent.
void scientificDigits(double absValue, int places, std::string &intPart, std::string &fracPart,
                      int &exponent) {
    // Callers pass a non-zero value; zero goes through fixedDigits instead.
    const Decimal d = toDecimal15(absValue);
    exponent = d.exponent;
    // The 15 digits with the point after the first one read back exactly.
    const std::string mantissa = d.digits.substr(0, 1) + '.' + d.digits.substr(1);
    double m = 0.0;
    std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), m);
    fixedDigits(m, places, intPart, fracPart);
    // Example: 9.9996 at 3 places rounds to "10" and "000", which becomes "1" and "000" with the
    // exponent raised by one.
    if (intPart.size() > 1) {  // 9.99... rounded up to 10
        intPart = "1";
        fracPart.assign(static_cast<size_t>(places), '0');
        ++exponent;
    }
}

QString separatorOf(const QString &format, const QString &fallback) {
    for (const QChar c : format) {
        // The first character that is not a letter, blank or quote mark is taken as the separator,
        // for example "." in "dd.MM.yyyy".
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            return QString(c);
        }
    }
    return fallback;
}

QString pad2(int n) {
    return QString::number(n).rightJustified(2, u'0');
}

}  // namespace

QString numberText(double value) {
    return numberTextOf(value, 15);
}

QString plainNumberText(double value) {
    const QString text = numberText(value);
    return text.startsWith(u' ') ? text.mid(1) : text;
}

QString singleNumberText(float value) {
    return numberTextOf(static_cast<double>(value), 7);
}

std::optional<double> entryNumber(QStringView text) {
    // Blanks aside: a sign, digits with at most one point (a digit on at
    // least one side of it), an optional exponent with digits.
    static const QRegularExpression kOneNumber(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    // The whole text must match before any parsing, so trailing text such as "12abc" or a decimal
    // comma gives no value rather than a partial number.
    if (!kOneNumber.match(text).hasMatch()) {
        return std::nullopt;
    }
    return platform::parseLeadingNumber(text);
}

QString formatNumber(double value, const QString &pattern, const QLocale &locale) {
    if (pattern.isEmpty()) {
        return numberText(value);
    }
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    qsizetype first = 0;
    // When the pattern holds no placeholder, prefix is the whole pattern, and body and suffix are
    // empty.
    while (first < pattern.size() && !isPlaceholder(pattern[first])) {
        ++first;
    }
    qsizetype last = pattern.size() - 1;
    while (last >= first && !isPlaceholder(pattern[last])) {
        --last;
    }
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    QString body = pattern.mid(first, last - first + 1);
    const qsizetype expAt = exponentAt(body);
    QString expPattern;  // sign and digit places of the exponent
    if (expAt >= 0) {
        // expPattern starts at the exponent's sign, so expPattern[0] is "-" or "+".
        expPattern = body.mid(expAt + 1);
        body.truncate(expAt);
    }

    const qsizetype point = body.indexOf(u'.');
    const QString intPattern = point < 0 ? body : body.left(point);
    const QString fracPattern = point < 0 ? QString() : body.mid(point + 1);
    const qsizetype firstIntZero = intPattern.indexOf(u'0');
    // Every integer place from the first "0" on is forced: "#0.##" gives 1, "000" gives 3, "#.##"
    // gives 0.
    const int minInt = firstIntZero < 0 ? 0 : static_cast<int>(intPattern.size() - firstIntZero);
    const int places = static_cast<int>(fracPattern.size());
    // Zeros up to the last "0" of the fraction stay: "0.0##" keeps 1, "#.#####" keeps none.
    const int minFrac = static_cast<int>(fracPattern.lastIndexOf(u'0') + 1);

    if (std::isinf(value)) {
        return prefix + (value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf")) + suffix;
    }

    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;
    // Zero takes the fixed path with exponent 0, which gives ".000000e0" for "#.000000e-0".
    if (expAt >= 0 && value != 0.0) {
        scientificDigits(std::fabs(value), places, intDigits, fracDigits, exponent);
    } else {
        fixedDigits(std::fabs(value), places, intDigits, fracDigits);
    }
    // Tested after rounding, so -0.0004 with "0.00" writes "0.00", not "-0.00".
    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;

    if (static_cast<int>(intDigits.size()) < minInt) {
        intDigits.insert(0, static_cast<size_t>(minInt) - intDigits.size(), '0');
    }
    while (static_cast<int>(fracDigits.size()) > minFrac && fracDigits.back() == '0') {
        fracDigits.pop_back();
    }

    QString out = prefix;
    if (value < 0 && !isZero) {
        out += u'-';
    }
    out += QString::fromLatin1(intDigits);
    if (point >= 0) {
        out += locale.decimalPoint();
        out += QString::fromLatin1(fracDigits);
    }
    if (expAt >= 0) {
        // first + expAt turns the body-relative position back into a pattern index, and copying
        // that character keeps the letter's case.
        out += pattern[first + expAt];
        if (exponent < 0) {
            out += u'-';
        } else if (expPattern[0] == u'+') {
            out += u'+';
        }
        // The exponent's digit count is the number of "0"s in expPattern, at least one: "E+00"
        // writes 5 as "05".
        const int minExp = std::max<int>(1, static_cast<int>(expPattern.count(u'0')));
        out += QString::number(std::abs(exponent)).rightJustified(minExp, u'0');
    }
    out += suffix;
    return out;
}

QString mainValuePattern(double value) {
    if (value > 10000) {
        return QStringLiteral("0");
    }
    if (value > 1000) {
        return QStringLiteral("0.#");
    }
    if (value > 100) {
        return QStringLiteral("0.##");
    }
    if (value > 10) {
        return QStringLiteral("0.###");
    }
    if (value > 1) {
        return QStringLiteral("0.####");
    }
    return QStringLiteral("0.00000");
}

QString formatMainValue(double value, const QLocale &locale) {
    return formatNumber(value, mainValuePattern(value), locale);
}

QString configTotalPattern(double value) {
    if (value < 1) {
        return QStringLiteral("0.000");
    }
    if (value < 100) {
        return QStringLiteral("0.00");
    }
    if (value < 10000) {
        return QStringLiteral("0.0");
    }
    return QStringLiteral("0");
}

QString formatConfigTotal(double value, const QLocale &locale) {
    return formatNumber(value, configTotalPattern(value), locale);
}

QString dateSeparator(const QLocale &locale) {
    return separatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString timeSeparator(const QLocale &locale) {
    return separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

QString formatDateTime(const QDateTime &dateTime, const QString &pattern, const QLocale &locale) {
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QString dateSep = dateSeparator(locale);
    const QString timeSep = timeSeparator(locale);
    QString out;
    bool afterHour = false;  // the last date-time part written was an hour
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        // One run is a letter repeated in either case, such as "yyyy" (run 4) or "Hh" (run 2).
        while (i + run < pattern.size() && pattern[i + run].toLower() == c) {
            ++run;
        }
        bool isPart = true;
        bool isHour = false;
        switch (c.unicode()) {
            case 'y':
                // Any run of three or more gives four year digits, so "yyy" writes the same as
                // "yyyy".
                if (run >= 3) {
                    out += QString::number(date.year()).rightJustified(4, u'0');
                } else if (run == 2) {
                    out += pad2(date.year() % 100);
                } else {
                    out += QString::number(date.dayOfYear());
                }
                break;
            case 'm':
                if (run >= 4) {
                    out += locale.monthName(date.month(), QLocale::LongFormat);
                } else if (run == 3) {
                    out += locale.monthName(date.month(), QLocale::ShortFormat);
                } else {
                    // afterHour survives the literal characters between parts, so in "hh:mm" the
                    // "mm" reads minutes, while "mm" at the start or after a day reads the month.
                    const int n = afterHour ? time.minute() : date.month();
                    out += run == 2 ? pad2(n) : QString::number(n);
                }
                break;
            case 'd':
                if (run >= 4) {
                    out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
                } else if (run == 3) {
                    out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
                } else {
                    out += run == 2 ? pad2(date.day()) : QString::number(date.day());
                }
                break;
            case 'h':
                out += run >= 2 ? pad2(time.hour()) : QString::number(time.hour());
                isHour = true;
                break;
            case 'n':
                out += run >= 2 ? pad2(time.minute()) : QString::number(time.minute());
                break;
            case 's':
                out += run >= 2 ? pad2(time.second()) : QString::number(time.second());
                break;
            default:
                isPart = false;
                break;
        }
        if (isPart) {
            // Every part sets the flag again, so only a part directly after an hour reads minutes.
            afterHour = isHour;
            i += run;
            continue;
        }
        // The original character is compared here, so only "/" and ":" are replaced by the
        // locale's separators, and any other character is copied as it stands.
        if (pattern[i] == u'/') {
            out += dateSep;
        } else if (pattern[i] == u':') {
            out += timeSep;
        } else {
            out += pattern[i];
        }
        ++i;
    }
    return out;
}

}  // namespace kestiva::shared
