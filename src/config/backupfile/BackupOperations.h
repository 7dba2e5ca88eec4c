#pragma once
// The configuration backup file's operations against the meter, shared by
// the user configuration window and the factory window: saving a list of
// parameters into a file, replaying a file into the meter with a window's
// own policy, and comparing the meter with a file (the factory window's).
// Each window finds its file, asks its questions and
// runs its own first and last steps; what happens between them is here.
//
// One operation runs at a time in the whole program (OperationGuard): their
// buttons stay live during the meter's waits, and a second save or replay
// would interleave its lines with the first one's.
//
// A window that goes while an operation runs makes stopping() true: the
// operation ends after its current parameter, touching the file no more
// (a save then keeps the old file), and shows no box.

#include <QList>
#include <QString>

class QFile;
class QIODevice;

namespace kestiva::backupfile {

// The meter's side of an operation: the link's exchanges and waits. The
// default is the link (MeterTransaction, SendSetCommand, Wait_ms); the fuzz
// target plays the meter itself.
class MeterPort {
public:
    virtual ~MeterPort() = default;
    virtual bool read(const QString &request, QString &reply);
    virtual bool set(const QString &request, QString &reply);
    virtual void wait(int ms);
};
MeterPort &linkPort();

// What the operation tells its window, and what it asks it.
class OperationHost {
public:
    virtual ~OperationHost() = default;
    // The file of a save was created (before the first read).
    virtual void created() {}
    // Before the read of each parameter of a save.
    virtual void saving(int param) { (void)param; }
    // Before the replay of each line, counting from 1.
    virtual void replaying(int lineNumber) { (void)lineNumber; }
    // The reply of each read of a save, and of each line's last read-back.
    virtual void replied(const QString &reply) { (void)reply; }
    // True once the window is going.
    virtual bool stopping() const { return false; }
    // True for a parameter whose value is text (a tag, a serial number, a
    // date): a save keeps its reply and a replay sends its line whether its
    // value holds a number or not. The default knows no text parameter.
    virtual bool textParam(int param) const {
        (void)param;
        return false;
    }
};

// Holds the program's one backup-file operation for its lifetime. When
// another one holds it, held() is false and the box "A configuration file
// operation is already running." has been shown.
class OperationGuard {
public:
    OperationGuard();
    ~OperationGuard();
    OperationGuard(const OperationGuard &) = delete;
    OperationGuard &operator=(const OperationGuard &) = delete;

    bool held() const { return held_; }
    static bool running();

private:
    bool held_ = false;
};

// ---- Save ----

struct SaveResult {
    enum class End {
        Written,       // the new file replaced the old one
        NotCreated,    // the file could not be created: nothing was read
        NotCommitted,  // the new file could not replace the old one, which is kept
        Stopped,       // the window went: the old file is kept
    };
    End end = End::Written;
    // Parameters whose read failed, or whose reply held no number ("R 29 *",
    // "R 29 NaN") where the host's textParam says a number belongs: their
    // lines are empty.
    int unread = 0;
};

// Reads every parameter of params ("R " and three digits) and writes each
// reply as a line; a failed read, and a reply whose value holds no number
// for a parameter that is not text, writes an empty line. The lines go into a
// new file readable by its owner only, which replaces the file at path only
// once every line is written. Something at path that is not a regular file
// (a link followed: a FIFO, a device, a folder) is never replaced: nothing
// is read. A file that cannot be created or cannot replace the old one, or
// such a path, shows notWrittenText with the path and why; the unread ones
// (failed reads and replies without a number) show unreadText at the end.
SaveResult saveParameters(const QString &path, const QList<int> &params, OperationHost &host,
                          MeterPort &port = linkPort());

// ---- Replay ----

struct ReplayPolicy {
    // How the read-back's number must meet the line's; a read-back that
    // holds no number never meets a line's number.
    enum class Match {
        Exact,                  // the numbers of the set and the read-back are equal
        WithinHundredthPercent  // within 0.01 % of the line's number (0 only as 0)
    };
    int tries = 3;
    int waitAfterSetMs = 200;  // between the set and its read-back
    Match match = Match::Exact;
    bool retryUnanswered = true;  // a read-back without a reply is tried again
    // The box of a line that is not replayed (OK only).
    QString readErrorText;

