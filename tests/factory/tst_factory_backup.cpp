// The factory window's configuration backup file through its core against
// the meter emulator: the save of the window's list byte for byte, a meter
// that goes silent or answers without a number, the compare (identical,
// differences, a stop at a line that is empty, refused, no read reply or
// unreadable, never reported as a match), the recall (its requests, the
// 0.01 % rule, read-backs without a number, lines without a number never
// sent, the count of lines the meter did not confirm, refused lines named by
// their number), the ways out before the file, the passwords masked, an
// unwritable path, a second operation and a close meanwhile; a file chosen
// that is empty or no regular file (a FIFO, a device, a folder), for the
// recall, the compare and the save.

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "config/backupfile/BackupLines.h"
#include "config/backupfile/BackupOperations.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryTables.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "support/FileAccess.h"
#include "support/Waits.h"

using namespace kestiva;
using namespace kestiva::factory;
using test::Answer;
using Placed = test::PlacedFile::Kind;

namespace {

const QString kRecallTail = QStringLiteral(" ?  ** Current calibration data will be lost **");
const QString kReadError = QStringLiteral("Error detected with reading the file");
const QString kMatch = QStringLiteral("Match Successful, All done, ");
const QString kNoSaveList = QStringLiteral(
    "There is no list of parameters to save: the meter did not answer when this window opened. "
    "Close the window and open it again.");

int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A stored value 0.02 % above the one sent.
QString storedHigh(const QString &value) {
    return QString::number(value.trimmed().toDouble() * 1.0002, 'g', 10);
}

}  // namespace

class FactoryBackupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWritesTheWindowsList();
    void saveWithSilentMeter();
    void saveReplyWithoutANumber_data();
    void saveReplyWithoutANumber();
    void saveWaysOut_data();
    void saveWaysOut();
    void saveUnwritablePath();
    void saveNotRegularTarget_data();
    void saveNotRegularTarget();
    void saveWithoutList();
    void closeDuringSave();
    void secondOperationRefused();

    void compareIdentical();
    void compareDifferences();
    void compareStopsAtALine_data();
    void compareStopsAtALine();
    void compareStopsAtAReadFailure();

    void recallRequests();
    void recallValues_data();
    void recallValues();
    void recallValueKeptOff_data();
    void recallValueKeptOff();
    void recallLineWithoutANumber_data();
    void recallLineWithoutANumber();
    void recallWaysOut_data();
    void recallWaysOut();
    void recallRefusedLines_data();
    void recallRefusedLines();
    void passwordsMasked();
    void closeDuringRecallOrCompare_data();
    void closeDuringRecallOrCompare();
    void emptyOrNotRegularFile_data();
    void emptyOrNotRegularFile();

private:
    FactoryActions &actions() { return *FactoryActions::of(*rig_.core); }
    test::ScriptedPrompts &prompts() { return rig_.meter->prompts(); }
    emu::MeterModel &model() { return rig_.meter->model(); }
    QString fileOf(const QByteArray &bytes, const QString &name = "cfg.txt");
    QStringList sent() const { return rig_.meter->sent(); }
    void chooseSave(const QString &path) {
        prompts().expectFile(path);
        prompts().expectMessage(Answer::Ok, "Saving configuration to " + path + " ?");
    }
    void chooseRecall(const QString &path) {
        prompts().expectFile(path);
        prompts().expectMessage(Answer::Ok, "Recall configuration from " + path + kRecallTail);
    }
    void silence() { test::silenceMeter(*rig_.meter); }
    // Records the texts Textfile showed.
    void watchTextfile();

    test::FactoryRig rig_;
    std::unique_ptr<QTemporaryDir> dir_;
    QList<QMetaObject::Connection> hooks_;
    QStringList textfile_;
};

void FactoryBackupTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(rig_.start());
    model().setAccessLevel(emu::kLevelFactory);
    rig_.core->CfgSaveList = QStringLiteral("022,029,034,040");
    textfile_.clear();
}

void FactoryBackupTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(!backupfile::OperationGuard::running());
    QVERIFY(rig_.stop());
}

