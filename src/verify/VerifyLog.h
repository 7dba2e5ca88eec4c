#pragma once
// The verification log: one scrambled text file that every SEN-Q check, zero
// check and field baseline set appends one record to, the search for the
// last record of a meter and kind (the certificates), and the rows of the
// log viewer.
//
// The file: a header line of twelve tab-separated column names, two empty
// lines, then one record of twelve tab-separated fields per line, oldest
// first. UTF-8, every line ended by CR LF, every line passed through
// shared::ScrambleText (tabs, CR and LF pass unchanged, so the line and field
// structure stays). The file is only ever appended to: nothing here shortens,
// rewrites or deletes it. Its path is shared::flags().VerifyLogFilename.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace kestiva::verify {

// The first column name of the header, by the window that creates the file.
inline const QString kZeroHeaderName = QStringLiteral("Ser.Nb");
inline const QString kSenQHeaderName = QStringLiteral("Ser. NB");

// The record kinds (the TYPE field).
namespace Kind {
inline const QString SenQCheck = QStringLiteral("SEN-Q CHECK     ");  // 16 characters
inline const QString ZeroInPipeCheck = QStringLiteral("ZERO IN-PIPE CHK");
inline const QString ZeroOutPipeCheck = QStringLiteral("ZERO OUT-PIPE CHK");
inline const QString ZeroInPipeSet = QStringLiteral("ZERO IN-PIPE SET");
inline const QString ZeroOutPipeSet = QStringLiteral("ZERO OUT-PIPE SET");
}  // namespace Kind

// The header line (without line ends): the twelve column names joined by tabs.
QString headerLine(const QString &firstName);

// One record's fields, in file order.
struct VerifyRecord {
    QString serial;
    QString date;
    QString time;
    QString type;
    QString value;
    QString ref;
    QString verify;
    QString passFail;
    QString temp;
    QString performedBy;
    QString tag;
    QString comments;
};

// A field as the file can hold it: TAB, CR and LF become a blank.
QString cleanField(const QString &field);
// The record line (without line end): the fields cleaned, joined by tabs.
QString recordLine(const VerifyRecord &record);

// The Date ("mmmm dd yyyy") and Time ("hh:nn:ss") fields of a moment, in the
// user's language and separators.
QString recordDate(const QDateTime &when);
QString recordTime(const QDateTime &when);
// The moment a record is made: now, unless a test fixed the clock (an empty
// function restores the real one).
QDateTime recordClock();
void setRecordClock(std::function<QDateTime()> clock);

// True when a plain file (a regular file, not hidden) is at path.
bool isPlainFile(const QString &path);

// Appends one record to the log at VerifyLogFilename. A plain file there is
// opened for appending only and receives the scrambled record and CR LF,
// after the line end its last line lacks (a record torn off by a crash or a
// cut copy: CR LF, or LF after a lone CR), so the record is a line of its
// own; nothing already in the file changes. When nothing is there the file
// is created (never replacing anything) and receives the scrambled header,
// CR LF three times, then the record and CR LF. Either way in one checked
// write. Anything else at the path (a folder, a hidden file, a dangling
// link) is left alone. False when nothing or not all was written.
bool AppendVerifyLogRecord(const QString &record, const QString &firstHeaderName);

// The log's lines, unscrambled (split at CR LF before unscrambling; the last
// line may lack its line end).
struct LogLines {
    enum class Status {
        Missing,     // nothing at the path, or only a hidden file or a dangling link
        NotAFile,    // a folder or another thing that is not a file
        Unreadable,  // a file that cannot be read
        Read,
    };
    Status status = Status::Missing;
    QStringList lines;
};
LogLines readVerifyLog(const QString &path);

// A line as read: cut when it was longer than the reader's limit.
struct LogLine {
    QString text;
    bool cut = false;
};

// Reads the log at a path a bounded piece at a time, up to the size the file
// had when the reader opened it (a record appended meanwhile is left for a
// later reader), so that a reader of a large log can let the event loop run
// between its pieces.
class VerifyLogReader {
public:
    // lineLimit: the bytes kept of each line, the rest of it skipped; 0
    // keeps every line whole.
    explicit VerifyLogReader(const QString &path, qsizetype lineLimit = 0);

    // Read while the file has been read without fault so far.
    LogLines::Status status() const { return status_; }
    bool atEnd() const;
    // The lines completed within the next maxBytes of the file (within all
    // the rest for a negative maxBytes), unscrambled; the last line of the
    // file with the last piece. Nothing once the status is not Read.
    QList<LogLine> read(qint64 maxBytes = -1);

private:
    void take(QByteArrayView bytes);    // onto the line being read, a CR at its end held back
    void append(QByteArrayView bytes);  // onto the line being read, within the limit
    void endLine(QList<LogLine> &lines);

    QFile file_;
    LogLines::Status status_ = LogLines::Status::Missing;
    qsizetype lineLimit_;
    qint64 left_ = 0;  // bytes of the file not read yet
    QByteArray line_;  // the line being read
    bool lineCut_ = false;
    bool lineCr_ = false;  // the piece so far ended in CR
};

// A record line holds twelve fields; a shorter one was cut.
inline constexpr int kRecordFields = 12;
bool isWholeRecord(const QString &line);

// The unscrambled last record of a meter and kind, or an empty text (no file,
// an unreadable file, no such record; status, when given, tells which). A
// line is kept when its first field equals the serial (cleaned as a field
// is; an empty serial keeps every line) and it contains at least one of the
// kinds anywhere, case-sensitively; a later kept line replaces an earlier one.
// The log is read in pieces with turns of the event loop between them (a
// wait, as far as the caller is concerned); a log that cannot be read to its
// end gives an empty text.
QString FindLastVerifyRecord(const QString &serial, const QStringList &kinds,
                             LogLines::Status *status = nullptr);

// The log viewer's column widths, in characters (176 in all).
inline constexpr std::array<int, 12> kViewerWidths = {9, 17, 10, 18, 10, 10, 8, 16, 8, 20, 20, 30};
// The viewer reads a line up to this many bytes and cuts the row of a longer
// line at this many characters.
inline constexpr qsizetype kViewerLineLimit = 4096;
// The viewer and the certificates' search read the file this much at a
// time, and let the event loop take a turn after this many pieces (a few
// milliseconds of work: a turn is counted in bytes, not time, so it is the
// same on every clock).
inline constexpr qint64 kLogPieceBytes = 16 * 1024;
inline constexpr int kLogPiecesPerTurn = 4;
// The viewer's rows of lines, each ended by a line end: the twelve fields
// each padded to its width (never cut), joined with nothing between them; the
// row of a cut line cut at kViewerLineLimit.
QString viewerRows(const QList<LogLine> &lines);
// What the viewer shows instead of rows: for a missing log or anything that
// is not a file at its path, and for a log that cannot be read. Empty for Read.
QString viewerMessage(LogLines::Status status, const QString &path);
// The viewer's whole text for the log at path.
QString viewerText(const QString &path);

// Texts of the log's failures.
inline const QString kNoLogFileText = QStringLiteral("No SEN-Q/Zero Check Log File Found");
QString notWrittenText(const QString &path);  // "Verification log could not be written: <path>"
QString notReadText(const QString &path);     // "Verification log could not be read: <path>"

}  // namespace kestiva::verify
