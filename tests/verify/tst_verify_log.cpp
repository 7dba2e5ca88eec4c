// The verification log without a meter: the bytes of a new file and of an
// append, what is never written over, the search for the last record of a
// meter and kind, and the viewer's rows and messages.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "platform/Clock.h"
#include "shared/SharedState.h"
#include "shared/TextHelpers.h"
#include "support/FileAccess.h"
#include "ui/UserActionHold.h"
#include "verify/VerifyLog.h"

using namespace kestiva;
using namespace kestiva::verify;

namespace {

// Builds the record most tests append or search for: a zero in-pipe check of meter A17. Its
// pass/fail and temperature fields keep their outer blanks ("ZRO CHK PASS ", " 70.2 F"), and the
// viewer's row in viewerRows shows those blanks unchanged.
VerifyRecord sampleRecord() {
    VerifyRecord r;
    r.serial = QStringLiteral("A17");
    r.date = QStringLiteral("January 05 2025");
    r.time = QStringLiteral("09:07:03");
    r.type = Kind::ZeroInPipeCheck;
    r.value = QStringLiteral("0.12000");
    r.ref = QStringLiteral("0.11000");
    r.verify = QStringLiteral("9.09%");
    r.passFail = QStringLiteral("ZRO CHK PASS ");
    r.temp = QStringLiteral(" 70.2 F");
    r.performedBy = QStringLiteral("Ann");
    r.tag = QStringLiteral("FT-101");
    r.comments = QStringLiteral("after cleaning");
    return r;
}

// An unopenable file yields a marker instead of empty bytes, so a missing file never compares
// equal to an expected empty content.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Tab-joins plain fields into the unscrambled form of a log line, so search rows can hold serials
// and kinds that recordLine would clean.
QString line(const QStringList &fields) {
    return fields.join(u'\t');
}

}  // namespace

// Each test gets a fresh program state and its own temporary folder, with the verification log
// named inside it, so no test sees another test's file.
class TstVerifyLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileAndAppendBytes_data();
    void newFileAndAppendBytes();
    void appendAfterATornLine_data();
    void appendAfterATornLine();
    void fieldsAreCleaned();
    void nothingIsWrittenOver_data();
    void nothingIsWrittenOver();
    void search_data();
    void search();
    void searchOfALargeLogLetsEventsRun();
    void viewerRows();
    void viewerMessages();
    void viewerCutsLongLines();
    void readerInPieces_data();
    void readerInPieces();

private:
    // Valid only between init and cleanup, while dir_ holds a folder.
    QString path(const QString &name) const { return dir_->filePath(name); }
    // Writes exact contents, header included, without going through AppendVerifyLogRecord; each
    // line is scrambled and ends in CRLF, the same bytes an append produces.
    void writeLog(const QStringList &plainLines);

    std::unique_ptr<QTemporaryDir> dir_;
};

// The state is reset before the log name is set, and cleanup resets it again after the folder is
// gone, so no name points at a removed folder.
void TstVerifyLog::init() {
    shared::resetProgramState();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The file name holds a blank, so every path built from it must keep blanks intact.
    shared::flags().VerifyLogFilename = path(QStringLiteral("SEN-Q_Zero Check_log.txt"));
}

void TstVerifyLog::cleanup() {
    dir_.reset();
    shared::resetProgramState();
}

void TstVerifyLog::writeLog(const QStringList &plainLines) {
    QFile f(shared::flags().VerifyLogFilename);
    // A failed open returns from this helper only; the calling test goes on, already marked
    // failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &l : plainLines) {
        f.write(shared::ScrambleText(l).toUtf8() + "\r\n");
    }
}

// Each row pairs a window's header name with the exact scrambled bytes that header becomes in a
// new file.
void TstVerifyLog::newFileAndAppendBytes_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QByteArray>("headerBytes");
    // The scrambled header lines as the file holds them: they pin the
    // scramble tables, which every log written so far depends on.
    QTest::newRow("zero window") << kZeroHeaderName
                                 << QByteArray(
                                        "^,l<&Z\tS|U,\t=mQ,\t=tv1\th|o8,\tG,s\th,lms$\tv>^^.y>F_\t="
                                        ",Qi\tv,lsJlQ Z$R\t=>q\tPJQQ,eU0");
    QTest::newRow("SEN-Q window")
        << kSenQHeaderName
        << QByteArray(
               "^,l< &6\tS|U,\t=mQ,\t=tv1\th|o8,\tG,s\th,lms$\tv>^^.y>F_\t=,Qi\tv,lsJlQ "
               "Z$R\t=>q\tPJQQ,eU0");
}