QString FactoryBackupTest::fileOf(const QByteArray &bytes, const QString &name) {
    const QString path = dir_->filePath(name);
    return test::writeFile(path, bytes) ? path : QString();
}

void FactoryBackupTest::watchTextfile() {
    // The plain view records writes; poll Textfile at every line the meter gets.
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this, [this] {
        const QString text = rig_.view->controlText(Ctl::Textfile);
        if (textfile_.isEmpty() || textfile_.last() != text) {
            textfile_ << text;
        }
    });
}

// The whole list of a model, in its order, each line the meter's reply as it
// arrived: three-digit requests, unpadded echoes; the file is owner-only,
// Textfile shown while it is written and hidden after.
void FactoryBackupTest::saveWritesTheWindowsList() {
    rig_.core->CfgSaveList = cfgSaveListFor("KX4B V2.10");
    const QList<int> params = backupfile::listParams(rig_.core->CfgSaveList);
    QCOMPARE(params.size(), 194);
    const QString path = dir_->filePath("full.txt");
    QVERIFY(test::writeFile(path, "old\r\n"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther | QFileDevice::ReadGroup);
    chooseSave(path);
    bool shownDuring = false;
    hooks_ << test::onLine(rig_.meter->meter(), this, "R 040",
                           [&] { shownDuring = rig_.view->controlShown(Ctl::Textfile); });
    actions().SaveCfgToFile();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.at(0).text, QStringLiteral("*.txt"));
    QCOMPARE(prompts().requests.at(1).title, QStringLiteral("Kestiva"));

    QStringList expectedRequests;
    QByteArray expected;
    for (int p : params) {
        const QString request = QStringLiteral("R %1").arg(p, 3, 10, QLatin1Char('0'));
        expectedRequests << request;
        expected += model().handleRequest(request).toLatin1() + "\r\n";
    }
    QCOMPARE(sent(), expectedRequests);
    QCOMPARE(test::contentOf(path), expected);
    QVERIFY(expected.startsWith("R 22 0\r\nR 36 1\r\n"));
    QCOMPARE(modeOf(path), 0600);
    QVERIFY(shownDuring);
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
}

// A meter that stops answering halfway: one empty line for each parameter
// left, and the count box at the end.
void FactoryBackupTest::saveWithSilentMeter() {
    const QString path = dir_->filePath("half.txt");
    chooseSave(path);
    prompts().expectMessage(Answer::Ok, "2 parameters could not be read");
    hooks_ << test::onLine(rig_.meter->meter(), this, "R 034", [this] { silence(); });
    actions().SaveCfgToFile();
    QCOMPARE(test::contentOf(path), QByteArray("R 22 0\r\nR 29 0.5\r\n\r\n\r\n"));
    rig_.meter->meter().clearFaults();
}

void FactoryBackupTest::saveReplyWithoutANumber_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("value");  // what the meter answers; null: nothing
    QTest::addColumn<QByteArray>("file");
    const QByteArray emptyCutOff("R 22 0\r\n\r\nR 34 100234\r\nR 40 0.8\r\n");
    QTest::newRow("cut-off answered *") << 29 << "*" << emptyCutOff;
    QTest::newRow("cut-off answered NaN") << 29 << "NaN" << emptyCutOff;
    QTest::newRow("cut-off unanswered") << 29 << QString() << emptyCutOff;
    QTest::newRow("serial number, text")
        << 34 << "SN-A7" << QByteArray("R 22 0\r\nR 29 0.5\r\nR 34 SN-A7\r\nR 40 0.8\r\n");
}

// A reply whose value holds no number leaves an empty line, counted in the
// end's box with the unanswered reads; a text parameter's reply is kept.
void FactoryBackupTest::saveReplyWithoutANumber() {
    QFETCH(int, param);
    QFETCH(QString, value);
    QFETCH(QByteArray, file);
    if (value.isNull()) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, param});
    } else {
        model().setParam(param, value);
    }
    const bool text = param == 34;
    const QString path = dir_->filePath("numbers.txt");
    chooseSave(path);
    if (!text) {
        prompts().expectMessage(
            Answer::Ok, "1 parameter could not be read; a recall of this file stops at its line.");
    }
    actions().SaveCfgToFile();
    rig_.meter->meter().clearFaults();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.size(), text ? 2 : 3);
    QStringList reads = test::linesStartingWith(sent(), "R ");
    reads.removeDuplicates();  // the link's attempts of an unanswered read
    QCOMPARE(reads, (QStringList{"R 022", "R 029", "R 034", "R 040"}));
    QCOMPARE(test::contentOf(path), file);
}

