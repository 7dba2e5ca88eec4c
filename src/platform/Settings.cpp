#include "platform/Settings.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestiva::platform {

namespace {

QString &folderStore() {
    static QString folder;
    return folder;
}

const QString kAccessSection = QStringLiteral("Access");

// A hand-written value with commas reads back as a list; the store holds text.
QString asText(const QVariant &value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

#ifdef Q_OS_UNIX
// Keeps every file created while it lives owner-only.
class OwnerOnlyUmask {
public:
    OwnerOnlyUmask() : old_(::umask(077)) {}
    ~OwnerOnlyUmask() { ::umask(old_); }
    OwnerOnlyUmask(const OwnerOnlyUmask &) = delete;
    OwnerOnlyUmask &operator=(const OwnerOnlyUmask &) = delete;

private:
    mode_t old_;
};

// Creates the file owner-only, or makes an existing one so, before anything
// secret goes into it.
bool makeOwnerOnly(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool modeOk = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return modeOk;
}
#else
struct OwnerOnlyUmask {};

bool makeOwnerOnly(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#endif

// A file is read only when it is a regular file: opening a FIFO blocks until
// someone writes into it, and a folder or a device holds no settings.
bool readable(const QString &path) {
    return fileState(path).kind == FileKind::Regular;
}

// True when group or others may read or write the file (its codes would be
// known to, or set by, other users).
bool othersMayUse(const QString &path) {
    const FileState state = fileState(path);
    return state.kind == FileKind::Regular && state.othersMayUse;
}

// The start-up's word on one of its files that is there but is not a
// regular file; empty otherwise. what: "settings file"; unused: what
// follows for the user.
QString notRegularProblem(const QString &what, const QString &path, const QString &unused) {
    if (!fileState(path).notRegular()) {
        return QString();
    }
    return QStringLiteral(
               "The %1 %2 is not a regular file, so %3. Remove it or put a regular "
               "file in its place.")
        .arg(what, QDir::toNativeSeparators(path), unused);
}

// The settings files whose dropped settings the user has been told of, each
// once a run: one not a regular file (by the start-up's box or by the first
// setting dropped), one that could not be written (by the first setting
// dropped).
struct ToldNotSaved {
    QString notRegular;
    QString notWritten;
};

ToldNotSaved &toldNotSaved() {
    static ToldNotSaved told;
    return told;
}

// Tells the user, once a run for the file (told: the file last told of this
// way), that a setting was dropped: not here, inside the write, which may run
// in a procedure, a tick or a wait for the meter, but once no work is on the
// stack.
// The text is made only then: finding a write's cause probes the folder.
void tellNotSaved(QString &told, const QString &path, const std::function<QString()> &text) {
    if (told == path) {
        return;
    }
    told = path;
    messageBoxWhenIdle(text(), Buttons::Ok, Icon::Exclamation);
}

#ifdef Q_OS_UNIX
// Makes the folder and those above it that are missing; 0, or the error of
// the step that failed (a file in the way: ENOTDIR).
int makeFolder(const QByteArray &folder) {
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makeFolder(folder.left(slash)); error != 0) {
            return error;
        }
    }
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) {
        return errno;
    }
    return 0;
}

// Why the store could not write the file, in the error of the first step a
// save takes that fails here: the file opened for writing, then a file made
// beside it (the store writes the new file there and renames it into place)
// and a block written into it. 0 when none fails now.
int whyNotWritten(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    if (fileState(path).kind == FileKind::Regular) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
    }
    QByteArray probe = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.settings-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    const QByteArray block(4096, '\n');
    for (qsizetype done = 0; done < block.size() && error == 0;) {
        const ssize_t n = ::write(fd, block.constData() + done, size_t(block.size() - done));
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            error = EIO;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}
#else
int makeFolder(const QByteArray &folder) {
    return QDir().mkpath(QFile::decodeName(folder)) ? 0 : -1;  // -1: the cause unknown
}

int whyNotWritten(const QString &) {
    return 0;
}
#endif

// What a dropped setting says of a settings file that could not be written;
// error: the system's cause, 0 (or below) when it gave none.
QString notWrittenProblem(const QString &path, int error) {
    const QString cause =
        error > 0 ? QStringLiteral(" (%1)").arg(systemErrorText(error)) : QString();
    return QStringLiteral(
               "The settings file %1 cannot be written%2, so the settings were not saved, nor "
               "will any be until it can. Check that the file and its folder may be written "
               "and that its disk has space.")
        .arg(QDir::toNativeSeparators(path), cause);
}

// What the start-up or a dropped setting says of a settings file that is not
// a regular file; unused: what follows for the user.
QString settingsProblem(const QString &path, const QString &unused) {
    return notRegularProblem(QStringLiteral("settings file"), path, unused);
}

}  // namespace

QString Settings::applicationName() {
    if (QCoreApplication::instance() != nullptr) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QStringLiteral("kestiva");
}

