/*
 * Runs the backup file operations against the meter: saving parameters to a file, replaying a
 * file's lines as set commands, and comparing a file with what the meter now reports. Each works
 * through a MeterPort, whose default forwards to the link, and an OperationHost. The host hears of
 * progress, tells text parameters apart and is asked after meter exchanges whether to stop.
 * OperationGuard holds a file-scope flag, so a second operation cannot start while one runs.
 */
#include "config/backupfile/BackupOperations.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

#include "config/backupfile/BackupLines.h"
#include "link/Link.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"

namespace kestiva::backupfile {

namespace {

// Shared by all guards; only the guard that set it clears it.
bool operationRunning = false;

// What a line's last read-back gave.
enum class ReadBack { Confirmed, Differs, NoReply };

// expected is the line's value: a number, or a text parameter's value
// without one.
ReadBack readBack(const ReplayPolicy &policy, const link::ReplyValue &expected, bool answered,
                  const QString &reply) {
    // Any answered read-back confirms a text value, while a number value needs a reply holding a
    // number. Exact compares the parsed numbers, so "22" and "22.0" confirm.
    if (!answered) {
        return ReadBack::NoReply;
    }
    if (!expected.isNumber()) {
        return ReadBack::Confirmed;  // a text value: the meter keeps it in its own form
    }
    const link::ReplyValue got = valueOf(reply);
    if (!got.isNumber()) {
        return ReadBack::Differs;
    }
    const double want = expected.number();
    switch (policy.match) {
        case ReplayPolicy::Match::Exact:
            return got.number() == want ? ReadBack::Confirmed : ReadBack::Differs;
        case ReplayPolicy::Match::WithinHundredthPercent:
            // A want of 0 needs an exact 0, since the relative difference would divide by zero.
            // Otherwise a want of 200 confirms 200.01 (0.005 %) but not 200.05 (0.025 %).
            if (want == 0) {
                return got.number() == 0 ? ReadBack::Confirmed : ReadBack::Differs;
            }
            return std::fabs(want - got.number()) / std::fabs(want) * 100.0 <= 0.01
                       ? ReadBack::Confirmed
                       : ReadBack::Differs;
    }
    return ReadBack::Differs;
}

// A save keeps a reply that came and holds a number, or any reply of a text
// parameter.
bool keptBySave(const OperationHost &host, int param, bool answered, const QString &reply) {
    // A text parameter's answered reply is kept even without a number, since its value is text.
    return answered && (host.textParam(param) || valueOf(reply).isNumber());
}

// The count of a line's words, "1 line" or "3 lines".
QString linesCount(int count) {
    return count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count);
}

// The box's text and why, on a line of its own in brackets.
QString withReason(const QString &text, const QString &why) {
    return why.isEmpty() ? text : text + QStringLiteral("\n(") + why + u')';
}

// Why the file at path is neither opened nor replaced; empty for a regular
// file and for nothing there (its open or creation then says why it fails).
QString notRegularReason(const QString &path) {
    // Missing counts as no reason, so the later open or creation reports its own failure; a folder
    // at path gives "a folder, not a regular file".
    switch (platform::fileState(path).kind) {
        case platform::FileKind::Missing:
        case platform::FileKind::Regular:
            return QString();
        case platform::FileKind::Folder:
            return QStringLiteral("a folder, not a regular file");
        case platform::FileKind::Fifo:
            return QStringLiteral("a FIFO, not a regular file");
        case platform::FileKind::Device:
            return QStringLiteral("a device, not a regular file");
        case platform::FileKind::Other:
            break;
    }
    return QStringLiteral("not a regular file");
}

QString nothingFoundText(const QString &path, const QString &nothingDone) {
    return QStringLiteral("No parameter lines were found in the file ") + path +
           QStringLiteral(". ") + nothingDone;
}

}  // namespace

bool MeterPort::read(const QString &request, QString &reply) {
    return link::MeterTransaction(request, reply);
}

bool MeterPort::set(const QString &request, QString &reply) {
    return link::SendSetCommand(request, reply);
}

void MeterPort::wait(int ms) {
    link::Wait_ms(ms);
}

MeterPort &linkPort() {
    static MeterPort port;
    return port;
}

QString notWrittenText(const QString &path, const QString &why) {
    return withReason(QStringLiteral("Configuration file could not be written:\n") + path, why);
}

