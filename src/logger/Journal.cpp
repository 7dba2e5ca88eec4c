/*
 * Writes the data logger's crash journal, reads it back, and at start-up turns leftover journals
 * into workbooks. Journal::create picks a free name, takes the lock file first, then opens the
 * journal with O_EXCL and writes the first line and the first target. Every later record goes
 * through append, which refuses all writes after the first failed write or sync. readJournal
 * parses the lines in order, replaying headers and rows into a Workbook and tracking the latest
 * target, that target's last good save stamp and the temporary names. recoverJournals locks each
 * journal, reads it, and writes its rows to a workbook; it removes the journal only after a
 * successful save or when the journal held no rows.
 */
#include "logger/Journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QUrl>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/Prompts.h"

namespace kestiva::logger {

namespace {

// The first line must carry exactly these two fields; readJournal rejects a file whose first line
// differs, and recoverJournals then leaves it untouched.
constexpr char kMagic[] = "KESTIVA-DATALOG";
constexpr char kVersion[] = "1";
// The names create makes end with this suffix, and recoverJournals lists only files ending with
// it, so no other file is ever read or removed.
constexpr char kSuffix[] = ".journal";

// Space and the listed punctuation stay as they are so names remain readable in the file; anything
// else beyond letters, digits and -._~ is written as %XX and restored by decodeText.
QByteArray encodeText(const QString &text) {
    // Tabs, line ends and "%" must not reach the line as they are.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral(" /[]()*+,:;=@!$&'~"));
}

// Invalid UTF-8 in a damaged field becomes replacement characters instead of failing the read.
QString decodeText(const QByteArray &field) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// General form with 17 significant digits, which reads back through from_chars to the same double
// and ignores the locale; for example 0.1 is written as 0.10000000000000001.
void appendNumber(QByteArray &line, double value) {
    // Room for the longest such form, sign and exponent included, for example
    // -1.2345678901234567e-308 at 24 characters.
    char buffer[40];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    if (ec == std::errc()) {
        line.append(buffer, end - buffer);
    }
}

// An empty field is a blank value, not zero. A field is accepted only when from_chars consumes all
// of it, so 1.5x or a leading space gives nullopt.
std::optional<double> parseNumber(const QByteArray &field) {
    if (field.isEmpty()) {
        return std::nullopt;
    }
    double value = 0;
    const char *first = field.constData();
    const char *last = first + field.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// Base-10 whole number, used for the sheet-row count and the save stamp; empty or non-numeric text
// gives nullopt.
std::optional<qint64> parseWhole(const QByteArray &field) {
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The lock of a journal that no live process holds; null when one does.
std::unique_ptr<QLockFile> takeLock(const QString &journalPath) {
    auto lock = std::make_unique<QLockFile>(Journal::lockPathFor(journalPath));
    // Only a dead holder makes a lock stale, never its age: a logging run
    // keeps its lock for days.
    lock->setStaleLockTime(0);
    // A zero timeout makes this a single try: when a live process holds the lock, it gives up at
    // once instead of waiting.
    if (!lock->tryLock(0)) {
        return nullptr;
    }
    return lock;
}

}  // namespace

// fd_ is -1 after discard or after a failed open, so nothing is closed twice.
Journal::~Journal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The lock file sits beside the journal: x.journal has x.journal.lock, and both create's existence
// test and takeLock use that name.
QString Journal::lockPathFor(const QString &journalPath) {
    return journalPath + QStringLiteral(".lock");
}

std::unique_ptr<Journal> Journal::create(const QString &folder, const QString &target,
                                         int sheetRows, QString *error) {
    std::unique_ptr<Journal> journal(new Journal);
    // The name is datalog-, the local time to the second, a dash and up to eight base-36 digits of
    // 40 random bits, then the suffix; the random part keeps apart two journals made in the same
    // second.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // At most eight names are tried. The loop moves to the next name when a journal or lock file
    // already exists, when the lock cannot be taken, or when the open meets EEXIST.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name =
            QStringLiteral("datalog-%1-%2%3")
                .arg(
                    stamp,
                    QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 36),
                    QLatin1String(kSuffix));
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path) || QFileInfo::exists(lockPathFor(path))) {
            continue;
        }
        // The lock first: by the time the journal exists it is held.
        journal->lock_ = takeLock(path);
        if (!journal->lock_) {
            continue;
        }
        // O_EXCL fails if the file appeared after the existence check, O_APPEND keeps every write
        // at the end, and mode 0600 leaves the file to its owner.
        journal->fd_ = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
        if (journal->fd_ < 0) {
            // errno is saved before the unlock can change it.
            const int e = errno;
            // The lock is given up together with the name, so a failed attempt leaves no lock file
            // behind.
            journal->lock_->unlock();
            journal->lock_.reset();
            if (e == EEXIST) {
                continue;
            }
            if (error != nullptr) {
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                      platform::systemErrorText(e));
            }
            return nullptr;
        }
        journal->path_ = path;
        break;
    }
    // Still -1 here means none of the eight attempts produced a journal.
    if (journal->fd_ < 0) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: no journal can be made there")
                         .arg(QDir::toNativeSeparators(folder));
        }
        return nullptr;
    }
    // The magic, the version and the sheet-row count, synced at once before any other record is
    // written.
    QByteArray first = QByteArray(kMagic) + '\t' + kVersion + '\t' + QByteArray::number(sheetRows);
    if (!journal->append(first, true) || !journal->target(target)) {
        if (error != nullptr) {
            *error = journal->error_;
        }
        // A journal whose first line or target could not be written is removed together with its
        // lock, and the caller gets null.
        journal->discard();
        return nullptr;
    }
    return journal;
}

