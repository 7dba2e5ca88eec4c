/*
 * Scans the number at the start of the text by hand into a plain ASCII buffer, then has
 * std::from_chars convert that buffer, so the "." decimal point holds whatever the locale is.
 */
#include "platform/Numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kestiva::platform {

std::optional<double> parseLeadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only ASCII blank, tab, carriage return and line feed are skipped; any other leading
    // character ends the search.
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) {
        ++i;
    }
    const auto isDigit = [&](qsizetype k) {
        return k < n && text[k].unicode() >= '0' && text[k].unicode() <= '9';
    };
    std::string number;
    // A "+" is dropped rather than copied, because std::from_chars does not accept a leading plus
    // sign.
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
    // A lone sign or a lone "." gives no digit, so "-" and "." both return none.
    if (!digits) {
        return std::nullopt;
    }
    // A "d" exponent is written as "e", the only letter std::from_chars accepts; an exponent
    // without digits is left out, so "1e" reads as 1.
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
    // "1e400" overflows, so from_chars reports an error and the result is none.
    if (ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double LeadingNumber(QStringView text) {
    return parseLeadingNumber(text).value_or(0.0);
}

}  // namespace kestiva::platform
