#pragma once
// The file window's core (no widgets): the folder list of one folder (the
// folders from the root down to it, then its subfolders one step deeper,
// each entry's text indented two blanks a step, the folder's own entry the
// current one), the files of the folder, the drives (the roots of the
// mounted volumes) and the drive of a folder; and the path an "OK" chooses.
// Paths use "/" as separator.

#include <QList>
#include <QString>
#include <QStringList>

namespace kestiva::filewindow {

class FolderListing {
public:
    struct Entry {
        QString text;  // as the list shows it
        QString path;  // the folder it opens
    };

    // Absolute and clean, without trailing "/" (except the root); empty until
    // a folder was opened.
    QString path() const { return path_; }
    // Opens an existing, readable folder (true also when it is the folder
    // open now, which is left as it is); false and no change otherwise.
    bool setPath(const QString &folder);

    const QList<Entry> &entries() const { return entries_; }
    int currentEntry() const { return current_; }
    // The folder's files, by name with case ignored.
    QStringList files() const;

    // The drives the window offers: the roots of the mounted volumes that
    // are ready, sorted with case ignored; the root alone when there is none.
    static QStringList driveRoots();
    // The root of the volume that holds folder.
    static QString driveOf(const QString &folder);

private:
    QString path_;
    QList<Entry> entries_;
    int current_ = -1;
};

// The chosen path of an "OK": the folder, "/" and the name box's text, or the
// name alone when it is an absolute path; the second "/" of the first doubled
// "/" is removed. Not legal when neither the name nor the folder is absolute.
struct OkPath {
    QString path;
    bool legal = false;
};
OkPath okPathFor(const QString &folder, const QString &name);

}  // namespace kestiva::filewindow