// A first append to a missing file writes the header, two empty lines and the record: three CRLFs
// after the header, one after the record. The second append passes the other window's header name
// and must add only the record.
void TstVerifyLog::newFileAndAppendBytes() {
    QFETCH(QString, header);
    QFETCH(QByteArray, headerBytes);
    const QString record = recordLine(sampleRecord());
    // Fixed bytes, so a change to recordLine's field order or to the scrambling fails here.
    const QByteArray recordBytes =
        ">[;\tz|e8|l$ )x ])]x\t)LR);R){\tY1G9 F&@vFv1 P4\\\t)<[])))\t)<[[)))\tL<)L`\tYG9 P4\\ v>^^ "
        "\t ;)<] y\t>ee\ty=@[)[\t|sU,l Bo,|eme(";
    QVERIFY(AppendVerifyLogRecord(record, header));
    QCOMPARE(fileBytes(shared::flags().VerifyLogFilename),
             headerBytes + "\r\n\r\n\r\n" + recordBytes + "\r\n");
    // A record appended later, by either window, leaves the header alone.
    QVERIFY(AppendVerifyLogRecord(record,
                                  header == kZeroHeaderName ? kSenQHeaderName : kZeroHeaderName));
    QCOMPARE(fileBytes(shared::flags().VerifyLogFilename),
             headerBytes + "\r\n\r\n\r\n" + recordBytes + "\r\n" + recordBytes + "\r\n");
    // Read back unscrambled: the header line, the two empty lines as empty texts, then both
    // records, five lines in all.
    const LogLines log = readVerifyLog(shared::flags().VerifyLogFilename);
    QCOMPARE(log.status, LogLines::Status::Read);
    QCOMPARE(log.lines, (QStringList{headerLine(header), QString(), QString(), record, record}));
}

// Each row gives the file's bytes before an append and what the append must put before the record
// so that the record starts a line of its own.
void TstVerifyLog::appendAfterATornLine_data() {
    QTest::addColumn<QByteArray>("before");  // the file's bytes before the append
    QTest::addColumn<QByteArray>("added");   // what goes before the record
    const QByteArray header =
        shared::ScrambleText(headerLine(kZeroHeaderName)).toUtf8() + "\r\n\r\n\r\n";
    const QByteArray torn = shared::ScrambleText("A17\tMarch 01 2024\t10:11:12\tZERO IN").toUtf8();
    QTest::newRow("a torn last record") << header + torn << QByteArray("\r\n");
    // The file ends in a lone CR, so only LF is added; the CR already there completes the pair and
    // no extra empty line appears.
    QTest::newRow("cut between CR and LF") << header + torn + "\r" << QByteArray("\n");
    QTest::newRow("a whole last line") << header + torn + "\r\n" << QByteArray();
    // A torn header is left torn: no fresh header is written, only CRLF. An existing but empty
    // file gets the record alone, without a header, unlike the missing file in
    // newFileAndAppendBytes.
    QTest::newRow("a torn header") << QByteArray("^,l<") << QByteArray("\r\n");
    QTest::newRow("an empty file: the record alone") << QByteArray() << QByteArray();
}

void TstVerifyLog::appendAfterATornLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, added);
    const QString log = shared::flags().VerifyLogFilename;
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    }
    const QString record = recordLine(sampleRecord());
    QVERIFY(AppendVerifyLogRecord(record, kZeroHeaderName));
    const QByteArray recordBytes = shared::ScrambleText(record).toUtf8() + "\r\n";
    // Nothing already there changes; the record is a line of its own.
    QCOMPARE(fileBytes(log), before + added + recordBytes);
    // The last line read back is the whole record, not glued to the torn text before it.
    QCOMPARE(readVerifyLog(log).lines.last(), record);
    // The file now ends in CRLF, so a second append adds nothing between the records.
    QVERIFY(AppendVerifyLogRecord(record, kZeroHeaderName));
    QCOMPARE(fileBytes(log), before + added + recordBytes + recordBytes);
}