QString notOpenedText(const QString &path, const QString &why) {
    return withReason(QStringLiteral("Configuration file could not be opened:\n") + path, why);
}

QString unreadText(int count) {
    // The wording matches replay: the empty line an unread parameter leaves is NotAReading, which
    // ends a recall there.
    if (count == 1) {
        return QStringLiteral(
            "1 parameter could not be read; a recall of this file stops at its line.");
    }
    return QString::number(count) +
           QStringLiteral(
               " parameters could not be read; a recall of this file stops at the "
               "first of them.");
}

QString badLineText(const ReplayPolicy &policy, const QString &why) {
    return policy.readErrorText + u'\n' + why +
           QStringLiteral(" It and the lines after it were not replayed.");
}

QString unconfirmedText(int unconfirmed, int notSent) {
    // notSent never exceeds unconfirmed, since replayLines raises both for each line without a
    // number. Three unconfirmed with one not sent give "The meter did not confirm 3 lines of the
    // file; 1 of them holds no number and was not sent."
    if (unconfirmed <= 0) {
        return QString();
    }
    QString text =
        QStringLiteral("The meter did not confirm ") + linesCount(unconfirmed) + " of the file";
    if (notSent <= 0) {
        return text + u'.';
    }
    if (notSent >= unconfirmed) {
        return text + (unconfirmed == 1
                           ? QStringLiteral(": it holds no number and was not sent.")
                           : QStringLiteral(": they hold no number and were not sent."));
    }
    return text + QStringLiteral("; %1 of them ").arg(notSent) +
           (notSent == 1 ? QStringLiteral("holds no number and was not sent.")
                         : QStringLiteral("hold no number and were not sent."));
}

QString cancelledText(int lineNumber) {
    return QStringLiteral(
               "The recall was cancelled at line %1; the lines after it were not "
               "replayed.")
        .arg(lineNumber);
}

QString alreadyRunningText() {
    return QStringLiteral("A configuration file operation is already running.");
}

OperationGuard::OperationGuard() {
    // A guard made while another holds the flag shows the box and stays unheld, so its destructor
    // leaves the other guard's flag alone.
    if (operationRunning) {
        platform::messageBox(alreadyRunningText(), platform::Buttons::Ok);
        return;
    }
    operationRunning = true;
    held_ = true;
}

OperationGuard::~OperationGuard() {
    if (held_) {
        operationRunning = false;
    }
}

bool OperationGuard::running() {
    return operationRunning;
}

SaveResult saveParameters(const QString &path, const QList<int> &params, OperationHost &host,
                          MeterPort &port) {
    SaveResult result;
    // A FIFO, a device or a folder at path (a link followed) is not replaced
    // by the new file, nor is the new file written beside a device.
    if (const QString why = notRegularReason(path); !why.isEmpty()) {
        platform::messageBox(notWrittenText(path, why), platform::Buttons::Ok);
        result.end = SaveResult::End::NotCreated;
        return result;
    }
    // QSaveFile writes to a temporary file and replaces path only at commit, so a failure or stop
    // leaves any earlier file at path as it was.
    QSaveFile file(path);
    // Owner-only from the start: a replaced file of another mode ends 0600.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = deviceError(file, QString());
        file.cancelWriting();
        platform::messageBox(notWrittenText(path, why), platform::Buttons::Ok);
        result.end = SaveResult::End::NotCreated;
        return result;
    }
    // The host is told of the file only once it is open with owner-only rights, before the first
    // read.
    host.created();
    for (int param : params) {
        host.saving(param);
        QString reply;
        const bool answered = port.read(link::readRequest(param, link::Digits::Three), reply);
        if (!answered) {
            // Cleared so that a failed read counts as an empty reply, both for the file line and
            // for host.replied.
            reply.clear();
        }
        // A value without a number is no backup of the setting: its line is
        // empty, as for a failed read, so that a recall never sends it.
        const bool kept = keptBySave(host, param, answered, reply);
        if (!kept) {
            ++result.unread;
        }
        file.write(lineBytes(kept ? reply : QString()));
        host.replied(reply);
        // The stop is checked after the line is written and reported, and cancelWriting throws
        // away every line written so far, not just the rest.
        if (host.stopping()) {
            file.cancelWriting();
            result.end = SaveResult::End::Stopped;
            return result;
        }
    }
    if (!file.commit()) {
        platform::messageBox(notWrittenText(path, deviceError(file, QString())),
                             platform::Buttons::Ok);
        result.end = SaveResult::End::NotCommitted;
        return result;
    }
    // The unread count is told only after a successful commit, so a stopped or failed save shows
    // no such box.
    if (result.unread > 0) {
        platform::messageBox(unreadText(result.unread), platform::Buttons::Ok);
    }
    return result;
}

