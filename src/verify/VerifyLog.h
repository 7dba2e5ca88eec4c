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

#include <QDateTime>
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
// opened for appending only and receives the scrambled record and CR LF; when
// nothing is there the file is created (never replacing anything) and
// receives the scrambled header, CR LF three times, then the record and CR
// LF. Either way in one checked write. Anything else at the path (a folder,
// a hidden file, a dangling link) is left alone. False when nothing or not
// all was written.
bool AppendVerifyLogRecord(const QString &record, const QString &firstHeaderName);

// The log's lines, unscrambled (split at CR LF before unscrambling).
struct LogLines {
    enum class Status { Missing, Unreadable, Read };
    Status status = Status::Missing;
    QStringList lines;
};
LogLines readVerifyLog(const QString &path);

// The unscrambled last record of a meter and kind, or an empty text (no file,
// an unreadable file, no such record). A line is kept when its first field
// equals the serial (cleaned as a field is; an empty serial keeps every line)
// and it contains at least one of the kinds anywhere, case-sensitively; a
// later kept line replaces an earlier one.
QString FindLastVerifyRecord(const QString &serial, const QStringList &kinds);

// The log viewer's column widths, in characters (176 in all).
inline constexpr std::array<int, 12> kViewerWidths = {9, 17, 10, 18, 10, 10, 8, 16, 8, 20, 20, 30};
// One viewer row per line: the twelve fields each padded to its width
// (never cut), joined with nothing between them.
QStringList viewerRows(const QStringList &lines);
// The viewer's whole text for the log at path: the rows, each ended by a line
// end, or the message for a missing or unreadable file.
QString viewerText(const QString &path);

// Texts of the log's failures.
inline const QString kNoLogFileText = QStringLiteral("No SEN-Q/Zero Check Log File Found");
QString notWrittenText(const QString &path);  // "Verification log could not be written: <path>"
QString notReadText(const QString &path);     // "Verification log could not be read: <path>"

}  // namespace kestiva::verify
