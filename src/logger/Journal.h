#pragma once
// The data logger's journal: one append-only text file per workbook in the
// program's data folder (platform::dataFolder), so that no logged row dies
// with the program. It holds the workbook's target, every header block and
// every row as they are logged, every change of target, the temporary name
// of every save and, after each good save, the target's size and time. Each
// record is one line, written with one system call (so a killed program
// leaves whole lines and at most a partial last one); the file is synced at
// every save. A lock file beside it tells a running program's journal from a
// dead one's; the clean close of the workbook deletes both.
//
// Lines, fields separated by a tab (texts percent-encoded, numbers in the
// "%.17g" form whatever the locale, a blank value empty):
//   KESTIVA-DATALOG 1 <sheet rows>    the first line
//   T <target>                        the target, at the start and at each change
//   H <name> ...                      a header block
//   R <date> <seconds> <value> ...    a row: date value, column B, the values
//   S <temporary>                     a save begins under this temporary name
//   G <size> <modified ns>            the save ended well: the target's stamp
//
// At start-up the program rebuilds every journal that no live process holds
// into a workbook (recoverJournals).

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>

#include "platform/Workbook.h"

class QLockFile;

namespace kestiva::logger {

class Journal {
public:
    ~Journal();  // releases the lock; the file stays (the rows are in it)
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Makes a fresh journal (owner-only) in folder for a workbook whose first
    // target is target. Null, with the reason in *error, when it cannot be made.
    static std::unique_ptr<Journal> create(const QString &folder, const QString &target,
                                           int sheetRows, QString *error);

    QString path() const { return path_; }
    static QString lockPathFor(const QString &journalPath);

    // Each appends one line; false once a write has failed (the error stays).
    bool header(const QStringList &valueNames);
    bool row(double date, double elapsedSeconds, std::span<const std::optional<double>> values);
    bool target(const QString &target);
    bool saving(const QString &temporary);         // then syncs the file
    bool saved(const platform::FileStamp &stamp);  // then syncs the file
    QString error() const { return error_; }

    // The clean close: the file goes, then the lock.
    void discard();

private:
    Journal() = default;
    bool append(const QByteArray &line, bool sync = false);

    QString path_;
    int fd_ = -1;
    std::unique_ptr<QLockFile> lock_;
    QString error_;
};

// A journal read back.
struct JournalContents {
    bool valid = false;  // it starts with the journal's first line
    int sheetRows = platform::Workbook::kSheetRows;
    QString target;  // the latest
    // Every header and row replayed in order.
    platform::Workbook workbook;
    // The target's stamp after the last good save to the latest target; none
    // when no save to it ended well.
    std::optional<platform::FileStamp> lastGoodSave;
    QStringList temporaries;  // every save's temporary name
};
JournalContents readJournal(const QString &path);

// What became of one journal at start-up.
struct Recovery {
    enum class Outcome {
        Recovered,  // its rows are in `file`
        Empty,      // it held no rows; it was removed
        Failed,     // no workbook could be written; the journal stays for the next start
    };
    Outcome outcome = Outcome::Failed;
    QString journal;
    QString file;   // Recovered: the workbook written
    QString error;  // Failed: why
    qint64 rows = 0;
};

// Rebuilds every journal in folder that no live process holds: into its
// target when that is missing or unchanged since the last good save, else
// (the target has changed, or exists without any good save) into
// "<stem>-recovered<ext>" (or "<stem>-recovered-2<ext>" ..., never an
// existing file). When the target's folder cannot be written (gone, a
// removed drive, no permission), the rows go into folder itself, under the
// target's name with "-recovered". A recovered journal, its lock and the
// temporary files of its saves are removed. A journal a live process holds is left alone, and so
// is a file that is not a journal.
QList<Recovery> recoverJournals(const QString &folder);

// The name a recovery writes when the target must be kept.
QString recoveredNameFor(const QString &target);

// The start-up's recovery: recoverJournals on the data folder, then one OK
// box per recovered workbook ("Data log recovered: " and its path) and one
// per journal that could not be written.
void RecoverDataLogs();

}  // namespace kestiva::logger