ReplayPolicy ReplayPolicy::userWindow() {
    ReplayPolicy policy;
    policy.tries = 3;
    policy.waitAfterSetMs = 200;
    policy.match = Match::Exact;
    policy.readErrorText = QStringLiteral("Error detected while reading the file");
    return policy;
}

// Differs from the user window by a longer wait, a tolerance of 0.01 % and no retry when the
// read-back got no answer.
ReplayPolicy ReplayPolicy::factoryWindow() {
    ReplayPolicy policy;
    policy.tries = 3;
    policy.waitAfterSetMs = 300;
    policy.match = Match::WithinHundredthPercent;
    policy.retryUnanswered = false;
    policy.readErrorText = QStringLiteral("Error detected with reading the file");
    return policy;
}

ReplayResult replayLines(QIODevice &file, const QString &path, const ReplayPolicy &policy,
                         OperationHost &host, MeterPort &port) {
    ReplayResult result;
    LineReader reader(file);
    FileLine line;
    // count is the 1-based number of the line in hand. After the loop it is one past the last line
    // read, so 1 means the file gave none, and a read failure is reported at the number of the
    // line it could not read.
    int count = 1;
    const auto ended = [&result](ReplayEnd end) {
        result.end = end;
        return result;
    };
    // An end's box, with the lines not confirmed before it.
    const auto tell = [&result](QString text) {
        if (result.unconfirmed > 0) {
            text += u'\n' + unconfirmedText(result.unconfirmed, result.notSent);
        }
        platform::messageBox(text, platform::Buttons::Ok);
    };
    for (; reader.next(&line); ++count) {
        host.replaying(count);
        const ReplayLine replay = checkReplayLine(line);
        // The first rejected line ends the replay; the lines before it stay set in the meter.
        if (replay.verdict != LineVerdict::Replay) {
            tell(badLineText(policy, lineFaultText(count, line, replay)));
            return ended(ReplayEnd::BadLine);
        }
        const link::ReplyValue expected = valueOf(line.text);
        if (!expected.isNumber() && !host.textParam(replay.param)) {
            // "R 29 *", "R 29 NaN": there is no setting to send.
            ++result.unconfirmed;
            ++result.notSent;
            continue;
        }
        ReadBack got = ReadBack::NoReply;
        QString reply;
        // There is at least one try even if tries is zero or below. Each try sends the set, waits,
        // then reads back; the set's own reply is never looked at. The user window thus makes up
        // to three sets, each followed by a 200 ms wait before its read-back.
        for (int attempt = 0; attempt < qMax(1, policy.tries); ++attempt) {
            QString setReply;
            port.set(replay.setRequest, setReply);
            port.wait(policy.waitAfterSetMs);
            reply.clear();
            const bool answered = port.read(replay.readBackRequest, reply);
            got = readBack(policy, expected, answered, reply);
            // A stop during the tries ends at once, with no box and the line left uncounted.
            if (host.stopping()) {
                return ended(ReplayEnd::Stopped);
            }
            // Differs always tries again; NoReply does so only when the policy allows it.
            if (got == ReadBack::Confirmed ||
                (got == ReadBack::NoReply && !policy.retryUnanswered)) {
                break;
            }
        }
        if (got != ReadBack::Confirmed) {
            ++result.unconfirmed;
            // The box shows the last read-back reply. Ok goes on to the next line; any other
            // answer ends the replay with a box naming the line.
            const platform::Answer answer =
                platform::messageBox(setErrorText(line.text, reply), platform::Buttons::OkCancel);
            if (host.stopping()) {
                return ended(ReplayEnd::Stopped);
            }
            if (answer != platform::Answer::Ok) {
                tell(cancelledText(count));
                return ended(ReplayEnd::Cancelled);
            }
        }
        // The host gets the last read-back reply, also for an unconfirmed line the user let pass.
        host.replied(reply);
        port.wait(1);
        if (host.stopping()) {
            return ended(ReplayEnd::Stopped);
        }
    }
    // A device failure is named after count, the number the unread line would have had.
    if (reader.failed()) {
        tell(badLineText(policy, readFaultText(count, reader.error())));
        return ended(ReplayEnd::BadLine);
    }
    // An empty file is told apart from one whose lines all passed, and gets its own box.
    if (count == 1) {
        platform::messageBox(nothingFoundText(path, QStringLiteral("Nothing was replayed.")),
                             platform::Buttons::Ok);
        return ended(ReplayEnd::NoLines);
    }
    if (result.unconfirmed > 0) {
        platform::messageBox(unconfirmedText(result.unconfirmed, result.notSent),
                             platform::Buttons::Ok);
    }
    return ended(ReplayEnd::EndOfFile);
}

