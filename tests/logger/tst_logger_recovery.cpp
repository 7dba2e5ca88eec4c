// No logged row dies with the program: a logging process (logger_child) is
// killed in the middle of its run and in the middle of a save, and the
// start-up's recovery brings every journalled row back, never leaving a
// partial workbook; a target changed since the last good save is kept (the
// rows go to "-recovered"), and the journal of a live process is left alone.
// Also the journal read back on its own: a partial last line, the names a
// recovery takes, an empty journal, a file that is not a journal.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <optional>

#include "logger/Journal.h"
#include "platform/Paths.h"
#include "platform/Workbook.h"
#include "support/FileAccess.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"
#include "support/XlsxReader.h"

using namespace kestiva;
using logger::Recovery;
using test::contentOf;
using test::writeFile;
using test::XlsxCell;
using test::XlsxFile;

namespace {

// A logging process running the given steps (see logger_child.cpp).
class Child {
public:
    Child(const test::TempSettings &settings, const QString &target, const QStringList &steps) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(LOGGER_CHILD),
                       QStringList{settings.folder(), settings.dataFolder(), target} + steps);
    }
    ~Child() { kill(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Reads lines until one starts with prefix; that line, or nothing when
    // the process ended or the time ran out first.
    std::optional<QString> waitFor(const QString &prefix, int timeoutMs = 60000) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix)) {
                    return line;
                }
            }
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
                return std::nullopt;
            }
            process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
    // SIGKILL: no handler, no exit hook, nothing flushed that was not written.
    void kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    bool started() { return process_.waitForStarted(10000); }
    QStringList lines;

private:
    QProcess process_;
};

// Every data row of every sheet: column B (the row's index, the interval
// being 1 s) and the six values.
struct RowsBack {
    QList<double> b;
    bool valuesRight = true;
};
RowsBack rowsOf(const XlsxFile &file) {
    RowsBack back;
    for (const test::XlsxSheet &sheet : file.sheets) {
        for (auto row = sheet.rows.constBegin(); row != sheet.rows.constEnd(); ++row) {
            const XlsxCell *b = sheet.cell(row.key(), 2);
            if (row.key() < 10 || b == nullptr || b->kind != XlsxCell::Kind::Number) {
                continue;
            }
            back.b << b->number;
            for (int k = 0; k < 6; ++k) {
                const XlsxCell *v = sheet.cell(row.key(), 3 + k);
                if (v == nullptr || v->number != b->number * 10 + k + 0.125) {
                    back.valuesRight = false;
                }
            }
        }
    }
    return back;
}

QList<double> upTo(qint64 n) {
    QList<double> list;
    list.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        list << double(i);
    }
    return list;
}

QStringList allEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList temporariesIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class LoggerRecoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempSettings> settings_;
    QString logs_;
    QString target_;

    QString data() const { return settings_->dataFolder(); }
    QString onlyJournal() const {
        const QStringList journals =
            QDir(data()).entryList({QStringLiteral("*.journal")}, QDir::Files);
        return journals.size() == 1 ? QDir(data()).filePath(journals.first()) : QString();
    }

private slots:
    void init() {
        settings_ = std::make_unique<test::TempSettings>();
        QVERIFY(settings_->isValid());
        logs_ = settings_->folder() + QStringLiteral("/logs");
        QVERIFY(QDir().mkpath(logs_));
        target_ = logs_ + QStringLiteral("/log.xlsx");
    }
    void cleanup() { settings_.reset(); }

    void killedMidRun();
    void killedMidSave_data();
    void killedMidSave();
    void changedTargetKept_data();
    void changedTargetKept();
    void liveJournalLeftAlone();
    void journalReadBack();
    void tornLastLineIgnored_data();
    void tornLastLineIgnored();
    void targetFolderGone();
    void recoveredNames_data();
    void recoveredNames();
};