QString Settings::folder() {
    if (!folderStore().isEmpty()) {
        return folderStore();
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + applicationName();
}

void Settings::setFolder(const QString &folder) {
    folderStore() = folder;
}

QString Settings::folderOverride() {
    return folderStore();
}

QString Settings::filePath() {
    return folder() + QLatin1Char('/') + applicationName() + QStringLiteral(".ini");
}

QString Settings::get(const QString &section, const QString &key, const QString &defaultValue) {
    const QString path = filePath();
    if (!readable(path)) {
        return defaultValue;  // missing, or not a file to open
    }
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(section);
    const QVariant value = store.value(key);
    if (!value.isValid()) {
        return defaultValue;
    }
    return asText(value);
}

double Settings::getNumber(const QString &section, const QString &key, double defaultValue,
                           double min, double max) {
    const std::optional<double> value = parseLeadingNumber(get(section, key));
    if (!value || !std::isfinite(*value) || *value < min || *value > max) {
        return defaultValue;
    }
    return *value;
}

int Settings::getInt(const QString &section, const QString &key, int defaultValue, int min,
                     int max) {
    // Whole bounds keep the rounded number inside them.
    return static_cast<int>(std::lround(getNumber(section, key, defaultValue, min, max)));
}

void Settings::set(const QString &section, const QString &key, const QString &value) {
    const QString path = filePath();
    if (fileState(path).notRegular()) {
        // Neither read nor replaced. The user hears of it once: the first
        // setting dropped says so, unless the start-up has.
        tellNotSaved(toldNotSaved().notRegular, path, [&path] {
            return settingsProblem(path, QStringLiteral("the settings were not saved, nor "
                                                        "will any be while it is there"));
        });
        return;
    }
    if (const int error = makeFolder(QFile::encodeName(folder())); error != 0) {
        tellNotSaved(toldNotSaved().notWritten, path,
                     [&path, error] { return notWrittenProblem(path, error); });
        return;
    }
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(section);
    store.setValue(key, value);
    store.endGroup();
    store.sync();
    if (store.status() == QSettings::AccessError) {
        tellNotSaved(toldNotSaved().notWritten, path,
                     [&path] { return notWrittenProblem(path, whyNotWritten(path)); });
    }
}

QString accessFilePath() {
    return Settings::folder() + QStringLiteral("/access.ini");
}

AccessCodes readAccessCodes(const QString &path) {
    AccessCodes codes;
    if (const FileState state = fileState(path);
        state.kind != FileKind::Regular || state.othersMayUse) {
        return codes;
    }
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(kAccessSection);
    codes.factoryAccessCode = asText(store.value(QStringLiteral("FactoryAccessCode")));
    codes.defaultUserPassword = asText(store.value(QStringLiteral("DefaultUserPassword")));
    codes.fieldServiceCode = asText(store.value(QStringLiteral("FieldServiceCode")));
    codes.certificateSheetPassword =
        asText(store.value(QStringLiteral("CertificateSheetPassword")));
    return codes;
}

QString settingsFileProblem(const QString &path) {
    return settingsProblem(path, QStringLiteral("the program does not read its settings from it "
                                                "nor save any there"));
}

QString accessFileProblem(const QString &path) {
    if (const QString problem = notRegularProblem(QStringLiteral("access file"), path,
                                                  QStringLiteral("its codes are not used"));
        !problem.isEmpty()) {
        return problem;
    }
    if (!othersMayUse(path)) {
        return QString();
    }
    const QString name = QDir::toNativeSeparators(path);
    return QStringLiteral(
               "The access file %1 can be read or written by other users, so its "
               "codes are not used. Make it readable by its owner only, for example "
               "with chmod 600 %1.")
        .arg(name);
}

QString startUpFileProblems() {
    QStringList problems;
    const QString settings = settingsFileProblem();
    if (!settings.isEmpty()) {
        problems << settings;
        toldNotSaved().notRegular = Settings::filePath();  // the start-up's box says it
    }
    if (const QString access = accessFileProblem(); !access.isEmpty()) {
        problems << access;
    }
    return problems.join(QStringLiteral("\r\r"));
}

bool writeAccessCodes(const AccessCodes &codes, const QString &path) {
    if (fileState(path).notRegular()) {
        return false;  // not a file to write codes into
    }
    [[maybe_unused]] OwnerOnlyUmask umaskGuard;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        return false;
    }
    // The store's atomic save keeps the permissions of the file it replaces.
    if (!makeOwnerOnly(path)) {
        return false;
    }
    {
        QSettings store(path, QSettings::IniFormat);
        store.remove(kAccessSection);
        store.beginGroup(kAccessSection);
        store.setValue(QStringLiteral("FactoryAccessCode"), codes.factoryAccessCode);
        store.setValue(QStringLiteral("DefaultUserPassword"), codes.defaultUserPassword);
        store.setValue(QStringLiteral("FieldServiceCode"), codes.fieldServiceCode);
        store.setValue(QStringLiteral("CertificateSheetPassword"), codes.certificateSheetPassword);
        store.endGroup();
        store.sync();
        if (store.status() != QSettings::NoError) {
            return false;
        }
    }
    return makeOwnerOnly(path);
}

AccessCodes accessCodes() {
    return readAccessCodes(accessFilePath());
}

bool codeMatches(const QString &typed, const QString &code) {
    return !code.isEmpty() && typed == code;
}

}  // namespace kestiva::platform
