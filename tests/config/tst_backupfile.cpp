// The configuration backup file's form without the meter: the lines a
// reader finds and their line ends, a file that fails part way, which lines a replay accepts and
// the requests it builds from them, the compare request, the failed set's box with the passwords
// masked, the bytes a save writes, a line's value (a number or none), the user window's parameter
// list, and the one-operation guard.

#include <QtTest>

#include "config/backupfile/BackupLines.h"
#include "config/backupfile/BackupOperations.h"
#include "support/FileAccess.h"
#include "support/ScriptedPrompts.h"

using namespace kestiva;
using namespace kestiva::backupfile;
using End = FileLine::End;

// LineVerdict needs this declaration to be a QTest column and to come back through QFETCH in
// replayLineCheck.
Q_DECLARE_METATYPE(kestiva::backupfile::LineVerdict)

class BackupFileTest : public QObject {
    Q_OBJECT

private slots:
    void readerLineEnds();
    void readerStopsAtAReadFailure_data();
    void readerStopsAtAReadFailure();
    void replayLineCheck_data();
    void replayLineCheck();
    void setErrorBoxMasksPasswords_data();
    void setErrorBoxMasksPasswords();
    void savedLineBytes();
    void lineValue_data();
    void lineValue();
    void userParameterList();
    void oneOperationAtATime();
};

// CR LF, LF alone, a bare CR inside a line, an unterminated last line, a
// line over the length limit, Latin-1 bytes.
void BackupFileTest::readerLineEnds() {
    const QByteArray longLine(kMaxLineBytes + 10, 'x');
    const QList<FileLine> lines =
        readLines("R 22 0\r\n\r\nR 36 1\nR 3\r8 0\r\nR 34 \xe9t\xe9\r\n" + longLine + "\r\nR 38 1");
    // Eight lines: five short ones, the long line as two pieces (the cut start, then its rest
    // ending in CR LF), and the unterminated last line.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0].text, "R 22 0");
    QCOMPARE(lines[0].end, End::CrLf);
    QCOMPARE(lines[1].text, "");
    QCOMPARE(lines[1].end, End::CrLf);
    QCOMPARE(lines[2].text, "R 36 1");
    QCOMPARE(lines[2].end, End::LfOnly);
    // A CR that is not followed by LF stays in the text, so only CR LF or LF alone ends a line.
    QCOMPARE(lines[3].text, "R 3\r8 0");
    // Each byte of 0x80 or above is read as the Latin-1 character of the same code, so é arrives
    // as U+00E9.
    QCOMPARE(lines[4].text, QString::fromLatin1("R 34 \xe9t\xe9"));
    // The long line comes in pieces; the first one is cut, without a line end.
    QCOMPARE(lines[5].end, End::Cut);
    // The cut piece holds kMaxLineBytes + 2 characters; the long line's remainder becomes the next
    // line.
    QCOMPARE(lines[5].text.size(), kMaxLineBytes + 2);
    QCOMPARE(lines[6].end, End::CrLf);
    QCOMPARE(lines[7].text, "R 38 1");
    QCOMPARE(lines[7].end, End::None);
    // Empty input gives no lines at all, not one empty line.
    QVERIFY(readLines(QByteArray()).isEmpty());
}

// A file that fails part way ends the lines there, and the reader says so;
// a part of a line read before the failure is no line.
void BackupFileTest::readerStopsAtAReadFailure_data() {
    QTest::addColumn<qint64>("failAt");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("failed");
    // The file below is 16 bytes, and its second line starts at byte 8. A failure at byte 8 or 11
    // leaves only the first line, and the part of the second line read before 11 is dropped. At 16
    // every byte has been read, so both lines come and no failure is reported.
    QTest::newRow("at a line's start") << qint64(8) << 1 << true;
    QTest::newRow("inside a line") << qint64(11) << 1 << true;
    QTest::newRow("at the end: none") << qint64(16) << 2 << false;
}

