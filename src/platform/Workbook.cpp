#include "platform/Workbook.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "platform/Clock.h"
#include "platform/Paths.h"

namespace kestiva::platform {

namespace {

constexpr int kBlockRows = 4096;
constexpr qint64 kMsPerDay = 86400000;
constexpr double kBlank = std::numeric_limits<double>::quiet_NaN();
constexpr int kColumnCount = 16384;  // the spreadsheet's last column, XFD

const QDate &dateZero() {
    static const QDate zero(1899, 12, 30);
    return zero;
}

QString timeStampHeader() {
    return QStringLiteral("Time Stamp");
}

QString elapsedHeader() {
    return QStringLiteral("Time (sec)");
}

double cellValue(double value) {
    return std::isfinite(value) ? value : kBlank;
}

QString libraryError(lxw_error error) {
    QString text = QString::fromUtf8(lxw_strerror(error));
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

// The library's errors of a file operation (making, writing or closing the
// workbook or one of its temporary files): errno holds the system's cause.
bool isFileError(lxw_error error) {
    switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return true;
        default:
            return false;
    }
}

bool isDenial(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

struct FileHandle {
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() { return std::exchange(fd, -1); }
};

FileStamp stampOf(const struct stat &st) {
    return FileStamp{true, static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void syncFolder(const QString &folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The new name is made durable; the file's data already is, so a
        // failure here cannot leave a partial file.
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

double spreadsheetDate(const QDateTime &time) {
    return static_cast<double>(dateZero().daysTo(time.date())) +
           static_cast<double>(time.time().msecsSinceStartOfDay()) / kMsPerDay;
}

QDateTime fromSpreadsheetDate(double value) {
    const double days = std::floor(value);
    qint64 day = static_cast<qint64>(days);
    qint64 ms = std::llround((value - days) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ++day;
        ms -= kMsPerDay;
    }
    return QDateTime(dateZero().addDays(day),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

FileStamp fileStamp(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return stampOf(st);
}

// ---- The model ----

Workbook::Workbook(int sheetRows) : sheetRows_(std::clamp(sheetRows, kFirstDataRow, kSheetRows)) {
    sheets_.emplace_back();
}

WorkbookPlace Workbook::addHeader(const QStringList &valueNames) {
    ++revision_;
    valueNames_ = valueNames;
    header_.clear();
    const auto intern = [this](const QString &text) {
        qsizetype index = texts_.indexOf(text);
        if (index < 0) {
            index = texts_.size();
            texts_.append(text);
        }
        return static_cast<double>(index);
    };
    header_.push_back(intern(timeStampHeader()));
    header_.push_back(intern(elapsedHeader()));
    for (const QString &name : valueNames) {
        header_.push_back(intern(name));
    }
    const bool nothingYet = !hasHeader_ && sheets_.size() == 1 && sheets_.front().rowCount == 0;
    hasHeader_ = true;
    if (nothingYet) {
        return appendHeaderRow();
    }
    nextRow_ += 2;
    if (nextRow_ > sheetRows_) {
        // No data row would fit under it: the block starts the next sheet.
        startSheet();
        return {static_cast<int>(sheets_.size()) - 1, kHeaderRow};
    }
    return appendHeaderRow();
}

WorkbookPlace Workbook::addRow(double date, double elapsedSeconds,
                               std::span<const std::optional<double>> values) {
    ++revision_;
    if (nextRow_ > sheetRows_) {
        startSheet();
    }
    QVarLengthArray<double, 16> cells;
    cells.append(cellValue(date));
    cells.append(cellValue(elapsedSeconds));
    for (const std::optional<double> &value : values) {
        cells.append(value ? cellValue(*value) : kBlank);
    }
    const WorkbookPlace place =
        appendRow(false, std::span<const double>(cells.data(), cells.size()));
    ++nextRow_;
    ++dataRows_;
    return place;
}

WorkbookPlace Workbook::appendHeaderRow() {
    const int saved = nextRow_;
    nextRow_ -= 1;  // the header goes just above the next data row
    const WorkbookPlace place = appendRow(true, header_);
    nextRow_ = saved;
    return place;
}

void Workbook::startSheet() {
    sheets_.emplace_back();
    nextRow_ = kFirstDataRow;
    if (hasHeader_) {
        appendHeaderRow();
    }
}

WorkbookPlace Workbook::appendRow(bool header, std::span<const double> cells) {
    detail::WorkbookSheet &sheet = sheets_.back();
    if (sheet.blocks.empty() || sheet.blocks.back()->rows.size() >= kBlockRows) {
        auto *block = new detail::WorkbookBlock;
        block->rows.reserve(kBlockRows);
        block->cells.reserve(static_cast<size_t>(kBlockRows) * cells.size());
        sheet.blocks.emplace_back(block);
    }
    // A block shared with a copy is copied here, before the write.
    detail::WorkbookBlock *block = sheet.blocks.back().data();
    block->rows.push_back({nextRow_, static_cast<qint32>(block->cells.size()),
                           static_cast<qint32>(cells.size()), header});
    block->cells.insert(block->cells.end(), cells.begin(), cells.end());
    ++sheet.rowCount;
    return {static_cast<int>(sheets_.size()) - 1, nextRow_};
}

int Workbook::sheetCount() const {
    return static_cast<int>(sheets_.size());
}

QString Workbook::sheetName(int sheet) {
    return QStringLiteral("Sheet%1").arg(sheet + 1);
}

int Workbook::rowCount(int sheet) const {
    if (sheet < 0 || sheet >= sheetCount()) {
        return 0;
    }
    return sheets_[sheet].rowCount;
}

WorkbookRow Workbook::row(int sheet, int index) const {
    WorkbookRow result;
    if (index < 0 || index >= rowCount(sheet)) {
        return result;
    }
    const detail::WorkbookBlock &block = *sheets_[sheet].blocks[index / kBlockRows];
    const detail::WorkbookRowRecord &record = block.rows[index % kBlockRows];
    result.number = record.number;
    result.cells.reserve(record.count);
    for (int k = 0; k < record.count; ++k) {
        const double value = block.cells[record.first + k];
        WorkbookCell cell;
        if (record.header) {
            cell.kind = WorkbookCell::Kind::Text;
            cell.text = texts_.at(static_cast<qsizetype>(value));
        } else if (!std::isnan(value)) {
            cell.kind = k == 0 ? WorkbookCell::Kind::Date : WorkbookCell::Kind::Number;
            cell.number = value;
        }
        result.cells.push_back(std::move(cell));
    }
    return result;
}

qint64 Workbook::dataRowCount() const {
    return dataRows_;
}

QStringList Workbook::valueNames() const {
    return valueNames_;
}

WorkbookPlace Workbook::nextPlace() const {
    return {static_cast<int>(sheets_.size()) - 1, nextRow_};
}

int Workbook::sheetRows() const {
    return sheetRows_;
}

quint64 Workbook::revision() const {
    return revision_;
}

// ---- The file ----

QString Workbook::writeSheets(void *handle) const {
    auto *book = static_cast<lxw_workbook *>(handle);
    lxw_format *centred = workbook_add_format(book);
    lxw_format *date = workbook_add_format(book);
    if (centred == nullptr || date == nullptr) {
        return QStringLiteral("out of memory");
    }
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(date, LXW_ALIGN_CENTER);
    format_set_num_format(date, "m/d/yy h:mm:ss");

    std::vector<QByteArray> texts;
    texts.reserve(texts_.size());
    for (const QString &text : texts_) {
        texts.push_back(text.toUtf8());
    }
    lxw_error error = LXW_NO_ERROR;
    const auto check = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR) {
            error = result;
        }
    };
    for (int s = 0; s < sheetCount() && error == LXW_NO_ERROR; ++s) {
        const QByteArray name = sheetName(s).toUtf8();
        lxw_worksheet *sheet = workbook_add_worksheet(book, name.constData());
        if (sheet == nullptr) {
            return QStringLiteral("sheet %1 could not be made").arg(sheetName(s));
        }
        check(worksheet_set_column(sheet, 0, 0, 18, nullptr));
        check(worksheet_set_column(sheet, 1, 5, 11, nullptr));
        for (const QSharedDataPointer<detail::WorkbookBlock> &block : sheets_[s].blocks) {
            const detail::WorkbookBlock &rows = *block;
            for (const detail::WorkbookRowRecord &record : rows.rows) {
                if (record.count > kColumnCount) {
                    return QStringLiteral("row %1 has more than %2 columns")
                        .arg(record.number)
                        .arg(kColumnCount);
                }
                const lxw_row_t r = static_cast<lxw_row_t>(record.number - 1);
                const double *cells = rows.cells.data() + record.first;
                for (int k = 0; k < record.count; ++k) {
                    const auto c = static_cast<lxw_col_t>(k);
                    if (record.header) {
                        check(worksheet_write_string(
                            sheet, r, c, texts[static_cast<size_t>(cells[k])].constData(),
                            centred));
                    } else if (std::isnan(cells[k])) {
                        check(worksheet_write_blank(sheet, r, c, centred));
                    } else {
                        check(
                            worksheet_write_number(sheet, r, c, cells[k], k == 0 ? date : centred));
                    }
                }
            }
        }
    }
    return error == LXW_NO_ERROR ? QString() : libraryError(error);
}

namespace {

// The target of a save as it stands: a file there to replace (its stat in
// old), none, or why a save would not go on (reason, with the system's error
// where it gave one).
struct TargetCheck {
    bool replacing = false;
    struct stat old {};
    int error = 0;
    QString reason;
};

TargetCheck checkTarget(const QByteArray &targetName) {
    TargetCheck check;
    check.replacing = ::stat(targetName.constData(), &check.old) == 0;
    if (!check.replacing) {
        if (errno != ENOENT) {
            check.error = errno;
            check.reason = systemErrorText(check.error);
        }
        return check;
    }
    if (S_ISDIR(check.old.st_mode)) {
        check.reason = QStringLiteral("this is a folder");
    } else if (!S_ISREG(check.old.st_mode)) {
        check.reason = QStringLiteral("this is not an ordinary file");
    } else {
        // A file we may not write is not replaced, although the folder would
        // let us rename another file over it.
        const int probe =
            ::open(targetName.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            check.error = errno;
            check.reason = QStringLiteral("the file may not be written (%1)")
                               .arg(systemErrorText(check.error));
        } else {
            ::close(probe);
        }
    }
    return check;
}

}  // namespace

SaveResult Workbook::save(const QString &target, const QString &temporary) const {
    SaveResult result;
    // reason: why, without the file's name ("File name too long").
    const auto fail = [&result, &target](SaveStatus status, const QString &reason) {
        result.status = status;
        result.reason = reason;
        result.error = QStringLiteral("%1: %2.").arg(shown(target), reason);
        return result;
    };
    const auto failWith = [&fail](int error, const QString &reason) {
        return fail(isDenial(error) ? SaveStatus::Denied : SaveStatus::Failed, reason);
    };
    if (target.isEmpty()) {
        result.reason = QStringLiteral("no file name was given");
        result.error = QStringLiteral("No file name was given.");
        return result;
    }
    const QByteArray targetName = QFile::encodeName(target);
    const QString folder = QFileInfo(target).absolutePath();

    // The target as it is: its mode for the new file, and whether we may write it.
    const TargetCheck checked = checkTarget(targetName);
    if (!checked.reason.isEmpty()) {
        return failWith(checked.error, checked.reason);
    }
    const bool replacing = checked.replacing;
    const struct stat &old = checked.old;

    // The temporary file, made by us so that its mode is right from the start:
    // a new file 0666 less the umask, a replacement the target's mode.
    const bool chosen = !temporary.isEmpty();
    FileHandle file;
    for (int attempt = 0; attempt < 8 && file.fd < 0; ++attempt) {
        result.temporary = chosen ? temporary : temporaryPathFor(target);
        file.fd = ::open(QFile::encodeName(result.temporary).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (file.fd < 0 && (errno != EEXIST || chosen)) {
            break;
        }
    }
    if (file.fd < 0) {
        const int error = errno;
        QString reason;
        if (error == ENOENT) {
            reason = QStringLiteral("the folder %1 does not exist").arg(shown(folder));
        } else if (error == EEXIST) {
            reason = QStringLiteral("the temporary name %1 is taken").arg(shown(result.temporary));
        } else {
            reason = QStringLiteral("no file can be made in its folder (%1)")
                         .arg(systemErrorText(error));
        }
        return failWith(error, reason);
    }
    const QByteArray temporaryName = QFile::encodeName(result.temporary);
    bool keep = false;
    const auto removeTemporary = qScopeGuard([&] {
        if (!keep) {
            ::unlink(temporaryName.constData());
        }
    });
    if (replacing) {
        if (::fchmod(file.fd, old.st_mode & 0777) != 0) {
            const int error = errno;
            return fail(SaveStatus::Failed,
                        QStringLiteral("its mode cannot be kept (%1)").arg(systemErrorText(error)));
        }
        // The group too, where we may (a shared folder's group, for instance).
        [[maybe_unused]] const int ignored = ::fchown(file.fd, static_cast<uid_t>(-1), old.st_gid);
    }

    // The workbook itself; the library writes the name we made.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(temporaryName.constData(), &options);
    if (book == nullptr) {
        return fail(SaveStatus::Failed, QStringLiteral("out of memory"));
    }
    const QString written = writeSheets(book);
    errno = 0;
    const lxw_error closed = workbook_close(book);  // assembles the file and frees the workbook
    const int closeErrno = errno;
    if (!written.isEmpty() || closed != LXW_NO_ERROR) {
        const bool denied = closed == LXW_ERROR_CREATING_XLSX_FILE && isDenial(closeErrno);
        // A file that could not be written gives the system's cause (a full
        // disk); anything else the library's words.
        const QString why = !written.isEmpty()                       ? written
                            : isFileError(closed) && closeErrno != 0 ? systemErrorText(closeErrno)
                                                                     : libraryError(closed);
        return fail(denied ? SaveStatus::Denied : SaveStatus::Failed,
                    QStringLiteral("writing failed (%1)").arg(why));
    }

    // The name must still be the file we made before it becomes the target.
    struct stat made {};
    struct stat named {};
    if (::fstat(file.fd, &made) != 0 || ::lstat(temporaryName.constData(), &named) != 0 ||
        made.st_dev != named.st_dev || made.st_ino != named.st_ino) {
        keep = true;  // not ours to delete
        return fail(SaveStatus::Failed,
                    QStringLiteral("the temporary file %1 was replaced meanwhile")
                        .arg(shown(result.temporary)));
    }
    if (::fsync(file.fd) != 0 || ::fstat(file.fd, &made) != 0) {
        const int error = errno;
        return fail(SaveStatus::Failed,
                    QStringLiteral("writing failed (%1)").arg(systemErrorText(error)));
    }
    if (::close(file.release()) != 0) {
        const int error = errno;
        return fail(SaveStatus::Failed,
                    QStringLiteral("writing failed (%1)").arg(systemErrorText(error)));
    }
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        return failWith(
            error, QStringLiteral("the file cannot be replaced (%1)").arg(systemErrorText(error)));
    }
    keep = true;  // it is the target now
    syncFolder(folder);
    result.status = SaveStatus::Saved;
    result.stamp = stampOf(made);
    return result;
}

QFuture<SaveResult> Workbook::saveCopy(const QString &target, const QString &temporary,
                                       ClockHold::Pace virtualPace) const {
    QFuture<SaveResult> future = QtConcurrent::run(
        [copy = *this, target, temporary] { return copy.save(target, temporary); });
    if (clockMode() == ClockMode::Virtual && QCoreApplication::instance() != nullptr) {
        // The save runs in real time on a worker: a virtual clock (tests)
        // is held, at the caller's pace, until its result is back on this
        // thread.
        auto *watcher = new QFutureWatcher<SaveResult>;
        auto *hold = new ClockHold(virtualPace);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, hold] {
            delete hold;
            watcher->deleteLater();
        });
        watcher->setFuture(future);
    }
    return future;
}

QString temporaryPathFor(const QString &target) {
    const QFileInfo info(target);
    // Kept well inside the longest name a folder entry may have, which the
    // file system counts in bytes: the target's name cut to 200 bytes, before
    // the character that would be cut in two.
    constexpr qsizetype kNameBytes = 200;
    QByteArray bytes = QFile::encodeName(info.fileName());
    if (bytes.size() > kNameBytes) {
        qsizetype end = kNameBytes;
        while (end > 0 && (static_cast<uchar>(bytes[end]) & 0xC0) == 0x80) {
            --end;  // a continuation byte: its character starts before
        }
        bytes.truncate(end);
    }
    const QString name = QFile::decodeName(bytes);
    const quint64 random = QRandomGenerator::global()->generate64();
    return info.absolutePath() + QStringLiteral("/.") + name + QLatin1Char('.') +
           QString::number(random & 0xffffffffffffULL, 36) + QStringLiteral(".tmp");
}

namespace {

// Why no new file can be made at path ("" when one can): one is made and
// deleted at once. A file that appears there meanwhile is someone's: fine.
QString creationRefusal(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return error == EEXIST ? QString() : systemErrorText(error);
    }
    ::close(fd);
    ::unlink(name.constData());
    return QString();
}

}  // namespace

QString saveRefusal(const QString &target) {
    if (target.isEmpty()) {
        return QStringLiteral("no file name was given");
    }
    // The target as a save takes it (a link counts as what it leads to).
    const TargetCheck checked = checkTarget(QFile::encodeName(target));
    if (!checked.reason.isEmpty()) {
        return checked.reason;
    }
    if (!checked.replacing) {
        if (const QString why = creationRefusal(target); !why.isEmpty()) {
            return why;
        }
    }
    return creationRefusal(temporaryPathFor(target));
}

bool literalFileExists(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        return false;
    }
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0) {
        return true;  // a dangling link still takes the name
    }
    return !S_ISDIR(st.st_mode);
}

bool removeLiteralFile(const QString &path) {
    if (!literalFileExists(path)) {
        return false;
    }
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

}  // namespace kestiva::platform
