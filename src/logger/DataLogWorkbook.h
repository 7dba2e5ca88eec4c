#pragma once
// The data logger's workbook side: the workbook of one log (its header
// blocks and data rows, platform/Workbook.h), the journal beside it that
// keeps every row until a good save (logger/Journal.h), the saves and their
// pace, and the boxes that tell of a failure.
//
// Threads: everything runs on the UI thread except the saves, which write a
// copy of the workbook taken here on one worker thread (one at a time; the
// result comes back here, for any box). The periodic save starts no sooner
// than 9 times the last one's duration after it ended (logger/SavePacing.h).
// The stop's and the exit's saves wait for a running one, then save on the
// worker too while events go on; one that takes more than a second shows a
// busy notice naming the workbook. Every failed save's box names the
// workbook and the cause the system gave; when the last save of a log fails,
// its box also says that the rows are kept for the next start.
//
// Where the saves go: the workbook's first name; a new name chosen meanwhile
// (shared LogFileName) where no file exists becomes the target, and any other
// existing file is never written.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "logger/SavePacing.h"
#include "platform/Workbook.h"
#include "ui/WindowLife.h"

namespace kestiva::logger {

class Journal;

class DataLogWorkbook : public QObject {
    Q_OBJECT
public:
    enum class SaveOutcome { Saved, Unchanged, NoWorkbook, Failed };

    // life: the logger window's close rule; the box of a periodic save that
    // failed is one of the window's handlers.
    explicit DataLogWorkbook(ui::WindowLife &life, QObject *parent = nullptr);
    // A save still running is waited for and taken; the journal stays with
    // its rows unless a clean close removed it.
    ~DataLogWorkbook() override;

    // A sheet's last row for the workbooks made from now on (tests use a small one).
    void setSheetRows(int rows) { sheetRows_ = rows; }
    // A stop's or exit's save that runs longer than this shows its busy
    // notice (tests shorten it).
    void setBusyNoticeAfterMs(int ms) { busyNoticeAfterMs_ = ms; }

    // A new workbook whose saves go to target, with its first header block,
    // and its journal in the program's data folder. A journal that cannot be
    // made is told in a box (as a row's failure, below); the log goes on
    // without it.
    void create(const QString &target, const QStringList &header);
    bool isOpen() const { return workbook_ != nullptr; }
    // A header block for a new choice of readings.
    void addHeader(const QStringList &names);
    // A data row (spreadsheet date, elapsed seconds, a blank where a value
    // is missing), journalled. A journal that fails is told once per log, in
    // a box that opens from the event loop once the caller has returned (the
    // log goes on meanwhile), one such box at a time.
    void addRow(double date, double elapsed, const std::vector<std::optional<double>> &values);
    // The row the next data row takes (10 in a new workbook); 0 without one.
    int nextRow() const;

    // The periodic save, on the worker: nothing while a save runs or within
    // the last one's rest. Its failure is told in a box (one at a time).
    void periodicSave();
    // The stop's and the exit's save, waited for (a periodic save under way
    // ends first, with its own box).
    SaveOutcome finalSave();
    // The close of the log: its last save (skipped when unchanged since the
    // one before), then the workbook goes and the journal with it. When that
    // save fails, the boxes say so and the journal is kept for the next start.
    void close();
    // The program's exit: the same, with only the box that the rows are kept.
    void finishForExit();

    // ---- for the window and tests ----
    const platform::Workbook *workbook() const { return workbook_.get(); }
    QString target() const { return target_; }  // where its saves go
    QString journalPath() const;                // empty without a journal
    bool backgroundSaveRunning() const { return backgroundSave_.has_value(); }
    // Pumps events until the background save (if any) has come back.
    void waitForBackgroundSave();
    // When the next periodic save may start (platform::monotonicMs()).
    const SavePacing &savePacing() const { return pacing_; }

private:
    enum class NotSavedBox { Periodic, Final };
    struct BackgroundSave {
        QString target;
        quint64 revision = 0;
        bool periodic = true;
    };

    QString resolveTarget();
    bool unchangedSinceSave(const QString &target) const;
    // Starts a save of the workbook on the worker; false when the target
    // already holds it.
    bool startSave(bool periodic);
    bool backgroundSaveDone() const;
    void backgroundSaveEnded();
    SaveOutcome takeBackgroundSave();
    void recordSave(const platform::SaveResult &result, const QString &target, quint64 revision);
    void showNotSavedBox(NotSavedBox kind);
    void showJournalBox(const QString &error);
    void release(bool clean);

    ui::WindowLife &life_;
    int sheetRows_ = platform::Workbook::kSheetRows;
    std::unique_ptr<platform::Workbook> workbook_;
    std::unique_ptr<Journal> journal_;
    QString target_;
    // The last good save: what it wrote, and the target's stamp after it.
    quint64 savedRevision_ = 0;
    QString savedTarget_;
    platform::FileStamp savedStamp_;

    QFutureWatcher<platform::SaveResult> saveWatcher_;
    std::optional<BackgroundSave> backgroundSave_;
    SaveOutcome lastOutcome_ = SaveOutcome::NoWorkbook;  // of the save taken last
    SavePacing pacing_;
    int busyNoticeAfterMs_ = 1000;
    int finalSaves_ = 0;  // stop's or exit's saves running (nested)
    QString lastFailedTarget_;
    QString lastFailedReason_;  // its cause (platform::SaveResult::reason)
    bool notSavedBoxOpen_ = false;
    bool journalFailed_ = false;      // in this log (told once)
    bool journalBoxPending_ = false;  // to come or open
};

}  // namespace kestiva::logger
