// The user configuration window's recall of a configuration backup file,
// through its core against the meter emulator: the requests of each line
// and their timing, the window's first and last steps (PauseRefresh, wait
// message, progress line, page timer, refresh), the ways out before the
// file is opened, the lines a replay refuses, a value the meter keeps
// differently, a line or a read-back without a number and the count of
// lines the meter did not confirm, the user password's line, a close
// meanwhile, and a file chosen that is empty or no regular file (a FIFO, a
// device, a folder).

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ConfigTestSupport.h"
#include "config/ConfigureCore.h"
#include "config/backupfile/BackupOperations.h"
#include "filewindow/FileSelectWindow.h"
#include "link/ComLog.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "support/FileAccess.h"
#include "support/Waits.h"

using namespace kestiva;
using namespace kestiva::config;
using test::Answer;
using Placed = test::PlacedFile::Kind;

namespace {

const QString kQuestionTail =
    QStringLiteral(" ?  **Current calibration/configuration data will be overwritten**");
const QString kReadError = QStringLiteral("Error detected while reading the file");

}  // namespace

class BackupRecallTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replaysEachLine();
    void waysOutBeforeTheFile_data();
    void waysOutBeforeTheFile();
    void refusedLineEndsTheReplay_data();
    void refusedLineEndsTheReplay();
    void valueKeptDifferently_data();
    void valueKeptDifferently();
    void lineWithoutANumberNotSent_data();
    void lineWithoutANumberNotSent();
    void readBackWithoutANumber_data();
    void readBackWithoutANumber();
    void userPasswordLine();
    void closeEndsTheRecall();
    void emptyOrNotRegularFile_data();
    void emptyOrNotRegularFile();

private:
    // A file of these bytes, chosen in the file window and confirmed.
    QString fileOf(const QByteArray &bytes);
    void choose(const QString &path) {
        rig_.meter->prompts().expectFile(path);
        rig_.meter->prompts().expectMessage(Answer::Ok,
                                            "Recall configuration from " + path + kQuestionTail);
    }
    void recall() { rig_.core->recallConfig(&filewindow::SelectFilename); }
    QStringList sets() const { return test::linesStartingWith(rig_.meter->sent(), "S "); }
    // Calls action for every line the meter receives.
    void onEveryLine(std::function<void(const QString &)> action) {
        hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                          std::move(action));
    }
    // Whether the end steps ran: the unit codes read with PauseRefresh clear
    // (the first read of 022), the settings screen, the page timer on again.
    void expectEndSteps(bool ran);

    test::CoreRig rig_;
    std::unique_ptr<QTemporaryDir> dir_;
    QList<QMetaObject::Connection> hooks_;
    bool pauseAtUnitRead_ = true;
    int unitReads_ = 0;
};

void BackupRecallTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(rig_.start());
    QVERIFY(rig_.open());
    // Only the recall talks to the meter from here on.
    rig_.core->Timer_page_update.setEnabled(false);
    platform::pumpUntil([this] { return !rig_.core->PageTickRunning; }, 2000);
    rig_.meter->clearSent();
    rig_.meter->prompts().clear();
    pauseAtUnitRead_ = true;
    unitReads_ = 0;
    onEveryLine([this](const QString &line) {
        if (line == "R 022" && unitReads_++ == 0) {
            pauseAtUnitRead_ = link::refreshPaused();
        }
    });
}

void BackupRecallTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(!backupfile::OperationGuard::running());
    QCOMPARE(rig_.view->busyNow, 0);
    QVERIFY(rig_.stop());
}

QString BackupRecallTest::fileOf(const QByteArray &bytes) {
    const QString path = dir_->filePath("recall.txt");
    if (!test::writeFile(path, bytes)) {
        return QString();
    }
    return path;
}

void BackupRecallTest::expectEndSteps(bool ran) {
    QVERIFY(!rig_.view->controlShown(Ctl::lblParmProgress));
    QVERIFY(!rig_.view->controlShown(Ctl::lbl_wait_msg));
    QVERIFY(!rig_.core->timer_msg_flash.isEnabled());
    if (ran) {
        QVERIFY(unitReads_ >= 1);
        QVERIFY(!pauseAtUnitRead_);
        QVERIFY(rig_.meter->sent().contains("R 029"));  // the settings screen
        QVERIFY(rig_.core->Timer_page_update.isEnabled());
    } else {
        QCOMPARE(unitReads_, 0);
        QVERIFY(!rig_.core->Timer_page_update.isEnabled());
    }
}

