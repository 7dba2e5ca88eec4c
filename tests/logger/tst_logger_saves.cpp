// The data logger's workbook on disk: the file a logging run leaves, read
// back as a spreadsheet program reads it; the overwrite question; the
// periodic save on the worker thread, its rest after each save and its one
// box at a time; the stop's and the close's saves (the failure box, "Error
// closing file ", the busy notice of a long one); the journal's failure
// box, which never holds the log; the target rule; the close while logging;
// the program's exit save behind the link's closed gate, its failure told
// and the rows recovered at the next start; the cause the system gave in
// every failed save's box (a name too long, a path through a file, a write
// the file system refuses part way).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

#include "LoggerRig.h"
#include "link/Link.h"
#include "logger/DataLoggerCore.h"
#include "logger/Journal.h"
#include "mainwindow/MainWindow.h"
#include "platform/Settings.h"
#include "shared/ExitHooks.h"
#include "shared/ParamReaders.h"
#include "support/FileAccess.h"
#include "support/MainWindowStarter.h"
#include "support/XlsxReader.h"

using namespace kestiva;
using test::Answer;
using test::contentOf;
using test::Icon;
using test::Umask;
using test::writeFile;
using test::XlsxCell;
using test::XlsxFile;
using test::XlsxSheet;
namespace Choice = test::Choice;

namespace {

mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Column B of a sheet's data rows.
QList<double> columnB(const XlsxSheet &sheet) {
    QList<double> values;
    for (auto row = sheet.rows.constBegin(); row != sheet.rows.constEnd(); ++row) {
        const XlsxCell *b = sheet.cell(row.key(), 2);
        if (row.key() >= 10 && b != nullptr && b->kind == XlsxCell::Kind::Number) {
            values << b->number;
        }
    }
    return values;
}

QStringList journalsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files);
}

// The failed save's box after the workbook's name, with the cause the system gave.
QString notSaved(const QString &cause) {
    return QStringLiteral(" was not saved.\r\rCause: ") + cause +
           QStringLiteral(".\rPlease try changing folder or file name.");
}
// The cause of a save into a folder that a file has replaced.
const QString kNotAFolder = QStringLiteral("Not a directory");
const QString kNotSaved = notSaved(kNotAFolder);
const QString kRowsLost = QStringLiteral(
    "\r\rThe data log journal failed during this log: the rows logged since then "
    "are lost.");
const QString kRowsKept = QStringLiteral(
    "\r\rThe logged rows are kept: the program writes them into it when it next starts (or, if "
    "it still cannot, into a recovered copy it names then).");

}  // namespace

class LoggerSavesTest : public test::LoggerTestBase {
    Q_OBJECT

    QString dataFolder() { return rig().fixture().settings().dataFolder(); }

    // Replaces the folder of the workbook by a plain file (no thread, not
    // even root's, can then write there), or puts the folder back.
    bool breakFolder(const QString &folder) {
        return QDir(folder).removeRecursively() && writeFile(folder, "in the way");
    }
    bool mendFolder(const QString &folder) { return QFile::remove(folder) && QDir().mkdir(folder); }
    // The next start's recovery: one journal, every row into the workbook.
    void expectRecovered(const QString &target, int rows) {
        const QList<logger::Recovery> recovered = logger::recoverJournals(dataFolder());
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered[0].outcome, logger::Recovery::Outcome::Recovered);
        QCOMPARE(recovered[0].file, target);
        QCOMPARE(recovered[0].rows, qint64(rows));
        XlsxFile file;
        QVERIFY2(file.load(target), qPrintable(file.error()));
        QCOMPARE(columnB(file.sheets.first()).size(), rows);
        QCOMPARE(journalsIn(dataFolder()), QStringList());
    }
    // Until the last periodic save's rest is over.
    bool restOver() {
        return platform::pumpUntil(
            [this] { return core().book().savePacing().due(platform::monotonicMs()); }, 60000);
    }