// Refuses once error_ holds a message, so after one failure every later record returns false and
// the first message stays for error().
bool Journal::append(const QByteArray &line, bool sync) {
    if (fd_ < 0 || !error_.isEmpty()) {
        return false;
    }
    const QByteArray whole = line + '\n';
    // One write: a line is in the file whole or, if the program is killed in
    // the middle of it, as a partial last line that the reader drops.
    qsizetype done = 0;
    // A short write continues from where it stopped, and EINTR retries the same write, until the
    // whole line with its newline is out.
    while (done < whole.size()) {
        const ssize_t n = ::write(fd_, whole.constData() + done, size_t(whole.size() - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_),
                                                  platform::systemErrorText(errno));
            return false;
        }
        done += n;
    }
    // Only create's first line and the S and G records ask for a sync; headers, rows and targets
    // are written without one.
    if (sync && ::fsync(fd_) != 0) {
        error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_),
                                              platform::systemErrorText(errno));
        return false;
    }
    return true;
}

bool Journal::header(const QStringList &valueNames) {
    // With no names the line is just H, which readJournal replays as an empty header block.
    QByteArray line("H");
    for (const QString &name : valueNames) {
        line += '\t' + encodeText(name);
    }
    return append(line);
}

bool Journal::row(double date, double elapsedSeconds,
                  std::span<const std::optional<double>> values) {
    QByteArray line;
    // Room for the tag and two numbers plus about 26 characters per value, so the line is not
    // grown again while it is built.
    line.reserve(32 + 26 * qsizetype(values.size()));
    line += "R\t";
    appendNumber(line, date);
    line += '\t';
    appendNumber(line, elapsedSeconds);
    for (const std::optional<double> &value : values) {
        line += '\t';
        // A missing value and a NaN or infinity all become an empty field, which parseNumber reads
        // back as blank.
        if (value && std::isfinite(*value)) {
            appendNumber(line, *value);
        }
    }
    return append(line);
}

bool Journal::target(const QString &target) {
    return append("T\t" + encodeText(target));
}

// The temporary name reaches the disk before the save starts, so recoverJournals can delete that
// file if the program dies during the save.
bool Journal::saving(const QString &temporary) {
    return append("S\t" + encodeText(temporary), true);
}

