#include "verify/VerifyLog.h"

#include <QFile>
#include <QFileInfo>

#include "shared/Formats.h"
#include "shared/SharedState.h"
#include "shared/TextHelpers.h"

namespace kestiva::verify {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

std::function<QDateTime()> &clockOverride() {
    static std::function<QDateTime()> clock;
    return clock;
}

QByteArray fileBytes(const QString &plainLines) {
    return shared::ScrambleText(plainLines).toUtf8();
}

}  // namespace

QString headerLine(const QString &firstName) {
    return QStringList{firstName,
                       QStringLiteral("Date"),
                       QStringLiteral("Time"),
                       QStringLiteral("TYPE"),
                       QStringLiteral("Value"),
                       QStringLiteral("Ref"),
                       QStringLiteral("Verify"),
                       QStringLiteral("PASS/FAIL"),
                       QStringLiteral("Temp"),
                       QStringLiteral("Perform by:"),
                       QStringLiteral("TAG"),
                       QStringLiteral("Comments")}
        .join(u'\t');
}

QString cleanField(const QString &field) {
    QString out = field;
    for (QChar &c : out) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return out;
}

QString recordLine(const VerifyRecord &r) {
    QStringList fields{r.serial, r.date,     r.time, r.type,        r.value, r.ref,
                       r.verify, r.passFail, r.temp, r.performedBy, r.tag,   r.comments};
    for (QString &f : fields) {
        f = cleanField(f);
    }
    return fields.join(u'\t');
}

QString recordDate(const QDateTime &when) {
    return shared::formatDateTime(when, QStringLiteral("mmmm dd yyyy"));
}

QString recordTime(const QDateTime &when) {
    return shared::formatDateTime(when, QStringLiteral("hh:nn:ss"));
}

QDateTime recordClock() {
    return clockOverride() ? clockOverride()() : QDateTime::currentDateTime();
}

void setRecordClock(std::function<QDateTime()> clock) {
    shared::addStateReset("verify.recordClock", [] { clockOverride() = {}; });
    clockOverride() = std::move(clock);
}

bool isPlainFile(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && !info.isHidden();
}

bool AppendVerifyLogRecord(const QString &record, const QString &firstHeaderName) {
    const QString path = shared::flags().VerifyLogFilename;
    if (path.isEmpty()) {
        return false;
    }
    QFile file(path);
    QByteArray bytes;
    bool opened = false;
    if (isPlainFile(path)) {
        bytes = fileBytes(record + kLineEnd);
        opened = file.open(QIODevice::WriteOnly | QIODevice::Append);
    } else if (const QFileInfo info(path); !info.exists() && !info.isSymLink()) {
        bytes = fileBytes(headerLine(firstHeaderName) + kLineEnd + kLineEnd + kLineEnd + record +
                          kLineEnd);
        opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!opened) {
        return false;
    }
    bool ok = file.write(bytes) == bytes.size();
    ok = file.flush() && ok;
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

LogLines readVerifyLog(const QString &path) {
    LogLines log;
    if (!isPlainFile(path)) {
        return log;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log.status = LogLines::Status::Unreadable;
        return log;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        log.status = LogLines::Status::Unreadable;
        return log;
    }
    log.status = LogLines::Status::Read;
    if (bytes.isEmpty()) {
        return log;
    }
    log.lines = QString::fromUtf8(bytes).split(kLineEnd);
    if (log.lines.last().isEmpty()) {
        log.lines.removeLast();  // the end of the last line, not a line of its own
    }
    for (QString &line : log.lines) {
        line = shared::UnscrambleText(line);
    }
    return log;
}

QString FindLastVerifyRecord(const QString &serial, const QStringList &kinds) {
    const LogLines log = readVerifyLog(shared::flags().VerifyLogFilename);
    const QString key = cleanField(serial);
    QString found;
    for (const QString &line : log.lines) {
        if (!key.isEmpty() && shared::GetTabField(line, 1) != key) {
            continue;
        }
        for (const QString &kind : kinds) {
            if (line.contains(kind)) {
                found = line;
                break;
            }
        }
    }
    return found;
}

QStringList viewerRows(const QStringList &lines) {
    QStringList rows;
    rows.reserve(lines.size());
    for (const QString &line : lines) {
        QString row;
        for (int i = 0; i < int(kViewerWidths.size()); ++i) {
            row += shared::GetTabFieldPadded(line, i + 1, kViewerWidths[size_t(i)]);
        }
        rows.push_back(row);
    }
    return rows;
}

QString viewerText(const QString &path) {
    const LogLines log = readVerifyLog(path);
    switch (log.status) {
        case LogLines::Status::Missing:
            return kNoLogFileText;
        case LogLines::Status::Unreadable:
            return notReadText(path);
        case LogLines::Status::Read:
            break;
    }
    QString text;
    for (const QString &row : viewerRows(log.lines)) {
        text += row;
        text += u'\n';
    }
    return text;
}

QString notWrittenText(const QString &path) {
    return QStringLiteral("Verification log could not be written: ") + path;
}

QString notReadText(const QString &path) {
    return QStringLiteral("Verification log could not be read: ") + path;
}

}  // namespace kestiva::verify