private slots:
    void fileReadBack();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void questionOpenOverASaveTick();
    void periodicSaveOnTheWorker();
    void periodicSaveRests();
    void oneFailureBoxAndRetried();
    void errorClosingFile();
    void errorClosingFileWithoutJournal();
    void journalFailureBox();
    void longFinalSaveShowsItsNotice();
    void targetRule();
    void closeWhileLogging();
    void exitSave_data();
    void exitSave();
    void failedSavesTellTheirCause_data();
    void failedSavesTellTheirCause();
};

// A run through the preview and the log ticks, stopped: the file as a
// spreadsheet program shows it, with a small sheet so that the rows go on in
// a second sheet.
void LoggerSavesTest::fileReadBack() {
    const Umask mask(022);
    core().book().setSheetRows(13);
    rig().load(QStringLiteral("2"));
    shared::UpdateUnits();
    const QString target = rig().file(QStringLiteral("run.xlsx"));
    core().applyChosenFile(target);
    rig().choose({Choice::Csv, Choice::Flow, Choice::Total});
    rig().fixture().model().setParam(0, QStringLiteral("125.25"));
    emu::FaultRule silent;
    silent.fault = emu::Fault::NoReply;
    silent.param = 20;
    rig().fixture().meter().addFault(silent);
    core().UpdatePreviewGrid();            // flow read, total failed
    rig().log().LogLastValues.remove(15);  // as if the CSV had not been read yet
    core().ToggleDataLogging();
    rig().ticks(9);  // rows at ticks 0, 1, 3, 5, 7, 9
    core().ToggleDataLogging();
    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(rig().view().buttonCaption, QStringLiteral("Start Data Logging"));
    QVERIFY(rig().view().exitEnabled);
    QVERIFY(core().book().workbook() == nullptr);
    QCOMPARE(journalsIn(dataFolder()), QStringList());  // the clean close removed it

    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(file.sheets.size(), 2);
    const QStringList header = {"Time Stamp", "Time (sec)", "Csv []", "Flow [SCFM]", "Total [SCF]"};
    for (const XlsxSheet &sheet : file.sheets) {
        QCOMPARE(sheet.rows.firstKey(), 9);  // rows 1 to 8 empty
        for (int c = 1; c <= header.size(); ++c) {
            QCOMPARE(sheet.cell(9, c)->text, header[c - 1]);
            QCOMPARE(file.format(*sheet.cell(9, c)).horizontal, QStringLiteral("center"));
        }
        QCOMPARE(sheet.shownWidth(1), 18.0);
        for (int c = 2; c <= 6; ++c) {
            QCOMPARE(sheet.shownWidth(c), 11.0);
        }
        const XlsxCell *a = sheet.cell(10, 1);
        QCOMPARE(a->kind, XlsxCell::Kind::Number);
        QCOMPARE(file.format(*a).numberFormat, QStringLiteral("m/d/yy h:mm:ss"));
        QCOMPARE(file.format(*a).horizontal, QStringLiteral("center"));
        QCOMPARE(sheet.cell(10, 3)->kind, XlsxCell::Kind::Blank);  // never read
        QCOMPARE(file.format(*sheet.cell(10, 3)).horizontal, QStringLiteral("center"));
        QCOMPARE(sheet.cell(10, 4)->number, 125.25);
        QCOMPARE(sheet.cell(10, 5)->number, -1e9);  // the failed reading
    }
    QCOMPARE(file.sheets[0].name, QStringLiteral("Sheet1"));
    QCOMPARE(file.sheets[1].name, QStringLiteral("Sheet2"));
    QCOMPARE(columnB(file.sheets[0]), (QList<double>{0, 2, 4, 6}));
    QCOMPARE(columnB(file.sheets[1]), (QList<double>{8, 10}));
    QCOMPARE(file.sheets[0].cell(10, 1)->number,
             platform::spreadsheetDate(QDateTime::fromSecsSinceEpoch(test::loggerStartSeconds())));
    QCOMPARE(modeOf(target), mode_t(0644));
    QCOMPARE(QDir(rig().folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.xlsx"});
}

// A file of the workbook's name exists when the first tick makes the
// workbook: OK deletes it at once, Cancel leaves it and logging off.
void LoggerSavesTest::overwriteQuestion_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void LoggerSavesTest::overwriteQuestion() {
    QFETCH(bool, overwrite);
    const QString target = rig().file(QStringLiteral("old.xlsx"));
    QVERIFY(writeFile(target, "last week's log"));
    rig().prompts().expectMessage(overwrite ? Answer::Ok : Answer::Cancel,
                                  QStringLiteral("File ") + target +
                                      QStringLiteral(" already exists. Do you want to "
                                                     "overwrite it?"));
    rig().load(QStringLiteral("5"));
    core().applyChosenFile(target);
    rig().choose({Choice::Flow});
    core().ToggleDataLogging();
    QVERIFY(core().Timer_log.isEnabled());  // paused for the question only
    if (overwrite) {
        QVERIFY(rig().log().LoggingActive);
        QVERIFY(!QFileInfo::exists(target));  // gone before the first save
        QCOMPARE(core().book().workbook()->dataRowCount(), 1);
        core().ToggleDataLogging();
        XlsxFile file;
        QVERIFY2(file.load(target), qPrintable(file.error()));
    } else {
        QVERIFY(!rig().log().LoggingActive);
        QCOMPARE(rig().view().buttonCaption, QStringLiteral("Start Data Logger"));
        QVERIFY(rig().view().exitEnabled);
        QVERIFY(core().book().workbook() == nullptr);
        QCOMPARE(contentOf(target), QByteArray("last week's log"));
        QCOMPARE(journalsIn(dataFolder()), QStringList());
        // The timers keep their intervals and do nothing.
        QCOMPARE(core().Timer_log.interval(), 1000);
        rig().tick();
        core().saveTick();
        QVERIFY(!core().book().backgroundSaveRunning());
    }
}

// While the overwrite question is open the save tick finds no workbook and
// does nothing (no " was not saved." box); a stop meanwhile means no
// workbook is made whatever the answer.
void LoggerSavesTest::questionOpenOverASaveTick() {
    const QString target = rig().file(QStringLiteral("old.xlsx"));
    QVERIFY(writeFile(target, "old"));
    rig().load(QStringLiteral("5"));
    core().applyChosenFile(target);
    rig().choose({Choice::Flow});
    bool savingDuring = true;
    test::DuringBox during(rig().prompts(), [&] {
        core().saveTick();
        savingDuring = core().book().backgroundSaveRunning();
        core().ToggleDataLogging();  // the user stops meanwhile
    });
    rig().prompts().expectMessage(Answer::Ok, "already exists");
    core().ToggleDataLogging();
    QVERIFY(during.ran());
    QVERIFY(!savingDuring);
    QVERIFY(!rig().log().LoggingActive);
    QVERIFY(core().book().workbook() == nullptr);
    QCOMPARE(contentOf(target), QByteArray("old"));
    QCOMPARE(rig().prompts().requests.size(), 1);
}

// The 30 s save runs on the worker thread, one at a time; the result comes
// back through the event loop; an unchanged workbook is not written again.
void LoggerSavesTest::periodicSaveOnTheWorker() {
    QVERIFY(rig().start(1, {Choice::Flow, Choice::Total}));
    const QString target = rig().file(QStringLiteral("log.xlsx"));
    rig().ticks(2000);
    core().saveTick();
    QVERIFY(core().book().backgroundSaveRunning());
    rig().ticks(5);     // rows go on meanwhile
    core().saveTick();  // finds the save still running: nothing more
    core().book().waitForBackgroundSave();
    QVERIFY(!core().book().backgroundSaveRunning());
    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()).size(), 2001);  // the rows of the moment of the copy
    const platform::FileStamp first = platform::fileStamp(target);

    QVERIFY(restOver());
    core().saveTick();  // the later rows
    core().book().waitForBackgroundSave();
    QVERIFY(file.load(target));
    QCOMPARE(columnB(file.sheets.first()).size(), 2006);
    const platform::FileStamp second = platform::fileStamp(target);
    QVERIFY(second != first);
    QVERIFY(restOver());
    core().saveTick();  // nothing new
    QVERIFY(!core().book().backgroundSaveRunning());
    QCOMPARE(platform::fileStamp(target), second);

    // The journal knows the good saves.
    const logger::JournalContents journal = logger::readJournal(core().book().journalPath());
    QVERIFY(journal.valid);
    QCOMPARE(journal.target, target);
    QCOMPARE(journal.lastGoodSave, std::optional<platform::FileStamp>(second));
    QCOMPARE(journal.workbook.dataRowCount(), 2006);
    QCOMPARE(journal.temporaries.size(), 2);
    QCOMPARE(QDir(rig().folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.xlsx"});
}

// After a periodic save the next one waits 9 times its duration from its
// end, whatever the ticks say; the journal has every row meanwhile, and the
// save after the rest writes them all.
void LoggerSavesTest::periodicSaveRests() {
    QVERIFY(rig().start(1, {Choice::Flow, Choice::Total}));
    const QString target = rig().file(QStringLiteral("log.xlsx"));
    rig().ticks(20000);
    const qint64 started = platform::monotonicMs();
    core().saveTick();
    core().book().waitForBackgroundSave();
    const qint64 ended = platform::monotonicMs();
    const platform::FileStamp first = platform::fileStamp(target);
    const qint64 next = core().book().savePacing().nextStartMs();
    // Measured around it, the save lasted at most ended - started.
    QVERIFY2(next <= ended + 9 * (ended - started), qPrintable(QString::number(next - ended)));
    QVERIFY(next > ended);
    rig().ticks(3);
    if (platform::monotonicMs() < next) {
        core().saveTick();  // within the rest: nothing starts
        QVERIFY(!core().book().backgroundSaveRunning());
        QCOMPARE(platform::fileStamp(target), first);
    }
    QCOMPARE(logger::readJournal(core().book().journalPath()).workbook.dataRowCount(), 20004);
    QVERIFY(restOver());
    QVERIFY(platform::monotonicMs() >= next);
    core().saveTick();
    QVERIFY(core().book().backgroundSaveRunning());
    core().book().waitForBackgroundSave();
    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()).size(), 20004);
    // A new log saves at its first tick.
    core().ToggleDataLogging();
    QVERIFY(rig().start(1, {}, QStringLiteral("second.xlsx")));
    QVERIFY(core().book().savePacing().due(platform::monotonicMs()));
}