// Records the target's size and modification time in nanoseconds; recovery compares them with the
// file to see whether the target still holds this save.
bool Journal::saved(const platform::FileStamp &stamp) {
    return append(
        "G\t" + QByteArray::number(stamp.size) + '\t' + QByteArray::number(stamp.modifiedNs), true);
}

// The file is removed before the lock is released, so recovery never sees this journal unlocked
// while it still exists.
void Journal::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.isEmpty()) {
        QFile::remove(path_);
    }
    if (lock_) {
        lock_->unlock();  // removes the lock file
        lock_.reset();
    }
}

// An unreadable file returns contents with valid false. So does a first line without the magic,
// the version and a sheet-row count within the workbook's range.
JournalContents readJournal(const QString &path) {
    JournalContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return contents;
    }
    bool first = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // readLine keeps the newline, so a line without one was cut off by a kill; nothing after
        // it is read.
        if (!line.endsWith('\n')) {
            break;  // the partial last line of a killed program
        }
        line.chop(1);
        // Percent-encoding keeps tabs out of texts, so splitting on tabs recovers the fields.
        const QList<QByteArray> fields = line.split('\t');
        if (first) {
            first = false;
            if (fields.size() < 3 || fields[0] != kMagic || fields[1] != kVersion) {
                return contents;
            }
            const std::optional<qint64> rows = parseWhole(fields[2]);
            // The count must lie between the first data row and the largest sheet; the replay
            // workbook is built with it.
            if (!rows || *rows < platform::Workbook::kFirstDataRow ||
                *rows > platform::Workbook::kSheetRows) {
                return contents;
            }
            contents.valid = true;
            contents.sheetRows = int(*rows);
            contents.workbook = platform::Workbook(contents.sheetRows);
            continue;
        }
        const QByteArray &tag = fields[0];
        // Records with the wrong number of fields and unknown tags are skipped, and so are rows
        // with an unreadable date or elapsed time; reading goes on with the next line.
        if (tag == "T" && fields.size() == 2) {
            const QString target = decodeText(fields[1]);
            // A new target drops the last good stamp, which belonged to the old file; a repeated T
            // for the same target keeps the stamp.
            if (target != contents.target) {
                contents.target = target;
                contents.lastGoodSave.reset();
            }
        } else if (tag == "H") {
            QStringList names;
            for (qsizetype k = 1; k < fields.size(); ++k) {
                names << decodeText(fields[k]);
            }
            contents.workbook.addHeader(names);
        } else if (tag == "R" && fields.size() >= 3) {
            const std::optional<double> date = parseNumber(fields[1]);
            const std::optional<double> elapsed = parseNumber(fields[2]);
            if (!date || !elapsed) {
                continue;
            }
            std::vector<std::optional<double>> values;
            // The fields after the date and the elapsed time are the values; an empty or
            // unreadable one stays blank in the row.
            values.reserve(size_t(fields.size() - 3));
            for (qsizetype k = 3; k < fields.size(); ++k) {
                values.push_back(parseNumber(fields[k]));
            }
            contents.workbook.addRow(*date, *elapsed, values);
        } else if (tag == "S" && fields.size() == 2) {
            contents.temporaries << decodeText(fields[1]);
        } else if (tag == "G" && fields.size() == 3) {
            const std::optional<qint64> size = parseWhole(fields[1]);
            const std::optional<qint64> modified = parseWhole(fields[2]);
            if (size && modified) {
                // Each G replaces the previous stamp, so only the latest good save counts.
                contents.lastGoodSave = platform::FileStamp{true, *size, *modified};
            }
        }
    }
    return contents;
}

