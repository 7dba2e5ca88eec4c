#pragma once
// The data-log workbook: an in-memory model of the sheets one logging run
// fills, and its save as an .xlsx file.
//
// A logging run makes a Workbook, writes header blocks and rows into it, and
// drops it when the run ends. A save rebuilds the whole file from the model
// under a temporary name beside the target and renames it over the target, so
// the target is always either the whole old file or the whole new one.
//
// Layout of every sheet: rows 1 to 8 empty; a header row holds "Time Stamp",
// "Time (sec)" and one name per logged value; a data row holds the row's date
// and time in A (a date value shown "m/d/yy h:mm:ss"), the elapsed seconds in
// B and the values from C on, a value never read being a blank. Every written
// cell is centred; column A is 18 wide, B to F 11. The first header goes in
// row 9 and data from row 10; a later header leaves one empty row under the
// rows before it. Past a sheet's last row the rows go on in a new sheet
// ("Sheet2", ...) laid out alike: the current header in row 9, data from 10.
//
// A Workbook is a value type without any QObject: copying it is cheap (the
// rows are shared until the next write into either copy, which copies the
// block it writes), and a copy may be read and saved on a worker thread while
// the original goes on being written on its own thread.

#include <QDateTime>
#include <QFuture>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

#include "platform/Clock.h"

namespace kestiva::platform {

// The spreadsheet's date value of a date and time: days since 30 December
// 1899, the time of day as the fraction. The clock as the QDateTime shows it
// (a spreadsheet has no time zones).
double spreadsheetDate(const QDateTime &time);
// The local date and time of a date value, to the millisecond.
QDateTime fromSpreadsheetDate(double value);

// What a cell of the model holds.
struct WorkbookCell {
    enum class Kind : quint8 { Blank, Number, Text, Date };
    Kind kind = Kind::Blank;
    double number = 0;  // Number; Date: its date value
    QString text;       // Text
    friend bool operator==(const WorkbookCell &, const WorkbookCell &) = default;
};

struct WorkbookRow {
    int number = 0;                   // from 1
    std::vector<WorkbookCell> cells;  // from column A on
};

// Where a header or row went.
struct WorkbookPlace {
    int sheet = 0;  // from 0, "Sheet1"
    int row = 0;    // from 1
    friend bool operator==(const WorkbookPlace &, const WorkbookPlace &) = default;
};

// A file's size and modification time, to tell whether it changed.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // since the epoch
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
FileStamp fileStamp(const QString &path);

enum class SaveStatus {
    Saved,
    Denied,  // the target, or its folder, may not be written
    Failed,  // anything else (no such folder, disk full, a write error)
};

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    QString error;      // for a box: what went wrong, naming the file; empty when saved
    QString reason;     // the same without the file's name: "File name too long",
                        // "the file may not be written (Permission denied)"
    QString temporary;  // the temporary name the save used; never left behind
    FileStamp stamp;    // the target right after a good save
    bool ok() const { return status == SaveStatus::Saved; }
};

namespace detail {
// One block of consecutive rows of a sheet, shared between copies.
struct WorkbookRowRecord {
    qint32 number;  // from 1
    qint32 first;   // its first cell in the block's cells
    qint32 count;
    bool header;  // cells hold indices into the workbook's texts
};
struct WorkbookBlock : QSharedData {
    std::vector<WorkbookRowRecord> rows;
    std::vector<double> cells;  // data rows: values, NaN a blank
};
struct WorkbookSheet {
    std::vector<QSharedDataPointer<WorkbookBlock>> blocks;
    int rowCount = 0;
};
}  // namespace detail

class Workbook {
public:
    static constexpr int kSheetRows = 1048576;  // the spreadsheet's last row
    static constexpr int kHeaderRow = 9;
    static constexpr int kFirstDataRow = 10;

    // sheetRows: a sheet's last row; tests use a small one (at least 10).
    explicit Workbook(int sheetRows = kSheetRows);

    // "Time Stamp", "Time (sec)" and the names of the logged values: in row 9
    // when nothing has been written yet, otherwise after one empty row.
    WorkbookPlace addHeader(const QStringList &valueNames);
    // A data row: date (a date value, spreadsheetDate) in A, the elapsed seconds
    // in B, the values from C on; an absent value is a blank, and so is a
    // number the spreadsheet cannot hold (NaN, infinite).
    WorkbookPlace addRow(double date, double elapsedSeconds,
                         std::span<const std::optional<double>> values);

    int sheetCount() const;  // at least 1
    static QString sheetName(int sheet);
    int rowCount(int sheet) const;                // header and data rows written in it
    WorkbookRow row(int sheet, int index) const;  // index from 0, in row order
    qint64 dataRowCount() const;                  // over all sheets
    QStringList valueNames() const;               // of the current header
    WorkbookPlace nextPlace() const;              // where the next row goes, before any new sheet
    int sheetRows() const;
    // Goes up with every write: a save of an unchanged workbook can be skipped.
    quint64 revision() const;

    // Writes the whole workbook to target as described at the top. temporary:
    // the name to write first (it must not exist; temporaryPathFor gives one),
    // empty for a fresh one. A new target gets mode 0666 less the umask, a
    // replaced one keeps its mode (and group, where allowed); a target that
    // may not be written is Denied, not replaced. A symbolic link at the
    // target is replaced by the file. Callable on any thread, on a copy of its
    // own; nothing is shared with the thread that made the copy but rows that
    // neither side changes.
    SaveResult save(const QString &target, const QString &temporary = QString()) const;
    // The same on a worker thread (the global thread pool), of a copy of the
    // workbook taken here, on the calling thread. On a virtual clock (tests)
    // the save is outside work held at virtualPace until its result is back
    // on the calling thread (platform/Clock.h): Stopped for a save that the
    // program waits for (it takes no time there, however long the machine
    // takes), Real for one that runs while the program goes on.
    QFuture<SaveResult> saveCopy(const QString &target, const QString &temporary = QString(),
                                 ClockHold::Pace virtualPace = ClockHold::Pace::Real) const;

private:
    void startSheet();
    WorkbookPlace appendRow(bool header, std::span<const double> cells);
    WorkbookPlace appendHeaderRow();
    QString writeSheets(void *book) const;  // an lxw_workbook; the error, empty when none

    std::vector<detail::WorkbookSheet> sheets_;
    QStringList texts_;           // the header rows' texts
    QStringList valueNames_;      // of the current header
    std::vector<double> header_;  // the current header row: indices into texts_
    int sheetRows_;
    int nextRow_ = kFirstDataRow;  // the next data row of the current sheet
    bool hasHeader_ = false;
    qint64 dataRows_ = 0;
    quint64 revision_ = 0;
};

// A fresh temporary name in the target's folder: "." + the target's name
// (its first 200 bytes at most, whole characters) + a random part + ".tmp".
QString temporaryPathFor(const QString &target);

// Whether a save to target can make its files: empty when the file system
// takes a file of the target's name (or one is there already) and the
// temporary name a save writes first; otherwise why not, in the system's
// words where it gave some ("File name too long", "Not a directory"), or as
// the save itself would refuse the target (a folder, a file that may not be
// written). It makes and deletes the files it tries; a file already at
// target is left alone.
QString saveRefusal(const QString &target);

// Existence test and delete of a file by its literal name: no wildcards, and
// a symbolic link is the link itself. A folder is not a file.
bool literalFileExists(const QString &path);
bool removeLiteralFile(const QString &path);

}  // namespace kestiva::platform