// A failed save shows its box; while it is open the saves go on (and fail)
// without a second box; a later save succeeds.
void LoggerSavesTest::oneFailureBoxAndRetried() {
    const QString folder = rig().file(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(rig().start(1, {Choice::Flow}, QStringLiteral("logs/log.xlsx")));
    const QString target = folder + QStringLiteral("/log.xlsx");
    rig().ticks(3);
    QVERIFY(breakFolder(folder));
    bool secondFailed = false;
    test::DuringBox during(rig().prompts(), [&] {
        rig().tick();
        QVERIFY(restOver());
        core().saveTick();
        QVERIFY(core().book().backgroundSaveRunning());
        core().book().waitForBackgroundSave();
        secondFailed = !QFileInfo::exists(target);
    });
    rig().prompts().expectMessage(Answer::Ok, target + kNotSaved);
    core().saveTick();
    core().book().waitForBackgroundSave();
    QVERIFY(during.ran());
    QVERIFY(secondFailed);
    QCOMPARE(rig().prompts().requests.size(), 1);
    QCOMPARE(rig().prompts().requests[0].title, QStringLiteral("Kestiva"));

    QVERIFY(mendFolder(folder));
    QVERIFY(restOver());
    core().saveTick();
    core().book().waitForBackgroundSave();
    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()).size(), 5);
}

