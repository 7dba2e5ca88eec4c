// Folder creation, the write tests before long operations, and captions.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/Prompts.h"
#include "shared/Captions.h"
#include "shared/Folders.h"
#include "support/ScriptedPrompts.h"

using namespace kestiva::shared;
using kestiva::test::Answer;
using kestiva::test::Buttons;
using kestiva::test::Icon;
using kestiva::test::ScriptedPrompts;

namespace {

// A folder that exists but where nobody, not even root, can create a file.
const QString kUnwritableFolder = QStringLiteral("/proc/");

// Returns true only when the file opens and every byte is written; the short-circuit skips the
// write if opening fails. The tests plant files with it and compare their content afterwards, to
// show the code under test left them alone.
bool writeFile(const QString &path, const QByteArray &content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// An unreadable or vanished file gives an empty array, so a content comparison fails cleanly
// instead of the test stopping.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden entries are listed but "." and ".." are not, so a leftover hidden scratch file would
// still show up when a before and after listing are compared.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// Each test function gets a fresh temporary folder from init, so files planted by one test never
// reach the next.
class FoldersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void createFolderPath_data();
    void createFolderPath();
    void createFolderPathCreatesEveryLevel();
    void checkFileFolderInExistingFolder_data();
    void checkFileFolderInExistingFolder();
    void checkFileFolderCreatesMissingFolder();
    void checkFileFolderRefused();
    void checkFileFolderCreationFails_data();
    void checkFileFolderCreationFails();
    void checkFileFolderUnwritable();
    void folderWritable_data();
    void folderWritable();
    void folderWritableFailsSilently();
    void captions();
    void userDocumentsPath();

private:
    // Held by pointer so init can replace it per test; replacing or destroying the QTemporaryDir
    // deletes the previous folder and everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString base_;  // the temporary folder, without trailing "/"
};

void FoldersTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    base_ = dir_->path();
}

// The expected codes group the rows: 0 when the folder exists or is made, 1 for a relative or
// empty path, 3 when a level cannot be made, 4 when a part holding a dot ends the path, 5 for a
// name that is too long or holds a NUL.
void FoldersTest::createFolderPath_data() {
    QTest::addColumn<QString>("path");  // "%1" stands for the temporary folder
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("createdAfter");

    QTest::newRow("existing") << "%1" << 0 << true;
    QTest::newRow("existing with slash") << "%1/" << 0 << true;
    QTest::newRow("one missing") << "%1/new" << 0 << true;
    QTest::newRow("hidden folder") << "%1/.kestiva" << 0 << true;
    QTest::newRow("doubled slashes") << "%1//a//b" << 0 << true;
    // A last part with a dot counts as a file name, so the call fails with 4 and "file.txt" is
    // never made as a folder.
    QTest::newRow("last part has a dot") << "%1/a/file.txt" << 4 << false;
    QTest::newRow("dot with slash") << "%1/a/v1.2/" << 4 << false;
    QTest::newRow("relative") << "some/relative/dir" << 1 << false;
    QTest::newRow("empty") << "" << 1 << false;
    // The test body writes "plainfile" before every row, so here a folder would have to be made
    // inside a regular file.
    QTest::newRow("a file in the way") << "%1/plainfile/sub" << 3 << false;
    QTest::newRow("cannot create") << "/proc/kestiva_test_folder/x" << 3 << false;
    // 300 characters is more than the 255-byte name limit of common Linux file systems.
    QTest::newRow("name too long") << "%1/" + QString(300, u'a') << 5 << false;
    QTest::newRow("nul character") << "%1/a" + QString(QChar(0)) + "b" << 5 << false;
}

void FoldersTest::createFolderPath() {
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(bool, createdAfter);

    // Written before every row so the "a file in the way" row has its obstacle, and so every row
    // can check afterwards that the file kept its content.
    QVERIFY(writeFile(base_ + "/plainfile", "mine"));
    // Only rows with "%1" are filled in; the relative, empty and /proc rows are passed exactly as
    // written.
    const QString full = path.contains(QLatin1String("%1")) ? path.arg(base_) : path;
    QCOMPARE(CreateFolderPath(full), code);
    // The empty and NUL rows skip the folder check, since neither names a path QFileInfo can look
    // up.
    if (!full.isEmpty() && !full.contains(QChar(0))) {
        QCOMPARE(QFileInfo(full).isDir(), createdAfter);
    }
    QCOMPARE(readFile(base_ + "/plainfile"), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(base_ + "/a/file.txt"));
}

