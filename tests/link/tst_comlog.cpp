// The communication log: line format, the ring's wrap and file order, and
// writing it to a file through the input box.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "link/ComLog.h"
#include "platform/Paths.h"
#include "support/ScriptedPrompts.h"

using namespace kestiva;
using kestiva::link::CommLog;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// expected content instead of failing the read.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

// Builds the exact bytes a log file should hold: each line in Latin-1 ended with CR LF, both for a
// ring's lines and for the older file's lines.
QByteArray fileOf(const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLatin1() + "\r\n";
    }
    return bytes;
}

// A fixed time gives every stored line a known prefix: kStamp is the timestamp for kWhen (day,
// month, two-digit year) followed by two blanks, while the timestamp function alone ends with one.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(7, 8, 9));
const QString kStamp = QStringLiteral("05/03/24 07:08:09  ");

}  // namespace

// Checks the communication log through a local CommLog object and through the program-wide one
// behind AddComLog, ComLog and PrintComLog; the program-wide log keeps lines from earlier rows, so
// those cases compare against a snapshot instead of fixed text.
class ComLogTest : public QObject {
    Q_OBJECT

private slots:
    void lineFormat() {
        // 31 December 1999 gives day, month and the year's last two digits, then one blank.
        QCOMPARE(link::ComLogTimestamp(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))),
                 QStringLiteral("31/12/99 23:59:58 "));
        CommLog log;
        // Stored as passed: a raw request with its CR and checksum characters.
        log.add(QStringLiteral("Request:  R 023\r4E"), kWhen);
        QCOMPARE(log.slot(0), kStamp + QStringLiteral("Request:  R 023\r4E"));
        // One added line moves the next write position from slot 0 to slot 1.
        QCOMPARE(log.nextSlot(), 1);
    }

    void ringWrapAndFileOrder_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("firstInFile");  // index of the line the file starts with
        QTest::addColumn<int>("nextSlot");
        QTest::newRow("few lines") << 3 << 0 << 3;
        // 9999 lines fill slots 0 to 9998 and the next position wraps to 0, so the ring uses 9999
        // slots.
        QTest::newRow("ring just full") << 9999 << 0 << 0;
        // The 10000th line (index 9999) goes into slot 0, so the file begins with it.
        QTest::newRow("10000th overwrites slot 0") << 10000 << 9999 << 1;
        QTest::newRow("wrapped further") << 10500 << 9999 << 501;
    }
    void ringWrapAndFileOrder() {
        QFETCH(int, added);
        QFETCH(int, firstInFile);
        QFETCH(int, nextSlot);
        CommLog log;
        for (int i = 0; i < added; ++i) {
            log.add(QStringLiteral("line %1").arg(i), kWhen);
        }
        QCOMPARE(log.nextSlot(), nextSlot);
        // Even after 10500 lines the slot at index kUsedSlots stays empty, since the ring wraps
        // before reaching it.
        QVERIFY(log.slot(CommLog::kUsedSlots).isEmpty());  // slot 9999 is never written

        // The file is in slot order: from slot 0, newest lines first once wrapped.
        QStringList expected;
        const int lines = qMin(added, CommLog::kUsedSlots);
        for (int slot = 0; slot < lines; ++slot) {
            const int index =
                added <= CommLog::kUsedSlots ? slot : (slot < nextSlot ? firstInFile + slot : slot);
            expected << kStamp + QStringLiteral("line %1").arg(index);
        }
        QCOMPARE(log.fileLines().size(), lines);
        QCOMPARE(log.fileLines().first(), expected.first());
        QCOMPARE(log.fileLines(), expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QVERIFY(log.writeFile(path));
        // The file holds the same lines in the same order as fileLines, each ended with CR LF.
        QCOMPARE(readBytes(path), fileOf(expected));
    }

    // PrintComLog asks for the name and writes the program's log, making the
    // folders on the way owner-only; a name that cannot be written says so once
    // and changes nothing on disk.
    void printComLog_data() {
        // "<cancel>", "<default>" (the proposed name, the home folder being the
        // temp dir), or the path relative to the temp dir.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("complains");
        // Cancel and an accepted empty name write nothing and show no message; a folder's name, or
        // a path through the plain file old.txt, fails with one message.
        QTest::newRow("cancel") << "<cancel>" << false << false;
        QTest::newRow("empty name") << "" << false << false;
        QTest::newRow("new file") << "log.txt" << true << false;
        QTest::newRow("replaces an existing file") << "old.txt" << true << false;
        QTest::newRow("the proposed name on a fresh machine") << "<default>" << true << false;
        QTest::newRow("missing folders") << "no/such/folder/log.txt" << true << false;
        QTest::newRow("in an existing folder") << "afolder/log.txt" << true << false;
        QTest::newRow("name of a folder") << "afolder" << false << true;
        QTest::newRow("folder under a file") << "old.txt/sub/log.txt" << false << true;
    }
    void printComLog() {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        QFETCH(bool, complains);

        QTemporaryDir dir;
        const QString existingFolder = dir.filePath(QStringLiteral("afolder"));
        // The folder exists before the call, and its mode is saved so the test can show that
        // writing into it leaves the mode unchanged.
        QVERIFY(QDir().mkdir(existingFolder));
        const QFileDevice::Permissions existingMode = QFileInfo(existingFolder).permissions();
        const QString home = qEnvironmentVariable("HOME");
        // HOME points at the temp dir so the proposed default name maps inside it; the guard
        // restores HOME even when a check returns early.
        qputenv("HOME", QFile::encodeName(dir.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", QFile::encodeName(home)); });
        const QString proposed =
            platform::mapDefaultPath(QStringLiteral("c:\\veltrum\\KX4_log.txt"));
        QVERIFY(proposed.startsWith(dir.path() + u'/'));
        {
            // old.txt has three CR LF lines, so a replacement is visible and a failed write into
            // old.txt/sub can be shown to leave it whole.
            QFile old(dir.filePath(QStringLiteral("old.txt")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older log with more lines than this one\r\nsecond\r\nthird\r\n");
        }
        link::AddComLog(QStringLiteral("Request:  R 000\r4D"));
        link::AddComLog(QStringLiteral("Response: R 0 12.5\r00"));
        // Snapshot of the whole program-wide log, including lines from earlier rows, taken before
        // writing so the written file and the ring afterwards can be compared with it.
        const QStringList lines = link::ComLog().fileLines();

        test::ScriptedPrompts prompts;
        // Cancel and an empty answer both leave the path empty; the default row answers with the
        // proposed name itself.
        const QString path = answer == "<cancel>" || answer.isEmpty() ? QString()
                             : answer == "<default>"                  ? proposed
                                                                      : dir.filePath(answer);
        if (answer == "<cancel>") {
            prompts.expectInputCancel();
        } else {
            prompts.expectInput(path);
        }
        if (complains) {
            prompts.expectMessage(test::Answer::Ok,
                                  QStringLiteral("Log file could not be written:"));
        }
        // Listing taken after setup, so a failing row can show that no file or folder was added.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        link::PrintComLog();

        QCOMPARE(prompts.remaining(), 0);
        // There is always one input prompt, plus the error message when the row complains; that
        // message ends with the refused path.
        QCOMPARE(prompts.requests.size(), complains ? 2 : 1);
        const test::PromptRequest &ask = prompts.requests.first();
        QCOMPARE(ask.kind, test::PromptRequest::Kind::Input);
        QCOMPARE(ask.text, QStringLiteral("Enter Log Filename"));
        QCOMPARE(ask.title, QStringLiteral("Log Filename"));
        QCOMPARE(ask.defaultText, proposed);
        if (complains) {
            QVERIFY(prompts.requests.at(1).text.endsWith(path));
        }

        if (written) {
            QCOMPARE(readBytes(path), fileOf(lines));
            // Writing does not change the ring.
            QCOMPARE(link::ComLog().fileLines(), lines);
            // The folders it made are the owner's alone; one that existed is as it was.
            constexpr QFileDevice::Permissions groupOrOthers =
                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            constexpr QFileDevice::Permissions ownerAll =
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
            // Walks up from the file's folder to the temp dir: for log.txt the loop does not run,
            // for afolder/log.txt it meets only the saved folder, and for no/such/folder/log.txt
            // it checks all three new folders.
            for (QString folder = QFileInfo(path).absolutePath(); folder != dir.path();
                 folder = QFileInfo(folder).absolutePath()) {
                const QFileDevice::Permissions mode = QFileInfo(folder).permissions();
                if (folder == existingFolder) {
                    QCOMPARE(mode, existingMode);
                } else {
                    QVERIFY2((mode & groupOrOthers) == 0 && (mode & ownerAll) == ownerAll,
                             qPrintable(folder));
                }
            }
        } else {
            // Nothing new on disk: no file, no temporary left behind.
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
            // The three lines of old.txt are still there after the failed write.
            QCOMPARE(readBytes(dir.filePath(QStringLiteral("old.txt"))).count("\r\n"), 3);
        }
    }

    void writingTwiceLeavesTheSecond() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("twice.txt"));
        CommLog log;
        for (int i = 0; i < 5; ++i) {
            log.add(QStringLiteral("first %1").arg(i), kWhen);
        }
        QVERIFY(log.writeFile(path));
        CommLog shorter;
        shorter.add(QStringLiteral("second"), kWhen);
        QVERIFY(shorter.writeFile(path));
        // The second, one-line write leaves only its line: nothing of the first five-line file
        // remains.
        QCOMPARE(readBytes(path), fileOf({kStamp + QStringLiteral("second")}));
    }
};

// Runs without a GUI; the input box and the message are answered by ScriptedPrompts.
QTEST_GUILESS_MAIN(ComLogTest)
#include "tst_comlog.moc"