// A tab inside a field would add a field, and CR or LF would split the line. Each of them becomes
// one blank: "two\r\nlines" reads "two  lines" with two blanks. The record keeps 11 tabs, 12
// fields, as many as the header.
void TstVerifyLog::fieldsAreCleaned() {
    VerifyRecord r = sampleRecord();
    r.serial = QStringLiteral("A\t17");
    r.comments = QStringLiteral("two\r\nlines\tand a tab");
    QCOMPARE(recordLine(r).count(u'\t'), 11);
    // GetTabField counts fields from 1.
    QCOMPARE(shared::GetTabField(recordLine(r), 1), QStringLiteral("A 17"));
    QCOMPARE(shared::GetTabField(recordLine(r), 12), QStringLiteral("two  lines and a tab"));
    QCOMPARE(headerLine(kZeroHeaderName).split(u'\t').size(), 12);
}

// Each case puts something at the log path that an append must not replace or follow; every append
// must fail.
void TstVerifyLog::nothingIsWrittenOver_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder at the path") << "folder";
    QTest::newRow("a hidden file at the path") << "hidden";
    QTest::newRow("a dangling link at the path") << "link";
    QTest::newRow("a file that cannot be written") << "read-only";
    QTest::newRow("no path") << "empty";
}

void TstVerifyLog::nothingIsWrittenOver() {
    QFETCH(QString, kind);
    QString target = path(QStringLiteral("log.txt"));
    const QByteArray before = "kept as it was\r\n";
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(target));
    } else if (kind == QLatin1String("hidden")) {
        target = path(QStringLiteral(".log.txt"));
    } else if (kind == QLatin1String("link")) {
        // The link points into a folder that does not exist, so it dangles; the check after the
        // append shows it was not followed to create its target.
        QVERIFY(QFile::link(path(QStringLiteral("nowhere/log.txt")), target));
    } else if (kind == QLatin1String("empty")) {
        target.clear();
    }
    // Known bytes in these two cases, so any write would show in the comparison after the append.
    if (kind == QLatin1String("hidden") || kind == QLatin1String("read-only")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
    }
    if (kind == QLatin1String("read-only")) {
        // 0444 leaves the file readable but not writable, even by its owner.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);
    }
    shared::flags().VerifyLogFilename = target;
    {
        const test::WithoutFileOverride asUser;
        QVERIFY(!AppendVerifyLogRecord(recordLine(sampleRecord()), kZeroHeaderName));
    }
    if (kind == QLatin1String("hidden") || kind == QLatin1String("read-only")) {
        QCOMPARE(fileBytes(target), before);
    }
    if (kind == QLatin1String("link")) {
        QVERIFY(!QFile::exists(path(QStringLiteral("nowhere/log.txt"))));
    }
    // Hidden files are listed too, so a leftover temporary file or a newly made log would show.
    // Only what the case itself made may remain.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             kind == QLatin1String("hidden")      ? QStringList{".log.txt"}
             : kind == QLatin1String("read-only") ? QStringList{"log.txt"}
                                                  : QStringList{});
}

