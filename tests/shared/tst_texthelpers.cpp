// Tab-separated fields and the verification log's scrambling.

#include <QSet>
#include <QTest>

#include "shared/TextHelpers.h"

using namespace kestiva::shared;

// Tests for the tab-field helpers and for the character substitution applied to the verification
// log.
class TextHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void tabField_data();
    void tabField();
    void tabFieldPadded_data();
    void tabFieldPadded();
    void scrambleTablesArePermutations();
    void scrambleRoundTripsEveryCharacter();
    void charactersOutsideTheTablesStay();
    void scrambledLogFormatIsFixed();
};

// Field numbers start at 1. Zero or a negative number gives the first field, and a number past the
// end gives the last one. Blanks are kept and empty fields come back empty; "a\t" has an empty
// last field, so field 3 is empty.
void TextHelpersTest::tabField_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    const QString three = QStringLiteral("first\tsecond\tthird");
    QTest::newRow("n 0 gives the first") << three << 0 << "first";
    QTest::newRow("n negative gives the first") << three << -3 << "first";
    QTest::newRow("n 1") << three << 1 << "first";
    QTest::newRow("n 2") << three << 2 << "second";
    QTest::newRow("n 3") << three << 3 << "third";
    QTest::newRow("beyond the last gives the last") << three << 7 << "third";
    QTest::newRow("no tab") << "only" << 2 << "only";
    QTest::newRow("blanks stay") << " a \t b \t" << 2 << " b ";
    QTest::newRow("empty middle field") << "a\t\tc" << 2 << "";
    QTest::newRow("after empty field") << "a\t\tc" << 3 << "c";
    QTest::newRow("trailing tab") << "a\t" << 2 << "";
    QTest::newRow("beyond a trailing tab") << "a\t" << 3 << "";
    QTest::newRow("empty line") << "" << 1 << "";
}

void TextHelpersTest::tabField() {
    QFETCH(QString, line);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(GetTabField(line, n), expected);
}

// The field is padded with spaces on the right up to the width and is never cut: width 8 turns
// "abcde" into "abcde" plus three spaces.
void TextHelpersTest::tabFieldPadded_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("narrower width keeps the field") << 3 << "abcde";
    QTest::newRow("exact width") << 5 << "abcde";
    QTest::newRow("padded") << 8 << "abcde   ";
    QTest::newRow("zero width") << 0 << "abcde";
    QTest::newRow("negative width") << -2 << "abcde";
}

void TextHelpersTest::tabFieldPadded() {
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(GetTabFieldPadded(QStringLiteral("x\tabcde\ty"), 2, width), expected);
}

// Each table holds every printable non-space ASCII character (0x21–0x7E) exactly once, since 94
// characters form a set of 94. Both tables start with the same character, so that character maps
// to itself.
void TextHelpersTest::scrambleTablesArePermutations() {
    const QString &from = scrambleTableFrom();
    const QString &to = scrambleTableTo();
    QCOMPARE(from.size(), 94);
    QCOMPARE(to.size(), 94);
    QSet<QChar> printable;
    for (char16_t c = 0x21; c <= 0x7E; ++c) {
        printable.insert(QChar(c));
    }
    QCOMPARE(QSet<QChar>(from.begin(), from.end()), printable);
    QCOMPARE(QSet<QChar>(to.begin(), to.end()), printable);
    QCOMPARE(from.at(0), to.at(0));
}

// Round-trips the space and every printable character. The space is outside the tables and stays
// put, as does the shared first character; every other character must change.
void TextHelpersTest::scrambleRoundTripsEveryCharacter() {
    QString all;
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        all += QChar(c);
    }
    const QString scrambled = ScrambleText(all);
    QCOMPARE(scrambled.size(), all.size());
    QCOMPARE(UnscrambleText(scrambled), all);
    QVERIFY(scrambled != all);

    // Every character but the common first one is replaced.
    const QChar fixed = scrambleTableFrom().at(0);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const bool stays = all[i] == u' ' || all[i] == fixed;
        QVERIFY2((scrambled[i] == all[i]) == stays, qPrintable(QString(all[i])));
    }

    // A scrambled text unscrambles whatever it holds, and the other way round.
    QCOMPARE(ScrambleText(UnscrambleText(all)), all);
}

// Tab, CR, LF, non-ASCII characters, DEL and 0x1F are not in the tables and pass through unchanged
// in both directions. An empty string stays empty.
void TextHelpersTest::charactersOutsideTheTablesStay() {
    const QString outside =
        QString::fromUtf8("\t \r\n\u00e9\u00b0\u00b5\u20ac") + QChar(0x7F) + QChar(0x1F);
    QCOMPARE(ScrambleText(outside), outside);
    QCOMPARE(UnscrambleText(outside), outside);
    const QString first = scrambleTableFrom().left(1);
    QCOMPARE(ScrambleText(first), first);
    QCOMPARE(UnscrambleText(first), first);
    QCOMPARE(ScrambleText(QString()), QString());
}

void TextHelpersTest::scrambledLogFormatIsFixed() {
    // Logs written by earlier runs must keep reading back: the substitution
    // may never change.
    const QString line = QStringLiteral("KX4B\t12345\tZero Check\tPASS\t0.125\r\n");
    // Tabs and CRLF are outside the tables, so a scrambled log keeps the field and line structure
    // of the plain text.
    const QString stored = QStringLiteral("\\!X6\t[]{Xx\tY,lJ P?,Bf\tv>^^\t)<[]x\r\n");
    QCOMPARE(ScrambleText(line), stored);
    QCOMPARE(UnscrambleText(stored), line);
    QCOMPARE(ScrambleText(QStringLiteral("Date~Serial")), QStringLiteral("S|U,~^,lm|o"));
}

QTEST_GUILESS_MAIN(TextHelpersTest)
#include "tst_texthelpers.moc"