// The stop's save fails (tried once): the failure box naming the workbook,
// saying the rows are kept for the next start, then "Error closing file ";
// the journal keeps the rows, and the next start writes every one of them
// into the workbook.
void LoggerSavesTest::errorClosingFile() {
    const QString folder = rig().file(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(rig().start(1, {Choice::Flow}, QStringLiteral("logs/log.xlsx")));
    rig().ticks(3);
    const QString journal = core().book().journalPath();
    const QString target = folder + QStringLiteral("/log.xlsx");
    QVERIFY(breakFolder(folder));
    rig().prompts().expectMessage(Answer::Ok, target + kNotSaved + kRowsKept);
    rig().prompts().expectMessage(Answer::Ok, "Error closing file ");
    core().ToggleDataLogging();
    QCOMPARE(rig().prompts().requests.size(), 2);
    QCOMPARE(rig().prompts().requests[1].text, QStringLiteral("Error closing file "));
    QCOMPARE(rig().prompts().requests[1].icon, Icon::Exclamation);
    QCOMPARE(rig().prompts().requests[1].title, QStringLiteral("Error"));
    QVERIFY(!rig().log().LoggingActive);
    QVERIFY(rig().view().exitEnabled);
    QCOMPARE(core().Timer_log.interval(), 0);
    QCOMPARE(core().Timer_save_to_file.interval(), 0);
    QVERIFY(QFileInfo::exists(journal));
    const logger::JournalContents kept = logger::readJournal(journal);
    QCOMPARE(kept.workbook.dataRowCount(), 4);
    QCOMPARE(kept.temporaries.size(), 1);  // the stop tried its save once
    QVERIFY(!QFileInfo::exists(logger::Journal::lockPathFor(journal)));  // no longer held
    QVERIFY(mendFolder(folder));
    expectRecovered(target, 4);
}

// Without a whole journal, the stop's failed save does not say the rows are
// kept: it says they are lost.
void LoggerSavesTest::errorClosingFileWithoutJournal() {
    QVERIFY(breakFolder(dataFolder()));
    const QString folder = rig().file(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    rig().prompts().expectMessage(Answer::Ok, "The data log journal cannot be written (");
    QVERIFY(rig().start(1, {Choice::Flow}, QStringLiteral("logs/log.xlsx")));
    platform::pumpPending();
    rig().ticks(3);
    QVERIFY(breakFolder(folder));
    const QString target = folder + QStringLiteral("/log.xlsx");
    rig().prompts().expectMessage(Answer::Ok, target + kNotSaved + kRowsLost);
    rig().prompts().expectMessage(Answer::Ok, "Error closing file ");
    core().ToggleDataLogging();
    QCOMPARE(rig().prompts().remaining(), 0);
    QCOMPARE(rig().prompts().requests.size(), 3);
    QVERIFY(!rig().prompts().requests[1].text.contains(QStringLiteral("are kept")));
    QVERIFY(mendFolder(folder));
    QVERIFY(mendFolder(dataFolder()));
}

// A journal that cannot be made is told in a box that waits for the event
// loop, so the tick that found it returns and the rows go on, also while the
// box is open. Once per log, and one box at a time: a second log's failure
// while the box is open adds none; after it was answered, a new log's
// failure is told again.
void LoggerSavesTest::journalFailureBox() {
    QVERIFY(breakFolder(dataFolder()));
    const QString kCannot = QStringLiteral("The data log journal cannot be written (");
    QVERIFY(rig().start(1, {Choice::Flow}));
    QCOMPARE(rig().prompts().requests.size(), 0);  // not inside the start's tick
    QCOMPARE(core().book().workbook()->dataRowCount(), 1);
    QVERIFY(core().book().journalPath().isEmpty());
    int rowsInBox = 0;
    bool secondStarted = false;
    test::DuringBox during(rig().prompts(), [&] {
        rig().ticks(3);
        rowsInBox = core().book().workbook()->dataRowCount();
        core().ToggleDataLogging();  // stopped and saved while the box is open
        secondStarted = rig().start(1, {}, QStringLiteral("second.xlsx"));
        rig().tick();
    });
    rig().prompts().expectMessage(Answer::Ok, kCannot);
    platform::pumpPending();
    QVERIFY(during.ran());
    QCOMPARE(rowsInBox, 4);
    QVERIFY(secondStarted);
    QCOMPARE(rig().prompts().requests.size(), 1);
    QCOMPARE(rig().prompts().requests[0].icon, Icon::Exclamation);
    QVERIFY(rig().prompts().requests[0].text.endsWith(QStringLiteral(
        "). Logging goes on, but rows not yet saved are lost if the program ends abnormally.")));
    platform::pumpPending();
    QCOMPARE(rig().prompts().requests.size(), 1);  // the second log's failure added none
    XlsxFile file;
    QVERIFY2(file.load(rig().file(QStringLiteral("log.xlsx"))), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()), (QList<double>{0, 1, 2, 3}));
    core().ToggleDataLogging();
    QVERIFY2(file.load(rig().file(QStringLiteral("second.xlsx"))), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()), (QList<double>{0, 1}));

    rig().prompts().expectMessage(Answer::Ok, kCannot);
    QVERIFY(rig().start(1, {}, QStringLiteral("third.xlsx")));
    platform::pumpPending();
    QCOMPARE(rig().prompts().requests.size(), 2);
    core().ToggleDataLogging();
    QVERIFY(mendFolder(dataFolder()));
}