CompareResult compareLines(QIODevice &file, OperationHost &host, MeterPort &port) {
    CompareResult result;
    LineReader reader(file);
    FileLine line;
    int count = 1;
    // Compare only reads back and matches the whole reply text against the line. So "R 22 0.0"
    // against a line "R 22 0" counts as a difference, unlike replay's number match.
    for (; reader.next(&line); ++count) {
        const ReplayLine checked = checkReplayLine(line);
        if (checked.verdict != LineVerdict::Replay) {
            result.end = CompareResult::End::LineFault;
            result.stoppedAt = count;
            result.why = lineFaultText(count, line, checked);
            return result;
        }
        QString reply;
        // A failed read compares as an empty reply, which never equals a line that passed the
        // check.
        if (!port.read(checked.readBackRequest, reply)) {
            reply.clear();
        }
        if (host.stopping()) {
            result.end = CompareResult::End::Stopped;
            return result;
        }
        host.replied(reply);
        if (reply == line.text) {
            continue;
        }
        // Counted before the box, so a cancel still counts the difference it showed; the box gives
        // the meter's reply first, then the file's line.
        ++result.differences;
        const platform::Answer answer =
            platform::messageBox(QStringLiteral("Diff:") + link::MaskPasswords(reply) + u' ' +
                                     link::MaskPasswords(line.text),
                                 platform::Buttons::OkCancel);
        if (host.stopping()) {
            result.end = CompareResult::End::Stopped;
            return result;
        }
        if (answer != platform::Answer::Ok) {
            result.end = CompareResult::End::Cancelled;
            return result;
        }
    }
    if (reader.failed()) {
        result.end = CompareResult::End::LineFault;
        result.stoppedAt = count;
        result.why = readFaultText(count, reader.error());
    } else if (count == 1) {
        result.end = CompareResult::End::NoLines;
    }
    return result;
}

QString compareEndText(const CompareResult &result, const QString &path) {
    if (result.end == CompareResult::End::NoLines) {
        return nothingFoundText(path, QStringLiteral("Nothing was compared."));
    }
    if (result.end == CompareResult::End::LineFault) {
        QString text =
            QStringLiteral("Compare stopped at line %1; the lines after it were not compared.")
                .arg(result.stoppedAt);
        if (!result.why.isEmpty()) {
            text += u'\n' + result.why;
        }
        if (result.differences == 1) {
            text += QStringLiteral("\n1 difference in the lines before it.");
        } else if (result.differences > 1) {
            text +=
                QStringLiteral("\n%1 differences in the lines before it.").arg(result.differences);
        }
        return text;
    }
    if (result.differences == 0) {
        return QStringLiteral("Match Successful, All done, ");
    }
    // The count as number text: a blank before it ("Cnt= 2").
    return QStringLiteral("Match Failed,Cnt= ") + QString::number(result.differences) +
           QStringLiteral(", All done, ");
}

bool openForReading(QFile &file) {
    return openForReading(file, file.fileName());
}

bool openForReading(QIODevice &file, const QString &path) {
    // Looked at before any open: the open of a FIFO waits for a writer for good.
    QString why = notRegularReason(path);
    if (why.isEmpty()) {
        if (file.open(QIODevice::ReadOnly)) {
            return true;
        }
        // The open's reason, or empty when the device gave none; in that case the box has no
        // bracketed line.
        why = deviceError(file, QString());
    }
    platform::messageBox(notOpenedText(path, why), platform::Buttons::Ok);
    return false;
}

}  // namespace kestiva::backupfile