void FactoryBackupTest::saveWaysOut_data() {
    QTest::addColumn<bool>("exitFileWindow");
    QTest::newRow("Exit in the file window") << true;
    QTest::newRow("Cancel at the question") << false;
}

// Nothing written, nothing sent.
void FactoryBackupTest::saveWaysOut() {
    QFETCH(bool, exitFileWindow);
    const QString path = dir_->filePath("none.txt");
    if (exitFileWindow) {
        prompts().expectFileExit();
    } else {
        prompts().expectFile(path);
        prompts().expectMessage(Answer::Cancel, "Saving configuration to");
    }
    actions().SaveCfgToFile();
    QVERIFY(sent().isEmpty());
    QVERIFY(!QFile::exists(path));
    QVERIFY(rig_.view->controlShown(Ctl::Textfile) == false);
}

// A file that cannot be created: the box, and nothing read.
void FactoryBackupTest::saveUnwritablePath() {
    const QString path = dir_->filePath("missing-folder/cfg.txt");
    chooseSave(path);
    prompts().expectMessage(Answer::Ok, "Configuration file could not be written:\n" + path);
    actions().SaveCfgToFile();
    QVERIFY(sent().isEmpty());
    QVERIFY(rig_.view->controlShown(Ctl::Textfile) == false);
}

void FactoryBackupTest::saveNotRegularTarget_data() {
    test::addNotRegularSaveRows();
}

// Something at the chosen path that is no regular file is not replaced by
// the new file: the box with the path and why, nothing read, the path
// holding what it held (a FIFO never opened either).
void FactoryBackupTest::saveNotRegularTarget() {
    QFETCH(Placed, kind);
    QFETCH(QString, why);
    const QString path = dir_->filePath("cfg.txt");
    const test::PlacedFile placed(path, kind);
    QVERIFY(placed.isValid());
    chooseSave(path);
    const QString box = "Configuration file could not be written:\n" + path + "\n(" + why + ")";
    prompts().expectMessage(Answer::Ok, box);
    actions().SaveCfgToFile();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.last().text, box);
    QVERIFY(sent().isEmpty());
    QVERIFY(placed.unchanged());  // a folder: still there and empty
    if (placed.countsOpenings()) {
        QCOMPARE(placed.openings(), 0);  // a FIFO: never opened
    }
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
}

// After a load the meter did not answer the window has no list: the save
// is refused before the file choice, and an old file keeps its lines.
void FactoryBackupTest::saveWithoutList() {
    rig_.core->CfgSaveList.clear();
    rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 24});
    prompts().expectMessage(Answer::Ok, "No response detected");
    QVERIFY(rig_.load());
    QVERIFY(rig_.core->CfgSaveList.isEmpty());
    rig_.meter->meter().clearFaults();
    rig_.meter->clearSent();
    const QString path = fileOf("R 22 0\r\n");
    prompts().expectMessage(Answer::Ok, kNoSaveList);
    rig_.core->clicked(Ctl::Check_save_cfg);
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.last().buttons, test::Buttons::Ok);
    QCOMPARE(test::contentOf(path), QByteArray("R 22 0\r\n"));
    QVERIFY(test::linesStartingWith(sent(), "R ").isEmpty());
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
}

// A close while the save reads: nothing more is read, the old file stays.
void FactoryBackupTest::closeDuringSave() {
    const QString path = fileOf("old\r\n");
    chooseSave(path);
    hooks_ << test::afterLine(rig_.meter->meter(), this, "R 029",
                              [this] { rig_.core->closeBox(); });
    actions().SaveCfgToFile();
    QCOMPARE(test::contentOf(path), QByteArray("old\r\n"));
    QVERIFY(!sent().contains("R 034"));
    QVERIFY(rig_.core->closing());
}