// A stop's save that runs longer than the notice's delay (here none) shows
// a busy notice naming the workbook while it runs, and takes it away; no
// row is logged after the stop's click meanwhile.
void LoggerSavesTest::longFinalSaveShowsItsNotice() {
    QVERIFY(rig().start(1, {Choice::Flow}));
    const QString target = rig().file(QStringLiteral("log.xlsx"));
    rig().ticks(10);
    core().book().setBusyNoticeAfterMs(0);
    bool savingWhenShown = false;
    QObject context;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        if (rig().prompts().busyNotices.size() == 1 && !savingWhenShown) {
            savingWhenShown = core().book().backgroundSaveRunning();
            rig().tick();  // a log tick while it saves: the rows ended at the click
        }
    });
    poll.start();
    core().ToggleDataLogging();
    poll.stop();
    const QString notice =
        QStringLiteral("Saving the data log workbook ") + target + QStringLiteral(" ...");
    QCOMPARE(rig().prompts().busyNotices, (QStringList{notice, QString()}));
    QVERIFY(savingWhenShown);
    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()).size(), 11);
    QCOMPARE(rig().prompts().requests.size(), 0);
}

// The target: LogFileName when the workbook is made; a later name where no
// file exists becomes the target; another existing file is never written.
void LoggerSavesTest::targetRule() {
    QVERIFY(rig().start(1, {Choice::Flow}, QStringLiteral("first.xlsx")));
    const QString first = rig().file(QStringLiteral("first.xlsx"));
    const QString other = rig().file(QStringLiteral("other.xlsx"));
    const QString fresh = rig().file(QStringLiteral("fresh.xlsx"));
    QVERIFY(writeFile(other, "someone else's"));
    core().applyChosenFile(other);
    core().saveTick();
    core().book().waitForBackgroundSave();
    QCOMPARE(core().book().target(), first);
    QCOMPARE(contentOf(other), QByteArray("someone else's"));
    XlsxFile file;
    QVERIFY2(file.load(first), qPrintable(file.error()));

    core().applyChosenFile(fresh);
    rig().tick();
    QVERIFY(restOver());
    core().saveTick();
    core().book().waitForBackgroundSave();
    QCOMPARE(core().book().target(), fresh);
    QVERIFY2(file.load(fresh), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()), (QList<double>{0, 1}));
    QCOMPARE(logger::readJournal(core().book().journalPath()).target, fresh);
    core().ToggleDataLogging();
    QCOMPARE(contentOf(other), QByteArray("someone else's"));
}