// A trailing slash and three missing levels: one call has to make every level, and a second call
// on the now existing path must still report Done.
void FoldersTest::createFolderPathCreatesEveryLevel() {
    const QString path = base_ + "/one/two/three/";
    QCOMPARE(CreateFolderPath(path), int(FolderResult::Done));
    QVERIFY(QFileInfo(base_ + "/one").isDir());
    QVERIFY(QFileInfo(base_ + "/one/two").isDir());
    QVERIFY(QFileInfo(base_ + "/one/two/three").isDir());
    QCOMPARE(CreateFolderPath(path), int(FolderResult::Done));  // again: already there
}

void FoldersTest::checkFileFolderInExistingFolder_data() {
    QTest::addColumn<QString>("userFile");  // a file the user already has in the folder
    QTest::newRow("empty folder") << "";
    QTest::newRow("user's own junk.txt") << "junk.txt";
    QTest::newRow("user's junk_ file") << "junk_abc123.txt";
}

// The "before" listing includes the planted user file; equal listings afterwards mean the check
// removed whatever scratch file it wrote and touched nothing else.
void FoldersTest::checkFileFolderInExistingFolder() {
    QFETCH(QString, userFile);
    if (!userFile.isEmpty()) {
        QVERIFY(writeFile(base_ + "/" + userFile, "the user's data\r\n"));
    }
    const QStringList before = entries(base_);

    // ScriptedPrompts records every message box; an empty request list shows that an existing,
    // writable folder passes without asking anything.
    ScriptedPrompts prompts;
    QVERIFY(CheckFileFolder(base_ + "/log.txt"));
    QVERIFY(prompts.requests.isEmpty());
    QCOMPARE(entries(base_), before);  // the test file is gone again
    if (!userFile.isEmpty()) {
        QCOMPARE(readFile(base_ + "/" + userFile), QByteArray("the user's data\r\n"));
    }
}

// The folder is missing two levels deep; answering Yes creates it, but it stays empty: the named
// log file itself is never made.
void FoldersTest::checkFileFolderCreatesMissingFolder() {
    ScriptedPrompts prompts;
    prompts.expectMessage(Answer::Yes);
    const QString folder = base_ + "/logs/zero";
    QVERIFY(CheckFileFolder(folder + "/SEN_Q_log.txt"));
    QCOMPARE(prompts.remaining(), 0);
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].text,
             QStringLiteral("Directory Does Dot Exist, Create a new one?"));
    QCOMPARE(prompts.requests[0].buttons, Buttons::YesNo);
    QCOMPARE(prompts.requests[0].title, kestiva::platform::applicationTitle());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(entries(folder).isEmpty());
    QVERIFY(!QFileInfo::exists(folder + "/SEN_Q_log.txt"));
}

// Answering No makes the check return false at once, with no error box and no folder.
void FoldersTest::checkFileFolderRefused() {
    ScriptedPrompts prompts;
    prompts.expectMessage(Answer::No, QStringLiteral("Create a new one?"));
    QVERIFY(!CheckFileFolder(base_ + "/missing/log.txt"));
    QCOMPARE(prompts.requests.size(), 1);  // nothing more is shown
    QVERIFY(!QFileInfo::exists(base_ + "/missing"));
}

// The error codes in these messages match CreateFolderPath's codes above: the /proc row gave 3
// there and shows "Err =0003" here, and the dotted "v1.2" row gave 4 and shows "Err =0004".
void FoldersTest::checkFileFolderCreationFails_data() {
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("message");
    QTest::newRow("cannot create") << "/proc/kestiva_missing/log.txt"
                                   << "Error in Creating Folder, Err =0003";
    QTest::newRow("folder looks like a file") << "%1/v1.2/log.txt"
                                              << "Error in Creating Folder, Err =0004";
}