// found indexes lines, header lines included, so the first record is index 3. In "last of the kind
// wins" the records sit at 3, 4 and 5, and the in-pipe check at 5 is the last of the two zero
// kinds.
void TstVerifyLog::search_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("found");  // index into lines, -1 none
    const QString in = Kind::ZeroInPipeCheck;
    const QString out = Kind::ZeroOutPipeCheck;
    const QString senQ = Kind::SenQCheck;
    // Every field but serial, type and comment is fixed; the comment only tells the records apart.
    const auto rec = [](const QString &serial, const QString &type, const QString &comment) {
        return line({serial, "January 05 2025", "09:07:03", type, "-----", "2.50", "1.25%",
                     "SEN-Q CHK PASS", "-----", "Ann", "FT-101", comment});
    };
    const QStringList header{headerLine(kZeroHeaderName), QString(), QString()};
    const QStringList zeroKinds{in, out};
    QTest::newRow("last of the kind wins")
        << header + QStringList{rec("A17", in, "1"), rec("A17", out, "2"), rec("A17", in, "3")}
        << "A17" << zeroKinds << 5;
    // Only the listed kind counts, so the zero check at 4 is passed over for the record at 3.
    QTest::newRow("a later record of another kind does not count")
        << header + QStringList{rec("A17", senQ, "1"), rec("A17", in, "2")} << "A17"
        << QStringList{"SEN-Q CHECK"} << 3;
    QTest::newRow("baseline records are never chosen")
        << header + QStringList{rec("A17", in, "1"), rec("A17", Kind::ZeroInPipeSet, "2")} << "A17"
        << zeroKinds << 3;
    QTest::newRow("several meters")
        << header + QStringList{rec("A17", in, "1"), rec("B20", in, "2"), rec("A17", out, "3"),
                                rec("B20", senQ, "4")}
        << "B20" << zeroKinds << 4;
    // Neither "A170" nor a comment that contains "A17" matches, leaving index 3.
    QTest::newRow("the serial must be the whole first field")
        << header +
               QStringList{rec("A17", in, "1"), rec("A170", in, "2"), rec("X", in, "meter A17")}
        << "A17" << zeroKinds << 3;
    // An empty serial matches every meter, so the out-of-pipe check of B20 at 5 is the last one.
    QTest::newRow("an empty serial takes any meter")
        << header + QStringList{rec("A17", in, "1"), rec("", in, "2"), rec("B20", out, "3")} << ""
        << zeroKinds << 5;
    // The searched serial is cleaned the way recordLine cleans it, so "A\t17" finds the stored "A
    // 17".
    QTest::newRow("a tab in the serial is searched as a blank")
        << header + QStringList{rec("A 17", in, "1")} << "A\t17" << zeroKinds << 3;
    QTest::newRow("kinds compare case-sensitively")
        << header + QStringList{rec("A17", "zero in-pipe chk", "1")} << "A17" << zeroKinds << -1;
    QTest::newRow("no record of the meter")
        << header + QStringList{rec("A17", in, "1")} << "C3" << zeroKinds << -1;
}

void TstVerifyLog::search() {
    QFETCH(QStringList, lines);
    QFETCH(QString, serial);
    QFETCH(QStringList, kinds);
    QFETCH(int, found);
    // Before writeLog no file exists; the search returns an empty text.
    QCOMPARE(FindLastVerifyRecord(serial, kinds), QString());  // no file yet
    writeLog(lines);
    QCOMPARE(FindLastVerifyRecord(serial, kinds), found < 0 ? QString() : lines.at(found));
}

// A certificate's search of a large log lets the event loop take turns while
// it reads (the main loop's requests go on), holding the user's actions
// meanwhile, and still finds the last record.
void TstVerifyLog::searchOfALargeLogLetsEventsRun() {
    // 20000 records of one meter and kind, each with its own comment, so only the very last line
    // is the right find.
    QStringList lines{headerLine(kZeroHeaderName), QString(), QString()};
    VerifyRecord r = sampleRecord();
    for (int i = 0; i < 20000; ++i) {
        r.comments = QStringLiteral("check %1").arg(i);
        lines << recordLine(r);
    }
    writeLog(lines);
    // turns counts how often the posted call ran during the search; held counts how many of those
    // runs saw the user's actions held.
    int turns = 0;
    int held = 0;
    bool searching = true;
    {
        // When the block ends, destroying context drops any call still posted, so count never runs
        // after the variables it captures are gone.
        QObject context;  // ends the chain of posted calls with the search
        // Each run posts the next, so count runs once for each event loop turn the search allows;
        // setting searching to false ends the chain.
        std::function<void()> count = [&] {
            if (searching) {
                ++turns;
                held += ui::UserActionHold::active() ? 1 : 0;
                platform::ClockTimer::singleShot(0, &context, count);
            }
        };
        platform::ClockTimer::singleShot(0, &context, count);
        const QString found = FindLastVerifyRecord(QStringLiteral("A17"), {Kind::ZeroInPipeCheck});
        searching = false;
        QCOMPARE(found, lines.last());
    }
    // Two turns or more show the search yielded more than once, held equal to turns shows the hold
    // covered every turn, and the last check shows the hold is released afterwards.
    QVERIFY2(turns >= 2, qPrintable(QStringLiteral("%1 turns").arg(turns)));
    QCOMPARE(held, turns);
    QVERIFY(!ui::UserActionHold::active());
}