// Examples: /d/log.xlsx gives /d/log-recovered.xlsx, or /d/log-recovered-2.xlsx when that name is
// taken; a.b.xlsx keeps a.b as its stem; .hidden gives .hidden-recovered.
QString recoveredNameFor(const QString &target) {
    const QFileInfo info(target);
    const QString folder = info.path();
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a name, it does not end a stem.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    // Counts up until a name is neither an existing file nor a folder; there is no upper bound.
    for (int n = 1;; ++n) {
        const QString suffix =
            n == 1 ? QStringLiteral("-recovered") : QStringLiteral("-recovered-%1").arg(n);
        const QString candidate = QDir(folder).filePath(stem + suffix + ext);
        if (!platform::literalFileExists(candidate) && !QFileInfo(candidate).isDir()) {
            return candidate;
        }
    }
}

QList<Recovery> recoverJournals(const QString &folder) {
    QList<Recovery> results;
    // Hidden files are included, the names are sorted, and each must end with the journal suffix.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + QLatin1String(kSuffix)},
                                                     QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        // The lock is held from the read to the removal, so another process starting at the same
        // time cannot replay this journal while it is held.
        std::unique_ptr<QLockFile> lock = takeLock(path);
        if (!lock) {
            continue;  // a live program is writing it
        }
        const JournalContents contents = readJournal(path);
        if (!contents.valid) {
            continue;  // not ours to remove
        }
        Recovery r;
        r.journal = path;
        r.rows = contents.workbook.dataRowCount();
        // Temporaries go first, then the journal, then the lock, so the journal is gone before
        // another process can take the lock.
        const auto cleanUp = [&] {
            for (const QString &temporary : contents.temporaries) {
                platform::removeLiteralFile(temporary);
            }
            QFile::remove(path);
            lock->unlock();
        };
        // A journal holding only headers, or nothing after its first line, writes no workbook.
        if (r.rows == 0) {
            r.outcome = Recovery::Outcome::Empty;
            cleanUp();
            results << r;
            continue;
        }
        const QString target = contents.target;
        const bool missing = !platform::literalFileExists(target);
        // Unchanged means the target still has the size and time of the last good save to it. With
        // no recorded save, an existing target counts as changed.
        const bool unchanged =
            contents.lastGoodSave && platform::fileStamp(target) == *contents.lastGoodSave;
        // An existing target that differs keeps its content, and the rows go to the first free
        // -recovered name beside it.
        r.file = missing || unchanged ? target : recoveredNameFor(target);
        platform::SaveResult saved = contents.workbook.save(r.file);
        if (!saved.ok()) {
            // The target's folder is gone or closed to us: the rows go into
            // this folder rather than wait for a start that may never mend it.
            const QString name = QFileInfo(target).fileName();
            r.file = recoveredNameFor(
                QDir(folder).filePath(name.isEmpty() ? QStringLiteral("data log.xlsx") : name));
            const platform::SaveResult here = contents.workbook.save(r.file);
            if (here.ok()) {
                // When the second save also fails, the first save's error is the one reported.
                saved = here;
            }
        }
        if (saved.ok()) {
            r.outcome = Recovery::Outcome::Recovered;
            cleanUp();
        } else {
            r.outcome = Recovery::Outcome::Failed;
            r.error = saved.error;
            lock->unlock();  // tried again at the next start
        }
        results << r;
    }
    return results;
}

void RecoverDataLogs() {
    // Journals that held no rows show no box.
    for (const Recovery &r : recoverJournals(platform::dataFolder())) {
        if (r.outcome == Recovery::Outcome::Recovered) {
            platform::messageBox(QStringLiteral("Data log recovered: ") +
                                 QDir::toNativeSeparators(r.file));
        } else if (r.outcome == Recovery::Outcome::Failed) {
            platform::messageBox(
                QStringLiteral("A data log could not be recovered: %1\rIts rows are kept in %2 "
                               "and the next start tries again.")
                    .arg(r.error, QDir::toNativeSeparators(r.journal)),
                platform::Buttons::Ok, platform::Icon::Exclamation);
        }
    }
}

}  // namespace kestiva::logger
