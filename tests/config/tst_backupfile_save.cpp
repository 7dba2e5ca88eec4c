// The user configuration window's save of the configuration backup file,
// through its core against the meter emulator, with the page refresh
// running: the file's bytes, replies without a number, the setting, the
// questions that end it, the missing folder, a file that cannot be written,
// the old file kept unless the new one is complete, owner-only files, a
// close and a second operation meanwhile, and a path that holds no regular
// file.

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "ConfigTestSupport.h"
#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "config/backupfile/BackupLines.h"
#include "config/backupfile/BackupOperations.h"
#include "filewindow/FileSelectWindow.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "shared/Folders.h"
#include "shared/SettingsKeys.h"
#include "support/FileAccess.h"

using namespace kestiva;
using namespace kestiva::config;
using test::Answer;
using Placed = test::PlacedFile::Kind;

namespace {

int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

class BackupSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesEveryListedParameter();
    void replyWithoutANumber_data();
    void replyWithoutANumber();
    void exitOrCancelWriteNothing_data();
    void exitOrCancelWriteNothing();
    void missingFolder_data();
    void missingFolder();
    void unwritableTarget();
    void notRegularTarget_data();
    void notRegularTarget();
    void oldFileKeptUnlessComplete_data();
    void oldFileKeptUnlessComplete();
    void closeEndsTheSave();
    void secondOperationRefused();
    void windowButtonsAreWired();

private:
    void save() { rig_.core->saveConfig(&filewindow::SelectFilename); }
    // The file choice answered with path and the question with OK.
    void choose(const QString &path) {
        rig_.meter->prompts().expectFile(path);
        rig_.meter->prompts().expectMessage(Answer::Ok, "Saving configuration to " + path + " ?");
    }
    // The file as the meter answers the list now; emptyParam's line empty.
    QByteArray expectedBytes(int emptyParam = -1);
    QStringList listReads() const;

    test::CoreRig rig_;
    std::unique_ptr<QTemporaryDir> dir_;
    QList<QMetaObject::Connection> hooks_;
};

void BackupSaveTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(rig_.start());
    QVERIFY(rig_.open());
    QCOMPARE(rig_.core->BackupParamList, backupfile::userBackupParamList());
    rig_.meter->clearSent();
    rig_.meter->prompts().clear();
}

void BackupSaveTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
}

QByteArray BackupSaveTest::expectedBytes(int emptyParam) {
    QByteArray bytes;
    for (int p : backupfile::listParams(backupfile::userBackupParamList())) {
        const QString request = link::readRequest(p).chopped(1);
        bytes += backupfile::lineBytes(
            p == emptyParam ? QString() : rig_.meter->model().handleRequest(request));
    }
    return bytes;
}

// The reads of list parameters the meter received.
QStringList BackupSaveTest::listReads() const {
    QStringList reads;
    const QList<int> params = backupfile::listParams(backupfile::userBackupParamList());
    for (const QString &line : rig_.meter->sent()) {
        for (int p : params) {
            if (line == link::readRequest(p).chopped(1)) {
                reads << line;
            }
        }
    }
    return reads;
}

