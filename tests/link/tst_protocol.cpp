// The request builders and reply values of the meter's line protocol: every
// form of request text the program sends, written from a verb, a parameter
// number, its digit width and a value, and where a reply's value stands.

#include <QtTest>

#include "link/Protocol.h"

using namespace kestiva;
using link::Digits;
using link::Verb;

// Registering both enums as metatypes lets QTest::addColumn and QFETCH carry them as column types
// in the data-driven cases below.
Q_DECLARE_METATYPE(kestiva::link::Digits)
Q_DECLARE_METATYPE(kestiva::link::ReplyValue::Kind)

class ProtocolTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a builder call with the exact text sent on the line, including its closing
    // carriage return. When no width is given, readRequest pads the number to three digits, so 29
    // becomes "029".
    void requests_data() {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("wire");
        QTest::newRow("read, three digits") << link::readRequest(29) << "R 029\r";
        QTest::newRow("read, plain") << link::readRequest(23, Digits::Plain) << "R 23\r";
        QTest::newRow("read, plain one digit") << link::readRequest(0, Digits::Plain) << "R 0\r";
        QTest::newRow("read, two digits") << link::readRequest(5, Digits::Two) << "R 05\r";
        // The two-digit width only pads a short number: 5 becomes "05", but 102 is still written
        // in full.
        QTest::newRow("read, a three-digit number in two")
            << link::readRequest(102, Digits::Two) << "R 102\r";
        QTest::newRow("read with a blank after the number")
            << link::readRequestWithBlank(27) << "R 027 \r";
        // The value follows a single separating blank, so a value that starts with a blank leaves
        // two blanks after the number.
        QTest::newRow("read carrying a value")
            << link::request(Verb::Read, 109, Digits::Plain, " 110.25") << "R 109  110.25\r";
        QTest::newRow("set, three digits")
            << link::setRequest(25, Digits::Three, " 12.5") << "S 025  12.5\r";
        QTest::newRow("set, plain") << link::setRequest(52, Digits::Plain, "1") << "S 52 1\r";
        // An empty value still leaves the separating blank. The general form without a value,
        // below, ends right after the number.
        QTest::newRow("set, empty value") << link::setRequest(39, Digits::Two, "") << "S 39 \r";
        // An action is built as a set of parameter 57 that carries the action's number as its
        // value.
        QTest::newRow("action") << link::actionRequest(140) << "S 57 140\r";
        QTest::newRow("the general form, no value")
            << link::request(Verb::Set, 7, Digits::Three) << "S 007\r";
        // The builder does not reject a negative number. It pads the digits after the minus sign,
        // so -1 becomes "-001".
        QTest::newRow("a negative number is refused later") << link::readRequest(-1) << "R -001\r";
    }
    // This compares the text each builder produced with the wire text of its row.
    void requests() {
        QFETCH(QString, built);
        QFETCH(QString, wire);
        QCOMPARE(built, wire);
    }

    // A width of 0 falls back to Plain, as a width of 1 does.
    void digitsOfWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<Digits>("digits");
        QTest::newRow("1") << 1 << Digits::Plain;
        QTest::newRow("2") << 2 << Digits::Two;
        QTest::newRow("3") << 3 << Digits::Three;
        QTest::newRow("0") << 0 << Digits::Plain;
    }
    void digitsOfWidth() {
        QFETCH(int, width);
        QFETCH(Digits, digits);
        QCOMPARE(link::digitsOfWidth(width), digits);
    }

    // The value after the second blank, and the column it starts at.
    void replyValues_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << "R 102 12.5" << true << "12.5";
        // Only the second blank separates the value, so any further blanks stay part of it.
        QTest::newRow("leading blank kept") << "R 34  AB 1" << true << " AB 1";
        // A reply that ends at its second blank has a value that is present but empty. A reply
        // with no second blank has no value at all.
        QTest::newRow("empty value") << "R 22 " << true << "";
        QTest::newRow("no second blank") << "R 22" << false << "";
        QTest::newRow("no blank") << "R22" << false << "";
        QTest::newRow("set reply") << "S 231  1.5" << true << " 1.5";
    }
    void replyValues() {
        QFETCH(QString, reply);
        QFETCH(bool, has);
        QFETCH(QString, value);
        // The optional tells a missing value from an empty one. value_or lets the single value
        // column check both cases.
        const std::optional<QString> got = link::valueAfterSecondBlank(reply);
        QCOMPARE(got.has_value(), has);
        QCOMPARE(got.value_or(QString()), value);
    }

    // The column counts from 1. Before it come "R", a blank, the parameter's digits and another
    // blank, so 102 gives 2 + 3 + 1 + 1 = 7 and 7 gives 5.
    void valueColumn() {
        QCOMPARE(link::valueColumn(0), 5);
        QCOMPARE(link::valueColumn(9), 5);
        QCOMPARE(link::valueColumn(10), 6);
        QCOMPARE(link::valueColumn(99), 6);
        QCOMPARE(link::valueColumn(100), 7);
        QCOMPARE(link::replyFrom(QStringLiteral("R 102 12.5"), link::valueColumn(102)), "12.5");
        QCOMPARE(link::replyFrom(QStringLiteral("R 7 3"), link::valueColumn(7)), "3");
    }

    // What a read gave: a number, a reply whose value holds none, no reply.
    void readValues_data() {
        using Kind = link::ReplyValue::Kind;
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("prm");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        // The text drops blanks before the number but keeps any words after it, and the number is
        // read from the leading figure alone. A star, NaN in any case, an empty or short reply, or
        // a value too large for a double all give NoNumber with 0. An unanswered read is NoReply
        // and keeps none of the leftover text.
        QTest::newRow("number") << true << "R 102 12.5" << 102 << Kind::Number << 12.5 << "12.5";
        QTest::newRow("blanks before it")
            << true << "R 29   -3e2" << 29 << Kind::Number << -300.0 << "-3e2";
        QTest::newRow("a number and text")
            << true << "R 22 3 SCFM" << 22 << Kind::Number << 3.0 << "3 SCFM";
        QTest::newRow("the meter's star")
            << true << "R 247 *" << 247 << Kind::NoNumber << 0.0 << "*";
        QTest::newRow("NaN") << true << "R 261 NaN" << 261 << Kind::NoNumber << 0.0 << "NaN";
        QTest::newRow("lower-case nan")
            << true << "R 239 nan" << 239 << Kind::NoNumber << 0.0 << "nan";
        QTest::newRow("empty value") << true << "R 29 " << 29 << Kind::NoNumber << 0.0 << "";
        QTest::newRow("reply cut short") << true << "R 2" << 268 << Kind::NoNumber << 0.0 << "";
        QTest::newRow("beyond a double")
            << true << "R 29 1e400" << 29 << Kind::NoNumber << 0.0 << "1e400";
        QTest::newRow("no reply") << false << "" << 29 << Kind::NoReply << 0.0 << "";
        QTest::newRow("no reply, text left")
            << false << "R 29 5" << 29 << Kind::NoReply << 0.0 << "";
    }
    void readValues() {
        QFETCH(bool, answered);
        QFETCH(QString, reply);
        QFETCH(int, prm);
        QFETCH(link::ReplyValue::Kind, kind);
        QFETCH(double, number);
        QFETCH(QString, text);
        // These checks tie isNumber, answered and toNumber to kind, so the accessors cannot
        // disagree with one another.
        const link::ReplyValue value = link::ReplyValue::ofParam(answered, reply, prm);
        QCOMPARE(value.kind(), kind);
        QCOMPARE(value.isNumber(), kind == link::ReplyValue::Kind::Number);
        QCOMPARE(value.answered(), kind != link::ReplyValue::Kind::NoReply);
        QCOMPARE(value.number(), number);
        QCOMPARE(value.toNumber().has_value(), value.isNumber());
        QCOMPARE(value.text(), text);
    }

    // Since 2.5 gives 2 and -7.6 gives -8, whole neither truncates nor rounds halves up. A value
    // beyond int, a non-number or an empty ReplyValue gives nullopt.
    void wholeNumbers() {
        QCOMPARE(link::ReplyValue::fromText(QStringLiteral("2.5")).whole(), std::optional<int>(2));
        QCOMPARE(link::ReplyValue::fromText(QStringLiteral("-7.6")).whole(),
                 std::optional<int>(-8));
        QCOMPARE(link::ReplyValue::fromText(QStringLiteral("1e12")).whole(), std::nullopt);
        QCOMPARE(link::ReplyValue::fromText(QStringLiteral("*")).whole(), std::nullopt);
        QCOMPARE(link::ReplyValue().whole(), std::nullopt);
        // A cut takes at most that many characters of the value.
        QCOMPARE(link::ReplyValue::fromReply(QStringLiteral("R 102 12345"), 7, 2).number(), 12.0);
    }
};

// This runs the suite under a QCoreApplication. The moc include is needed because the class
// declaring Q_OBJECT lives in this .cpp.
QTEST_GUILESS_MAIN(ProtocolTest)
#include "tst_protocol.moc"
