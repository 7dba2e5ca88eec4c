// The data logger's core against the meter emulator, with the log ticks
// driven by the test on a clock it moves: the load's interval, the choice of
// readings and the preview, the checks before logging starts, the file rule,
// the timing of rows and header blocks, the "Logged Values" lines, the
// last values a row takes, and the pace of the periodic save.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtTest>
#include <algorithm>

#include <sys/stat.h>

#include "LoggerRig.h"
#include "logger/DataLoggerCore.h"
#include "logger/SavePacing.h"
#include "platform/Settings.h"
#include "shared/ParamReaders.h"
#include "shared/SettingsKeys.h"
#include "support/FileAccess.h"
#include "support/XlsxReader.h"

using namespace kestiva;
using logger::IntervalList;
using test::Answer;
using test::Buttons;
using test::contentOf;
using test::Icon;
using test::writeFile;
namespace Choice = test::Choice;

namespace {

int countOf(const QStringList &lines, const QString &line) {
    return int(lines.count(line));
}

// The longest path the system opens, in bytes.
constexpr qsizetype kLongestPath = 4095;

// The start's refusals of the workbook's own name (after the folder's checks).
bool isNameRefusal(const QString &why) {
    return why == QLatin1String("long") || why == QLatin1String("wide") ||
           why == QLatin1String("deep") || why == QLatin1String("folder");
}

// Folders made in base, one in the other, until the path is length bytes
// long; the path, or empty when they could not be made.
QString deepFolder(const QString &base, qsizetype length) {
    QString path = base;
    qsizetype left = length - QFile::encodeName(base).size();
    while (left > 0) {
        qsizetype name = std::min<qsizetype>(200, left - 1);
        if (left - 1 - name == 1) {
            --name;  // no folder of a name of none
        }
        path += QLatin1Char('/') + QString(name, u'd');
        left -= 1 + name;
    }
    return QDir().mkpath(path) && QFile::encodeName(path).size() == length ? path : QString();
}

}  // namespace

class LoggerCoreTest : public test::LoggerTestBase {
    Q_OBJECT

private slots:
    void loadSplitsTheSavedInterval_data();
    void loadSplitsTheSavedInterval();
    void intervalLists_data();
    void intervalLists();
    void choiceInBoxOrder_data();
    void choiceInBoxOrder();
    void previewNamesAndUnits();
    void previewFailedFirstReading_data();
    void previewFailedFirstReading();
    void previewValuesWithoutANumber_data();
    void previewValuesWithoutANumber();
    void startRefused_data();
    void startRefused();
    void startTakesNamesUpToTheLongest_data();
    void startTakesNamesUpToTheLongest();
    void folderNoAsksAgain();
    void writeTestLeavesTheUsersFile();
    void fileRule_data();
    void fileRule();
    void rowTiming_data();
    void rowTiming();
    void newChoiceStartsAHeaderBlock();
    void allClearedWritesNothing();
    void loggedValuesLines();
    void rowTakesEachHeadersOwnValue();
    void savePacing_data();
    void savePacing();
};

// ---- the load ----

void LoggerCoreTest::loadSplitsTheSavedInterval_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("countdown");
    QTest::newRow("45 s") << "45" << 0 << 0 << 45 << 45 << 45;
    QTest::newRow("1 h 2 min 5 s") << "3725" << 1 << 2 << 5 << 3725 << 3725;
    QTest::newRow("0: the seconds list moves to 01") << "0" << 0 << 0 << 1 << 1 << 0;
    QTest::newRow("the longest: 24, 60, 60") << "90060" << 24 << 60 << 60 << 90060 << 90060;
    QTest::newRow("24 h 60 min 59 s") << "90059" << 24 << 60 << 59 << 90059 << 90059;
    QTest::newRow("too long: the default") << "99999" << 0 << 0 << 5 << 5 << 5;
    QTest::newRow("not a number: the default") << "x" << 0 << 0 << 5 << 5 << 5;
    QTest::newRow("not whole: the default") << "12.5" << 0 << 0 << 5 << 5 << 5;
    QTest::newRow("missing: the default") << QString() << 0 << 0 << 5 << 5 << 5;
}