// A second operation while one runs is refused with a box and disturbs nothing.
void FactoryBackupTest::secondOperationRefused() {
    const QString path = dir_->filePath("first.txt");
    chooseSave(path);
    prompts().expectMessage(Answer::Ok, backupfile::alreadyRunningText());
    hooks_ << test::afterLine(rig_.meter->meter(), this, "R 029",
                              [this] { rig_.core->clicked(Ctl::Check_recall_cfg); });
    rig_.core->clicked(Ctl::Check_save_cfg);
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(test::linesStartingWith(sent(), "R ").size(), 4);
    QVERIFY(test::linesStartingWith(sent(), "S ").isEmpty());
    QCOMPARE(test::contentOf(path).count("\r\n"), 4);
}

// A file saved from this meter matches it: only the reads the file names.
void FactoryBackupTest::compareIdentical() {
    const QString path = fileOf("R 22 0\r\nR 40 0.8\r\n");
    prompts().expectFile(path);
    prompts().expectMessage(Answer::Ok, kMatch);
    watchTextfile();
    actions().CheckCfgAgainstFile();
    QCOMPARE(sent(), (QStringList{"R 22", "R 40"}));
    QCOMPARE(prompts().requests.last().text, kMatch);
    QCOMPARE(prompts().requests.last().buttons, test::Buttons::Ok);
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
    QCOMPARE(rig_.view->controlText(Ctl::Textfile), QStringLiteral("R 40 0.8"));
}

// Two differences, one a value the meter now writes differently (0.10 for
// 0.1) and one an unanswered read; Cancel at the second gives the count 2.
void FactoryBackupTest::compareDifferences() {
    model().setParam(29, "0.10");
    hooks_ << test::onLine(rig_.meter->meter(), this, "R 40", [this] { silence(); });
    const QString path = fileOf("R 29 0.1\r\nR 22 0\r\nR 40 0.8\r\nR 22 0\r\n");
    prompts().expectFile(path);
    prompts().expectMessage(Answer::Ok, "Diff:R 29 0.10 R 29 0.1");
    prompts().expectMessage(Answer::Cancel, "Diff: R 40 0.8");
    prompts().expectMessage(Answer::Ok, "Match Failed,Cnt= 2, All done, ");
    actions().CheckCfgAgainstFile();
    rig_.meter->meter().clearFaults();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.at(2).text, QStringLiteral("Diff: R 40 0.8"));
    QCOMPARE(prompts().requests.at(2).buttons, test::Buttons::OkCancel);
    QCOMPARE(sent().count("R 22"), 1);  // the line after the Cancel is not read
}

void FactoryBackupTest::compareStopsAtALine_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("differenceBefore");
    QTest::newRow("empty line") << QByteArray("") << "Line 3 is empty." << false;
    QTest::newRow("refused line (the login)")
        << QByteArray("R 24 F4CT0RY")
        << "Line 3 names parameter 24 (the meter login), which is never taken from a file."
        << false;
    QTest::newRow("refused line (the actions), a difference before")
        << QByteArray("R 57 140")
        << "Line 3 names parameter 57 (the meter's actions), which is never taken from a file."
        << true;
    QTest::newRow("not a read reply: number 301")
        << QByteArray("R 301 5") << "Line 3 is not a meter read reply" << false;
    QTest::newRow("not a read reply: no R, a difference before")
        << QByteArray("S 22 0") << "Line 3 does not start with \"R\"." << true;
}

// A compare that stops before the end of the file never reports a match:
// its one last box says where it stopped, why, and the differences found
// before it; nothing is read for the line or after it.
void FactoryBackupTest::compareStopsAtALine() {
    QFETCH(QByteArray, bad);
    QFETCH(QString, why);
    QFETCH(bool, differenceBefore);
    const QByteArray second = differenceBefore ? "R 29 9" : "R 29 0.5";
    const QString path = fileOf("R 22 0\r\n" + second + "\r\n" + bad + "\r\nR 40 0.8\r\n");
    prompts().expectFile(path);
    if (differenceBefore) {
        prompts().expectMessage(Answer::Ok, "Diff:R 29 0.5 R 29 9");
    }
    const QString stopped =
        QStringLiteral("Compare stopped at line 3; the lines after it were not compared.\n");
    prompts().expectMessage(Answer::Ok, stopped + why);
    actions().CheckCfgAgainstFile();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(sent(), (QStringList{"R 22", "R 29"}));
    const QString last = prompts().requests.last().text;
    QCOMPARE(last.endsWith(QStringLiteral("\n1 difference in the lines before it.")),
             differenceBefore);
    QCOMPARE(prompts().requests.last().buttons, test::Buttons::Ok);
    for (const QString &text : prompts().texts()) {
        QVERIFY2(!text.contains(QStringLiteral("Match")), qPrintable(text));
    }
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
}

