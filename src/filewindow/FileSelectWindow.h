#pragma once
// The program's own file window: the user types a file name (or a whole path)
// or picks a drive, a folder and a file; SelectFilename shows the window and
// waits, pumping events, until it is left with "OK" or "Exit".
//
// Paths use "/" as separator. The window is made on first use and afterwards
// only hidden, so it keeps its drive, folder and name box between uses.

#include <QListWidget>
#include <QString>

#include "ui/PushCheckButton.h"
#include "ui/TopLevelWindow.h"

class QComboBox;

namespace kestiva::filewindow {

// The folder list: the folders from the root down to the current folder,
// then the current folder's subfolders (indented one step deeper). Activating
// an entry (double click or Enter) opens it.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    QString path() const { return path_; }  // absolute, without trailing "/" (except the root)
    // Opens an existing folder; false (and no change) when it cannot be shown.
    bool setPath(const QString &folder);

signals:
    void pathChanged(const QString &path);

private:
    void fill();
    QString path_;
};

// The chosen path of an "OK": the folder, "/" and the name box's text, or the
// name alone when it is an absolute path; the second "/" of the first doubled
// "/" is removed. Not legal when neither the name nor the folder is absolute.
struct OkPath {
    QString path;
    bool legal = false;
};
OkPath okPathFor(const QString &folder, const QString &name);

class Form_file_select : public ui::TopLevelWindow {
    Q_OBJECT
public:
    explicit Form_file_select(QWidget *parent = nullptr);

    QString defaultFilename;  // the default of the current use
    QString outputFilename;   // the chosen path

    QComboBox *textFilename;  // editable; its list stays empty
    QComboBox *Drive1;        // the roots of the mounted volumes
    FolderList *DirListBox;
    QListWidget *FileListBox;  // the files of the folder
    ui::PushCheckButton *Check_Cancel;
    ui::PushCheckButton *Check_Ok;

    // The drives the window offers.
    static QStringList driveRoots();

protected:
    // The close box counts as "Exit"; the window is only hidden.
    void closeBox(QCloseEvent *event) override;

private:
    void onDriveChanged(int index);
    void onFolderChanged(const QString &folder);
    void onExit();
    void onOk();
    void syncDrive(const QString &folder);
};

// The one file window, made on first use.
Form_file_select &fileSelectWindow();

// Asks the prompt service first (PromptService::chooseFile): a path it gives
// is returned as an "OK" with that path would, its "Exit" as the window's
// would, both without showing the window. Otherwise:
// shows the file window and waits until it is hidden. A non-empty default
// becomes defaultFilename, its last "/"-separated part goes into the name box
// and the folder before it (when it exists) into the folder list. Returns
// outputFilename when the window was left with "OK" (FileSelectResult 2),
// otherwise "". Leaving the window sets FileSelectResult: 1 "Exit" (and the
// close box), 2 "OK".
QString SelectFilename(const QString &defaultPath);

}  // namespace kestiva::filewindow
