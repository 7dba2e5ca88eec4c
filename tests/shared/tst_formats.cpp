// Number text for requests, display patterns, magnitude formats, date
// patterns and the reading of leading numbers.

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"
#include "shared/Formats.h"

using namespace kestiva::shared;

// Each slot pair feeds rows from a _data table through one check; the functions under test are
// pure apart from the default locale, which one test sets and restores.
class FormatsTest : public QObject {
    Q_OBJECT

private slots:
    void numberText_data();
    void numberText();
    void numberTextReadsBack_data();
    void numberTextReadsBack();
    void singleNumberText_data();
    void singleNumberText();
    void leadingNumber_data();
    void leadingNumber();
    void entryNumber_data();
    void entryNumber();
    void formatNumber_data();
    void formatNumber();
    void formatNumberDefaultsToTheUserLocale();
    void magnitudePatterns_data();
    void magnitudePatterns();
    void magnitudeFormatting();
    void formatDateTime_data();
    void formatDateTime();
    void separators_data();
    void separators();
};

// The rows pin down the request number text: a leading blank for values not below zero and "-"
// otherwise, no 0 before the point, at most 15 significant digits, and fixed form from .0001 up to
// 999999999999999, exponent form outside that with a signed exponent of at least two digits. For
// example, 0.1 + 0.2 is 0.30000000000000004, which at 15 digits is .3.
void FormatsTest::numberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << " 0";
    // Negative zero prints like zero, with the blank and no minus.
    QTest::newRow("negative zero") << -0.0 << " 0";
    QTest::newRow("one") << 1.0 << " 1";
    QTest::newRow("minus one") << -1.0 << "-1";
    QTest::newRow("half, no 0 before the point") << 0.5 << " .5";
    QTest::newRow("negative half") << -0.5 << "-.5";
    QTest::newRow("decimal") << 12.5 << " 12.5";
    QTest::newRow("alarm limit") << 102.75 << " 102.75";
    QTest::newRow("binary 0.1") << 0.1 << " .1";
    QTest::newRow("0.1 + 0.2 at 15 digits") << 0.1 + 0.2 << " .3";
    QTest::newRow("one third") << 1.0 / 3 << " .333333333333333";
    QTest::newRow("two thirds rounds") << 2.0 / 3 << " .666666666666667";
    QTest::newRow("15 digits whole") << 123456789012345.0 << " 123456789012345";
    QTest::newRow("largest fixed") << 999999999999999.0 << " 999999999999999";
    // 1E+15 needs 16 digits in fixed form, one more than allowed, so it switches to the exponent
    // form.
    QTest::newRow("1E+15") << 1e15 << " 1E+15";
    QTest::newRow("16 digits rounded") << 1234567890123456.0 << " 1.23456789012346E+15";
    // 9999999999999999 rounded to 15 significant digits is 1.00000000000000E+16; the trailing
    // zeros are dropped, leaving 1E+16.
    QTest::newRow("rounds up into exponent") << 9999999999999999.0 << " 1E+16";
    QTest::newRow("large negative") << -2.5e20 << "-2.5E+20";
    QTest::newRow("three-digit exponent") << 1.5e300 << " 1.5E+300";
    QTest::newRow("hundred thousand") << 100000.0 << " 100000";
    QTest::newRow("smallest fixed") << 0.0001 << " .0001";
    QTest::newRow("fixed with digits") << 0.00012 << " .00012";
    // 0.00001 is below the smallest fixed value .0001, so it is written with an exponent padded to
    // two digits; row "tiny" shows three digits when they are needed.
    QTest::newRow("1E-05") << 0.00001 << " 1E-05";
    QTest::newRow("small negative") << -0.000012345 << "-1.2345E-05";
    QTest::newRow("tiny") << 1e-100 << " 1E-100";
    // NaN gets no leading blank, while Inf does.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << " Inf";
}

void FormatsTest::numberText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(kestiva::shared::numberText(value), expected);
}

// Values with at most 15 significant digits must read back exactly through LeadingNumber, so the
// text sent in a request loses nothing.
void FormatsTest::numberTextReadsBack_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("decimal") << 12.345;
    QTest::newRow("negative fraction") << -0.0625;
    QTest::newRow("15 digits") << 1.23456789012345;
    QTest::newRow("exponent") << 6.02e23;
    QTest::newRow("small exponent") << -4.5e-7;
}

void FormatsTest::numberTextReadsBack() {
    QFETCH(double, value);
    QCOMPARE(kestiva::platform::LeadingNumber(kestiva::shared::numberText(value)), value);
}