void BackupFileTest::readerStopsAtAReadFailure() {
    QFETCH(qint64, failAt);
    QFETCH(int, lines);
    QFETCH(bool, failed);
    test::FailingFile file("R 22 0\r\nR 36 1\r\n", failAt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    LineReader reader(file);
    FileLine line;
    QStringList texts;
    while (reader.next(&line)) {
        texts << line.text;
    }
    // The first `lines` of the two texts are the lines expected.
    QCOMPARE(texts, (QStringList{"R 22 0", "R 36 1"}.mid(0, lines)));
    QCOMPARE(reader.failed(), failed);
    QCOMPARE(reader.error(), failed ? QStringLiteral("Input/output error") : QString());
    QVERIFY(!reader.next(&line));  // and stays at its end
}

void BackupFileTest::replayLineCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("end");
    QTest::addColumn<LineVerdict>("verdict");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("readBack");
    // End goes through the table as an int and is cast back in replayLineCheck, because only
    // LineVerdict is declared as a metatype here.
    const int crLf = int(End::CrLf);
    const LineVerdict ok = LineVerdict::Replay;
    const LineVerdict bad = LineVerdict::Malformed;
    // A replayed line gives "S", its number and value, then CR, and a read-back of "R" and the
    // number alone, then CR.
    QTest::newRow("unit code") << "R 22 0" << crLf << ok << "S 22 0\r"
                               << "R 22\r";
    QTest::newRow("text value") << "R 34 AB-123" << crLf << ok << "S 34 AB-123\r"
                                << "R 34\r";
    // An empty value is still replayed, as "S 39 " with its trailing blank.
    QTest::newRow("empty value") << "R 39 " << crLf << ok << "S 39 \r"
                                 << "R 39\r";
    // Unlike 24 and 57 below, the user password's line is replayed.
    QTest::newRow("user password stays replayable") << "R 42 pw" << crLf << ok << "S 42 pw\r"
                                                    << "R 42\r";
    // 300 is accepted and 301 is malformed, so 300 is the highest number replayed.
    QTest::newRow("three digits") << "R 300 1.5" << crLf << ok << "S 300 1.5\r"
                                  << "R 300\r";
    QTest::newRow("leading zeros") << "R 022 3" << crLf << ok << "S 022 3\r"
                                   << "R 022\r";
    // The number goes out as the line writes it.
    QTest::newRow("two digits, a leading zero") << "R 05 1" << crLf << ok << "S 05 1\r"
                                                << "R 05\r";
    QTest::newRow("one digit") << "R 7 2" << crLf << ok << "S 7 2\r"
                               << "R 7\r";
    QTest::newRow("zero in three digits") << "R 000 1" << crLf << ok << "S 000 1\r"
                                          << "R 000\r";
    // A line that does not start with upper-case "R" is no reading. A line that does start with it
    // but breaks the form after that is malformed.
    QTest::newRow("empty line") << "" << crLf << LineVerdict::NotAReading << ""
                                << "";
    QTest::newRow("lower-case r") << "r 22 0" << crLf << LineVerdict::NotAReading << ""
                                  << "";
    QTest::newRow("set line") << "S 22 0" << crLf << LineVerdict::NotAReading << ""
                              << "";
    QTest::newRow("no second blank") << "R 22" << crLf << bad << ""
                                     << "";
    QTest::newRow("no first blank") << "R22 0" << crLf << bad << ""
                                    << "";
    // Four digits are malformed even though their value, 22, is in range.
    QTest::newRow("four digits") << "R 0022 0" << crLf << bad << ""
                                 << "";
    QTest::newRow("301") << "R 301 0" << crLf << bad << ""
                         << "";
    QTest::newRow("sign") << "R -1 0" << crLf << bad << ""
                          << "";
    // 24 is refused however it is written, with or without leading zeros.
    QTest::newRow("login 024") << "R 24 F4CT0RY" << crLf << LineVerdict::Refused << ""
                               << "";
    QTest::newRow("login with zeros") << "R 024 x" << crLf << LineVerdict::Refused << ""
                                      << "";
    QTest::newRow("memory action 057") << "R 57 140" << crLf << LineVerdict::Refused << ""
                                       << "";
    // Only printable ASCII passes: a CR, a tab or a Latin-1 byte in the text makes the line
    // malformed.
    QTest::newRow("control character") << "R 22 0\r" << crLf << bad << ""
                                       << "";
    QTest::newRow("tab in the value") << "R 34 A\tB" << crLf << bad << ""
                                      << "";
    QTest::newRow("beyond ASCII") << QString::fromLatin1("R 34 \xe9") << crLf << bad << ""
                                  << "";
    // With a valid text, only a CR LF end replays; LF alone and no end are both malformed.
    QTest::newRow("LF-only line end") << "R 22 0" << int(End::LfOnly) << bad << ""
                                      << "";
    QTest::newRow("unterminated") << "R 22 0" << int(End::None) << bad << ""
                                  << "";
    // "R 22 " is 5 characters, so this text has kMaxLineBytes + 2 characters, as long as a cut
    // piece from the reader.
    QTest::newRow("the start of a line too long")
        << "R 22 " + QString(kMaxLineBytes - 3, u'1') << int(End::Cut) << LineVerdict::TooLong << ""
        << "";
    // One character over, read whole as it ends in LF alone or at the file's end.
    for (const End over : {End::LfOnly, End::None}) {
        // This text is 5 + kMaxLineBytes − 4 = kMaxLineBytes + 1 characters, and it is refused as
        // too long whichever end it has.
        QTest::addRow("a line one over, %s", over == End::LfOnly ? "LF-only" : "unterminated")
            << "R 22 " + QString(kMaxLineBytes - 4, u'1') << int(over) << LineVerdict::TooLong << ""
            << "";
    }
}