// The close while logging stops it first (saved, journal gone), clears the
// choice, sets CommEnabled and keeps the interval.
void LoggerSavesTest::closeWhileLogging() {
    rig().load(QStringLiteral("5"));
    core().clickIntervalList(logger::IntervalList::Seconds, 7);
    core().applyChosenFile(rig().file(QStringLiteral("log.xlsx")));
    rig().choose({Choice::Flow, Choice::GasTemp});
    core().ToggleDataLogging();
    QVERIFY(rig().log().LoggingActive);
    rig().ticks(12);  // rows at ticks 0, 4 and 11
    const QString target = rig().file(QStringLiteral("log.xlsx"));
    shared::flags().CommEnabled = false;
    core().close();
    // Nothing of it runs any more: its window goes at once.
    QVERIFY(!core().life().isOpen());
    QCOMPARE(core().life().runningHandlers(), 0);
    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(rig().log().LogSelCount, 0);
    QCOMPARE(core().choices(), (std::array<bool, logger::kChoiceCount>{}));
    QVERIFY(rig().log().LogLastValues.isEmpty());
    QVERIFY(shared::flags().CommEnabled);
    QVERIFY(core().gridStopped());
    QVERIFY(!core().tmrUpdateGrid.isEnabled());
    QCOMPARE(platform::Settings::get(QStringLiteral("LogSetting"), QStringLiteral("SampleTime")),
             QStringLiteral("7"));
    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(columnB(file.sheets.first()), (QList<double>{0, 7, 14}));
    QCOMPARE(journalsIn(dataFolder()), QStringList());
}