// Each line: its set, 200 ms, its read-back, at least 400 ms a line; text
// values pass whatever comes back; the wait message blinks 1000/500 and the
// progress line counts the lines meanwhile; then the end steps.
void BackupRecallTest::replaysEachLine() {
    const QString path = fileOf("R 102 900\r\nR 22 3\r\nR 34 AB-123\r\n");
    rig_.meter->model().setStoreRule(34, [](const QString &v) { return v.trimmed().left(2); });
    choose(path);
    test::Stopwatch clock;
    clock.start();
    QMap<QString, qint64> at;
    bool paused = true;
    QString progress;
    bool blinking = false;
    onEveryLine([&](const QString &line) {
        if (!at.contains(line)) {
            at.insert(line, clock.elapsed());
        }
        if (line.startsWith("S ")) {
            paused = paused && link::refreshPaused();
        }
        if (line == "S 22 3" && progress.isEmpty()) {
            progress = rig_.view->controlText(Ctl::lblParmProgress);
            blinking = rig_.core->timer_msg_flash.isEnabled() && rig_.core->FlashOnTime == 1000 &&
                       rig_.core->FlashOffTime == 500 &&
                       rig_.view->controlShown(Ctl::lblParmProgress);
        }
    });
    recall();

    QCOMPARE(rig_.meter->sent().mid(0, 6),
             (QStringList{"S 102 900", "R 102", "S 22 3", "R 22", "S 34 AB-123", "R 34"}));
    // The closing refresh finds the new flow unit, and its list sends it once more.
    QCOMPARE(sets().mid(3), QStringList{"S 22 3"});
    QCOMPARE(rig_.meter->model().param(102), "900");
    QCOMPARE(rig_.meter->model().param(22), "3");
    QCOMPARE(rig_.meter->model().param(34), "AB");
    QVERIFY2(at["R 102"] - at["S 102 900"] >= 390, qPrintable(QString::number(at["R 102"])));
    QVERIFY(at["S 22 3"] - at["S 102 900"] >= 400);
    QVERIFY(paused);
    QCOMPARE(progress, "Downloading parm 2 ....");
    QVERIFY(blinking);
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().requests.size(), 2);
    QCOMPARE(rig_.meter->prompts().requests.at(1).title, "Kestiva");
    expectEndSteps(true);
}

void BackupRecallTest::waysOutBeforeTheFile_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Exit in the file window") << "exit";
    QTest::newRow("Cancel in the question") << "cancel";
    QTest::newRow("no such file") << "missing";
    QTest::newRow("a file that cannot be opened") << "unreadable";
}

// Nothing sent, PauseRefresh clear again, the page timer as it was.
void BackupRecallTest::waysOutBeforeTheFile() {
    QFETCH(QString, way);
    rig_.core->Timer_page_update.setEnabled(true);
    const test::WithoutFileOverride asUser;
    QString path = fileOf("R 102 900\r\n");
    test::ScriptedPrompts &prompts = rig_.meter->prompts();
    if (way == "exit") {
        prompts.expectFileExit();
    } else if (way == "cancel") {
        prompts.expectFile(path);
        prompts.expectMessage(Answer::Cancel, "Recall configuration from ");
    } else if (way == "missing") {
        path = dir_->filePath("gone.txt");
        choose(path);
        prompts.expectMessage(Answer::Ok, "File Not Found");
    } else {
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        choose(path);
        prompts.expectMessage(Answer::Ok, "Configuration file could not be opened:\n" + path +
                                              "\n(Permission denied)");
    }
    recall();
    QVERIFY(sets().isEmpty());
    QVERIFY(!link::refreshPaused());
    QVERIFY(rig_.core->Timer_page_update.isEnabled());
    QVERIFY(!rig_.core->timer_msg_flash.isEnabled());
    QCOMPARE(unitReads_, 0);
    QCOMPARE(rig_.meter->model().param(102), "1000");
}

void BackupRecallTest::refusedLineEndsTheReplay_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");  // after "Line 2 "
    const QString noReply = QStringLiteral("is not a meter read reply");
    QTest::newRow("login") << QByteArray("R 24 F4CT0RY\r\n")
                           << "names parameter 24 (the meter login), which is never taken from a "
                              "file.";
    QTest::newRow("memory action") << QByteArray("R 57 140\r\n")
                                   << "names parameter 57 (the meter's actions), which is never "
                                      "taken from a file.";
    QTest::newRow("empty line") << QByteArray("\r\n") << "is empty.";
    QTest::newRow("lower-case r") << QByteArray("r 103 5\r\n") << "does not start with \"R\".";
    QTest::newRow("no second blank") << QByteArray("R 103\r\n") << noReply;
    QTest::newRow("control character") << QByteArray("R 34 A\x01\r\n") << noReply;
    QTest::newRow("LF only") << QByteArray("R 103 5\n") << noReply;
}

