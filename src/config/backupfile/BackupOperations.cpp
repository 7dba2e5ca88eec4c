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

bool operationRunning = false;

bool matches(const ReplayPolicy &policy, const QString &line, bool readOk, const QString &reply) {
    const double expected = valueOf(line);
    const double got = readOk ? valueOf(reply) : 0.0;
    switch (policy.match) {
        case ReplayPolicy::Match::Exact:
            return expected == got;
        case ReplayPolicy::Match::WithinHundredthPercent:
            if (!readOk || !(expected > 0)) {
                return true;  // no deviation: a failed read-back is not tried again
            }
            return std::fabs(expected - got) / expected * 100.0 <= 0.01;
    }
    return false;
}

// The box's text and why, on a line of its own in brackets.
QString withReason(const QString &text, const QString &why) {
    return why.isEmpty() ? text : text + QStringLiteral("\n(") + why + u')';
}

// Why the file at path is neither opened nor replaced; empty for a regular
// file and for nothing there (its open or creation then says why it fails).
QString notRegularReason(const QString &path) {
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

QString alreadyRunningText() {
    return QStringLiteral("A configuration file operation is already running.");
}

OperationGuard::OperationGuard() {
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
    host.created();
    for (int param : params) {
        host.saving(param);
        QString reply;
        if (!port.read(link::readRequest(param, link::Digits::Three), reply)) {
            reply.clear();
            ++result.unread;
        }
        file.write(lineBytes(reply));
        host.replied(reply);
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

ReplayPolicy ReplayPolicy::factoryWindow() {
    ReplayPolicy policy;
    policy.tries = 3;
    policy.waitAfterSetMs = 300;
    policy.match = Match::WithinHundredthPercent;
    policy.readErrorText = QStringLiteral("Error detected with reading the file");
    return policy;
}

ReplayEnd replayLines(QIODevice &file, const QString &path, const ReplayPolicy &policy,
                      OperationHost &host, MeterPort &port) {
    LineReader reader(file);
    FileLine line;
    int count = 1;
    for (; reader.next(&line); ++count) {
        host.replaying(count);
        const ReplayLine replay = checkReplayLine(line);
        if (replay.verdict != LineVerdict::Replay) {
            platform::messageBox(badLineText(policy, lineFaultText(count, line, replay)),
                                 platform::Buttons::Ok);
            return ReplayEnd::BadLine;
        }
        bool readOk = false;
        bool matched = false;
        QString reply;
        for (int attempt = 0; attempt < qMax(1, policy.tries) && !matched; ++attempt) {
            QString setReply;
            port.set(replay.setRequest, setReply);
            port.wait(policy.waitAfterSetMs);
            reply.clear();
            readOk = port.read(replay.readBackRequest, reply);
            matched = matches(policy, line.text, readOk, reply);
            if (host.stopping()) {
                return ReplayEnd::Stopped;
            }
        }
        if (!readOk || !matched) {
            const platform::Answer answer =
                platform::messageBox(setErrorText(line.text, reply), platform::Buttons::OkCancel);
            if (host.stopping()) {
                return ReplayEnd::Stopped;
            }
            if (answer != platform::Answer::Ok) {
                return ReplayEnd::Cancelled;
            }
        }
        host.replied(reply);
        port.wait(1);
        if (host.stopping()) {
            return ReplayEnd::Stopped;
        }
    }
    if (reader.failed()) {
        platform::messageBox(badLineText(policy, readFaultText(count, reader.error())),
                             platform::Buttons::Ok);
        return ReplayEnd::BadLine;
    }
    if (count == 1) {
        platform::messageBox(nothingFoundText(path, QStringLiteral("Nothing was replayed.")),
                             platform::Buttons::Ok);
        return ReplayEnd::NoLines;
    }
    return ReplayEnd::EndOfFile;
}

CompareResult compareLines(QIODevice &file, OperationHost &host, MeterPort &port) {
    CompareResult result;
    LineReader reader(file);
    FileLine line;
    int count = 1;
    for (; reader.next(&line); ++count) {
        const ReplayLine checked = checkReplayLine(line);
        if (checked.verdict != LineVerdict::Replay) {
            result.end = CompareResult::End::LineFault;
            result.stoppedAt = count;
            result.why = lineFaultText(count, line, checked);
            return result;
        }
        QString reply;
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
        why = deviceError(file, QString());
    }
    platform::messageBox(notOpenedText(path, why), platform::Buttons::Ok);
    return false;
}

}  // namespace kestiva::backupfile