// The close box of the main window: the exit hook finishes the log behind
// the closed gate, before the exit requests; nothing else reaches the meter.
// A failed last save shows the failure box (the rows kept for the next
// start), the exit goes on to the meter, and the next start writes every
// row into the workbook.
void LoggerSavesTest::exitSave_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("saved") << true;
    QTest::newRow("save fails: the journal waits") << false;
}

void LoggerSavesTest::exitSave() {
    QFETCH(bool, writable);
    int ends = 0;
    std::unique_ptr<mainwindow::MainWindow> window =
        test::startMainWindow(rig().fixture(), test::MainTimer::Off, &ends);
    QVERIFY(window);
    const QString folder = rig().file(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(rig().start(1, {Choice::Flow}, QStringLiteral("logs/log.xlsx")));
    rig().ticks(20);
    const QString journal = core().book().journalPath();
    const QString target = folder + QStringLiteral("/log.xlsx");
    if (!writable) {
        QVERIFY(breakFolder(folder));
        rig().prompts().expectMessage(Answer::Ok, target + kNotSaved + kRowsKept);
    }
    // Registered once for the whole test program, as a module would.
    static bool gateClosedInHook = false;
    gateClosedInHook = false;
    shared::addExitHook("test: gate", [] { gateClosedInHook = link::exitStarted(); });
    rig().fixture().clearSent();
    window->exitSequence();
    QCOMPARE(ends, 1);
    QVERIFY(gateClosedInHook);
    QVERIFY(shared::exitHooksRan());
    QCOMPARE(rig().fixture().sent(),
             (QStringList{QStringLiteral("S 24 ") + test::MeterFixture::kFactoryCode,
                          QStringLiteral("S 57 4"), QStringLiteral("S 24 ?")}));
    QVERIFY(!rig().log().LoggingActive);
    QVERIFY(!core().tmrUpdateGrid.isEnabled());
    QCOMPARE(core().Timer_log.interval(), 0);
    QCOMPARE(rig().prompts().requests.size(), writable ? 0 : 1);
    if (writable) {
        XlsxFile file;
        QVERIFY2(file.load(target), qPrintable(file.error()));
        QCOMPARE(columnB(file.sheets.first()).size(), 21);
        QVERIFY(!QFileInfo::exists(journal));
    } else {
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(logger::readJournal(journal).workbook.dataRowCount(), 21);
        QVERIFY(mendFolder(folder));
        expectRecovered(target, 21);
    }
    shared::runExitHooks();  // aboutToQuit: once only
    window.reset();
}

void LoggerSavesTest::failedSavesTellTheirCause_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("end");  // how the log ends: the stop, the window's close, the exit
    QTest::addColumn<QString>("cause");
    const QString tooLong = QStringLiteral("File name too long");
    QTest::newRow("a name too long, the stop") << "long"
                                               << "stop" << tooLong;
    QTest::newRow("a name too long, the program's exit") << "long"
                                                         << "exit" << tooLong;
    QTest::newRow("a path through a file, the window's close") << "through a file"
                                                               << "close" << kNotAFolder;
    QTest::newRow("a path through a file, the program's exit") << "through a file"
                                                               << "exit" << kNotAFolder;
    QTest::newRow("a folder of the workbook's name, the window's close") << "folder"
                                                                         << "close"
                                                                         << "this is a folder";
    QTest::newRow("the folder gone, the stop") << "gone"
                                               << "stop"
                                               << "the folder %1 does not exist";
    // The file system refuses a write part way, as a full disk does.
    const QString tooLarge =
        QStringLiteral("writing failed (%1)").arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
    QTest::newRow("a write refused part way, the stop") << "write refused"
                                                        << "stop" << tooLarge;
    QTest::newRow("a write refused part way, the program's exit") << "write refused"
                                                                  << "exit" << tooLarge;
}