// A file that cannot be read on part way is no match either: the compare
// stops at the line it could not read and says why.
void FactoryBackupTest::compareStopsAtAReadFailure() {
    const QByteArray bytes("R 22 0\r\nR 29 0.5\r\nR 40 0.8\r\n");
    const QString path = fileOf(bytes);
    actions().setFileOpener([bytes](const QString &) {
        return std::make_unique<test::FailingFile>(bytes, 10);  // inside the second line
    });
    prompts().expectFile(path);
    prompts().expectMessage(Answer::Ok,
                            "Compare stopped at line 2; the lines after it were not compared.\n"
                            "Line 2 could not be read (Input/output error).");
    actions().CheckCfgAgainstFile();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(sent(), QStringList{"R 22"});
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
}

// Each line: "S" and the line, 300 ms, the read-back; the readout stopped,
// the wait message blinking 3000/1000 and Textfile shown meanwhile; at the
// end the screen refresh with the flag clear.
void FactoryBackupTest::recallRequests() {
    const QString path = fileOf("R 22 0\r\nR 102 900\r\n");
    chooseRecall(path);
    bool pausedDuring = false;
    bool blinking = false;
    hooks_ << test::onLine(rig_.meter->meter(), this, "S 102 900", [&] {
        pausedDuring = link::refreshPaused();
        blinking = rig_.core->Timer_msg_flash.isEnabled() &&
                   rig_.view->controlShown(Ctl::Textfile) && rig_.core->OnTime == 3000 &&
                   rig_.core->OffTime == 1000;
    });
    test::Stopwatch clock;
    qint64 setAt = -1;
    qint64 readAt = -1;
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [&](const QString &line) {
                          if (line == "S 22 0") {
                              setAt = clock.elapsed();
                          } else if (line == "R 22" && readAt < 0) {
                              readAt = clock.elapsed();
                          }
                      });
    clock.start();
    const int passes = rig_.core->refreshPassCount();
    actions().RecallCfgFromFile();
    QCOMPARE(sent().mid(0, 4), (QStringList{"S 22 0", "R 22", "S 102 900", "R 102"}));
    QVERIFY2(readAt - setAt >= 500, qPrintable(QString::number(readAt - setAt)));  // 2x100 + 300
    QVERIFY(pausedDuring);
    QVERIFY(blinking);
    QCOMPARE(rig_.core->refreshPassCount(), passes + 1);
    QVERIFY(!link::refreshPaused());
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
    QVERIFY(!rig_.core->Timer_msg_flash.isEnabled());
}

void FactoryBackupTest::recallValues_data() {
    QTest::addColumn<QByteArray>("line");
    // What the meter keeps of it; null: the read-back is silent.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("0.10 against 0.1") << QByteArray("R 29 0.1") << "0.10" << true;
    QTest::newRow("zero kept as 0.000") << QByteArray("R 29 0") << "0.000" << true;
    QTest::newRow("negative within 0.01 %") << QByteArray("R 105 -40") << "-40.002" << true;
    QTest::newRow("text kept cut") << QByteArray("R 34 AB-123") << "AB" << true;
    // A number at or below 0 is checked as any other one.
    QTest::newRow("zero kept as 7") << QByteArray("R 29 0") << "7" << false;
    QTest::newRow("negative kept as 3") << QByteArray("R 105 -40") << "3" << false;
    QTest::newRow("zero read back *") << QByteArray("R 29 0") << "*" << false;
    QTest::newRow("zero read back NaN") << QByteArray("R 29 0") << "NaN" << false;
    QTest::newRow("read back *") << QByteArray("R 29 0.5") << "*" << false;
    QTest::newRow("read-back unanswered") << QByteArray("R 29 0") << QString() << false;
}