// Killed at a moment of its own while logging a row every millisecond and
// saving every 500 rows.
void LoggerRecoveryTest::killedMidRun() {
    Child child(*settings_, target_, {QStringLiteral("run")});
    QVERIFY(child.started());
    const int killAt = 1200 + int(QRandomGenerator::global()->bounded(800));
    const std::optional<QString> last = child.waitFor(QStringLiteral("row %1").arg(killAt));
    QVERIFY2(last, qPrintable(child.lines.join(u'\n')));
    child.kill();
    QVERIFY(!child.lines.join(u'\n').contains(QLatin1String("box ")));

    // Whatever the moment, the target is a whole workbook or none.
    if (QFileInfo::exists(target_)) {
        XlsxFile before;
        QVERIFY2(before.load(target_), qPrintable(before.error()));
    }
    const QString journal = onlyJournal();
    QVERIFY(!journal.isEmpty());
    const qint64 journalled = logger::readJournal(journal).workbook.dataRowCount();
    QVERIFY(journalled >= killAt);  // every row the child logged is in it

    const QList<Recovery> recovered = logger::recoverJournals(data());
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(recovered[0].outcome, Recovery::Outcome::Recovered);
    QCOMPARE(recovered[0].rows, journalled);
    // Killed between the rename and its record, the target counts as changed.
    QVERIFY(recovered[0].file == target_ ||
            recovered[0].file == logs_ + QStringLiteral("/log-recovered.xlsx"));
    XlsxFile file;
    QVERIFY2(file.load(recovered[0].file), qPrintable(file.error()));
    const RowsBack rows = rowsOf(file);
    QCOMPARE(rows.b, upTo(journalled));
    QVERIFY(rows.valuesRight);
    QCOMPARE(allEntries(data()), QStringList());  // journal and lock gone
    QCOMPARE(temporariesIn(logs_), QStringList());
}

// Killed while its worker thread writes the workbook: the target is the
// whole file of the last good save, or none; the temporary goes.
void LoggerRecoveryTest::killedMidSave_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("savedBefore");  // rows in the target at the kill; 0: none
    QTest::newRow("the first save") << QStringList{"rows:40000", "save:start"} << 0;
    QTest::newRow("after a good save")
        << QStringList{"rows:300", "save:wait", "rows:40000", "save:start"} << 300;
}

void LoggerRecoveryTest::killedMidSave() {
    QFETCH(QStringList, steps);
    QFETCH(int, savedBefore);
    Child child(*settings_, target_, steps);
    QVERIFY(child.started());
    QVERIFY2(child.waitFor(QStringLiteral("saving"), 120000), qPrintable(child.lines.join(u'\n')));
    QVERIFY(child.lines.contains(QStringLiteral("saved ok")) == (savedBefore > 0));
    // The worker has made its temporary file: the save is under way.
    QVERIFY(QTest::qWaitFor([&] { return !temporariesIn(logs_).isEmpty(); }, 10000));
    child.kill();

    if (savedBefore == 0) {
        QVERIFY(!QFileInfo::exists(target_));
    } else {
        XlsxFile before;
        QVERIFY2(before.load(target_), qPrintable(before.error()));
        QCOMPARE(rowsOf(before).b, upTo(savedBefore));
    }
    const QList<Recovery> recovered = logger::recoverJournals(data());
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(recovered[0].outcome, Recovery::Outcome::Recovered);
    QCOMPARE(recovered[0].file, target_);  // missing, or unchanged since its save
    XlsxFile file;
    QVERIFY2(file.load(target_), qPrintable(file.error()));
    const RowsBack rows = rowsOf(file);
    QCOMPARE(rows.b, upTo(40000));
    QVERIFY(rows.valuesRight);
    QCOMPARE(allEntries(logs_), QStringList{"log.xlsx"});
    QCOMPARE(allEntries(data()), QStringList());
}

// The target changed after the last good save, or a file took its name
// without any save: it is kept, the rows go to "log-recovered.xlsx".
void LoggerRecoveryTest::changedTargetKept_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("rows");
    QTest::newRow("edited after its save")
        << QStringList{"rows:100", "save:wait", "rows:150", "hold"} << 150;
    QTest::newRow("a file there, never saved") << QStringList{"rows:30", "hold"} << 30;
}

void LoggerRecoveryTest::changedTargetKept() {
    QFETCH(QStringList, steps);
    QFETCH(int, rows);
    Child child(*settings_, target_, steps);
    QVERIFY(child.started());
    QVERIFY2(child.waitFor(QStringLiteral("ready")), qPrintable(child.lines.join(u'\n')));
    child.kill();
    QVERIFY(writeFile(target_, "the user's own edit"));

    const QList<Recovery> recovered = logger::recoverJournals(data());
    QCOMPARE(recovered.size(), 1);
    const QString kept = logs_ + QStringLiteral("/log-recovered.xlsx");
    QCOMPARE(recovered[0].file, kept);
    QCOMPARE(contentOf(target_), QByteArray("the user's own edit"));
    XlsxFile file;
    QVERIFY2(file.load(kept), qPrintable(file.error()));
    QCOMPARE(rowsOf(file).b, upTo(rows));
    QCOMPARE(allEntries(logs_), (QStringList{"log-recovered.xlsx", "log.xlsx"}));
}

