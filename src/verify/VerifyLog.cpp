#include "verify/VerifyLog.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "platform/EventLoop.h"
#include "shared/Formats.h"
#include "shared/SharedState.h"
#include "shared/TextHelpers.h"
#include "ui/UserActionHold.h"

namespace kestiva::verify {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

std::function<QDateTime()> &clockOverride() {
    static std::function<QDateTime()> clock;
    return clock;
}

// Registered at start-up with the program's one reset.
const shared::StateReset clockReset("verify.recordClock", [] { clockOverride() = {}; });

QByteArray fileBytes(const QString &plainLines) {
    return shared::ScrambleText(plainLines).toUtf8();
}

// What the last line of the file lacks of its line end: CR LF, or LF after a
// lone CR; nothing for an empty file, one that ends in CR LF or one whose end
// cannot be read.
QByteArray missingLineEnd(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 ||
        !file.seek(std::max<qint64>(0, file.size() - 2))) {
        return {};
    }
    const QByteArray tail = file.read(2);
    if (tail.size() != std::min<qint64>(2, file.size()) || tail.endsWith("\r\n")) {
        return {};
    }
    return tail.endsWith('\r') ? QByteArray("\n") : QByteArray("\r\n");
}

// Drops the end of bytes when it is a character cut in two (UTF-8).
void dropCutCharacter(QByteArray &bytes) {
    qsizetype lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 3 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return;
    }
    const uchar first = uchar(bytes[lead - 1]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (length > bytes.size() - lead + 1) {
        bytes.truncate(lead - 1);
    }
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
        bytes = missingLineEnd(path) + fileBytes(record + kLineEnd);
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

VerifyLogReader::VerifyLogReader(const QString &path, qsizetype lineLimit) : lineLimit_(lineLimit) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isHidden()) {
        return;
    }
    if (!info.isFile()) {
        status_ = LogLines::Status::NotAFile;
        return;
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        status_ = LogLines::Status::Unreadable;
        return;
    }
    status_ = LogLines::Status::Read;
    left_ = file_.size();
}

bool VerifyLogReader::atEnd() const {
    return status_ != LogLines::Status::Read || !file_.isOpen();
}

QList<LogLine> VerifyLogReader::read(qint64 maxBytes) {
    QList<LogLine> lines;
    if (atEnd()) {
        return lines;
    }
    const qint64 want = maxBytes < 0 ? left_ : std::min(left_, maxBytes);
    const QByteArray piece = file_.read(want);
    if (file_.error() != QFileDevice::NoError) {
        status_ = LogLines::Status::Unreadable;
        file_.close();
        return {};
    }
    // A file that became shorter meanwhile ends where its reading ends.
    left_ = piece.size() < want ? 0 : left_ - want;
    qsizetype from = 0;
    while (from < piece.size()) {
        const qsizetype lf = piece.indexOf('\n', from);
        if (lf < 0) {
            take(QByteArrayView(piece).sliced(from));
            break;
        }
        const bool lineEnd = lf > from ? piece.at(lf - 1) == '\r' : lineCr_;
        if (!lineEnd) {  // a lone LF is part of the line
            take(QByteArrayView(piece).sliced(from, lf + 1 - from));
        } else {
            take(QByteArrayView(piece).sliced(from, lf - from));
            lineCr_ = false;  // the CR held back was the line end's
            endLine(lines);
        }
        from = lf + 1;
    }
    if (left_ == 0) {
        if (lineCr_) {  // a lone CR at the very end belongs to the last line
            lineCr_ = false;
            append("\r");
        }
        if (!line_.isEmpty() || lineCut_) {
            endLine(lines);  // the last line, without its line end
        }
        file_.close();
    }
    return lines;
}

void VerifyLogReader::take(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    // A CR is held back until it is known not to begin the line end.
    if (lineCr_) {
        lineCr_ = false;
        append("\r");
    }
    if (bytes.endsWith('\r')) {
        lineCr_ = true;
        bytes.chop(1);
    }
    append(bytes);
}

