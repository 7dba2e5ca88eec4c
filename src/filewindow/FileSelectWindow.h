#pragma once
// The program's own file window: the user types a file name (or a whole path)
// or picks a drive, a folder and a file; SelectFilename shows the window and
// waits, pumping events, until it is left with "OK" or "Exit".
//
// Paths use "/" as separator. The window is made on first use and afterwards
// only hidden, so it keeps its drive, folder and name box between uses.

#include <QString>

#include "filewindow/FolderList.h"
#include "ui/PushCheckButton.h"
#include "ui/TopLevelWindow.h"

class QComboBox;
class QListWidget;

namespace kestiva::filewindow {

class FileSelectWindow : public ui::TopLevelWindow {
    Q_OBJECT
public:
    explicit FileSelectWindow(QWidget *parent = nullptr);

    QString defaultFilename;  // the default of the current use
    QString outputFilename;   // the chosen path

    QComboBox *textFilename;  // editable; its list stays empty
    QComboBox *Drive1;        // the roots of the mounted volumes
    FolderList *DirListBox;
    QListWidget *FileListBox;  // the files of the folder
    ui::PushCheckButton *Check_Cancel;
    ui::PushCheckButton *Check_Ok;

protected:
    // The close box counts as "Exit"; the window is only hidden.
    void closeBox(QCloseEvent *event) override;

private:
    void onDriveChanged(int index);
    void onFolderChanged();
    void onExit();
    void onOk();
    void syncDrive(const QString &folder);
};

// The one file window, made on first use.
FileSelectWindow &fileSelectWindow();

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