// The lines before it are replayed; nothing from it on; its box names the
// line and why; the end steps.
void BackupRecallTest::refusedLineEndsTheReplay() {
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    const QString path = fileOf("R 102 900\r\n" + line + "R 104 150\r\n");
    choose(path);
    rig_.meter->prompts().expectMessage(Answer::Ok, kReadError + "\nLine 2 " + why);
    recall();
    QCOMPARE(sets(), QStringList{"S 102 900"});
    QCOMPARE(rig_.meter->model().accessLevel(), int(emu::kLevelUser));
    QCOMPARE(rig_.meter->model().param(104), "200");
    QCOMPARE(rig_.meter->prompts().requests.last().buttons, test::Buttons::Ok);
    expectEndSteps(true);
}

void BackupRecallTest::valueKeptDifferently_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("box");
    QTest::addColumn<Answer>("answer");
    const QString head = QStringLiteral("Error in setting data into KX4.\r\nFile=");
    QTest::newRow("rounded, OK goes on")
        << "R 102 900.5" << 102 << head + "R 102 900.5     KX4=R 102 901" << Answer::Ok;
    QTest::newRow("rounded, Cancel ends")
        << "R 102 900.5" << 102 << head + "R 102 900.5     KX4=R 102 901" << Answer::Cancel;
    QTest::newRow("user password, masked")
        << "R 42 4321" << 42 << head + "R 42 ****     KX4=R 42 **" << Answer::Ok;
}

// Three sets, then the box with the file's line and the meter's reply; the
// end's box counts the line (after a Cancel, with where it ended).
void BackupRecallTest::valueKeptDifferently() {
    QFETCH(QString, line);
    QFETCH(int, param);
    QFETCH(QString, box);
    QFETCH(Answer, answer);
    rig_.meter->model().setStoreRule(param, [param](const QString &v) {
        return param == 42 ? v.trimmed().left(2) : QString::number(qRound(v.toDouble()));
    });
    const QString path = fileOf(line.toLatin1() + "\r\nR 104 150\r\n");
    choose(path);
    rig_.meter->prompts().expectMessage(answer, box);
    const QString count = QStringLiteral("The meter did not confirm 1 line of the file.");
    rig_.meter->prompts().expectMessage(
        Answer::Ok,
        answer == Answer::Ok
            ? count
            : "The recall was cancelled at line 1; the lines after it were not replayed.\n" +
                  count);
    recall();
    const QString set = "S" + line.mid(1);
    QCOMPARE(sets().mid(0, 3), QStringList(3, set));
    QCOMPARE(sets().size(), answer == Answer::Ok ? 4 : 3);
    QCOMPARE(rig_.meter->model().param(104), answer == Answer::Ok ? "150" : "200");
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().requests.at(2).buttons, test::Buttons::OkCancel);
    QCOMPARE(rig_.meter->prompts().requests.last().buttons, test::Buttons::Ok);
    expectEndSteps(true);
}

void BackupRecallTest::lineWithoutANumberNotSent_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("the meter's *") << QByteArray("R 29 *");
    QTest::newRow("NaN") << QByteArray("R 29 NaN");
    QTest::newRow("nothing") << QByteArray("R 29 ");
}

// A line whose value holds no number is never sent: nothing goes out for
// it, the lines after it are replayed, and the end's box counts it.
void BackupRecallTest::lineWithoutANumberNotSent() {
    QFETCH(QByteArray, line);
    const QString path = fileOf("R 102 900\r\n" + line + "\r\nR 104 150\r\n");
    choose(path);
    rig_.meter->prompts().expectMessage(
        Answer::Ok,
        "The meter did not confirm 1 line of the file: it holds no number and was not sent.");
    recall();
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().requests.last().buttons, test::Buttons::Ok);
    QCOMPARE(sets(), (QStringList{"S 102 900", "S 104 150"}));
    QVERIFY(!rig_.meter->sent().contains("R 29"));
    QCOMPARE(rig_.meter->model().param(29), "0.5");
    QCOMPARE(rig_.meter->model().param(104), "150");
    expectEndSteps(true);
}

void BackupRecallTest::readBackWithoutANumber_data() {
    // What the meter keeps of 0.7; null: its read-back is silent.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("reply");
    QTest::newRow("read back *") << "*"
                                 << "R 29 *";
    QTest::newRow("read back NaN") << "NaN"
                                   << "R 29 NaN";
    QTest::newRow("read back unanswered") << QString() << "";
}