// Saves that fail for a cause of the file system's, whatever it is: the
// periodic save's box and the last save's box of every way a log ends name
// the workbook and give the cause as the system gave it; the last one also
// says the rows are kept, and the journal keeps them.
void LoggerSavesTest::failedSavesTellTheirCause() {
    QFETCH(QString, fault);
    QFETCH(QString, end);
    QFETCH(QString, cause);
    int ends = 0;
    std::unique_ptr<mainwindow::MainWindow> window;
    if (end == QLatin1String("exit")) {
        window = test::startMainWindow(rig().fixture(), test::MainTimer::Off, &ends);
        QVERIFY(window);
    }
    const QString folder = rig().file(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(rig().start(1, {Choice::Flow}, QStringLiteral("logs/log.xlsx")));
    rig().ticks(3);
    const QString journal = core().book().journalPath();
    QString target = folder + QStringLiteral("/log.xlsx");
    if (fault == QLatin1String("long")) {
        target = folder + QLatin1Char('/') + QString(300, u'a') + QStringLiteral(".xlsx");
        core().applyChosenFile(target);  // a new name meanwhile: the saves' target from now on
    } else if (fault == QLatin1String("through a file")) {
        QVERIFY(breakFolder(folder));
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(target));
    } else if (fault == QLatin1String("gone")) {
        QVERIFY(QDir(folder).removeRecursively());
        cause = cause.arg(folder);
    }
    // Past the journal's size and below any workbook's.
    std::optional<test::FileSizeLimit> sizeLimit;
    if (fault == QLatin1String("write refused")) {
        sizeLimit.emplace(4096);
        QVERIFY(sizeLimit->isValid());
    }
    rig().prompts().expectMessage(Answer::Ok, target + notSaved(cause));
    core().saveTick();
    core().book().waitForBackgroundSave();
    QCOMPARE(rig().prompts().remaining(), 0);
    QCOMPARE(core().book().target(), target);

    rig().prompts().expectMessage(Answer::Ok, target + notSaved(cause) + kRowsKept);
    if (end == QLatin1String("exit")) {
        window->exitSequence();
        QCOMPARE(ends, 1);
    } else {
        rig().prompts().expectMessage(Answer::Ok, "Error closing file ");
        if (end == QLatin1String("stop")) {
            core().ToggleDataLogging();
        } else {
            core().close();
        }
    }
    QCOMPARE(rig().prompts().remaining(), 0);
    sizeLimit.reset();
    QVERIFY(!rig().log().LoggingActive);
    QVERIFY(QFileInfo::exists(journal));
    QCOMPARE(logger::readJournal(journal).workbook.dataRowCount(), 4);
    window.reset();
}

QTEST_MAIN(LoggerSavesTest)
#include "tst_logger_saves.moc"