// A single-precision value keeps 7 significant digits: what it was entered as
// comes back, not the binary neighbour that 15 digits would show.
void FormatsTest::singleNumberText_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 2.0F << " 2";
    QTest::newRow("zero") << 0.0F << " 0";
    QTest::newRow("0.7, not .699999988079071") << 0.7F << " .7";
    QTest::newRow("0.1") << 0.1F << " .1";
    QTest::newRow("negative") << -3.25F << "-3.25";
    QTest::newRow("manual maximum") << 1000000.0F << " 1000000";
    QTest::newRow("7 digits") << 1234567.0F << " 1234567";
    // 12345678 has eight digits; rounded to seven it is 1.234568E+07, and with more than seven
    // digits in the whole part the fixed form no longer fits.
    QTest::newRow("8 digits rounds into the exponent form") << 12345678.0F << " 1.234568E+07";
    QTest::newRow("fraction rounded to 7 digits") << 25.123456789F << " 25.12346";
    QTest::newRow("small") << 0.00001F << " 1E-05";
    QTest::newRow("smallest fixed") << 0.0001F << " .0001";
}

void FormatsTest::singleNumberText() {
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(kestiva::shared::singleNumberText(value), expected);
    // Read back into single precision, the text gives the same value.
    QCOMPARE(static_cast<float>(kestiva::platform::LeadingNumber(expected)), value);
}

// LeadingNumber skips leading blanks and tabs, reads the longest number at the start and ignores
// the rest; when there is none, or the text is NaN or overflows a double, it gives 0. A point is
// the only decimal mark, and e, E or D start an exponent.
void FormatsTest::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks") << "   " << 0.0;
    QTest::newRow("non-numeric") << "abc" << 0.0;
    QTest::newRow("reply value with blank") << " 12.5" << 12.5;
    QTest::newRow("value and unit") << " -12.5 Deg F" << -12.5;
    QTest::newRow("trailing letters") << "12abc" << 12.0;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
    QTest::newRow("capital exponent") << "1.5E3" << 1500.0;
    QTest::newRow("negative exponent") << "2e-2" << 0.02;
    // D is taken as an exponent mark like E: 1D2 is 1 × 10^2 = 100.
    QTest::newRow("D exponent") << "1D2" << 100.0;
    // An exponent mark with no digits after it is not part of the number, so reading stops before
    // it and 1.5 remains.
    QTest::newRow("exponent without digits") << "1.5e" << 1.5;
    QTest::newRow("exponent sign only") << "1.5e+" << 1.5;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("minus point") << "-.5" << -0.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("comma is no point") << "1,5" << 1.0;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("tab before") << "\t3" << 3.0;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("NaN text") << "NaN" << 0.0;
    // 1e999 is beyond a double, and the result is 0 rather than infinity.
    QTest::newRow("out of range") << "1e999" << 0.0;
    QTest::newRow("request text") << " 1E+15" << 1e15;
}

void FormatsTest::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(kestiva::platform::LeadingNumber(text), expected);
}

// A typed entry is a number only when it holds one number and nothing else.
void FormatsTest::entryNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("expected");
    QTest::newRow("whole") << "20" << true << 20.0;
    QTest::newRow("blanks around") << "  20 " << true << 20.0;
    QTest::newRow("number text") << " .75" << true << 0.75;
    QTest::newRow("decimal") << "4.6" << true << 4.6;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("negative") << "-1" << true << -1.0;
    QTest::newRow("plus") << "+3" << true << 3.0;
    QTest::newRow("exponent") << "-1e3" << true << -1000.0;
    QTest::newRow("exponent form") << " 1E+06" << true << 1e6;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("number then letters") << "12abc" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("two numbers") << "1 2" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("double sign") << "--1" << false << 0.0;
    // Unlike LeadingNumber, which reads "1.5e" as 1.5, a typed entry with a bare exponent mark is
    // rejected as a whole.
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("beyond a double") << "1e999" << false << 0.0;
    QTest::newRow("NaN") << "NaN" << false << 0.0;
}

void FormatsTest::entryNumber() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, expected);
    // The value is compared only when the text was accepted; rejected rows carry 0.0 just to fill
    // the column.
    const std::optional<double> n = kestiva::shared::entryNumber(text);
    QCOMPARE(n.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*n, expected);
    }
}