    // The user configuration window's: 200 ms, exact equality, "Error
    // detected while reading the file".
    static ReplayPolicy userWindow();
    // The factory window's: 300 ms, within 0.01 % (a failed read-back is
    // not tried again), "Error detected with reading the file".
    static ReplayPolicy factoryWindow();
};

enum class ReplayEnd {
    EndOfFile,
    NoLines,    // the file held no line, after its box: nothing was replayed
    BadLine,    // a line not replayed, or one not read, ended it, after its box
    Cancelled,  // Cancel in a failed set's box
    Stopped,    // the window went
};

struct ReplayResult {
    ReplayEnd end = ReplayEnd::EndOfFile;
    // Lines replayed that the meter did not confirm: not sent for want of a
    // number, read back without a reply, or read back without matching.
    int unconfirmed = 0;
    int notSent = 0;  // of them, the lines whose value held no number to send
};

// Replays the file's lines from where the device stands. Each line that
// passes checkReplayLine is set ("S" and the line from its second
// character) and read back (the line up to its second blank), up to
// policy.tries times until the meter confirms it: a line's number by a
// read-back whose number matches it (policy.match), a text parameter's
// value that holds no number (host.textParam) by any reply. A line that is
// still not confirmed, or whose read-back got no reply, shows setErrorText
// (OK goes on, Cancel ends). A line whose value holds no number ("R 29 *",
// "R 29 NaN") of a parameter that is not text is never sent: it counts as
// not confirmed and the replay goes on with the next line. The first line
// that does not pass shows the policy's read error with the line's number
// and why (lineFaultText) and ends the replay; nothing is sent for it or
// any later line. A file that cannot be read on (a read error part way)
// ends it the same way at the line it could not read (readFaultText). A
// file without a line shows "No parameter lines were found in the file ",
// the path and ". Nothing was replayed."
//
// Lines not confirmed are told at the end (unconfirmedText): in a box of
// their own at the end of the file or after a Cancel (with cancelledText),
// in the read error's box of a line that ended the replay.
ReplayResult replayLines(QIODevice &file, const QString &path, const ReplayPolicy &policy,
                         OperationHost &host, MeterPort &port = linkPort());

// ---- Compare ----

struct CompareResult {
    enum class End {
        EndOfFile,  // every line was compared, one at least
        NoLines,    // the file held no line: nothing was compared
        LineFault,  // a line not compared, or one not read, ended it (stoppedAt, why)
        Cancelled,  // Cancel in a difference's box
        Stopped,    // the window went
    };
    End end = End::EndOfFile;
    int differences = 0;
    int stoppedAt = 0;  // LineFault: the line's number, from 1
    QString why;        // LineFault: lineFaultText of the line
};

// Compares the meter with the file's lines from where the device stands:
// each line of the read-reply form is read again ("R", a blank and its
// number) and the reply compared with the whole line, character for
// character. A difference shows "Diff:", the reply, a blank and the line
// (passwords masked) with OK (go on) and Cancel (end). The first line that
// does not pass checkReplayLine (an empty line included), or that cannot be
// read, ends the compare; nothing is read for it or any later line.
CompareResult compareLines(QIODevice &file, OperationHost &host, MeterPort &port = linkPort());

// The last box of a compare of the file at path. One that reached the end
// of the file, or was cancelled, ends "Match Successful, All done, " (no
// difference) or "Match Failed,Cnt= 2, All done, "; one that stopped at a
// line never reports a match: "Compare stopped at line 13; the lines after
// it were not compared.", why, and the differences found before it, if any;
// nor does one that compared no line: "No parameter lines were found in the
// file ", the path and ". Nothing was compared."
QString compareEndText(const CompareResult &result, const QString &path);

// Opens a file to replay or compare, only when it is a regular file (a
// link followed; found without opening it, as the open of a FIFO would wait
// for good). A FIFO, a device, a folder, or a file that cannot be opened,
// shows notOpenedText with the path and why, and returns false.
bool openForReading(QFile &file);
bool openForReading(QIODevice &file, const QString &path);

// The texts shared by the windows. why, the reason, follows the path on a
// line of its own in brackets ("(a FIFO, not a regular file)", "(Permission
// denied)"); an empty one is left out.
QString notWrittenText(const QString &path, const QString &why);
QString notOpenedText(const QString &path, const QString &why);

// "1 parameter could not be read; a recall of this file stops at its line."
// or "<n> parameters could not be read; a recall of this file stops at the
// first of them."
QString unreadText(int count);
// The box of a replay that a line ended: the policy's read error, the line's
// number and why.
QString badLineText(const ReplayPolicy &policy, const QString &why);
// How many lines the meter did not confirm: "The meter did not confirm 1
// line of the file." or "... 3 lines of the file.", and of them the ones
// not sent: "...; 2 of them hold no number and were not sent." (empty for
// none).
QString unconfirmedText(int unconfirmed, int notSent);
// "The recall was cancelled at line 4; the lines after it were not replayed."
QString cancelledText(int lineNumber);
QString alreadyRunningText();

}  // namespace kestiva::backupfile