// One line per listed parameter in list order, as the meter answered; a
// silent parameter's line empty and told at the end; the path remembered;
// the page refresh goes on between the reads; nothing set.
void BackupSaveTest::savesEveryListedParameter() {
    const QString path = dir_->filePath("meter-a.txt");
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 102});
    rig_.meter->meter().setPacing(true);  // 9600 baud: the save lasts a few page ticks
    choose(path);
    rig_.meter->prompts().expectMessage(
        Answer::Ok, "1 parameter could not be read; a recall of this file stops at its line.");
    const int ticksBefore = rig_.core->pageTickCount();
    QString lastProgress;
    int progressShown = 0;
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this, [&] {
        lastProgress = rig_.view->controlText(Ctl::lblParmProgress);
        progressShown += rig_.view->controlShown(Ctl::lblParmProgress) ? 1 : 0;
    });
    save();

    const QByteArray bytes = test::contentOf(path);
    QCOMPARE(bytes, expectedBytes(102));
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 189);  // 188 lines, each ended by CR LF
    QCOMPARE(lines.first(), QByteArray("R 22 0\r"));
    QCOMPARE(lines.at(backupfile::listParams(backupfile::userBackupParamList()).indexOf(102)),
             QByteArray("\r"));
    for (const QByteArray &line : lines) {
        QVERIFY(!line.startsWith("R 42 "));
    }
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(shared::settings::configurationFile().read(), path);

    const test::PromptRequest &choice = rig_.meter->prompts().requests.at(0);
    QCOMPARE(choice.kind, test::PromptRequest::Kind::File);
    QCOMPARE(choice.text, shared::userDocumentsPath("config.txt"));
    QCOMPARE(rig_.meter->prompts().requests.at(1).title, "Kestiva");
    QCOMPARE(rig_.meter->prompts().requests.at(1).buttons, test::Buttons::OkCancel);
    QCOMPARE(lastProgress, "Saving parm 273 ....");
    QVERIFY(progressShown > 0);
    QVERIFY(!rig_.view->controlShown(Ctl::lblParmProgress));
    QCOMPARE(rig_.view->busyNow, 0);
    QVERIFY(rig_.core->pageTickCount() > ticksBefore);
    QVERIFY(rig_.core->Timer_page_update.isEnabled());
    QVERIFY(test::linesStartingWith(rig_.meter->sent(), "S ").isEmpty());

    // The next save proposes the remembered path.
    rig_.meter->prompts().clear();
    rig_.meter->prompts().expectFileExit();
    save();
    QCOMPARE(rig_.meter->prompts().requests.at(0).text, path);
}

void BackupSaveTest::replyWithoutANumber_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("value");  // what the meter answers; null: nothing
    QTest::addColumn<bool>("kept");
    QTest::newRow("cut-off answered *") << 29 << "*" << false;
    QTest::newRow("cut-off answered NaN") << 29 << "NaN" << false;
    QTest::newRow("cut-off answered nothing") << 29 << "" << false;
    QTest::newRow("cut-off unanswered") << 29 << QString() << false;
    QTest::newRow("serial number, text") << 34 << "SN-A7" << true;
    QTest::newRow("loop tag, text") << 39 << "*" << true;
}

// A reply whose value holds no number is no backup of the setting: its line
// is empty, as an unanswered read's, and the end's box counts it with them;
// a text parameter's reply is kept as it came.
void BackupSaveTest::replyWithoutANumber() {
    QFETCH(int, param);
    QFETCH(QString, value);
    QFETCH(bool, kept);
    if (value.isNull()) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, param});
    } else {
        rig_.meter->model().setParam(param, value);
    }
    const QString path = dir_->filePath("numbers.txt");
    choose(path);
    if (!kept) {
        rig_.meter->prompts().expectMessage(
            Answer::Ok, "1 parameter could not be read; a recall of this file stops at its line.");
    }
    save();
    rig_.meter->meter().clearFaults();

    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().requests.size(), kept ? 2 : 3);
    QVERIFY(listReads().contains(link::readRequest(param).chopped(1)));
    QCOMPARE(test::contentOf(path), expectedBytes(kept ? -1 : param));
    const QByteArray line = "R " + QByteArray::number(param) + ' ' + value.toLatin1() + "\r\n";
    QCOMPARE(test::contentOf(path).contains(line), kept);
}

void BackupSaveTest::exitOrCancelWriteNothing_data() {
    QTest::addColumn<bool>("exit");
    QTest::newRow("Exit in the file window") << true;
    QTest::newRow("Cancel in the question") << false;
}