// Each field is padded to its column. The widths 9, 17, 10, 18, 10, 10, 8, 16, 8, 20, 20 and 30
// add up to 176, which is why an empty line becomes 176 blanks.
void TstVerifyLog::viewerRows() {
    VerifyRecord r = sampleRecord();
    QVERIFY(AppendVerifyLogRecord(recordLine(r), kZeroHeaderName));
    r.comments = QStringLiteral("a comment longer than its thirty characters, shown whole");
    // 14 characters in a 9-wide column: no blank separates it from the date, and the rest of the
    // row shifts right by 5.
    r.serial = QStringLiteral("SERIAL-0123456");  // over its 9 characters
    QVERIFY(AppendVerifyLogRecord(recordLine(r), kZeroHeaderName));
    const QStringList rows =
        viewerText(shared::flags().VerifyLogFilename).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0), QStringLiteral("Ser.Nb   Date             Time      TYPE              "
                                        "Value     Ref       Verify  PASS/FAIL       Temp    "
                                        "Perform by:         TAG                 Comments      "
                                        "                "));
    QCOMPARE(rows.at(1), QString(176, u' '));
    QCOMPARE(rows.at(2), QString(176, u' '));
    QCOMPARE(rows.at(3), QStringLiteral("A17      January 05 2025  09:07:03  ZERO IN-PIPE CHK  "
                                        "0.12000   0.11000   9.09%   ZRO CHK PASS     70.2 F "
                                        "Ann                 FT-101              after cleaning"
                                        "                "));
    // Long fields push the rest of the row to the right; nothing is cut.
    QCOMPARE(rows.at(4), QStringLiteral("SERIAL-0123456January 05 2025  09:07:03  ZERO IN-PIPE "
                                        "CHK  0.12000   0.11000   9.09%   ZRO CHK PASS     70.2 F"
                                        " Ann                 FT-101              a comment "
                                        "longer than its thirty characters, shown whole"));
}

// A missing file gives one message; a file that exists but cannot be read gives another that names
// its path, and the search then returns an empty text.
void TstVerifyLog::viewerMessages() {
    const QString log = shared::flags().VerifyLogFilename;
    QCOMPARE(viewerText(log), QStringLiteral("No SEN-Q/Zero Check Log File Found"));
    QVERIFY(AppendVerifyLogRecord(recordLine(sampleRecord()), kZeroHeaderName));
    QVERIFY(::chmod(QFile::encodeName(log).constData(), 0) == 0);
    const test::WithoutFileOverride asUser;
    QCOMPARE(viewerText(log), QStringLiteral("Verification log could not be read: ") + log);
    QCOMPARE(FindLastVerifyRecord(QString(), {Kind::ZeroInPipeCheck}), QString());
}

