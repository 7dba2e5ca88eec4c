/*
 * Builds and runs a filename chooser with an editable name box, a drive list, a folder list with
 * its file list, and Exit and OK buttons. Picking a drive moves the folder list to that drive's
 * root. A folder change refills the file list and realigns the drive list, and clicking a file
 * copies its name into the name box. OK, Exit and the close box (treated as Exit) set the shared
 * FileSelectResult and outputFilename, then hide the window. SelectFilename first offers the
 * choice to the platform prompts; only when they do not handle it does it show the one shared
 * window and pump events until the window is hidden or gone.
 */
#include "filewindow/FileSelectWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>

#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "shared/SharedState.h"
#include "ui/TextFit.h"

namespace kestiva::filewindow {

namespace {

// The window as designed: 8790 x 5355 twips at 15 twips a pixel.
constexpr int kWidth = 586;
constexpr int kHeight = 357;

// Values written to the shared FileSelectResult flag; SelectFilename returns a name only for
// kOkResult.
constexpr int kExitResult = 1;
constexpr int kOkResult = 2;

}  // namespace

// ---- The window ----

FileSelectWindow::FileSelectWindow(QWidget *parent)
    : ui::TopLevelWindow(QString(), parent),
      textFilename(new QComboBox(this)),
      Drive1(new QComboBox(this)),
      DirListBox(new FolderList(this)),
      FileListBox(new QListWidget(this)),
      Check_Cancel(new ui::PushCheckButton(QStringLiteral("Exit"), this)),
      Check_Ok(new ui::PushCheckButton(QStringLiteral("OK"), this)) {
    setFixedBorder(false);
    setWindowTitle(QStringLiteral("Enter or Select Filename"));
    setFixedSize(kWidth, kHeight);

    textFilename->setObjectName(QStringLiteral("textFilename"));
    textFilename->setEditable(true);
    // NoInsert keeps typed names out of the drop-down list; the name is read from currentText at
    // OK.
    textFilename->setInsertPolicy(QComboBox::NoInsert);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->addItems(FolderListing::driveRoots());
    DirListBox->setObjectName(QStringLiteral("DirListBox"));
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    Check_Cancel->setObjectName(QStringLiteral("Check_Cancel"));
    Check_Ok->setObjectName(QStringLiteral("Check_Ok"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(textFilename, 0, 0, 1, 2);
    grid->addWidget(Drive1, 1, 0, 1, 2);
    grid->addWidget(DirListBox, 2, 0);
    grid->addWidget(FileListBox, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Check_Cancel);
    buttons->addWidget(Check_Ok);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Connected after the drive list is filled, so adding its items does not move the folder list.
    connect(Drive1, &QComboBox::currentIndexChanged, this, &FileSelectWindow::onDriveChanged);
    connect(DirListBox, &FolderList::pathChanged, this, &FileSelectWindow::onFolderChanged);
    connect(FileListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { textFilename->setEditText(item->text()); });
    // OK and Exit answer the file choice that waits for them: never held.
    Check_Cancel->setNeverHeld(true);
    Check_Ok->setNeverHeld(true);
    connect(Check_Cancel, &ui::PushCheckButton::activated, this, &FileSelectWindow::onExit);
    connect(Check_Ok, &ui::PushCheckButton::activated, this, &FileSelectWindow::onOk);

    // The load: the program's own folder, and the default name box text.
    DirListBox->setPath(QCoreApplication::applicationDirPath());
    textFilename->setEditText(platform::mapDefaultPath(QStringLiteral("c:\\veltrum\\kx4b\\")));

    ui::fitTexts(this);
    centreOnScreen();
}

void FileSelectWindow::onDriveChanged(int index) {
    if (index < 0) {
        return;
    }
    // A drive whose root cannot be shown leaves the folder where it was, and
    // the drive list goes back to the drive of that folder.
    if (!DirListBox->setPath(Drive1->itemText(index))) {
        syncDrive(DirListBox->path());
    }
}

void FileSelectWindow::onFolderChanged() {
    FileListBox->clear();
    FileListBox->addItems(DirListBox->listing().files());
    syncDrive(DirListBox->path());
}

// QSignalBlocker stops the index change from reaching onDriveChanged, which would move the folder
// list to that drive's root. Nothing changes when the drive is not in the list or is already
// selected.
void FileSelectWindow::syncDrive(const QString &folder) {
    const int index = Drive1->findText(FolderListing::driveOf(folder));
    if (index >= 0 && index != Drive1->currentIndex()) {
        const QSignalBlocker block(Drive1);
        Drive1->setCurrentIndex(index);
    }
}

void FileSelectWindow::onExit() {
    shared::flags().FileSelectResult = kExitResult;
    // On Exit the output name goes back to defaultFilename, though SelectFilename returns an empty
    // string for this result.
    outputFilename = defaultFilename;
    hide();
}

void FileSelectWindow::onOk() {
    // The result is set to OK even for an illegal name; the window then stays shown, so
    // SelectFilename keeps waiting until a legal OK or an Exit.
    shared::flags().FileSelectResult = kOkResult;
    const OkPath chosen = okPathFor(DirListBox->path(), textFilename->currentText());
    outputFilename = chosen.path;
    if (chosen.legal) {
        hide();
        return;
    }
    platform::messageBox(QStringLiteral("Illegal Filename (") + outputFilename +
                         QStringLiteral(" ), change Filename and try again"));
}

void FileSelectWindow::closeBox(QCloseEvent *event) {
    // Accepting the close hides the window, which ends SelectFilename's wait with the Exit result
    // just set.
    onExit();
    event->accept();
}

// ---- Use ----

namespace {

QPointer<FileSelectWindow> &windowPointer() {
    // The QPointer becomes null once the window is deleted, so fileSelectWindow builds a new one
    // on the next call.
    static QPointer<FileSelectWindow> window;
    return window;
}

void deleteWindow() {
    delete windowPointer().data();
}

}  // namespace

FileSelectWindow &fileSelectWindow() {
    QPointer<FileSelectWindow> &window = windowPointer();
    if (window.isNull()) {
        window = new FileSelectWindow;
        // Widgets must go before the application object does.
        qAddPostRoutine(deleteWindow);
    }
    return *window;
}

QString SelectFilename(const QString &defaultPath) {
    const platform::FileChoice choice = platform::prompts().chooseFile(defaultPath);
    switch (choice.kind) {
        case platform::FileChoice::Kind::Chosen:
            shared::flags().FileSelectResult = kOkResult;
            return choice.path;
        case platform::FileChoice::Kind::Exit:
            shared::flags().FileSelectResult = kExitResult;
            return QString();
        case platform::FileChoice::Kind::NotHandled:
            break;
    }

    FileSelectWindow &window = fileSelectWindow();
    window.show();
    window.raise();
    window.activateWindow();

    // An empty defaultPath leaves the name box, folder and defaultFilename from the previous use.
    // Otherwise the path is split at its last '/': "/data/run.csv" puts "run.csv" in the name box
    // and shows "/data/". With no slash, slash is -1, the whole path goes in the name box and the
    // folder stays.
    if (!defaultPath.isEmpty()) {
        window.defaultFilename = defaultPath;
        const qsizetype slash = defaultPath.lastIndexOf(QLatin1Char('/'));
        window.textFilename->setEditText(defaultPath.mid(slash + 1));
        if (slash >= 0) {
            // A folder that cannot be shown leaves the folder list where it was.
            window.DirListBox->setPath(defaultPath.left(slash + 1));
        }
    }

    // The guard keeps the wait and the result read valid if the window is deleted while events are
    // pumped; a deleted window returns an empty string.
    const QPointer<FileSelectWindow> guard(&window);
    platform::pumpUntil([&guard] { return guard.isNull() || !guard->isVisible(); });
    if (guard.isNull() || shared::flags().FileSelectResult != kOkResult) {
        return QString();
    }
    return guard->outputFilename;
}

}  // namespace kestiva::filewindow