void LoggerCoreTest::loadSplitsTheSavedInterval() {
    QFETCH(QString, saved);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, interval);
    QFETCH(int, countdown);
    rig().load(saved);
    QCOMPARE(core().listPositions(), (std::array<int, 3>{hours, minutes, seconds}));
    QCOMPARE(core().sampleSeconds(), interval);
    QCOMPARE(core().sampleCountdown(), countdown);
    QVERIFY(!core().formLoading());
    QVERIFY(core().tmrUpdateGrid.isEnabled());
    // The rest of the load: the saved file name, the grid, the button.
    QCOMPARE(core().nameBoxText(), shared::settings::logWorkbookFile().read());
    QCOMPARE(core().nameBoxText(), QDir::homePath() + QStringLiteral("/test1.xls"));
    QCOMPARE(core().gridCell(0, 0), QStringLiteral("Index"));
    QCOMPARE(core().gridCell(0, 2), QStringLiteral("Value"));
    QCOMPARE(rig().view().buttonCaption, QStringLiteral("Start Data Logger"));
    QCOMPARE(core().hiddenListNames().size(), 8);
    QCOMPARE(core().hiddenListNames().value(6), QStringLiteral("Tsi_volt"));
}

// The lists' clicks: hours x 3600 + minutes x 60 + seconds; only the seconds
// list leaves a zero interval.
void LoggerCoreTest::intervalLists_data() {
    QTest::addColumn<QList<int>>("clicks");  // list, position, list, position, ...
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("secondsPosition");
    QTest::newRow("24 hours") << QList<int>{0, 24, 1, 0, 2, 0} << 86400 << 0;
    QTest::newRow("09, 60, 60") << QList<int>{0, 9, 1, 60, 2, 60} << 36060 << 60;
    QTest::newRow("seconds to 00: 01") << QList<int>{0, 0, 1, 0, 2, 0} << 1 << 1;
    QTest::newRow("minutes 01 to 00 at seconds 00: 0")
        << QList<int>{0, 0, 1, 1, 2, 0, 1, 0} << 0 << 0;
}

void LoggerCoreTest::intervalLists() {
    QFETCH(QList<int>, clicks);
    QFETCH(int, interval);
    QFETCH(int, secondsPosition);
    rig().load(QStringLiteral("5"));
    for (int i = 0; i + 1 < clicks.size(); i += 2) {
        core().clickIntervalList(static_cast<IntervalList>(clicks[i]), clicks[i + 1]);
    }
    QCOMPARE(core().sampleSeconds(), interval);
    QCOMPARE(core().listPositions()[2], secondsPosition);
    if (interval == 0) {
        // The start refuses it.
        rig().choose({Choice::Flow});
        rig().prompts().expectMessage(Answer::Ok,
                                      "Sample Time Interval is zero, select it and try again");
        core().ToggleDataLogging();
        QVERIFY(!rig().log().LoggingActive);
    }
}

// ---- the choice and the preview ----

void LoggerCoreTest::choiceInBoxOrder_data() {
    QTest::addColumn<int>("preset");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("params");
    QTest::newRow("Total, Flow, CSV")
        << int(emu::Preset::KX4B_V2) << QList<int>{Choice::Total, Choice::Flow, Choice::Csv}
        << QList<int>{15, 0, 20};
    QTest::newRow("KX5: CSV volt")
        << int(emu::Preset::KX5) << QList<int>{Choice::Total, Choice::Flow, Choice::Csv}
        << QList<int>{234, 0, 20};
    QTest::newRow("all six, bottom up") << int(emu::Preset::KX4B_V2) << QList<int>{5, 4, 3, 2, 1, 0}
                                        << QList<int>{15, 0, 8, 12, 20, 21};
}

void LoggerCoreTest::choiceInBoxOrder() {
    QFETCH(int, preset);
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, params);
    QVERIFY(remakeRig(static_cast<emu::Preset>(preset)));
    rig().load();
    for (int k : clicks) {
        core().clickChoice(k, true);
    }
    QCOMPARE(rig().log().LogSelCount, params.size());
    QList<int> chosen;
    for (int i = 0; i < rig().log().LogSelCount; ++i) {
        chosen << rig().log().LogSelParams[i];
    }
    QCOMPARE(chosen, params);
    QVERIFY(core().selectionChanged());
    // The preview shows them in that order, by parameter number.
    core().UpdatePreviewGrid();
    for (int i = 0; i < params.size(); ++i) {
        QCOMPARE(core().gridCell(i + 1, 0), QString::number(params[i]));
    }
}