void TstVerifyLog::viewerCutsLongLines() {
    const QString log = shared::flags().VerifyLogFilename;
    QVERIFY(AppendVerifyLogRecord(recordLine(sampleRecord()), kZeroHeaderName));
    // A record whose line is exactly 4096 bytes long, one over it, and a line
    // of 1 MB without a tab (every missing field reads as its last one).
    VerifyRecord atLimit = sampleRecord();
    atLimit.comments.clear();
    // All characters are ASCII, so characters equal bytes. The line is measured with empty
    // comments, and the rest up to 4096 is filled with 'c'; the next line checks the 4096 bytes.
    atLimit.comments = QString(4096 - recordLine(atLimit).size(), u'c');
    QCOMPARE(recordLine(atLimit).toUtf8().size(), 4096);
    VerifyRecord overLimit = atLimit;
    // One character more, 4097 bytes.
    overLimit.comments += u'd';
    const QString mega(1 << 20, u'm');
    for (const QString &line :
         {recordLine(atLimit), recordLine(overLimit), mega, recordLine(sampleRecord())}) {
        QVERIFY(AppendVerifyLogRecord(line, kZeroHeaderName));
    }
    // Rebuilds the expected row by padding each field of a line to its viewer width.
    const auto rowOf = [](const QString &line) {
        QString row;
        for (int i = 0; i < int(kViewerWidths.size()); ++i) {
            row += shared::GetTabFieldPadded(line, i + 1, kViewerWidths[size_t(i)]);
        }
        return row;
    };
    const QStringList rows = viewerText(log).split(u'\n');
    // Split without dropping empty parts: the final newline leaves an empty ninth part.
    QCOMPARE(rows.size(), 9);  // header, two empty rows, five records, the end of the last
    QCOMPARE(rows.at(3), rowOf(recordLine(sampleRecord())));
    // At the limit a line is shown whole, its row longer than the limit.
    QCOMPARE(rows.at(4), rowOf(recordLine(atLimit)));
    QVERIFY(rows.at(4).size() > 4096);
    // Over it the line, and its row, are cut at 4096 characters.
    QCOMPARE(rows.at(5), rowOf(recordLine(overLimit)).left(4096));
    // The tabless line is cut to 4096 before it becomes a row, so its row is 4096 'm' alone.
    QCOMPARE(rows.at(6), QString(4096, u'm'));
    QCOMPARE(rows.at(7), rowOf(recordLine(sampleRecord())));
    QCOMPARE(rows.at(8), QString());
    // The search reads every line whole.
    QCOMPARE(FindLastVerifyRecord(QStringLiteral("A17"), {QStringLiteral("cd")}),
             recordLine(overLimit));
}

void TstVerifyLog::readerInPieces_data() {
    QTest::addColumn<int>("lineLimit");  // 0: lines whole
    QTest::addColumn<int>("piece");      // bytes a read takes; -1 the rest
    // Twelve rows: with and without an 11-byte limit, each read in pieces of 1, 2, 3, 5 and 16
    // bytes and all at once, so line ends, the CRLF pairs and the two-byte character fall across
    // read boundaries.
    for (const int limit : {0, 11}) {
        for (const int piece : {1, 2, 3, 5, 16, -1}) {
            QTest::addRow("limit %d, pieces of %d", limit, piece) << limit << piece;
        }
    }
}

void TstVerifyLog::readerInPieces() {
    QFETCH(int, lineLimit);
    QFETCH(int, piece);
    // A lone CR and a lone LF inside lines, a long line, a character of two
    // bytes across the limit, and a last line ending in a lone CR.
    const QString e = QStringLiteral("\u00e9");
    const QStringList plain{"ab", "", "c\rd", "e\nf", QString(40, u'x'), e + "yyyyyyyy" + e, "z\r"};
    QByteArray bytes;
    for (const QString &l : plain) {
        bytes += shared::ScrambleText(l).toUtf8() + "\r\n";
    }
    // Dropping the final CRLF leaves the last line ending in a lone CR with no line end after it;
    // the reader must still return it whole, as "z\r".
    bytes.chop(2);
    const QString log = shared::flags().VerifyLogFilename;
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QStringList expected = plain;
    QList<bool> cut(plain.size(), false);
    if (lineLimit > 0) {
        // The 40 'x' are cut to 11. On the next line the first character and eight 'y' fill 10
        // bytes; the last character's two bytes straddle the limit, and the whole character is
        // dropped rather than shown broken.
        expected[4] = QString(11, u'x');
        expected[5] = e + "yyyyyyyy";  // the cut half of the second character goes
        cut[4] = cut[5] = true;
    }
    VerifyLogReader reader(log, lineLimit);
    QCOMPARE(reader.status(), LogLines::Status::Read);
    QStringList texts;
    QList<bool> cuts;
    // The bound of one read more than the file has bytes keeps a reader that never reaches its end
    // from looping forever; pieces of one byte need at most that many reads.
    for (int reads = 0; !reader.atEnd() && reads < bytes.size() + 1; ++reads) {
        for (const LogLine &line : reader.read(piece)) {
            texts << line.text;
            cuts << line.cut;
        }
    }
    QVERIFY(reader.atEnd());
    QCOMPARE(texts, expected);
    // A line is flagged cut only when the limit shortened it; with limit 0 no line is.
    QCOMPARE(cuts, cut);
}

QTEST_GUILESS_MAIN(TstVerifyLog)
#include "tst_verify_log.moc"