void VerifyLogReader::append(QByteArrayView bytes) {
    const qsizetype room = lineLimit_ > 0 ? lineLimit_ - line_.size() : bytes.size();
    if (bytes.size() > room) {
        line_ += bytes.first(room);
        lineCut_ = true;
    } else {
        line_ += bytes;
    }
}

void VerifyLogReader::endLine(QList<LogLine> &lines) {
    if (lineCut_) {
        dropCutCharacter(line_);
    }
    lines.append(LogLine{shared::UnscrambleText(QString::fromUtf8(line_)), lineCut_});
    line_.clear();
    lineCut_ = false;
}

LogLines readVerifyLog(const QString &path) {
    VerifyLogReader reader(path);
    const QList<LogLine> lines = reader.read();
    LogLines log;
    log.status = reader.status();
    if (log.status == LogLines::Status::Read) {
        log.lines.reserve(lines.size());
        for (const LogLine &line : lines) {
            log.lines.append(line.text);
        }
    }
    return log;
}

bool isWholeRecord(const QString &line) {
    return line.count(u'\t') + 1 >= kRecordFields;
}

QString FindLastVerifyRecord(const QString &serial, const QStringList &kinds,
                             LogLines::Status *status) {
    // Read a piece at a time, the event loop taking a turn now and then, so
    // that a large log holds up neither the main loop nor the other windows.
    // A user's action meanwhile waits until the search has returned: a
    // procedure started in a turn would run between the record and the
    // meter's values its certificate reads after it.
    const ui::UserActionHold holdUserActions;
    VerifyLogReader reader(shared::flags().VerifyLogFilename);
    const QString key = cleanField(serial);
    QString found;
    int pieces = 0;
    while (!reader.atEnd()) {
        for (const LogLine &line : reader.read(kLogPieceBytes)) {
            if (!key.isEmpty() && shared::GetTabField(line.text, 1) != key) {
                continue;
            }
            if (std::any_of(kinds.begin(), kinds.end(),
                            [&](const QString &kind) { return line.text.contains(kind); })) {
                found = line.text;
            }
        }
        if (++pieces >= kLogPiecesPerTurn && !reader.atEnd()) {
            pieces = 0;
            platform::pumpPending();
        }
    }
    if (status != nullptr) {
        *status = reader.status();
    }
    // A log that failed part way gives no record: its last one may be unread.
    return reader.status() == LogLines::Status::Read ? found : QString();
}

QString viewerRows(const QList<LogLine> &lines) {
    QString text;
    for (const LogLine &line : lines) {
        QString row;
        for (int i = 0; i < int(kViewerWidths.size()); ++i) {
            row += shared::GetTabFieldPadded(line.text, i + 1, kViewerWidths[size_t(i)]);
        }
        if (line.cut) {
            row.truncate(kViewerLineLimit);
        }
        text += row;
        text += u'\n';
    }
    return text;
}

QString viewerMessage(LogLines::Status status, const QString &path) {
    switch (status) {
        case LogLines::Status::Missing:
        case LogLines::Status::NotAFile:
            return kNoLogFileText;
        case LogLines::Status::Unreadable:
            return notReadText(path);
        case LogLines::Status::Read:
            break;
    }
    return {};
}

QString viewerText(const QString &path) {
    VerifyLogReader reader(path, kViewerLineLimit);
    const QList<LogLine> lines = reader.read();
    const QString message = viewerMessage(reader.status(), path);
    return message.isEmpty() ? viewerRows(lines) : message;
}

QString notWrittenText(const QString &path) {
    return QStringLiteral("Verification log could not be written: ") + path;
}

QString notReadText(const QString &path) {
    return QStringLiteral("Verification log could not be read: ") + path;
}

}  // namespace kestiva::verify