// Names and units of the six readings in the grid, and what the workbook's
// header makes of them.
void LoggerCoreTest::previewNamesAndUnits() {
    rig().load();
    shared::UpdateUnits();  // flow unit 0 "SCFM", total "SCF", temperature "Deg F"
    rig().choose({0, 1, 2, 3, 4, 5});
    rig().fixture().clearSent();
    core().refreshTick();
    const QStringList names = {"Csv []",           "Flow [SCFM]", "FloVel_mhr [m/hr]",
                               "Gas_temp [Deg F]", "Total [SCF]", "ElapsedTime[Hrs] [Hrs]"};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(core().gridCell(i + 1, 1), names[i]);
        QVERIFY2(!core().gridCell(i + 1, 2).isEmpty(), qPrintable(names[i]));
    }
    QCOMPARE(logger::parameterHeader(21, logger::HeaderUse::Workbook),
             QStringLiteral("ElapsedTime[Hrs] []"));
    QCOMPARE(logger::parameterHeader(15, logger::HeaderUse::Grid), QStringLiteral("Csv []"));
    // Two readings each, the first logged, the second shown.
    const QStringList sent = rig().fixture().sent();
    for (const char *request : {"R 15", "R 0", "R 8", "R 12", "R 20", "R 21"}) {
        QCOMPARE(countOf(sent, QLatin1String(request)), 2);
    }
    QCOMPARE(sent.size(), 12);
    QCOMPARE(rig().log().LogLastValues.size(), 6);
    const std::optional<double> velocity = rig().log().LogLastValues.value(8);
    const std::optional<double> flow = rig().log().LogLastValues.value(0);
    QVERIFY(velocity && flow);
    QVERIFY(qAbs(*velocity - *flow * 381.2 / 125.0) < 10);
    QVERIFY(!core().gridBusy());
}

// A first reading that fails is not retried: the value cell keeps its text
// when all six are chosen (the grid is not cleared), and is blank otherwise.
void LoggerCoreTest::previewFailedFirstReading_data() {
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<int>("row");  // the total's row
    QTest::addColumn<bool>("keepsText");
    QTest::newRow("six chosen") << QList<int>{0, 1, 2, 3, 4, 5} << 5 << true;
    QTest::newRow("two chosen") << QList<int>{Choice::Flow, Choice::Total} << 2 << false;
}

void LoggerCoreTest::previewFailedFirstReading() {
    QFETCH(QList<int>, choices);
    QFETCH(int, row);
    QFETCH(bool, keepsText);
    rig().load();
    for (int k : choices) {
        core().clickChoice(k, true);
    }
    rig().fixture().model().setParam(20, QStringLiteral("777.5"));
    core().refreshTick();
    QCOMPARE(core().gridCell(row, 2), QStringLiteral("777.5"));
    QCOMPARE(rig().log().LogLastValues.value(20), 777.5);

    emu::FaultRule silent;
    silent.fault = emu::Fault::NoReply;
    silent.param = 20;
    rig().fixture().meter().addFault(silent);
    rig().fixture().clearSent();
    core().refreshTick();
    QCOMPARE(core().gridCell(row, 2), keepsText ? QStringLiteral("777.5") : QString());
    QCOMPARE(core().gridCell(row, 1), QStringLiteral("Total []"));
    QCOMPARE(rig().log().LogLastValues.value(20, 0.0), std::nullopt);
    // One failed exchange (its four attempts), no second reading.
    QCOMPARE(countOf(rig().fixture().sent(), QStringLiteral("R 20")), 4);
    QCOMPARE(countOf(rig().fixture().sent(), QStringLiteral("R 0")), 2);
}

// A reading whose value holds no number is no reading: a first one is
// logged as a failed reading (its mark, never 0) and takes no second; a
// second one that holds no number, or gets no reply, leaves the cell as it
// was.
void LoggerCoreTest::previewValuesWithoutANumber_data() {
    QTest::addColumn<QString>("first");   // the meter's total for the first reading
    QTest::addColumn<QString>("second");  // for the second; null: no reply
    QTest::addColumn<double>("logged");
    QTest::addColumn<int>("reads");  // requests "R 20"
    const double none = shared::NoReadingValue;
    QTest::newRow("first NaN, asked about") << "NaN"
                                            << "" << none << 1;
    QTest::newRow("first Nan") << "Nan"
                               << "" << none << 1;
    QTest::newRow("first without a number") << "*"
                                            << "" << none << 1;
    QTest::newRow("second NaN, asked about") << "778.5"
                                             << "NaN" << 778.5 << 2;
    QTest::newRow("second without a number") << "778.5"
                                             << "*" << 778.5 << 2;
    QTest::newRow("second unanswered") << "778.5" << QString() << 778.5 << 5;
}

