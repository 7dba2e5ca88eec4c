/*
 * Checks and prepares folders for file paths. CreateFolderPath makes each missing level of an
 * absolute path and returns a FolderResult code. writeTestFile proves a folder writable by
 * creating, writing and deleting a file in it. CheckFileFolder offers to create a missing folder
 * and then runs the write test, with message boxes on failure; FolderWritable runs the write test
 * alone, without asking or creating.
 */
#include "shared/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"

namespace kestiva::shared {

namespace {

// The folder part of a path: up to and including its last "/"; empty when the
// path has none.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace

bool writeTestFile(const QString &dir, const QString &name, const QByteArray &content) {
    const QDir folder(dir);
    const QString target = folder.filePath(name);
    if (!QFileInfo::exists(target)) {
        QFile file(target);
        // NewOnly makes the open fail if the file has appeared since the check, so an existing
        // file is never overwritten or deleted.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const bool written = file.write(content) == content.size();
            file.close();
            const bool found = QFileInfo::exists(target);
            const bool removed = file.remove();
            // The test passes only when the whole content was written, the file was seen on disk
            // and it could be removed again.
            return written && found && removed;
        }
        // The open failed and the name is still free: the folder is taken as not writable.
        if (!QFileInfo::exists(target)) {
            return false;  // not writable
        }
        // Someone created it just now: fall through to a name of our own.
    }
    const QFileInfo info(name);
    // A name of the same shape that cannot clash: "junk.txt" becomes "junk_" plus six random
    // characters plus ".txt", leaving the existing file alone.
    QTemporaryFile file(
        folder.filePath(info.completeBaseName() + QStringLiteral("_XXXXXX.") + info.suffix()));
    // The file is also deleted when the object is destroyed, including on the early return below.
    file.setAutoRemove(true);
    if (!file.open()) {
        return false;
    }
    const bool written = file.write(content) == content.size() && file.flush();
    const QString path = file.fileName();
    file.close();
    const bool found = QFileInfo::exists(path);
    const bool removed = file.remove();
    return written && found && removed;
}

int CreateFolderPath(const QString &path) {
    QString p = QDir::fromNativeSeparators(path);

    // A path that cannot even be examined.
    if (p.contains(QChar(u'\0'))) {
        return FolderResult::BadPath;
    }
    std::error_code ec;
    // A missing path is fine, since the folder may be created; any other failure to examine it is
    // BadPath.
    const auto status = std::filesystem::status(QFile::encodeName(p).toStdString(), ec);
    if (ec && status.type() != std::filesystem::file_type::not_found) {
        return FolderResult::BadPath;
    }

    if (platform::isRelativePath(p)) {
        return FolderResult::Relative;
    }
    if (platform::folderExists(p)) {
        return FolderResult::Done;
    }
    // Drops one trailing slash so the last part is the final folder name: "C:/data/" becomes
    // "C:/data".
    if (p.size() > 1 && p.endsWith(u'/')) {
        p.chop(1);
    }
    const QString last = p.mid(p.lastIndexOf(u'/') + 1);
    // A dot after the first character marks a file name: "run.v2" is refused, while ".cache" is
    // accepted because the search starts at index 1.
    if (last.indexOf(u'.', 1) > 0) {
        return FolderResult::LooksLikeFile;
    }

    const QString root = platform::driveOfPath(p);
    // The path must begin with its drive root for the levels below to be built from it.
    if (root.isEmpty() || !p.startsWith(root)) {
        return FolderResult::NoDrive;
    }
    QString current = root;
    // Levels are made one at a time: root R and path R + "a/b" give R + "a", then R + "a/b". The
    // first failure returns CreateFailed and keeps the levels already made.
    const QStringList parts = p.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // The separator is added only when the root does not already end in one.
        if (!current.endsWith(u'/')) {
            current += u'/';
        }
        current += part;
        if (!platform::folderExists(current) && !platform::createFolder(current)) {
            return FolderResult::CreateFailed;
        }
    }
    return FolderResult::Done;
}

bool CheckFileFolder(const QString &filePath) {
    const QString folder = folderOf(QDir::fromNativeSeparators(filePath));
    // A path with no folder part is tested in the current folder.
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!platform::folderExists(dir)) {
        if (platform::messageBox(QStringLiteral("Directory Does Dot Exist, Create a new one?"),
                                 platform::Buttons::YesNo) != platform::Answer::Yes) {
            return false;
        }
        const int code = CreateFolderPath(folder);
        if (code != FolderResult::Done) {
            platform::messageBox(QStringLiteral("Error in Creating Folder, Err =") +
                                 formatNumber(code, QStringLiteral("0000")));
            return false;
        }
    }
    if (writeTestFile(dir, QStringLiteral("junk.txt"), QByteArrayLiteral("\"Write Data\"\r\n"))) {
        return true;
    }
    platform::messageBox(QStringLiteral("Error Creating Test File in Folder:") + folder +
                             QStringLiteral(".\r Please Change Filename or Folder."),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Error"));
    return false;
}

bool FolderWritable(const QString &path) {
    const QString folder = folderOf(QDir::fromNativeSeparators(path));
    // Empty content: only creating and deleting the file are tested.
    return writeTestFile(folder.isEmpty() ? QStringLiteral(".") : folder,
                         QStringLiteral("DummyFile.txt"), QByteArray());
}

QString userDocumentsPath(const QString &fileName) {
    return platform::mapDefaultPath(QStringLiteral("c:\\users\\") + platform::userName() +
                                    QStringLiteral("\\Documents\\") + fileName);
}

}  // namespace kestiva::shared