// While the logging process lives, its journal is its own; once it is dead
// the start-up recovers it and says so.
void LoggerRecoveryTest::liveJournalLeftAlone() {
    Child child(*settings_, target_, {QStringLiteral("rows:40"), QStringLiteral("hold")});
    QVERIFY(child.started());
    QVERIFY2(child.waitFor(QStringLiteral("ready")), qPrintable(child.lines.join(u'\n')));
    const QString journal = onlyJournal();
    QVERIFY(!journal.isEmpty());
    const QStringList before = allEntries(data());
    QCOMPARE(before.size(), 2);  // the journal and its lock

    test::ScriptedPrompts prompts;
    logger::RecoverDataLogs();  // no box: nothing to recover
    QCOMPARE(prompts.requests.size(), 0);
    QCOMPARE(allEntries(data()), before);
    QCOMPARE(logger::readJournal(journal).workbook.dataRowCount(), 40);
    QVERIFY(!QFileInfo::exists(target_));

    child.kill();
    prompts.expectMessage(test::Answer::Ok, QStringLiteral("Data log recovered: ") +
                                                QDir::toNativeSeparators(target_));
    logger::RecoverDataLogs();
    QCOMPARE(prompts.remaining(), 0);
    QCOMPARE(prompts.requests.first().title, platform::applicationTitle());
    XlsxFile file;
    QVERIFY2(file.load(target_), qPrintable(file.error()));
    QCOMPARE(rowsOf(file).b, upTo(40));
    QCOMPARE(allEntries(data()), QStringList());
}

// A journal written by hand: a partial last line is dropped, a target change
// forgets the earlier good save; a journal without rows goes quietly; a file
// that is not a journal stays.
void LoggerRecoveryTest::journalReadBack() {
    const QString dead = QDir(data()).filePath(QStringLiteral("datalog-hand.journal"));
    QVERIFY(QDir().mkpath(data()));
    const QByteArray text =
        "KESTIVA-DATALOG\t1\t12\n"
        "T\t" +
        QFile::encodeName(logs_) +
        "/a%09b.xlsx\n"
        "H\tFlow [SCFM]\tTotal []\n"
        "R\t45356.5\t0\t1.5\t\n"
        "S\t" +
        QFile::encodeName(logs_) +
        "/.a.tmp\n"
        "G\t1234\t99\n"
        "R\t45356.50001\t5\t2.5\t-1000000000\n"
        "T\t" +
        QFile::encodeName(logs_) +
        "/b.xlsx\n"
        "R\t45356.50002\t10\t3.5\t7\n"
        "R\t45356.5";
    QVERIFY(writeFile(dead, text));
    logger::JournalContents contents = logger::readJournal(dead);
    QVERIFY(contents.valid);
    QCOMPARE(contents.sheetRows, 12);
    QCOMPARE(contents.target, logs_ + QStringLiteral("/b.xlsx"));
    QVERIFY(!contents.lastGoodSave);  // it was a save of the old target
    QCOMPARE(contents.temporaries, QStringList{logs_ + QStringLiteral("/.a.tmp")});
    QCOMPARE(contents.workbook.dataRowCount(), 3);
    QCOMPARE(contents.workbook.valueNames(), (QStringList{"Flow [SCFM]", "Total []"}));
    const platform::WorkbookRow first = contents.workbook.row(0, 1);
    QCOMPARE(first.number, 10);
    QCOMPARE(first.cells[2].number, 1.5);
    QCOMPARE(first.cells[3].kind, platform::WorkbookCell::Kind::Blank);
    QCOMPARE(contents.workbook.row(0, 2).cells[3].number, -1e9);
    QCOMPARE(contents.workbook.sheetCount(), 1);

    // The first target's name held a tab; it read back whole.
    QVERIFY(writeFile(dead, "KESTIVA-DATALOG\t1\t1048576\nT\t%2Ftmp%2Fx%09y.xlsx\n"));
    QCOMPARE(logger::readJournal(dead).target, QStringLiteral("/tmp/x\ty.xlsx"));

    // No rows: nothing to recover, the journal goes. Not a journal: it stays.
    const QString other = QDir(data()).filePath(QStringLiteral("notes.journal"));
    QVERIFY(writeFile(other, "my own notes\n"));
    const QList<Recovery> recovered = logger::recoverJournals(data());
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(recovered[0].outcome, Recovery::Outcome::Empty);
    QCOMPARE(allEntries(data()), QStringList{"notes.journal"});
}