void LoggerCoreTest::previewValuesWithoutANumber() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(double, logged);
    QFETCH(int, reads);
    rig().load();
    for (int k : {0, 1, 2, 3, 4, 5}) {
        core().clickChoice(k, true);  // six: the grid is not cleared
    }
    const int row = 5;  // the total's
    rig().fixture().model().setParam(20, QStringLiteral("777.5"));
    core().refreshTick();
    QCOMPARE(core().gridCell(row, 2), QStringLiteral("777.5"));

    rig().fixture().model().setParam(20, first);
    int totals = 0;
    const QMetaObject::Connection hook =
        connect(&rig().fixture().meter(), &emu::MeterEmulator::lineReceived, this,
                [&](const QString &line) {
                    if (line != QLatin1String("R 20") || ++totals != 2) {
                        return;
                    }
                    if (second.isNull()) {
                        rig().fixture().meter().addFault({emu::Fault::NoReply, 1, 20});
                    } else {
                        rig().fixture().model().setParam(20, second);
                    }
                });
    if (first.contains(QStringLiteral("NaN")) || second.contains(QStringLiteral("NaN"))) {
        rig().prompts().expectMessage(Answer::No, QStringLiteral("Nan Detect"));
    }
    rig().fixture().clearSent();
    core().refreshTick();
    disconnect(hook);
    QCOMPARE(rig().prompts().remaining(), 0);
    QCOMPARE(countOf(rig().fixture().sent(), QStringLiteral("R 20")), reads);
    QCOMPARE(core().gridCell(row, 2), QStringLiteral("777.5"));
    const std::optional<double> kept = rig().log().LogLastValues.value(20, -1.0);
    QCOMPARE(kept.value_or(shared::NoReadingValue), logged);
}

// ---- the checks before logging starts ----

void LoggerCoreTest::startRefused_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("nothing chosen") << "nothing";
    QTest::newRow("zero interval") << "zero";
    QTest::newRow("No to the folder") << "no";
    QTest::newRow("folder creation fails: 0003") << "create3";
    QTest::newRow("folder names a file: 0004") << "create4";
    QTest::newRow("folder not writable") << "unwritable";
    QTest::newRow("a name the file system refuses: too long") << "long";
    QTest::newRow("a name of 256 bytes in two-byte characters: too long") << "wide";
    QTest::newRow("a path that only the temporary name makes too long") << "deep";
    QTest::newRow("a folder of the workbook's name") << "folder";
}