void BackupSaveTest::exitOrCancelWriteNothing() {
    QFETCH(bool, exit);
    const QString path = dir_->filePath("never.txt");
    if (exit) {
        rig_.meter->prompts().expectFileExit();
    } else {
        rig_.meter->prompts().expectFile(path);
        rig_.meter->prompts().expectMessage(Answer::Cancel, "Saving configuration to ");
    }
    save();
    platform::pumpUntil([] { return false; }, 200);
    QVERIFY(!QFile::exists(path));
    QVERIFY(listReads().isEmpty());
    QCOMPARE(shared::settings::configurationFile().read(), shared::userDocumentsPath("config.txt"));
    QVERIFY(!backupfile::OperationGuard::running());
}

void BackupSaveTest::missingFolder_data() {
    QTest::addColumn<QString>("folder");  // under the temporary folder
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("error");  // empty: none
    QTest::addColumn<bool>("written");
    QTest::newRow("Yes creates it") << "new/deeper" << Answer::Yes << QString() << true;
    QTest::newRow("No ends the save") << "new/deeper" << Answer::No << QString() << false;
    QTest::newRow("Yes, a file in the way")
        << "plain-file/sub" << Answer::Yes << "Error in Creating Folder, Err =0003" << false;
    QTest::newRow("Yes, a name like a file's")
        << "folder.d" << Answer::Yes << "Error in Creating Folder, Err =0004" << false;
}

void BackupSaveTest::missingFolder() {
    QFETCH(QString, folder);
    QFETCH(Answer, answer);
    QFETCH(QString, error);
    QFETCH(bool, written);
    QVERIFY(test::writeFile(dir_->filePath("plain-file"), "not a folder"));
    const QString path = dir_->filePath(folder + "/config.txt");
    choose(path);
    rig_.meter->prompts().expectMessage(answer, "Directory Does Dot Exist, Create a new one?");
    if (!error.isEmpty()) {
        rig_.meter->prompts().expectMessage(Answer::Ok, error);
    }
    save();
    QCOMPARE(QFile::exists(path), written);
    QCOMPARE(listReads().size(), written ? 188 : 0);
    if (answer == Answer::No) {
        QVERIFY(!QDir(dir_->filePath("new")).exists());
    }
    const test::PromptRequest &asked = rig_.meter->prompts().requests.at(2);
    QCOMPARE(asked.buttons, test::Buttons::YesNo);
    QCOMPARE(asked.title, platform::applicationTitle());
}

// A file that cannot be made: told with its path, nothing read, nothing
// remembered.
void BackupSaveTest::unwritableTarget() {
    const test::WithoutFileOverride asUser;
    const QString folder = dir_->filePath("locked");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = folder + "/config.txt";
    choose(path);
    rig_.meter->prompts().expectMessage(Answer::Ok,
                                        "Configuration file could not be written:\n" + path);
    save();
    QVERIFY(!QFile::exists(path));
    QVERIFY(listReads().isEmpty());
    QCOMPARE(shared::settings::configurationFile().read(), shared::userDocumentsPath("config.txt"));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void BackupSaveTest::notRegularTarget_data() {
    test::addNotRegularSaveRows();
}

// Something at the chosen path that is no regular file is not replaced by
// the new file: the box with the path and why, nothing read, nothing
// remembered, the path holding what it held.
void BackupSaveTest::notRegularTarget() {
    QFETCH(Placed, kind);
    QFETCH(QString, why);
    const QString path = dir_->filePath("config.txt");
    const test::PlacedFile placed(path, kind);
    QVERIFY(placed.isValid());
    choose(path);
    const QString box = "Configuration file could not be written:\n" + path + "\n(" + why + ")";
    rig_.meter->prompts().expectMessage(Answer::Ok, box);
    save();
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().requests.last().text, box);
    QVERIFY(listReads().isEmpty());
    QVERIFY(placed.unchanged());
    QCOMPARE(placed.openings(), 0);
    QCOMPARE(shared::settings::configurationFile().read(), shared::userDocumentsPath("config.txt"));
}