// A line is confirmed by a read-back whose number is within 0.01 % of the
// line's (0 only as 0), a text value without a number by any reply: one
// set, no box. Any other read-back is not: three sets (one when the
// read-back went unanswered), the failed set's box with the meter's reply,
// and the end's count.
void FactoryBackupTest::recallValues() {
    QFETCH(QByteArray, line);
    QFETCH(QString, stored);
    QFETCH(bool, confirmed);
    const int param = line.split(' ').at(1).toInt();
    if (stored.isNull()) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, param, 150, 65536, 0, -1, 'R'});
    } else {
        model().setStoreRule(param, [stored](const QString &) { return stored; });
    }
    chooseRecall(fileOf(line + "\r\n"));
    if (!confirmed) {
        const QString reply =
            stored.isNull() ? QString() : "R " + QString::number(param) + ' ' + stored;
        prompts().expectMessage(
            Answer::Ok, "Error in setting data into KX4.\r\nFile=" + line + "     KX4=" + reply);
        prompts().expectMessage(Answer::Ok, "The meter did not confirm 1 line of the file.");
    }
    actions().RecallCfgFromFile();
    rig_.meter->meter().clearFaults();
    const int sets = confirmed || stored.isNull() ? 1 : 3;
    QCOMPARE(test::linesStartingWith(sent(), "S "), QStringList(sets, "S" + line.mid(1)));
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.size(), confirmed ? 2 : 4);
}

void FactoryBackupTest::recallValueKeptOff_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("OK goes on") << Answer::Ok;
    QTest::newRow("Cancel ends") << Answer::Cancel;
}

// A value the meter keeps 0.02 % away: three sets, then the box with the
// line and the meter's reply; OK goes on with the next line, Cancel ends.
void FactoryBackupTest::recallValueKeptOff() {
    QFETCH(Answer, answer);
    model().setStoreRule(29, storedHigh);
    const QString path = fileOf("R 29 0.5\r\nR 22 0\r\n");
    chooseRecall(path);
    prompts().expectMessage(answer,
                            "Error in setting data into KX4.\r\nFile=R 29 0.5     KX4=R 29 0.5001");
    const QString count = QStringLiteral("The meter did not confirm 1 line of the file.");
    prompts().expectMessage(
        Answer::Ok,
        answer == Answer::Ok
            ? count
            : "The recall was cancelled at line 1; the lines after it were not replayed.\n" +
                  count);
    actions().RecallCfgFromFile();
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(sent().count("S 29 0.5"), 3);
    QCOMPARE(sent().contains("S 22 0"), answer == Answer::Ok);
    QVERIFY(!link::refreshPaused());  // the end steps ran either way
}

void FactoryBackupTest::recallLineWithoutANumber_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("the meter's *") << QByteArray("R 29 *");
    QTest::newRow("NaN") << QByteArray("R 29 NaN");
    QTest::newRow("nothing") << QByteArray("R 29 ");
}

// A line whose value holds no number is never sent: nothing goes out for
// it, the lines after it are replayed, and the end's box counts it with a
// line the meter kept off.
void FactoryBackupTest::recallLineWithoutANumber() {
    QFETCH(QByteArray, line);
    model().setStoreRule(40, storedHigh);
    chooseRecall(fileOf("R 22 0\r\n" + line + "\r\nR 40 0.8\r\nR 102 900\r\n"));
    prompts().expectMessage(
        Answer::Ok, "Error in setting data into KX4.\r\nFile=R 40 0.8     KX4=R 40 0.80016");
    prompts().expectMessage(Answer::Ok,
                            "The meter did not confirm 2 lines of the file; 1 of them "
                            "holds no number and was not sent.");
    const int passes = rig_.core->refreshPassCount();
    actions().RecallCfgFromFile();
    QCOMPARE(prompts().remaining(), 0);
    const QStringList sets = test::linesStartingWith(sent(), "S ");
    QCOMPARE(sets, (QStringList{"S 22 0", "S 40 0.8", "S 40 0.8", "S 40 0.8", "S 102 900"}));
    QVERIFY(!sent().contains("R 29"));
    QCOMPARE(model().param(29), "0.5");
    QCOMPARE(model().param(102), "900");
    QCOMPARE(rig_.core->refreshPassCount(), passes + 1);
}

