/*
 * Builds, without widgets, what the file window shows. setPath cleans and opens a folder and
 * rebuilds its entry list, and files lists the opened folder. driveRoots and driveOf map volumes
 * to their roots, and okPathFor joins folder and name for an "OK".
 */
#include "filewindow/FolderListing.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace kestiva::filewindow {

namespace {

QString indented(int depth, const QString &name) {
    return QString(depth * 2, QLatin1Char(' ')) + name;
}

}  // namespace

bool FolderListing::setPath(const QString &folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        return false;
    }
    // Comparing the cleaned absolute form makes "/usr/./lib" and "/usr/lib/" count as the folder
    // already open, so its entries stay untouched.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (clean == path_) {
        return true;
    }
    path_ = clean;
    entries_.clear();
    // The chain from the root down to the folder.
    QStringList chain;
    QDir dir(path_);
    chain.prepend(dir.absolutePath());
    // cdUp fails at the root, so the chain starts with the root: for /usr/lib it holds /, /usr and
    // /usr/lib at depths 0, 1 and 2.
    while (dir.cdUp()) {
        chain.prepend(dir.absolutePath());
    }
    int depth = 0;
    for (const QString &step : chain) {
        // The root's fileName is empty, so its whole path serves as its text.
        const QString name = QDir(step).isRoot() ? step : QFileInfo(step).fileName();
        entries_.append({indented(depth, name), step});
        ++depth;
    }
    // The last chain entry is the opened folder; its subfolders follow one depth deeper than it.
    current_ = int(entries_.size()) - 1;
    const QDir here(path_);
    for (const QString &name :
         here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        entries_.append({indented(depth, name), here.filePath(name)});
    }
    return true;
}

QStringList FolderListing::files() const {
    return path_.isEmpty() ? QStringList()
                           : QDir(path_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList FolderListing::driveRoots() {
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) {
            continue;
        }
        const QString root = volume.rootPath();
        if (QFileInfo(root).isDir() && !roots.contains(root)) {
            roots << root;
        }
    }
    if (roots.isEmpty()) {
        roots << QDir::rootPath();
    }
    roots.sort(Qt::CaseInsensitive);
    return roots;
}

QString FolderListing::driveOf(const QString &folder) {
    return QStorageInfo(folder).rootPath();
}

OkPath okPathFor(const QString &folder, const QString &name) {
    OkPath result;
    if (QDir::isAbsolutePath(name)) {
        // A whole path typed into the name box replaces the folder.
        result.path = name;
        result.legal = true;
    } else {
        result.path = folder + QLatin1Char('/') + name;
        result.legal = !folder.isEmpty() && QDir::isAbsolutePath(folder);
    }
    // The root folder followed by "/" gives one "/".
    const qsizetype doubled = result.path.indexOf(QLatin1String("//"));
    // Only the first doubled slash is reduced: folder "/" and name "a" join to "//a", which
    // becomes "/a".
    if (doubled >= 0) {
        result.path.remove(doubled + 1, 1);
    }
    return result;
}

}  // namespace kestiva::filewindow