void BackupFileTest::replayLineCheck() {
    QFETCH(QString, text);
    QFETCH(int, end);
    QFETCH(LineVerdict, verdict);
    QFETCH(QString, set);
    QFETCH(QString, readBack);
    // The FileLine is built directly, so the check is tested apart from the reader.
    const ReplayLine line = checkReplayLine(FileLine{text, End(end)});
    QCOMPARE(line.verdict, verdict);
    QCOMPARE(line.setRequest, set);
    QCOMPARE(line.readBackRequest, readBack);
    // valueColumn is the index where the value starts. For "R 22 0" the second blank is at index
    // 4, so valueColumn is 5, and text.at(4) is that blank.
    if (verdict == LineVerdict::Replay) {
        QCOMPARE(text.at(line.valueColumn - 1), QChar(u' '));
        QCOMPARE(text.indexOf(u' ', 2) + 1, line.valueColumn);
    }
}

void BackupFileTest::setErrorBoxMasksPasswords_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("box");
    QTest::newRow("number")
        << "R 102 1000"
        << "R 102 999"
        << "Error in setting data into KX4.\r\nFile=R 102 1000     KX4=R 102 999";
    QTest::newRow("no reply") << "R 102 1000"
                              << ""
                              << "Error in setting data into KX4.\r\nFile=R 102 1000     KX4=";
    // A password's value is masked with one asterisk per character, in both the file's line and
    // the meter's reply: "secret" becomes six asterisks and "old" three.
    QTest::newRow("user password")
        << "R 42 secret"
        << "R 42 old"
        << "Error in setting data into KX4.\r\nFile=R 42 ******     KX4=R 42 ***";
    // The login line is masked even when written with zeros. With an empty reply, nothing follows
    // "KX4=".
    QTest::newRow("login with zeros")
        << "R 024 abc"
        << ""
        << "Error in setting data into KX4.\r\nFile=R 024 ***     KX4=";
}

void BackupFileTest::setErrorBoxMasksPasswords() {
    QFETCH(QString, line);
    QFETCH(QString, reply);
    QFETCH(QString, box);
    QCOMPARE(setErrorText(line, reply), box);
}

void BackupFileTest::savedLineBytes() {
    // Each saved line gets CR LF, and an empty text gives CR LF alone.
    QCOMPARE(lineBytes("R 22 0"), QByteArray("R 22 0\r\n"));
    QCOMPARE(lineBytes(QString()), QByteArray("\r\n"));
    // é is written as its single Latin-1 byte, not as UTF-8.
    QCOMPARE(lineBytes(QString::fromLatin1("R 34 \xe9")), QByteArray("R 34 \xe9\r\n"));
    // What a save writes, a reader reads back line by line.
    const QList<FileLine> back =
        readLines(lineBytes("R 22 0") + lineBytes("") + lineBytes("R 36 1"));
    QCOMPARE(back.size(), 3);
    QCOMPARE(back[1].text, "");
    QCOMPARE(back[2].end, End::CrLf);
}

