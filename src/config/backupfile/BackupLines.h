#pragma once
// The configuration backup file's form, without the meter: the file is plain
// Latin-1 text, one line per saved parameter, each the meter's reply to
// "R " and the three-digit number as the link returns it ("R 22 0"), ended by
// CR LF; a parameter that could not be read, or whose reply held no number
// where a number belongs, leaves an empty line. No header, trailer or
// checksum.
//
// Here: reading the lines and their line ends, the check a line must pass
// before it is replayed, the requests built from a line (set, read-back,
// compare), the line a save writes, the text of a failed set's box with the
// passwords masked, and the user window's parameter list.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "link/Protocol.h"

class QIODevice;

namespace kestiva::backupfile {

// ---- Reading ----

struct FileLine {
    enum class End {
        CrLf,    // the file's line end
        LfOnly,  // an LF without the CR before it
        None,    // the file's last line without a line end
        Cut,     // the first piece of a line longer than kMaxLineBytes (no line end)
    };
    QString text;  // the line without its line end, Latin-1
    End end = End::CrLf;
};

// A line holds at most this many bytes before its line end; a longer one is
// read in pieces of this size and two more bytes, each but the last one Cut.
inline constexpr int kMaxLineBytes = 4096;

// Reads a file's lines one at a time, so a large file never sits in memory.
class LineReader {
public:
    explicit LineReader(QIODevice &device) : device_(device) {}
    // The next line; false at the end of the file, and when the device fails
    // before it (failed() then says so; a line read only in part is not
    // returned).
    bool next(FileLine *line);
    // Reading stopped before the end of the file; error() is the device's
    // reason ("Input/output error"), or a reason of its own when it gave none.
    bool failed() const { return failed_; }
    QString error() const { return error_; }

private:
    QIODevice &device_;
    bool failed_ = false;
    QString error_;
};

// A device's reason for its last failure ("Input/output error"); otherwise
// when it gave none.
QString deviceError(const QIODevice &device, const QString &otherwise);

// Every line of a whole file's bytes (tests, the fuzz target).
QList<FileLine> readLines(const QByteArray &bytes);

// ---- Writing ----

// One line as a save writes it: the reply (empty for a failed read) and CR LF.
QByteArray lineBytes(const QString &reply);

// ---- Replaying ----

// What a replay may do with a line. A line is replayed only in the form the
// meter's own read replies have: "R", a blank, one to three digits naming a
// parameter up to 300, a blank, then printable ASCII (possibly nothing), and
// the file's CR LF after it. The meter login (024) and the action parameter
// (057, whose "S 57 140" initialises the meter's memory) are never replayed.
enum class LineVerdict {
    Replay,
    NotAReading,  // does not start with "R" (an empty line included)
    Malformed,    // "R" but not the form above (or not ended by CR LF)
    TooLong,      // longer than kMaxLineBytes
    Refused,      // parameter 024 or 057
};

struct ReplayLine {
    LineVerdict verdict = LineVerdict::NotAReading;
    int param = -1;
    int valueColumn = 0;      // 1-based column of the line's second blank
    QString setRequest;       // "S" + the line from its second character + CR: "S 22 0\r"
    QString readBackRequest;  // the line up to its second blank + CR: "R 22\r"
};
ReplayLine checkReplayLine(const FileLine &line);

// Why a line is not replayed or compared, naming it by its number (from 1):
// "Line 13 is empty.", "Line 4 names parameter 57 (the meter's actions),
// which is never taken from a file." and the like. Empty for a line that passes.
QString lineFaultText(int lineNumber, const FileLine &line, const ReplayLine &checked);
// Why reading stopped at a line: "Line 6 could not be read (Input/output error)."
QString readFaultText(int lineNumber, const QString &error);

// The box of a line that did not come back: "Error in setting data into
// KX4.", CR LF, "File=", the line, five blanks, "KX4=" and the reply, with
// the values of the passwords (024, 042) shown as one "*" a character.
QString setErrorText(const QString &line, const QString &reply);

// The value of a line or reply, from its second blank on: a Number, or
// NoNumber when it holds none ("R 29 *", "R 29 NaN", "R 29 ", or no second
// blank at all).
link::ReplyValue valueOf(const QString &text);

// ---- Parameter lists ----

// The user window's BackupParamList: 188 three-digit numbers joined by commas
// (the three unit codes first; no 042, so its files hold no password).
QString userBackupParamList();
// The numbers of a list: each item between two commas; an item that is not
// a number from 0 to 300 is left out.
QList<int> listParams(const QString &list);

}  // namespace kestiva::backupfile
