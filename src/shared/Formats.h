#pragma once
// Number and date text as the program writes and reads it.
//
// Three different forms are in use and must not be mixed up:
//  - numberText: the number as it goes into a meter request or a box text
//    ("S 102 " + numberText(v)); always "." as the point, whatever the locale.
//  - formatNumber: a display pattern such as "0.##" or "000", written with the
//    decimal separator of the user's locale.
//  - platform::LeadingNumber (platform/Numbers.h): the number at the start
//    of a reply value, read with "." as the point, whatever the locale.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

namespace kestiva::shared {

// The number as request text: a blank before a non-negative number and "-"
// before a negative one, "." as the point, no 0 before the point when the
// magnitude is below 1, at most 15 significant digits (rounded, trailing zeros
// dropped). Magnitudes from 1E+15 up and below 1E-04 (after the rounding to 15
// digits) are written in exponent form: the mantissa, "E", the sign of the
// exponent and at least two exponent digits.
//   0 -> " 0", 0.5 -> " .5", -0.25 -> "-.25", 12.5 -> " 12.5",
//   1e15 -> " 1E+15", 0.0001 -> " .0001", 0.00001 -> " 1E-05",
//   1/3 -> " .333333333333333".
// Not-a-number gives "NaN", infinities " Inf" and "-Inf".
QString numberText(double value);
// numberText without the blank before a non-negative number (".5", "-3", "124").
QString plainNumberText(double value);

// The same for a single-precision value: at most 7 significant digits, the
// exponent form from 1E+07 up and below 1E-04.
//   2 -> " 2", 0.7F -> " .7", -3.25F -> "-3.25", 12345678 -> " 1.234568E+07".
QString singleNumberText(float value);

// The number a typed entry holds when the entry, blanks around it aside, is
// one number with "." as the point: an optional sign, digits with at most one
// point, an optional exponent ("e", either case, with digits). None for
// anything else: "", "abc", "12abc", "1,5", "1e", "--1".
//   " 20 " -> 20, "4.6" -> 4.6, ".5" -> 0.5, "-1e3" -> -1000.
std::optional<double> entryNumber(QStringView text);

// The value written with a display pattern made of "0" (a digit always
// shown), "#" (a digit shown only when significant) and at most one "." (the
// locale's decimal separator, written whenever the pattern holds it). The value
// is rounded half away from zero to the pattern's last decimal place; the
// integer part shows at least as many digits as there are places from the
// first "0" before the point on, so "#.##" writes 0.5 as ".5" and 0 as ".".
// Decimal places after the last "0" of the fraction drop trailing zeros.
// A negative value gets "-", unless it rounds to zero. Characters before the
// first and after the last placeholder are copied as they stand.
// An exponent part "e-0" ("e", "E"; "-" or "+"; its "0"s the least number of
// exponent digits, at least one) writes the value with one digit before the
// point (none for zero) and then the letter, the exponent's sign ("-" only for
// a negative exponent, or always with "+") and its digits.
//   (6, "#.#####") -> "6.", (2.5, "000") -> "003", (1234.5678, "0.##") -> "1234.57",
//   (0.4, "#.0") -> ".4", (-3.14159, "0.000") -> "-3.142",
//   (0.0012345, "#.000000e-0") -> "1.234500e-3", (0, "#.000000e-0") -> ".000000e0".
// An empty pattern gives numberText(value). Not-a-number gives "NaN".
QString formatNumber(double value, const QString &pattern, const QLocale &locale = QLocale());

// Display pattern of the main window's flow, gas temperature and total, by
// magnitude (strict comparisons on the signed value): above 10000 "0", above
// 1000 "0.#", above 100 "0.##", above 10 "0.###", above 1 "0.####", otherwise
// "0.00000" (negative values included).
QString mainValuePattern(double value);
QString formatMainValue(double value, const QLocale &locale = QLocale());

// Display pattern of a total in the configuration windows: below 1 "0.000",
// below 100 "0.00", below 10000 "0.0", otherwise "0".
QString configTotalPattern(double value);
QString formatConfigTotal(double value, const QLocale &locale = QLocale());

// The locale's date and time separators, as its short date and time formats
// use them; "/" and ":" when the formats show none.
QString dateSeparator(const QLocale &locale = QLocale());
QString timeSeparator(const QLocale &locale = QLocale());

// Date and time written with a pattern (letter case does not matter):
//   "yyyy" four-digit year, "yy" two-digit year, "y" day of the year;
//   "mmmm" month name, "mmm" short month name, "mm"/"m" month with/without
//   leading zero, or minutes when the date-time part before it is an hour;
//   "dddd"/"ddd" day name, "dd"/"d" day of the month;
//   "hh"/"h" hour of a 24-hour clock; "nn"/"n" minutes; "ss"/"s" seconds;
//   "/" the locale's date separator, ":" its time separator; every other
//   character stands for itself.
//   "dd/mm/yy hh:mm:ss" -> "07/03/24 09:05:02", "HH_MM_SS" -> "09_05_02".
QString formatDateTime(const QDateTime &dateTime, const QString &pattern,
                       const QLocale &locale = QLocale());

}  // namespace kestiva::shared