// In the patterns, 0 forces a digit and # shows one only if needed; the point stays even with no
// digits after it ("7."), the decimal mark comes from the locale, and there is never grouping.
// Ties round away from zero on the decimal value: 1.005 gives 1.01, although the nearest double to
// 1.005 lies just below it.
void FormatsTest::formatNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    const QString c = QStringLiteral("C");
    const QString de = QStringLiteral("de_DE");
    QTest::newRow("0.### keeps digits") << 12.345 << "0.###" << c << "12.345";
    QTest::newRow("0.## rounds") << 1234.5678 << "0.##" << c << "1234.57";
    QTest::newRow("0.## drops zeros") << 12.5 << "0.##" << c << "12.5";
    QTest::newRow("0.## whole number keeps point") << 7.0 << "0.##" << c << "7.";
    QTest::newRow("#.##### keeps point") << 6.0 << "#.#####" << c << "6.";
    QTest::newRow("#.## below 1") << 0.5 << "#.##" << c << ".5";
    QTest::newRow("0.## below 1") << 0.5 << "0.##" << c << "0.5";
    // With #.## and zero, no digit is forced on either side, so only the point is left; row "####
    // zero is empty" has no point at all.
    QTest::newRow("#.## zero") << 0.0 << "#.##" << c << ".";
    QTest::newRow("#.0 small") << 0.4 << "#.0" << c << ".4";
    QTest::newRow("#.0 large") << 400.0 << "#.0" << c << "400.0";
    // 2.5 rounds half up to 3, and the three zeros pad it to "003".
    QTest::newRow("000") << 2.5 << "000" << c << "003";
    QTest::newRow("0000 error code") << 3.0 << "0000" << c << "0003";
    QTest::newRow("0000 wider value") << 12345.0 << "0000" << c << "12345";
    QTest::newRow("## cell row") << 23.0 << "##" << c << "23";
    QTest::newRow("#### zero is empty") << 0.0 << "####" << c << "";
    QTest::newRow("0 rounds half up") << 2.5 << "0" << c << "3";
    QTest::newRow("0.000 negative") << -3.14159 << "0.000" << c << "-3.142";
    QTest::newRow("0.0 fixed") << 21.0 << "0.0" << c << "21.0";
    QTest::newRow("0.0 carries") << 9.99 << "0.0" << c << "10.0";
    QTest::newRow("tie away from zero") << 0.125 << "0.00" << c << "0.13";
    QTest::newRow("negative tie away from zero") << -0.125 << "0.00" << c << "-0.13";
    QTest::newRow("decimal tie 1.005") << 1.005 << "0.00" << c << "1.01";
    QTest::newRow("decimal tie 2.675") << 2.675 << "0.00" << c << "2.68";
    QTest::newRow("carry to new digit") << 99.995 << "0.00" << c << "100.00";
    // -0.001 rounds to zero, and the result carries no minus sign.
    QTest::newRow("negative rounding to zero") << -0.001 << "0.00" << c << "0.00";
    QTest::newRow("0.00000 tiny") << 0.0000004 << "0.00000" << c << "0.00000";
    QTest::newRow("0.000000 small") << 0.00001234 << "0.000000" << c << "0.000012";
    QTest::newRow("0.######## total") << 12.5 << "0.########" << c << "12.5";
    QTest::newRow("0.######### velocity") << 0.123456789012 << "0.#########" << c << "0.123456789";
    QTest::newRow("00.0000") << 12.345 << "00.0000" << c << "12.3450";
    QTest::newRow("00.000 pads") << 5.0 << "00.000" << c << "05.000";
    QTest::newRow("mixed 0.0#") << 1.5 << "0.0#" << c << "1.5";
    QTest::newRow("negative whole") << -5.0 << "0" << c << "-5";
    // The 0 pattern writes large values out in full; the exponent form appears only when the
    // pattern asks for it.
    QTest::newRow("large") << 1e20 << "0" << c << "100000000000000000000";
    QTest::newRow("literal suffix") << 1.5 << "0.0 secs" << c << "1.5 secs";
    // An empty pattern falls back to numberText, leading blank included.
    QTest::newRow("empty pattern is the number text") << 0.5 << "" << c << " .5";
    QTest::newRow("nan") << std::nan("") << "0.00" << c << "NaN";
    // In e-0 the exponent has a sign only when it is negative and no padding: 0.0012345 is 1.2345
    // × 10^-3, which with six decimals gives 1.234500e-3.
    QTest::newRow("e-0 small") << 0.0012345 << "#.000000e-0" << c << "1.234500e-3";
    QTest::newRow("e-0 large, no plus") << 1234.5 << "#.000000e-0" << c << "1.234500e3";
    QTest::newRow("e-0 one") << 1.0 << "#.0000000e-0" << c << "1.0000000e0";
    QTest::newRow("e-0 negative") << -2.5e-7 << "#.0000000e-0" << c << "-2.5000000e-7";
    // 9.9999999e-5 has mantissa 9.9999999, which rounds at six decimals to 10.000000, so the
    // result is renormalised to 1.000000 with the exponent raised to -4.
    QTest::newRow("e-0 rounds into next power")
        << 9.9999999e-5 << "#.000000e-0" << c << "1.000000e-4";
    QTest::newRow("e-0 zero has no digit before the point")
        << 0.0 << "#.000000e-0" << c << ".000000e0";
    // E+00 always shows the exponent sign and pads it to two digits: 12345 is 1.2345 × 10^4,
    // written 1.23E+04.
    QTest::newRow("E+00 two exponent digits") << 12345.0 << "0.00E+00" << c << "1.23E+04";
    QTest::newRow("comma e-0") << 0.0012345 << "#.000000e-0" << de << "1,234500e-3";
    QTest::newRow("comma 0.###") << 12.345 << "0.###" << de << "12,345";
    QTest::newRow("comma no grouping") << 1234.5678 << "0.##" << de << "1234,57";
    QTest::newRow("comma #.##### keeps separator") << 6.0 << "#.#####" << de << "6,";
    QTest::newRow("comma #.## below 1") << 0.5 << "#.##" << de << ",5";
    QTest::newRow("comma integer pattern") << 7.0 << "0000" << de << "0007";
    QTest::newRow("comma negative") << -0.25 << "0.000" << de << "-0,250";
}