void BackupFileTest::lineValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    // The value is read after the second blank. Blanks before the number are skipped, text after
    // it is ignored, and a line with "S" parses too.
    QTest::newRow("zero") << "R 22 0" << true << 0.0;
    QTest::newRow("a unit after it") << "R 102 1000.5 SCFM" << true << 1000.5;
    QTest::newRow("blanks before it") << "S 231  1.5" << true << 1.5;
    QTest::newRow("negative") << "R 105 -40" << true << -40.0;
    QTest::newRow("text") << "R 34 AB-1" << false << 0.0;
    QTest::newRow("the meter's *") << "R 29 *" << false << 0.0;
    // "NaN" counts as no number.
    QTest::newRow("NaN") << "R 29 NaN" << false << 0.0;
    QTest::newRow("nothing after the blank") << "R 29 " << false << 0.0;
    QTest::newRow("no second blank") << "R 22" << false << 0.0;
}

// A line's value from its second blank on: a number, or none to send.
void BackupFileTest::lineValue() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    const link::ReplyValue got = valueOf(text);
    QCOMPARE(got.isNumber(), number);
    // Every row counts as answered, so only isNumber tells a number from no number.
    QVERIFY(got.answered());
    // toNumber gives a value only when isNumber is true, and nullopt otherwise.
    QCOMPARE(got.toNumber(), number ? std::optional<double>(value) : std::nullopt);
}

void BackupFileTest::userParameterList() {
    const QString list = userBackupParamList();
    // The list is three-digit numbers with leading zeros, joined by commas with no blanks.
    QVERIFY(list.startsWith("022,036,038,025,026,027,028,029,030,032,"));
    QVERIFY(list.endsWith(",263,264,267,270,273"));
    QVERIFY(!list.contains(' '));
    const QList<int> params = listParams(list);
    QCOMPARE(params.size(), 188);
    // Counting the list as a set checks that its 188 entries hold no duplicates.
    QCOMPARE(QSet<int>(params.begin(), params.end()).size(), 188);
    // 42 is left out of the list, although a replayed file may still set it.
    QVERIFY(!params.contains(42));
    QVERIFY(!params.contains(24));
    QVERIFY(!params.contains(57));
    for (int p : {60, 99, 121, 211, 216, 231}) {
        QVERIFY2(params.contains(p), qPrintable(QString::number(p)));
    }
    for (int p : {31, 41, 45, 57, 100, 101, 106, 114, 117, 212, 230}) {
        QVERIFY2(!params.contains(p), qPrintable(QString::number(p)));
    }
    // listParams skips a non-number, an entry above 300 and an empty entry, and takes "36" without
    // its leading zero.
    QCOMPARE(listParams("022,x,301,,36"), (QList<int>{22, 36}));
}

// A second operation while one runs is refused with its box; once the first
// ends, the next one runs.
void BackupFileTest::oneOperationAtATime() {
    test::ScriptedPrompts prompts;
    // Exactly one box is expected: the refusal of the second guard.
    prompts.expectMessage(test::Answer::Ok, alreadyRunningText());
    {
        // running() is shared by every guard, so it shows the first one's hold to the second.
        const OperationGuard first;
        QVERIFY(first.held());
        QVERIFY(OperationGuard::running());
        // The second guard fails to hold while the first one is held, and showing the box leaves
        // running() true.
        const OperationGuard second;
        QVERIFY(!second.held());
        QVERIFY(OperationGuard::running());
    }
    // Once the scope ends, both guards are gone and no operation is running.
    QVERIFY(!OperationGuard::running());
    const OperationGuard next;
    QVERIFY(next.held());
    // No box is left unshown, so the refusal's box came exactly once and `next` showed none.
    QCOMPARE(prompts.remaining(), 0);
}

// The suite runs without a GUI application.
QTEST_GUILESS_MAIN(BackupFileTest)
#include "tst_backupfile.moc"