void FactoryBackupTest::recallWaysOut_data() {
    QTest::addColumn<bool>("exitFileWindow");
    QTest::newRow("Exit in the file window") << true;
    QTest::newRow("Cancel at the question") << false;
}

// Nothing sent, the file not opened, the readout stopped until a refresh.
void FactoryBackupTest::recallWaysOut() {
    QFETCH(bool, exitFileWindow);
    const QString path = fileOf("R 22 0\r\n");
    if (exitFileWindow) {
        prompts().expectFileExit();
    } else {
        prompts().expectFile(path);
        prompts().expectMessage(Answer::Cancel, "Recall configuration from");
    }
    actions().RecallCfgFromFile();
    QVERIFY(sent().isEmpty());
    QVERIFY(link::refreshPaused());
    rig_.core->readoutTick();
    QVERIFY(sent().isEmpty());
}

void FactoryBackupTest::recallRefusedLines_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::newRow("empty line") << QByteArray("");
    QTest::newRow("login 024") << QByteArray("R 24 F4CT0RY");
    QTest::newRow("action 057") << QByteArray("R 57 140");
    QTest::newRow("number 301") << QByteArray("R 301 1");
    QTest::newRow("control character") << QByteArray("R 29 0.5\x1b");
    QTest::newRow("lower-case r") << QByteArray("r 29 0.5");
    QTest::newRow("no value column") << QByteArray("R 29");
}

// The lines before a refused one stay replayed; nothing is sent for it or
// after it; the end steps run.
void FactoryBackupTest::recallRefusedLines() {
    QFETCH(QByteArray, bad);
    chooseRecall(fileOf("R 22 0\r\n" + bad + "\r\nR 29 0.5\r\n"));
    prompts().expectMessage(Answer::Ok, kReadError + "\nLine 2 ");
    const int passes = rig_.core->refreshPassCount();
    actions().RecallCfgFromFile();
    QCOMPARE(test::linesStartingWith(sent(), "S "), QStringList{"S 22 0"});
    QCOMPARE(rig_.core->refreshPassCount(), passes + 1);
    QVERIFY(!link::refreshPaused());
    QVERIFY(prompts().requests.last().text.endsWith(
        QStringLiteral(" It and the lines after it were not replayed.")));
}

// The user password's value shows as asterisks in Textfile, in the
// difference box and in the setting-error box.
void FactoryBackupTest::passwordsMasked() {
    model().setParam(42, "1234");
    prompts().expectFile(fileOf("R 42 9999\r\n", "compare.txt"));
    prompts().expectMessage(Answer::Ok, "Diff:R 42 **** R 42 ****");
    prompts().expectMessage(Answer::Ok, "Match Failed,Cnt= 1");
    actions().CheckCfgAgainstFile();
    QCOMPARE(rig_.view->controlText(Ctl::Textfile), QStringLiteral("R 42 ****"));

    model().setStoreRule(42, [](const QString &) { return QStringLiteral("1234"); });
    chooseRecall(fileOf("R 42 5678\r\n", "recall.txt"));
    prompts().expectMessage(Answer::Ok, "File=R 42 ****     KX4=R 42 ****");
    prompts().expectMessage(Answer::Ok, "The meter did not confirm 1 line of the file.");
    actions().RecallCfgFromFile();
    QCOMPARE(prompts().remaining(), 0);
}

void FactoryBackupTest::closeDuringRecallOrCompare_data() {
    QTest::addColumn<bool>("recall");
    QTest::newRow("recall") << true;
    QTest::newRow("compare") << false;
}

