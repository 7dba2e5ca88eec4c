/*
 * Platform helpers for paths and files: Windows-style defaults mapped under the home folder,
 * folder creation that makes the missing levels owner-only, a stat-based look at what stands at a
 * path, and the per-user data folder. The data folder's override is held in one function-local
 * string; setDataFolder writes it and dataFolder reads it at each call. dataFolder also creates
 * its folder through createFoldersOf on every call.
 */
#include "platform/Paths.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestiva::platform {

QString systemErrorText(int error) {
    // strerror itself is not safe on a worker thread.
    char buffer[256] = {};
    // The GNU form is used, so the returned pointer is read, not buffer: the text may be fixed
    // library text rather than a copy in buffer.
    const char *text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

QString userName() {
#ifdef Q_OS_UNIX
    // The password entry for the real user id comes first; USER is read only when there is no
    // entry or its name is empty.
    if (const passwd *entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name) {
        const QString name = QString::fromLocal8Bit(entry->pw_name);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString mapDefaultPath(const QString &windowsDefault) {
#ifdef Q_OS_WIN
    return windowsDefault;
#else
    QString path = windowsDefault;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1String("c:/"), Qt::CaseInsensitive)) {
        return path;
    }
    QString rest = path.mid(3);
    const QString users = QStringLiteral("users");
    const auto startsWithFolder = [](const QString &text, const QString &folder) {
        return text.startsWith(folder, Qt::CaseInsensitive) &&
               (text.size() == folder.size() || text.at(folder.size()) == QLatin1Char('/'));
    };
    if (startsWithFolder(rest, users)) {
        rest = rest.mid(users.size() + 1);
        const QString name = userName();
        if (!name.isEmpty() && startsWithFolder(rest, name)) {
            rest = rest.mid(name.size() + 1);
        }
    }
    QString home = QDir::homePath();
    if (!home.endsWith(QLatin1Char('/'))) {
        home += QLatin1Char('/');
    }
    return home + rest;
#endif
}

bool isRelativePath(const QString &path) {
    return path.isEmpty() || QDir::isRelativePath(path);
}

bool folderExists(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool createFolder(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    if (!folderExists(path)) {
        // The mkdir result is not used: success is judged by the folder existing afterwards, so a
        // folder made meanwhile by another writer also counts.
        QDir().mkdir(path);
    }
    return folderExists(path);
}

bool createFoldersOf(const QString &filePath) {
    if (filePath.isEmpty()) {
        return false;
    }
    const QString folder = QFileInfo(filePath).absolutePath();
    QStringList missing;  // outermost first
    // Climbs until a path exists. At the root, absolutePath returns the same path, and that ends
    // the climb.
    for (QString at = folder; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) {
            break;
        }
        at = up;
    }
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &dir : missing) {
        // Another writer may make the same folder meanwhile; that is fine.
        if (!QDir().mkdir(dir, ownerOnly) && !folderExists(dir)) {
            return false;
        }
    }
    return folderExists(folder);
}

QString driveOfPath(const QString &path) {
#ifdef Q_OS_WIN
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) {
        return path.left(2);
    }
    return QString();
#else
    return QDir::isAbsolutePath(path) ? QStringLiteral("/") : QString();
#endif
}

FileState fileState(const QString &path) {
    FileState state;
#ifdef Q_OS_UNIX
    struct stat st {};
    // stat follows a link, so a dangling link fails here and reads as Missing, as does any path
    // stat cannot look at.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return state;
    }
    if (S_ISREG(st.st_mode)) {
        state.kind = FileKind::Regular;
    } else if (S_ISDIR(st.st_mode)) {
        state.kind = FileKind::Folder;
    } else if (S_ISFIFO(st.st_mode)) {
        state.kind = FileKind::Fifo;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        state.kind = FileKind::Device;
    } else {
        state.kind = FileKind::Other;
    }
    // 077 holds the group and other permission bits; any one of them set counts.
    state.othersMayUse = (st.st_mode & 077) != 0;
#else
    // Here only regular files and folders are told apart, and othersMayUse stays false.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return state;
    }
    state.kind = info.isFile()  ? FileKind::Regular
                 : info.isDir() ? FileKind::Folder
                                : FileKind::Other;
#endif
    return state;
}

namespace {

QString &dataFolderStore() {
    static QString folder;
    return folder;
}

}  // namespace

QString dataFolder() {
    // A copy, so filling in the default does not store it, and a later setDataFolder or
    // application name still takes effect.
    QString folder = dataFolderStore();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QLatin1Char('/') + Settings::applicationName();
    }
    // createFoldersOf makes the folders of a file; a name inside gives the folder itself.
    createFoldersOf(folder + QStringLiteral("/-"));
    return folder;
}

void setDataFolder(const QString &folder) {
    dataFolderStore() = folder;
}

QString dataFolderOverride() {
    return dataFolderStore();
}

}  // namespace kestiva::platform