void LoggerCoreTest::startRefused() {
    QFETCH(QString, why);
    rig().load(QStringLiteral("60"));
    QString file = rig().file(QStringLiteral("log.xlsx"));
    QString caption = QStringLiteral("Start Data Logger");
    test::ScriptedPrompts &prompts = rig().prompts();
    std::unique_ptr<test::WithoutFileOverride> ordinaryUser;
    if (why != QLatin1String("nothing")) {
        rig().choose({Choice::Flow});
    }
    if (why == QLatin1String("nothing")) {
        prompts.expectMessage(Answer::Ok, "Please choose at least one parameter to log");
    } else if (why == QLatin1String("zero")) {
        core().clickIntervalList(IntervalList::Minutes, 0);
        prompts.expectMessage(Answer::Cancel,
                              "Sample Time Interval is zero, select it and try again");
    } else if (why == QLatin1String("no")) {
        file = rig().file(QStringLiteral("new/log.xlsx"));
        prompts.expectMessage(Answer::No, QStringLiteral("Directory :") + rig().folder() +
                                              QStringLiteral("/new/ does not exist.?\r"
                                                             "Do you wish to create it?"));
        caption = QStringLiteral("Start Data Logging");
    } else if (why == QLatin1String("create3")) {
        QVERIFY(writeFile(rig().file(QStringLiteral("plain")), "x"));
        file = rig().file(QStringLiteral("plain/sub/log.xlsx"));
        prompts.expectMessage(Answer::Yes, "Do you wish to create it?");
        prompts.expectMessage(Answer::Ok, "Error creating folder, Err = 0003");
    } else if (why == QLatin1String("create4")) {
        file = rig().file(QStringLiteral("logs.2024/log.xlsx"));
        prompts.expectMessage(Answer::Yes, "Do you wish to create it?");
        prompts.expectMessage(Answer::Ok, "Error creating folder, Err = 0004");
    } else if (why == QLatin1String("unwritable")) {
        const QString locked = rig().file(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        file = locked + QStringLiteral("/log.xlsx");
        prompts.expectMessage(Answer::Ok, QStringLiteral("Error creating test file in folder:") +
                                              locked +
                                              QStringLiteral("/.\r Please change "
                                                             "filename or folder."));
        ordinaryUser = std::make_unique<test::WithoutFileOverride>();
    } else if (isNameRefusal(why)) {
        // The folder takes files; the workbook's own name is refused, with
        // the system's reason.
        if (why == QLatin1String("long")) {
            file = rig().file(QString(300, u'a') + ".xlsx");
        } else if (why == QLatin1String("wide")) {
            file = rig().file(QString(126, u'\u00e4') + ".xls");  // 252 + 4 bytes
        } else if (why == QLatin1String("deep")) {
            // The workbook's path is as long as a path may be (4095 bytes):
            // the folder takes "junk.txt" and the workbook, not the
            // temporary name a save writes first, which is longer.
            const QString folder = deepFolder(rig().folder(), kLongestPath - 9);
            QVERIFY(!folder.isEmpty());
            file = folder + QStringLiteral("/log.xlsx");
            QCOMPARE(QFile::encodeName(file).size(), kLongestPath);
        } else {
            file = rig().file(QStringLiteral("log.xlsx"));
            QVERIFY(QDir().mkdir(file));
        }
        prompts.expectMessage(
            Answer::Ok,
            QStringLiteral("Error creating the workbook ") + file +
                (why == QLatin1String("folder") ? QStringLiteral(": this is a folder.")
                                                : QStringLiteral(": File name too long.")) +
                QStringLiteral("\r Please change filename or folder."));
    }
    core().applyChosenFile(file);
    core().ToggleDataLogging();
    ordinaryUser.reset();

    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(rig().view().buttonCaption, caption);
    QVERIFY(core().book().workbook() == nullptr);
    if (why == QLatin1String("folder")) {
        QVERIFY(QFileInfo(file).isDir());  // left as it was
    } else {
        QVERIFY(!QFileInfo::exists(file));
    }
    if (isNameRefusal(why)) {
        // The tries left nothing behind.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }
    QCOMPARE(QDir(rig().fixture().settings().dataFolder()).entryList(QDir::Files), QStringList());
    const test::PromptRequest &last = prompts.requests.last();
    if (why == QLatin1String("nothing")) {
        QCOMPARE(last.icon, Icon::Exclamation);
        QCOMPARE(last.title, QStringLiteral("Note"));
    } else if (why == QLatin1String("zero")) {
        QCOMPARE(last.buttons, Buttons::OkCancel);
    } else if (why == QLatin1String("no")) {
        QCOMPARE(core().Timer_log.interval(), 0);
        QCOMPARE(core().Timer_save_to_file.interval(), 0);
        QVERIFY(!QFileInfo::exists(rig().file(QStringLiteral("new"))));
    } else if (why == QLatin1String("unwritable") || isNameRefusal(why)) {
        QCOMPARE(last.icon, Icon::Critical);
        QCOMPARE(last.title, QStringLiteral("Error"));
    } else {
        QCOMPARE(last.title, QStringLiteral("Kestiva"));
    }
}

// Names the file system takes, at or next to its longest in bytes: the
// start takes them, and the stop's save writes the workbook there.
void LoggerCoreTest::startTakesNamesUpToTheLongest_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("255 bytes in two-byte characters") << QString(125, u'\u00e4') + ".xlsx";
    QTest::newRow("254 bytes in three-byte characters") << QString(83, u'\u20ac') + ".xlsx";
}

void LoggerCoreTest::startTakesNamesUpToTheLongest() {
    QFETCH(QString, name);
    QVERIFY(rig().start(1, {Choice::Flow}, name));
    rig().ticks(2);
    core().ToggleDataLogging();
    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(rig().prompts().requests.size(), 0);  // no refusal, no failed save
    test::XlsxFile file;
    QVERIFY2(file.load(rig().file(name)), qPrintable(file.error()));
    QCOMPARE(file.sheets.first().rows.lastKey(), 12);  // the header in row 9, three rows
    QCOMPARE(QDir(rig().folder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// No to the folder question: a second click asks it again; Yes then makes
// the folder and logging starts.
void LoggerCoreTest::folderNoAsksAgain() {
    rig().load(QStringLiteral("5"));
    rig().choose({Choice::Flow});
    const QString file = rig().file(QStringLiteral("a/b/log.xlsx"));
    core().applyChosenFile(file);
    rig().prompts().expectMessage(Answer::No, "does not exist.?");
    core().ToggleDataLogging();
    QVERIFY(!rig().log().LoggingActive);
    rig().prompts().expectMessage(Answer::Yes, "does not exist.?");
    core().ToggleDataLogging();
    QVERIFY(rig().log().LoggingActive);
    QVERIFY(QFileInfo(rig().file(QStringLiteral("a/b"))).isDir());
    QCOMPARE(rig().view().buttonCaption, QStringLiteral("Stop Data Logging"));
    QCOMPARE(core().Timer_log.interval(), 1000);
    QCOMPARE(core().Timer_save_to_file.interval(), 30000);
    QVERIFY(!rig().view().exitEnabled);
}

// The write test never touches a "junk.txt" of the user's.
void LoggerCoreTest::writeTestLeavesTheUsersFile() {
    const QString junk = rig().file(QStringLiteral("junk.txt"));
    QVERIFY(writeFile(junk, "the user's notes"));
    QVERIFY(rig().start(5, {Choice::Flow}));
    QCOMPARE(contentOf(junk), QByteArray("the user's notes"));
    QCOMPARE(QDir(rig().folder()).entryList(QDir::Files), QStringList{"junk.txt"});
}

// "Select": the chosen path must hold ".xl", in that letter case.
void LoggerCoreTest::fileRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("taken");
    QTest::newRow("xlsx") << "/data/logs/run.xlsx" << true;
    QTest::newRow("xls") << "/data/logs/run.xls" << true;
    QTest::newRow("XLS refused") << "/data/logs/RUN.XLS" << false;
    QTest::newRow("csv refused") << "/data/logs/run.csv" << false;
    QTest::newRow("Exit: empty") << "" << false;
}

void LoggerCoreTest::fileRule() {
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    rig().load();
    const QString before = rig().log().LogFileName;
    if (!taken) {
        rig().prompts().expectMessage(Answer::Ok, "Log Filename needs to be an Excel type");
    }
    QString asked;
    core().chooseFile([&](const QString &defaultPath) {
        asked = defaultPath;
        return chosen;
    });
    QCOMPARE(asked, before);
    const QString expected = taken ? chosen : before;
    QCOMPARE(rig().log().LogFileName, expected);
    QCOMPARE(core().nameBoxText(), expected);
    QCOMPARE(platform::Settings::get(QStringLiteral("Log_Setting"), QStringLiteral("Filename")),
             taken ? chosen : QString());
}

// ---- rows ----

// Rows fall when the countdown runs out; the first tick (the start's own)
// counts down too, so with a saved interval n rows come at ticks 0, n - 1,
// 2n - 1, ...; column B is the nominal time.
void LoggerCoreTest::rowTiming_data() {
    QTest::addColumn<int>("saved");
    QTest::addColumn<QList<int>>("change");  // at a tick: tick, hours, minutes, seconds
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("rowTicks");
    QTest::addColumn<QList<double>>("columnB");
    QTest::newRow("interval 5") << 5 << QList<int>{} << 15 << QList<int>{0, 4, 9, 14}
                                << QList<double>{0, 5, 10, 15};
    QTest::newRow("lists changed to 60 before the start")
        << 5 << QList<int>{-1, 0, 1, 0} << 125 << QList<int>{0, 4, 64, 124}
        << QList<double>{0, 60, 120, 180};
    QTest::newRow("interval 1") << 1 << QList<int>{} << 3 << QList<int>{0, 1, 2, 3}
                                << QList<double>{0, 1, 2, 3};
    QTest::newRow("interval 0 during the run")
        << 60 << QList<int>{1, 0, 0, 0} << 61 << QList<int>{0, 59, 60, 61}
        << QList<double>{0, 60, 60, 60};
}

void LoggerCoreTest::rowTiming() {
    QFETCH(int, saved);
    QFETCH(QList<int>, change);
    QFETCH(int, ticks);
    QFETCH(QList<int>, rowTicks);
    QFETCH(QList<double>, columnB);
    rig().load(QString::number(saved));
    const auto applyChange = [&] {
        core().clickIntervalList(IntervalList::Hours, change[1]);
        core().clickIntervalList(IntervalList::Minutes, change[2]);
        if (change[3] > 0 || change[0] < 0) {
            core().clickIntervalList(IntervalList::Seconds, change[3]);
        }
    };
    if (!change.isEmpty() && change[0] < 0) {
        applyChange();
    }
    core().applyChosenFile(rig().file(QStringLiteral("timing.xlsx")));
    rig().choose({Choice::Flow});
    rig().log().LogLastValues[0] = 125.5;
    core().ToggleDataLogging();  // tick 0
    QList<int> seen;
    qint64 rows = 0;
    for (int t = 0; t <= ticks; ++t) {
        if (t > 0) {
            if (!change.isEmpty() && change[0] == t) {
                applyChange();
            }
            rig().tick();
        }
        if (core().book().workbook()->dataRowCount() > rows) {
            rows = core().book().workbook()->dataRowCount();
            seen << t;
        }
    }
    QCOMPARE(seen, rowTicks);
    const QList<test::LoggedRow> logged = test::loggedRows(*core().book().workbook());
    QList<double> b;
    for (const test::LoggedRow &r : logged) {
        b << r.elapsed;
        // Column A: the time of the row's tick.
        QCOMPARE(r.date, platform::spreadsheetDate(QDateTime::fromSecsSinceEpoch(
                             test::loggerStartSeconds() + rowTicks.value(int(b.size()) - 1))));
    }
    QCOMPARE(b, columnB);
    QCOMPARE(logged.first().row, 10);
    QCOMPARE(logged.first().values, (QList<std::optional<double>>{125.5}));
}

// Rows 10 to 14 written, then a box ticked: row 15 stays empty, row 16 holds
// the new headers, data goes on from row 17 (column B not reset).
void LoggerCoreTest::newChoiceStartsAHeaderBlock() {
    QVERIFY(rig().start(1, {Choice::Flow}));
    rig().ticks(4);
    core().clickChoice(Choice::Total, true);
    rig().tick();
    const platform::Workbook &book = *core().book().workbook();
    QCOMPARE(test::headerRows(book), (QList<int>{9, 16}));
    const QList<test::LoggedRow> rows = test::loggedRows(book);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[4].row, 14);
    QCOMPARE(rows[5].row, 17);
    QCOMPARE(rows[5].elapsed, 5.0);
    const platform::WorkbookRow header = book.row(0, 6);
    QCOMPARE(header.number, 16);
    QCOMPARE(header.cells.size(), size_t(4));
    QCOMPARE(header.cells[0].text, QStringLiteral("Time Stamp"));
    QCOMPARE(header.cells[1].text, QStringLiteral("Time (sec)"));
    QCOMPARE(header.cells[3].text, QStringLiteral("Total []"));
    QCOMPARE(core().book().nextRow(), 18);
}

// All boxes cleared: no rows and no countdown; a box ticked again gives a
// header block after one empty row.
void LoggerCoreTest::allClearedWritesNothing() {
    QVERIFY(rig().start(5, {Choice::Flow}));
    rig().tick();
    const int countdown = core().sampleCountdown();
    QCOMPARE(countdown, 3);
    core().clickChoice(Choice::Flow, false);
    QCOMPARE(rig().log().LogSelCount, 0);
    rig().ticks(10);
    QCOMPARE(core().sampleCountdown(), countdown);
    QCOMPARE(core().book().workbook()->dataRowCount(), 1);
    core().clickChoice(Choice::GasTemp, true);
    rig().ticks(1);  // the header block; the countdown goes on from where it stood
    QCOMPARE(test::headerRows(*core().book().workbook()), (QList<int>{9, 12}));
    QCOMPARE(core().sampleCountdown(), countdown - 1);
    rig().ticks(countdown - 1);
    QCOMPARE(core().book().workbook()->dataRowCount(), 2);
    QCOMPARE(test::loggedRows(*core().book().workbook()).last().row, 13);
}

// "Logged Values": each row's time ("m/d/yy hh:mm:ss" and two blanks) and
// its values ("0.000" and two blanks); at most eight lines, the newest last.
void LoggerCoreTest::loggedValuesLines() {
    rig().load(QStringLiteral("1"));
    QCOMPARE(core().logText(), QStringLiteral(" "));
    core().applyChosenFile(rig().file(QStringLiteral("lines.xlsx")));
    rig().choose({Choice::Flow, Choice::Total, Choice::Elapsed});
    rig().log().LogLastValues[0] = 125.4567;
    rig().log().LogLastValues[20] = std::nullopt;  // a failed reading
    core().ToggleDataLogging();
    QCOMPARE(core().logText(), QStringLiteral("3/5/24 14:07:09  125.457  -1000000000.000    \r\n"));
    rig().ticks(9);
    const QStringList lines = core().logText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 9);  // eight lines and the empty text after the last
    QCOMPARE(lines.first(), QStringLiteral("3/5/24 14:07:11  125.457  -1000000000.000    "));
    QCOMPARE(lines[7], QStringLiteral("3/5/24 14:07:18  125.457  -1000000000.000    "));
    QCOMPARE(rig().log().LogLineCount, 8);
    // The lines live on: a new window's run continues them.
    QCOMPARE(rig().log().LogLines[7], lines[7] + QStringLiteral("\r\n"));
}

// A row right after a change of the choice has each header's own value, or
// a blank for a reading the preview has not read yet.
void LoggerCoreTest::rowTakesEachHeadersOwnValue() {
    QVERIFY(rig().start(1, {Choice::Flow, Choice::Total}));
    rig().log().LogLastValues[0] = 1.5;
    rig().log().LogLastValues[20] = 2.5;
    rig().tick();
    core().clickChoice(Choice::Flow, false);
    core().clickChoice(Choice::GasTemp, true);  // the choice is now 12, 20
    QVERIFY(!rig().log().LogLastValues.contains(0));
    rig().tick();
    const QList<test::LoggedRow> rows = test::loggedRows(*core().book().workbook());
    QCOMPARE(rows.last().values, (QList<std::optional<double>>{std::nullopt, 2.5}));
    QCOMPARE(core().book().workbook()->valueNames(),
             (QStringList{"Gas_temp [" + shared::currentUnits().TempUnitName + "]", "Total []"}));
}

// ---- the periodic save's pace ----

void LoggerCoreTest::savePacing_data() {
    QTest::addColumn<int>("saveMs");
    QTest::addColumn<int>("periodS");  // between the starts of two saves
    QTest::newRow("1 s (100 000 rows): every tick") << 1000 << 30;
    QTest::newRow("3 s: still every tick") << 3000 << 30;
    QTest::newRow("3.5 s: every other tick") << 3500 << 60;
    QTest::newRow("12 s (near a sheet's last row)") << 12000 << 120;
    QTest::newRow("40 s: longer than a tick") << 40000 << 420;
}

// The 30 s ticks of two hours against saves of a given duration: a tick
// starts a save only when none runs and the last one's rest (9 times its
// duration from its end) is over; the saves then take at most a tenth of
// the time, and a log of usual size is saved at every tick.
void LoggerCoreTest::savePacing() {
    QFETCH(int, saveMs);
    QFETCH(int, periodS);
    logger::SavePacing pacing;
    QVERIFY(pacing.due(0));
    QList<qint64> starts;
    qint64 runningUntil = -1;
    for (qint64 now = 0; now <= 2 * 3600 * 1000; now += 30000) {
        if (runningUntil >= 0 && now >= runningUntil) {
            pacing.ended(runningUntil);  // the worker's result came back
            runningUntil = -1;
        }
        if (runningUntil < 0 && pacing.due(now)) {
            pacing.started(now);
            starts << now;
            runningUntil = now + saveMs;
        }
    }
    QVERIFY(starts.size() >= 2);
    for (qsizetype i = 1; i < starts.size(); ++i) {
        QCOMPARE(starts[i] - starts[i - 1], qint64(periodS) * 1000);
    }
    QVERIFY(double(saveMs) / (periodS * 1000.0) <= 0.1 + 1e-12);
    pacing.reset();
    QVERIFY(pacing.due(0));
}

QTEST_MAIN(LoggerCoreTest)
#include "tst_logger_core.moc"