void BackupSaveTest::oldFileKeptUnlessComplete_data() {
    QTest::addColumn<bool>("lockMidway");
    QTest::newRow("complete: replaced, owner-only") << false;
    QTest::newRow("cannot replace at the end: old kept") << true;
}

void BackupSaveTest::oldFileKeptUnlessComplete() {
    QFETCH(bool, lockMidway);
    const test::WithoutFileOverride asUser;
    const QString folder = dir_->filePath("kept");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/config.txt";
    QVERIFY(test::writeFile(path, "old\r\n"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    choose(path);
    if (lockMidway) {
        // The folder turns read-only while the lines are read: the new file
        // cannot take the old one's place.
        hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                          [folder](const QString &line) {
                              if (line == "R 150") {
                                  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
                              }
                          });
        rig_.meter->prompts().expectMessage(Answer::Ok,
                                            "Configuration file could not be written:\n" + path);
    }
    save();
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (lockMidway) {
        QCOMPARE(test::contentOf(path), QByteArray("old\r\n"));
        QCOMPARE(modeOf(path), 0644);
        QCOMPARE(listReads().size(), 188);
    } else {
        QCOMPARE(test::contentOf(path), expectedBytes());
        QCOMPARE(modeOf(path), 0600);
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.txt"});
}

// The close box during a save: it ends after its current parameter, the old
// file stays, no box; then the window goes.
void BackupSaveTest::closeEndsTheSave() {
    const QString path = dir_->filePath("closing.txt");
    QVERIFY(test::writeFile(path, "old\r\n"));
    choose(path);
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [this](const QString &line) {
                          if (line == "R 060") {
                              rig_.core->requestClose();
                          }
                      });
    save();
    QCOMPARE(listReads().last(), "R 060");
    QVERIFY(!rig_.meter->sent().contains("R 061"));
    QCOMPARE(test::contentOf(path), QByteArray("old\r\n"));
    QVERIFY(platform::pumpUntil([this] { return rig_.view->unloads == 1; }, 3000));
    QVERIFY(!backupfile::OperationGuard::running());
}

// A recall clicked while the save waits for the meter is refused; the save
// goes on to its end.
void BackupSaveTest::secondOperationRefused() {
    const QString path = dir_->filePath("first.txt");
    choose(path);
    rig_.meter->prompts().expectMessage(Answer::Ok, backupfile::alreadyRunningText());
    bool clicked = false;
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [this, &clicked](const QString &line) {
                          if (line == "R 060" && !clicked) {
                              clicked = true;
                              rig_.core->recallConfig(&filewindow::SelectFilename);
                          }
                      });
    save();
    QVERIFY(clicked);
    QCOMPARE(test::contentOf(path), expectedBytes());
    QCOMPARE(rig_.meter->prompts().requests.size(), 3);  // the save's two, the refusal
}

// The window's hidden buttons run the save and the recall, which ask the
// file window with the remembered path.
void BackupSaveTest::windowButtonsAreWired() {
    shared::settings::configurationFile().write(dir_->filePath("remembered.txt"));
    ConfigureWindow w;
    QVERIFY(w.control(Ctl::frmLevel2Password) != nullptr);
    rig_.meter->prompts().expectFileExit();
    rig_.meter->prompts().expectFileExit();
    w.button(Ctl::Command_save_cfg)->click();
    w.button(Ctl::Command_recall_cfg)->click();
    QCOMPARE(rig_.meter->prompts().requests.size(), 2);
    for (const test::PromptRequest &asked : rig_.meter->prompts().requests) {
        QCOMPARE(asked.kind, test::PromptRequest::Kind::File);
        QCOMPARE(asked.text, dir_->filePath("remembered.txt"));
    }
    QVERIFY(!link::refreshPaused());
}

QTEST_MAIN(BackupSaveTest)
#include "tst_backupfile_save.moc"