void FormatsTest::formatNumber() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(kestiva::shared::formatNumber(value, pattern, QLocale(locale)), expected);
}

// Without a locale argument formatNumber follows QLocale's default. The default is restored before
// any QCOMPARE, so a failure cannot leave German formatting in place for later tests.
void FormatsTest::formatNumberDefaultsToTheUserLocale() {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = kestiva::shared::formatNumber(2.5, QStringLiteral("0.0"));
    const QString request = kestiva::shared::numberText(2.5);
    QLocale::setDefault(saved);
    QCOMPARE(german, QStringLiteral("2,5"));
    QCOMPARE(request, QStringLiteral(" 2.5"));  // requests never follow the locale
}

// Both patterns depend on the value alone. Main: above 10000 "0", above 1000 "0.#", above 100
// "0.##", above 10 "0.###", above 1 "0.####", otherwise "0.00000". Total: from 10000 "0", from 100
// "0.0", from 1 "0.00", otherwise "0.000". The main bounds are strict and the total bounds
// inclusive, so 10000 gives "0.#" but "0", and negatives fall into the last band of each.
void FormatsTest::magnitudePatterns_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mainPattern");
    QTest::addColumn<QString>("totalPattern");

    QTest::newRow("above 10000") << 10000.5 << "0"
                                 << "0";
    QTest::newRow("10000") << 10000.0 << "0.#"
                           << "0";
    QTest::newRow("9999.9") << 9999.9 << "0.#"
                            << "0.0";
    QTest::newRow("1000.01") << 1000.01 << "0.#"
                             << "0.0";
    QTest::newRow("1000") << 1000.0 << "0.##"
                          << "0.0";
    QTest::newRow("100.5") << 100.5 << "0.##"
                           << "0.0";
    QTest::newRow("100") << 100.0 << "0.###"
                         << "0.0";
    QTest::newRow("99.99") << 99.99 << "0.###"
                           << "0.00";
    QTest::newRow("10.5") << 10.5 << "0.###"
                          << "0.00";
    QTest::newRow("10") << 10.0 << "0.####"
                        << "0.00";
    QTest::newRow("1.5") << 1.5 << "0.####"
                         << "0.00";
    QTest::newRow("1") << 1.0 << "0.00000"
                       << "0.00";
    QTest::newRow("0.5") << 0.5 << "0.00000"
                         << "0.000";
    QTest::newRow("0") << 0.0 << "0.00000"
                       << "0.000";
    QTest::newRow("-5") << -5.0 << "0.00000"
                        << "0.000";
    QTest::newRow("-20000") << -20000.0 << "0.00000"
                            << "0.000";
}

void FormatsTest::magnitudePatterns() {
    QFETCH(double, value);
    QFETCH(QString, mainPattern);
    QFETCH(QString, totalPattern);
    QCOMPARE(mainValuePattern(value), mainPattern);
    QCOMPARE(configTotalPattern(value), totalPattern);
}