// A line whose read-back holds no number, or gets no reply, is not
// confirmed: three tries, the failed set's box, and the end's count.
void BackupRecallTest::readBackWithoutANumber() {
    QFETCH(QString, kept);
    QFETCH(QString, reply);
    if (kept.isNull()) {
        rig_.meter->meter().addFault({emu::Fault::NoReply, 1, 29, 150, 65536, 0, -1, 'R'});
    } else {
        rig_.meter->model().setStoreRule(29, [kept](const QString &) { return kept; });
    }
    const QString path = fileOf("R 29 0.7\r\nR 104 150\r\n");
    choose(path);
    rig_.meter->prompts().expectMessage(
        Answer::Ok, "Error in setting data into KX4.\r\nFile=R 29 0.7     KX4=" + reply);
    rig_.meter->prompts().expectMessage(Answer::Ok,
                                        "The meter did not confirm 1 line of the file.");
    onEveryLine([this](const QString &line) {
        if (line == "S 104 150") {
            rig_.meter->meter().clearFaults();  // the closing refresh is answered
        }
    });
    recall();
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(sets(), (QStringList{"S 29 0.7", "S 29 0.7", "S 29 0.7", "S 104 150"}));
    QCOMPARE(rig_.meter->model().param(104), "150");
    expectEndSteps(true);
}

// A line for 042 sets the meter's user password; it never shows in clear.
void BackupRecallTest::userPasswordLine() {
    const QString secret = QStringLiteral("9876");
    const QString path = fileOf("R 42 " + secret.toLatin1() + "\r\n");
    choose(path);
    recall();
    QCOMPARE(rig_.meter->model().param(42), secret);
    QCOMPARE(sets(), QStringList{"S 42 " + secret});
    for (const QString &logged : link::ComLog().fileLines()) {
        QVERIFY2(!logged.contains(secret), qPrintable(logged));
    }
    expectEndSteps(true);
}

// The close box during a recall: it ends after its current line, clears
// PauseRefresh, refreshes and restarts nothing; then the window goes.
void BackupRecallTest::closeEndsTheRecall() {
    const QString path = fileOf("R 102 900\r\nR 103 5\r\nR 104 150\r\n");
    choose(path);
    rig_.core->Timer_page_update.setEnabled(true);
    onEveryLine([this](const QString &line) {
        if (line == "S 103 5") {
            rig_.core->requestClose();
        }
    });
    recall();
    QCOMPARE(sets(), (QStringList{"S 102 900", "S 103 5"}));
    QVERIFY(rig_.meter->sent().contains("R 103"));
    QVERIFY(!link::refreshPaused());
    expectEndSteps(false);
    QVERIFY(platform::pumpUntil([this] { return rig_.view->unloads == 1; }, 3000));
}

void BackupRecallTest::emptyOrNotRegularFile_data() {
    QTest::addColumn<Placed>("kind");
    QTest::addColumn<QString>("why");  // why it is not opened; empty: it is
    for (const test::PlacedFile::Case &c : test::PlacedFile::cases()) {
        QTest::newRow(c.name) << c.kind << QString::fromLatin1(c.why);
    }
}

// A file that is no regular file is never opened (a FIFO's open would wait
// for good; the FIFO here comes back, and counts the opening): its box
// names the path and why, nothing is sent, and the recall ends as before
// the file. An empty file says that nothing was replayed, sends no set, and
// the end steps run.
void BackupRecallTest::emptyOrNotRegularFile() {
    QFETCH(Placed, kind);
    QFETCH(QString, why);
    rig_.core->Timer_page_update.setEnabled(true);
    const QString path = dir_->filePath("recall.txt");
    const test::PlacedFile placed(path, kind);
    QVERIFY(placed.isValid());
    choose(path);
    const QString box =
        why.isEmpty()
            ? "No parameter lines were found in the file " + path + ". Nothing was replayed."
            : "Configuration file could not be opened:\n" + path + "\n(" + why + ")";
    rig_.meter->prompts().expectMessage(Answer::Ok, box);
    recall();
    QCOMPARE(rig_.meter->prompts().remaining(), 0);
    QCOMPARE(rig_.meter->prompts().requests.last().text, box);
    QCOMPARE(rig_.meter->prompts().requests.last().buttons, test::Buttons::Ok);
    QCOMPARE(placed.openings(), 0);
    QVERIFY(placed.unchanged());
    QVERIFY(sets().isEmpty());
    if (why.isEmpty()) {
        expectEndSteps(true);
    } else {
        QVERIFY(rig_.meter->sent().isEmpty());
        QVERIFY(!link::refreshPaused());
        QCOMPARE(unitReads_, 0);
        QVERIFY(!rig_.core->timer_msg_flash.isEnabled());
        QVERIFY(rig_.core->Timer_page_update.isEnabled());
    }
}

QTEST_MAIN(BackupRecallTest)
#include "tst_backupfile_recall.moc"
