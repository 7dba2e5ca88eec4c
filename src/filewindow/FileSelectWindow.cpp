#include "filewindow/FileSelectWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStorageInfo>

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

constexpr int kExitResult = 1;
constexpr int kOkResult = 2;

QString cleanFolder(const QString &folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

}  // namespace

// ---- FolderList ----

FolderList::FolderList(QWidget *parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setPath(item->data(Qt::UserRole).toString()); });
}

bool FolderList::setPath(const QString &folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        return false;
    }
    const QString clean = cleanFolder(folder);
    if (clean == path_) {
        return true;
    }
    path_ = clean;
    fill();
    emit pathChanged(path_);
    return true;
}

void FolderList::fill() {
    clear();
    // The chain from the root down to the folder.
    QStringList chain;
    QDir dir(path_);
    chain.prepend(dir.absolutePath());
    while (dir.cdUp()) {
        chain.prepend(dir.absolutePath());
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &folder : chain) {
        const QString name = QDir(folder).isRoot() ? folder : QFileInfo(folder).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, folder);
        current = item;
        ++depth;
    }
    const QStringList subfolders =
        QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : subfolders) {
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, QDir(path_).filePath(name));
    }
    setCurrentItem(current);
}

// ---- OK path ----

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
    if (doubled >= 0) {
        result.path.remove(doubled + 1, 1);
    }
    return result;
}

// ---- The window ----

QStringList Form_file_select::driveRoots() {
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

Form_file_select::Form_file_select(QWidget *parent)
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
    textFilename->setInsertPolicy(QComboBox::NoInsert);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->addItems(driveRoots());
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

    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form_file_select::onDriveChanged);
    connect(DirListBox, &FolderList::pathChanged, this, &Form_file_select::onFolderChanged);
    connect(FileListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { textFilename->setEditText(item->text()); });
    // OK and Exit answer the file choice that waits for them: never held.
    Check_Cancel->setAnswersWait(true);
    Check_Ok->setAnswersWait(true);
    connect(Check_Cancel, &ui::PushCheckButton::activated, this, &Form_file_select::onExit);
    connect(Check_Ok, &ui::PushCheckButton::activated, this, &Form_file_select::onOk);

    // The load: the program's own folder, and the default name box text.
    DirListBox->setPath(QCoreApplication::applicationDirPath());
    textFilename->setEditText(platform::mapDefaultPath(QStringLiteral("c:\\veltrum\\kx4b\\")));

    ui::fitTexts(this);
    centreOnScreen();
}

void Form_file_select::onDriveChanged(int index) {
    if (index < 0) {
        return;
    }
    // A drive whose root cannot be shown leaves the folder where it was, and
    // the drive list goes back to the drive of that folder.
    if (!DirListBox->setPath(Drive1->itemText(index))) {
        syncDrive(DirListBox->path());
    }
}

void Form_file_select::onFolderChanged(const QString &folder) {
    FileListBox->clear();
    FileListBox->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
    syncDrive(folder);
}

void Form_file_select::syncDrive(const QString &folder) {
    const int index = Drive1->findText(QStorageInfo(folder).rootPath());
    if (index >= 0 && index != Drive1->currentIndex()) {
        const QSignalBlocker block(Drive1);
        Drive1->setCurrentIndex(index);
    }
}

void Form_file_select::onExit() {
    shared::flags().FileSelectResult = kExitResult;
    outputFilename = defaultFilename;
    hide();
}

void Form_file_select::onOk() {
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

void Form_file_select::closeBox(QCloseEvent *event) {
    onExit();
    event->accept();
}

// ---- Use ----

namespace {

QPointer<Form_file_select> &windowPointer() {
    static QPointer<Form_file_select> window;
    return window;
}

void deleteWindow() {
    delete windowPointer().data();
}

}  // namespace

Form_file_select &fileSelectWindow() {
    QPointer<Form_file_select> &window = windowPointer();
    if (window.isNull()) {
        window = new Form_file_select;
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

    Form_file_select &window = fileSelectWindow();
    window.show();
    window.raise();
    window.activateWindow();

    if (!defaultPath.isEmpty()) {
        window.defaultFilename = defaultPath;
        const qsizetype slash = defaultPath.lastIndexOf(QLatin1Char('/'));
        window.textFilename->setEditText(defaultPath.mid(slash + 1));
        if (slash >= 0) {
            // A folder that cannot be shown leaves the folder list where it was.
            window.DirListBox->setPath(defaultPath.left(slash + 1));
        }
    }

    const QPointer<Form_file_select> guard(&window);
    platform::pumpUntil([&guard] { return guard.isNull() || !guard->isVisible(); });
    if (guard.isNull() || shared::flags().FileSelectResult != kOkResult) {
        return QString();
    }
    return guard->outputFilename;
}

}  // namespace kestiva::filewindow