// Traced through the bands: 12345.6 takes "0" and gives 12346, 3456.78 takes "0.#" and gives
// 3456.8, and -5 falls into the last band, giving -5.00000. For totals, 0.1234 takes "0.000" and
// gives 0.123, and 1234.56 takes "0.0" and gives 1234.6.
void FormatsTest::magnitudeFormatting() {
    const QLocale c = QLocale::c();
    QCOMPARE(formatMainValue(12345.6, c), QStringLiteral("12346"));
    QCOMPARE(formatMainValue(3456.78, c), QStringLiteral("3456.8"));
    QCOMPARE(formatMainValue(-5, c), QStringLiteral("-5.00000"));
    QCOMPARE(formatMainValue(0.123456, QLocale(QStringLiteral("de_DE"))),
             QStringLiteral("0,12346"));
    QCOMPARE(formatConfigTotal(12345.678, c), QStringLiteral("12346"));
    QCOMPARE(formatConfigTotal(0.1234, c), QStringLiteral("0.123"));
    QCOMPARE(formatConfigTotal(1234.56, c), QStringLiteral("1234.6"));
}

// In these patterns mm is the month unless it follows an hour part, where it means minutes; nn
// always means minutes, upper case works the same, mmmm is the locale's month name, and / and :
// become the locale's date and time separators.
void FormatsTest::formatDateTime_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // The morning value has a one-digit month, day, hour, minute and second, so the rows show the
    // padding of d against dd and h against hh.
    const QDateTime morning(QDate(2024, 3, 7), QTime(9, 5, 2));
    const QDateTime evening(QDate(1999, 12, 31), QTime(21, 30, 0));
    const QString c = QStringLiteral("C");
    QTest::newRow("log line stamp") << morning << "dd/mm/yy hh:mm:ss " << c << "07/03/24 09:05:02 ";
    QTest::newRow("yyyy") << morning << "yyyy" << c << "2024";
    QTest::newRow("yy") << evening << "yy" << c << "99";
    QTest::newRow("mmmm") << morning << "mmmm" << c << "March";
    QTest::newRow("certificate date") << morning << "mmmm dd yyyy" << c << "March 07 2024";
    QTest::newRow("hh:nn:ss") << morning << "hh:nn:ss" << c << "09:05:02";
    QTest::newRow("24-hour clock") << evening << "hh:nn:ss" << c << "21:30:00";
    QTest::newRow("nn") << morning << "nn" << c << "05";
    QTest::newRow("mm alone is the month") << morning << "mm" << c << "03";
    QTest::newRow("mm after hh is minutes") << morning << "hh mm" << c << "09 05";
    QTest::newRow("upper case file date") << morning << "YYYY-MM-DD" << c << "2024-03-07";
    // MM after HH is read as minutes, here 30; an underscore is not a separator and stays as
    // written.
    QTest::newRow("upper case file time") << evening << "HH_MM_SS" << c << "21_30_00";
    QTest::newRow("short parts") << morning << "m/d/yy h:mm:ss" << c << "3/7/24 9:05:02";
    QTest::newRow("logger line") << morning << "m/d/yy hh:mm:ss  " << c << "3/7/24 09:05:02  ";
    // Characters that are not pattern letters, brackets and the word "at" among them, are copied
    // unchanged.
    QTest::newRow("other characters stand") << morning << "[dd] at hh" << c << "[07] at 09";
    QTest::newRow("German separators") << morning << "dd/mm/yy hh:mm:ss"
                                       << "de_DE"
                                       << "07.03.24 09:05:02";
    QTest::newRow("German month") << morning << "mmmm"
                                  << "de_DE" << QString::fromUtf8("März");
    QTest::newRow("Dutch separator") << morning << "dd/mm/yyyy"
                                     << "nl_NL"
                                     << "07-03-2024";
}

void FormatsTest::formatDateTime() {
    QFETCH(QDateTime, when);
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(kestiva::shared::formatDateTime(when, pattern, QLocale(locale)), expected);
}

// A locale with no separator of its own falls back to "/" and ":"; fi_FI shows that the date and
// the time separator can both be ".".
void FormatsTest::separators_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("C has none: defaults") << "C"
                                          << "/"
                                          << ":";
    QTest::newRow("en_US") << "en_US"
                           << "/"
                           << ":";
    QTest::newRow("de_DE") << "de_DE"
                           << "."
                           << ":";
    QTest::newRow("fi_FI") << "fi_FI"
                           << "."
                           << ".";
}

void FormatsTest::separators() {
    QFETCH(QString, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QCOMPARE(dateSeparator(QLocale(locale)), date);
    QCOMPARE(timeSeparator(QLocale(locale)), time);
}

QTEST_GUILESS_MAIN(FormatsTest)
#include "tst_formats.moc"