// A killed program leaves its last line torn anywhere, also where what is
// left still looks whole: a row with all its fields and its last value cut
// (or cut just after its last tab, a blank value), a target, a good save.
// The journal reads as if the torn line were not there.
void LoggerRecoveryTest::tornLastLineIgnored_data() {
    QTest::addColumn<QByteArray>("torn");  // the last line, without its end of line
    const QByteArray logs = QFile::encodeName(logs_);
    QTest::newRow("a row, its last value cut") << QByteArray("R\t45356.50002\t10\t3.5\t7");
    QTest::newRow("a row, cut after its last tab") << QByteArray("R\t45356.50002\t10\t3.5\t");
    QTest::newRow("a target") << "T\t" + logs + "/b.xl";
    QTest::newRow("a good save") << QByteArray("G\t1234\t9");
}

void LoggerRecoveryTest::tornLastLineIgnored() {
    QFETCH(QByteArray, torn);
    const QByteArray logs = QFile::encodeName(logs_);
    const QByteArray whole =
        "KESTIVA-DATALOG\t1\t12\n"
        "T\t" +
        logs +
        "/a.xlsx\n"
        "H\tFlow [SCFM]\tTotal []\n"
        "R\t45356.5\t0\t1.5\t\n"
        "S\t" +
        logs +
        "/.a.tmp\n"
        "G\t1234\t99\n"
        "R\t45356.50001\t5\t2.5\t75\n";
    QVERIFY(QDir().mkpath(data()));
    const QString path = QDir(data()).filePath(QStringLiteral("datalog-torn.journal"));
    QVERIFY(writeFile(path, whole + torn));
    const logger::JournalContents got = logger::readJournal(path);
    QVERIFY(writeFile(path, whole));
    const logger::JournalContents want = logger::readJournal(path);

    QVERIFY(want.valid && got.valid);
    QCOMPARE(want.workbook.dataRowCount(), 2);
    QCOMPARE(got.target, want.target);
    QCOMPARE(got.lastGoodSave.has_value(), want.lastGoodSave.has_value());
    QVERIFY(got.lastGoodSave == want.lastGoodSave);
    QCOMPARE(got.temporaries, want.temporaries);
    QCOMPARE(got.workbook.dataRowCount(), want.workbook.dataRowCount());
    QCOMPARE(got.workbook.valueNames(), want.workbook.valueNames());
    const int last = got.workbook.rowCount(0) - 1;
    QVERIFY(got.workbook.row(0, last).cells == want.workbook.row(0, last).cells);
}

// The target's folder is gone (a removed drive): the rows come back in the
// data folder rather than wait for every later start.
void LoggerRecoveryTest::targetFolderGone() {
    Child child(*settings_, target_, {QStringLiteral("rows:25"), QStringLiteral("hold")});
    QVERIFY(child.started());
    QVERIFY2(child.waitFor(QStringLiteral("ready")), qPrintable(child.lines.join(u'\n')));
    child.kill();
    QVERIFY(QDir(logs_).removeRecursively());
    const QList<Recovery> recovered = logger::recoverJournals(data());
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(recovered[0].outcome, Recovery::Outcome::Recovered);
    QCOMPARE(recovered[0].file, QDir(data()).filePath(QStringLiteral("log-recovered.xlsx")));
    XlsxFile file;
    QVERIFY2(file.load(recovered[0].file), qPrintable(file.error()));
    QCOMPARE(rowsOf(file).b, upTo(25));
    QCOMPARE(allEntries(data()), QStringList{"log-recovered.xlsx"});
}

void LoggerRecoveryTest::recoveredNames_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::newRow("stem and extension") << "log.xlsx" << QStringList{} << "log-recovered.xlsx";
    QTest::newRow("taken: -2") << "log.xlsx" << QStringList{"log-recovered.xlsx"}
                               << "log-recovered-2.xlsx";
    QTest::newRow("last extension only")
        << "run.2024.xls" << QStringList{} << "run.2024-recovered.xls";
    QTest::newRow("no extension") << "log" << QStringList{} << "log-recovered";
    QTest::newRow("a hidden name") << ".log" << QStringList{} << ".log-recovered";
}

void LoggerRecoveryTest::recoveredNames() {
    QFETCH(QString, target);
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    for (const QString &e : existing) {
        QVERIFY(writeFile(QDir(logs_).filePath(e), "x"));
    }
    QCOMPARE(logger::recoveredNameFor(QDir(logs_).filePath(target)), QDir(logs_).filePath(name));
}

QTEST_GUILESS_MAIN(LoggerRecoveryTest)
#include "tst_logger_recovery.moc"