void FoldersTest::checkFileFolderCreationFails() {
    QFETCH(QString, filePath);
    QFETCH(QString, message);
    ScriptedPrompts prompts;
    // The first answer (Yes) agrees to create the folder; the second (Ok) dismisses the error box.
    // remaining() being 0 proves both boxes were shown.
    prompts.expectMessage(Answer::Yes).expectMessage(Answer::Ok);
    QVERIFY(
        !CheckFileFolder(filePath.contains(QLatin1String("%1")) ? filePath.arg(base_) : filePath));
    QCOMPARE(prompts.remaining(), 0);
    QCOMPARE(prompts.requests[1].text, message);
    QCOMPARE(prompts.requests[1].buttons, Buttons::Ok);
}

// /proc/ exists, so no create question is asked; the only box is the critical error, which quotes
// the folder part of the path.
void FoldersTest::checkFileFolderUnwritable() {
    ScriptedPrompts prompts;
    prompts.expectMessage(Answer::Ok);
    QVERIFY(!CheckFileFolder(kUnwritableFolder + "log.txt"));
    QCOMPARE(prompts.remaining(), 0);
    const auto &box = prompts.requests.at(0);
    QCOMPARE(box.text, QStringLiteral("Error Creating Test File in Folder:/proc/.\r"
                                      " Please Change Filename or Folder."));
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.icon, Icon::Critical);
    QCOMPARE(box.buttons, Buttons::Ok);
}

void FoldersTest::folderWritable_data() {
    QTest::addColumn<QString>("userFile");
    QTest::newRow("empty folder") << "";
    QTest::newRow("user's own DummyFile.txt") << "DummyFile.txt";
}

void FoldersTest::folderWritable() {
    QFETCH(QString, userFile);
    if (!userFile.isEmpty()) {
        QVERIFY(writeFile(base_ + "/" + userFile, "keep me"));
    }
    const QStringList before = entries(base_);
    ScriptedPrompts prompts;
    QVERIFY(FolderWritable(base_ + "/datalog.xls"));
    QVERIFY(prompts.requests.isEmpty());
    QCOMPARE(entries(base_), before);
    if (!userFile.isEmpty()) {
        QCOMPARE(readFile(base_ + "/" + userFile), QByteArray("keep me"));
    }
}

// Unlike CheckFileFolder, FolderWritable never prompts and never creates a missing folder: both an
// unwritable folder and a missing one just give false.
void FoldersTest::folderWritableFailsSilently() {
    ScriptedPrompts prompts;
    QVERIFY(!FolderWritable(kUnwritableFolder + "datalog.xls"));
    QVERIFY(!FolderWritable(base_ + "/missing/datalog.xls"));
    QVERIFY(prompts.requests.isEmpty());
    QVERIFY(!QFileInfo::exists(base_ + "/missing"));
}

void FoldersTest::captions() {
    // The title is restored before any QCOMPARE, because a failing QCOMPARE returns at once and
    // would leave the test title set for later tests.
    const QString saved = kestiva::platform::applicationTitle();
    kestiva::platform::setApplicationTitle(QStringLiteral("KX4 Meter Tool"));
    const QString caption = VersionCaption();
    kestiva::platform::setApplicationTitle(saved);

    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(KESTIVA_VERSION_MAJOR)
                                .arg(KESTIVA_VERSION_MINOR)
                                .arg(KESTIVA_VERSION_PATCH);
    // Three dot-separated numbers, none with a leading zero unless it is 0 itself.
    QVERIFY(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*)){2}$"))
                .match(versionNumbers())
                .hasMatch());
    QCOMPARE(versionNumbers(), version);
    QCOMPARE(caption, "KX4 Meter Tool v" + version);
    QCOMPARE(productVersionCaption(), "Kestiva " + version);
}

// The file name is joined to the home folder's Documents folder with single slashes.
void FoldersTest::userDocumentsPath() {
    QCOMPARE(kestiva::shared::userDocumentsPath(QStringLiteral("config.txt")),
             QDir::homePath() + QStringLiteral("/Documents/config.txt"));
}

QTEST_GUILESS_MAIN(FoldersTest)
#include "tst_folders.moc"