// A close while the file is worked through: the operation ends after the
// exchange under way, no box, no refresh, no control written, the guard free.
void FactoryBackupTest::closeDuringRecallOrCompare() {
    QFETCH(bool, recall);
    const QString path = fileOf("R 22 0\r\nR 29 9\r\nR 40 0.8\r\n");
    if (recall) {
        chooseRecall(path);
    } else {
        prompts().expectFile(path);
    }
    int writesAtClose = -1;
    hooks_ << test::afterLine(rig_.meter->meter(), this, "R 22", [&] {
        rig_.core->closeBox();
        writesAtClose = rig_.view->controlWrites;
    });
    const int passes = rig_.core->refreshPassCount();
    rig_.core->clicked(recall ? Ctl::Check_recall_cfg : Ctl::Check_checkCfg);
    QVERIFY(writesAtClose >= 0);
    QCOMPARE(rig_.view->controlWrites, writesAtClose);
    QVERIFY(!sent().contains("R 29"));
    QVERIFY(!sent().contains("S 29 9"));
    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.size(), recall ? 2 : 1);
    QCOMPARE(rig_.core->refreshPassCount(), passes);
    QCOMPARE(rig_.view->unloads, 1);
}

void FactoryBackupTest::emptyOrNotRegularFile_data() {
    QTest::addColumn<Placed>("kind");
    QTest::addColumn<bool>("recall");  // else the compare
    QTest::addColumn<QString>("why");  // why it is not opened; empty: it is
    for (const test::PlacedFile::Case &k : test::PlacedFile::cases()) {
        for (const bool recall : {true, false}) {
            QTest::addRow("%s, %s", recall ? "recall" : "compare", k.name)
                << k.kind << recall << QString::fromLatin1(k.why);
        }
    }
}

// A file that is no regular file is never opened (a FIFO's open would wait
// for good; the FIFO here comes back, and counts the opening; the window's
// opens of the chosen file are counted for every kind): its box names the
// path and why, and nothing is sent or refreshed. An empty
// file is neither a match nor a replay: its one box says nothing was
// compared or replayed, and nothing is sent for it (the recall's end steps
// refresh the screen).
void FactoryBackupTest::emptyOrNotRegularFile() {
    QFETCH(Placed, kind);
    QFETCH(bool, recall);
    QFETCH(QString, why);
    const QString path = dir_->filePath("cfg.txt");
    const test::PlacedFile placed(path, kind);
    QVERIFY(placed.isValid());
    if (recall) {
        chooseRecall(path);
    } else {
        prompts().expectFile(path);
    }
    const QString box =
        why.isEmpty() ? "No parameter lines were found in the file " + path +
                            (recall ? ". Nothing was replayed." : ". Nothing was compared.")
                      : "Configuration file could not be opened:\n" + path + "\n(" + why + ")";
    prompts().expectMessage(Answer::Ok, box);
    int opens = 0;  // of the chosen file, by the window, whatever it is
    actions().setFileOpener([&opens](const QString &chosen) {
        return std::make_unique<test::CountedFile>(chosen, opens);
    });
    const int passes = rig_.core->refreshPassCount();
    rig_.core->clicked(recall ? Ctl::Check_recall_cfg : Ctl::Check_checkCfg);

    QCOMPARE(prompts().remaining(), 0);
    QCOMPARE(prompts().requests.last().text, box);
    QCOMPARE(prompts().requests.last().buttons, test::Buttons::Ok);
    for (const QString &text : prompts().texts()) {
        QVERIFY2(!text.contains(QStringLiteral("Match")), qPrintable(text));
    }
    QCOMPARE(opens, why.isEmpty() ? 1 : 0);  // only the empty file is opened, once
    QCOMPARE(placed.openings(), 0);          // and no FIFO behind the window's back
    QVERIFY(placed.unchanged());
    QVERIFY(test::linesStartingWith(sent(), "S ").isEmpty());
    if (why.isEmpty()) {
        QCOMPARE(rig_.core->refreshPassCount(), passes + (recall ? 1 : 0));
        QVERIFY(!recall || !link::refreshPaused());
    } else {
        QVERIFY(sent().isEmpty());
        QCOMPARE(rig_.core->refreshPassCount(), passes);
    }
    if (!recall) {
        QVERIFY(sent().isEmpty());
    }
    QVERIFY(!rig_.view->controlShown(Ctl::Textfile));
}

QTEST_MAIN(FactoryBackupTest)
#include "tst_factory_backup.moc"
