/*
 * Drives the data logger window: it chooses the readings and the interval, starts and stops
 * logging, writes one row per sample into an in-memory workbook and its journal, and saves the
 * workbook on a worker. Timer_log calls logTick each second; the first tick creates the workbook,
 * and later ticks count down to each row. Timer_save_to_file calls saveTick, which starts a paced
 * background save. Stop, close and exit run finalSave, which waits out a running save and saves
 * once more; only a clean result discards the journal, otherwise the journal stays for the next
 * start's recovery. The flags starting_, creating_, stopRunning_ and finalSaves_ keep ticks out
 * while a box or a save waits, and the Procedure count holds the window open until such waits end.
 */
#include "logger/LoggerCore.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <vector>

#include "logger/Journal.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "shared/ExitHooks.h"
#include "shared/Folders.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"

namespace kestiva::logger {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using shared::logState;

namespace {

// The log timer ticks once a second and counts SampleCountdown down; the save timer checks every
// 30 seconds whether a save is due.
constexpr int kLogTickMs = 1000;
constexpr int kSaveTickMs = 30000;
constexpr int kHiddenListEntries = 8;  // LoggableParams 0 to 7
constexpr int kDefaultInterval = 5;
// 90060 seconds, the largest time the three lists can show: 24 hours, 60 minutes and 60 seconds.
constexpr int kLongestInterval = 24 * 3600 + 60 * 60 + 60;

const QString kStartLogger = QStringLiteral("Start Data Logger");
const QString kStopLogger = QStringLiteral("Stop Data Logger");
const QString kStartLogging = QStringLiteral("Start Data Logging");
const QString kStopLogging = QStringLiteral("Stop Data Logging");

// Every core that may be logging, for the exit hook.
QList<QPointer<DataLoggerCore>> &liveCores() {
    // QPointer turns a deleted core into null, and finishAllForExit skips nulls.
    static QList<QPointer<DataLoggerCore>> cores;
    return cores;
}

void finishAllForExit() {
    // Iterates over a copy, as finishing a core runs events that may add or remove cores.
    const QList<QPointer<DataLoggerCore>> cores = liveCores();
    for (const QPointer<DataLoggerCore> &core : cores) {
        if (core) {
            core->finishForExit();
        }
    }
}

// The number's plain text, as the grid shows a reading.
QString readingText(double value) {
    // Up to 15 significant digits, so 2.5 shows as 2.5 and one third as 0.333333333333333.
    return QString::number(value, 'g', 15);
}

// The folder of a path: up to and including its last "/"; empty without one.
QString folderOf(const QString &path) {
    // Only forward slashes count: C:/logs/a.xlsx gives C:/logs/, and a.xlsx gives empty, which
    // startLogging treats as the working folder.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace

QString choiceCaption(int choice) {
    static const char *const kCaptions[kChoiceCount] = {"CSV (Current Sense Voltage)",
                                                        "Flow",
                                                        "Flow NM3/H",
                                                        "Gas Temperature",
                                                        "Total",
                                                        "Elapsed Time"};
    // A choice out of range gives an empty caption.
    return choice >= 0 && choice < kChoiceCount ? QLatin1String(kCaptions[choice]) : QString();
}

QStringList intervalEntries(IntervalList list) {
    // Hours run from 00 to 24, minutes and seconds from 00 to 60, each with two digits, so a list
    // position equals its value.
    const int last = list == IntervalList::Hours ? 24 : 60;
    QStringList entries;
    for (int n = 0; n <= last; ++n) {
        entries << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    return entries;
}

IntervalPositions splitInterval(int seconds) {
    IntervalPositions p;
    // Example: 3725 seconds gives 1 hour, 2 minutes and 5 seconds; 90060 gives 24, 60 and 60, the
    // lists' last entries; a negative value gives all zeros.
    const int s = std::clamp(seconds, 0, kLongestInterval);
    p.hours = std::min(24, s / 3600);
    int rest = s - p.hours * 3600;
    p.minutes = std::min(60, rest / 60);
    rest -= p.minutes * 60;
    p.seconds = rest;
    return p;
}

int savedInterval() {
    const double stored = shared::settings::logSampleTime().read();
    // A fraction, a negative value or anything above kLongestInterval falls back to 5 seconds.
    if (stored != std::floor(stored) || stored < 0 || stored > kLongestInterval) {
        return kDefaultInterval;
    }
    return static_cast<int>(stored);
}

// The parameter's name followed by its unit in brackets. A parameter whose unit type is not listed
// gets empty brackets, except parameter 21 on the grid.
QString parameterHeader(int prm, HeaderUse use) {
    const shared::PrmEntry &entry = shared::paramTables().prmByNumber(prm);
    const shared::CurrentUnits &units = shared::currentUnits();
    QString unit;
    switch (entry.UnitType) {
        case shared::UnitType::Flow:
            unit = units.FlowUnitName;
            break;
        case shared::UnitType::Total:
            unit = units.TotalUnitName;
            break;
        case shared::UnitType::Temperature:
            unit = units.TempUnitName;
            break;
        case shared::UnitType::Velocity:
            unit = units.VelocityUnitName;
            break;
        case shared::UnitType::OwnText:
            unit = entry.UnitText;
            break;
        default:
            if (use == HeaderUse::Grid && prm == 21) {
                unit = QStringLiteral("Hrs");
            }
            break;
    }
    return entry.Name + QStringLiteral(" [") + unit + QLatin1Char(']');
}

qint64 DataLoggerCore::systemSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

// Marks a procedure of the core that may wait (a box, the meter, the file
// window): the window does not unload while one runs.
class DataLoggerCore::Procedure {
public:
    // Each Procedure adds one to the count for its scope; shutDownTick closes the window only when
    // the count is back to zero.
    explicit Procedure(DataLoggerCore &core) : core_(core) { ++core_.procedures_; }
    ~Procedure() { --core_.procedures_; }
    Procedure(const Procedure &) = delete;
    Procedure &operator=(const Procedure &) = delete;

private:
    DataLoggerCore &core_;
};

// Every core registers for the exit hook and connects its save watcher, whose finished signal
// hands a worker save's result to backgroundSaveEnded.
DataLoggerCore::DataLoggerCore(QObject *parent) : QObject(parent), clock_(&systemSeconds) {
    liveCores().append(this);
    shared::addExitHook("data logger", &finishAllForExit);
    connect(&saveWatcher_, &QFutureWatcherBase::finished, this,
            &DataLoggerCore::backgroundSaveEnded);
}

DataLoggerCore::~DataLoggerCore() {
    liveCores().removeAll(QPointer<DataLoggerCore>(this));
    // Also drops the entries of cores already deleted.
    liveCores().removeAll(QPointer<DataLoggerCore>());
    // A save still on the worker is waited for and recorded before the members it writes go away.
    takeBackgroundSave();
    // The journal stays with its rows unless a clean close removed it.
}

void DataLoggerCore::connectTimers() {
    connect(&tmrUpdateGrid, &platform::FormTimer::tick, this, &DataLoggerCore::refreshTick);
    connect(&tmrShutDown, &platform::FormTimer::tick, this, &DataLoggerCore::shutDownTick);
    connect(&Timer_log, &platform::FormTimer::tick, this, &DataLoggerCore::logTick);
    connect(&Timer_save_to_file, &platform::FormTimer::tick, this, &DataLoggerCore::saveTick);
}

int DataLoggerCore::logRow() const {
    // The row the next sample goes to; 0 while no workbook exists.
    return workbook_ ? workbook_->nextPlace().row : 0;
}

QString DataLoggerCore::journalPath() const {
    return journal_ ? journal_->path() : QString();
}

QString DataLoggerCore::gridCell(int row, int column) const {
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns) {
        return QString();
    }
    return grid_[row][column];
}

bool DataLoggerCore::isChosen(int prm) const {
    const shared::LogState &log = logState();
    for (int i = 0; i < log.LogSelCount; ++i) {
        if (log.LogSelParams[i] == prm) {
            return true;
        }
    }
    return false;
}

// ---- load ----

void DataLoggerCore::load() {
    // FormLoading makes clickHiddenList and RebuildLogSelection do nothing, so marking the stored
    // selection in the lists leaves LogSelParams as stored.
    FormLoading = true;
    shared::LogState &log = logState();
    log.LogFileName = shared::settings::logWorkbookFile().read();
    // The folder of the saved path is probed; nothing acts on the answer.
    shared::FolderWritable(log.LogFileName);
    nameBoxText = log.LogFileName;

    for (auto &row : grid_) {
        row.fill(QString());
    }
    gridRows_ = kGridRows;
    setGridHeader();

    buttonCaption = log.LoggingActive ? kStopLogger : kStartLogger;

    const shared::ParamTables &tables = shared::paramTables();
    hiddenListNames.clear();
    for (int k = 0; k < kHiddenListEntries; ++k) {
        hiddenListNames << tables.prmByNumber(tables.loggableParam(k)).Name;
    }
    // Each stored parameter marks the first of the eight loggable entries that matches it.
    hiddenListSelected = QList<bool>(kHiddenListEntries, false);
    for (int i = 0; i < log.LogSelCount; ++i) {
        for (int k = 0; k < kHiddenListEntries; ++k) {
            if (tables.loggableParam(k) == log.LogSelParams[i]) {
                hiddenListSelected[k] = true;
                clickHiddenList();  // ignored while loading
                break;
            }
        }
    }

    GridStop = false;
    tmrUpdateGrid.setEnabled(true);

    // The interval is rebuilt through the list clicks. The positions start at -1, so SampleSeconds
    // is briefly negative until the seconds click sets the final value; a saved 0 ends as 1
    // second.
    const int saved = savedInterval();
    SampleCountdown = saved;
    listPositions = {-1, -1, -1};
    const IntervalPositions at = splitInterval(saved);
    clickIntervalList(IntervalList::Hours, at.hours);
    clickIntervalList(IntervalList::Minutes, at.minutes);
    clickIntervalList(IntervalList::Seconds, at.seconds);

    FormLoading = false;
    emit changed();
}

void DataLoggerCore::setGridHeader() {
    // Row 0 holds the column titles; each row below holds one selected parameter.
    grid_[0] = {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Value")};
}

// ---- the choice of readings ----

void DataLoggerCore::clickChoice(int choice, bool checked) {
    if (choice < 0 || choice >= kChoiceCount) {
        return;
    }
    // The choice is stored even while loading, but the selection is rebuilt only afterwards.
    choices[choice] = checked;
    RebuildLogSelection();
    emit changed();
}

void DataLoggerCore::RebuildLogSelection() {
    if (FormLoading) {
        return;
    }
    // The k-th check box selects loggable parameter k, for the six boxes.
    selectFrom(kChoiceCount, [this](int k) { return choices[k]; });
}

void DataLoggerCore::clickHiddenList() {
    if (FormLoading) {
        return;
    }
    // The count is capped at the eight list entries, and the parameters are taken in list order.
    selectFrom(int(std::min<qsizetype>(hiddenListSelected.size(), kHiddenListEntries)),
               [this](int k) { return hiddenListSelected[k]; });
}

// Rebuilds LogSelParams from scratch in list order. The check boxes and the hidden list write the
// same selection, so the last click of either wins.
void DataLoggerCore::selectFrom(int count, const std::function<bool(int)> &selected) {
    shared::LogState &log = logState();
    const shared::ParamTables &tables = shared::paramTables();
    log.LogSelCount = 0;
    for (int k = 0; k < count; ++k) {
        if (selected(k)) {
            log.LogSelParams[log.LogSelCount++] = tables.loggableParam(k);
        }
    }
    // The next logTick writes a new header block before the next row.
    SelectionChanged = true;
    // A reading that left the choice forgets its value, so a row after a
    // change holds each header's own value or a blank.
    for (auto it = log.LogLastValues.begin(); it != log.LogLastValues.end();) {
        it = isChosen(it.key()) ? std::next(it) : log.LogLastValues.erase(it);
    }
}

// ---- the interval ----

qint32 DataLoggerCore::intervalFromLists() const {
    // Example: positions 1, 2 and 5 give 3725 seconds.
    return listPositions[0] * 3600 + listPositions[1] * 60 + listPositions[2];
}

void DataLoggerCore::clickIntervalList(IntervalList list, int position) {
    listPositions[static_cast<int>(list)] = position;
    SampleSeconds = intervalFromLists();
    // Picking 00 seconds with hours and minutes at zero moves the seconds to 01. Zeroing the
    // interval from the hours or minutes list is left for startLogging to refuse.
    if (list == IntervalList::Seconds && SampleSeconds == 0) {
        // The seconds list does not stay at a zero interval.
        clickIntervalList(IntervalList::Seconds, 1);
        return;
    }
    emit changed();
}

// ---- the file ----

void DataLoggerCore::chooseFile(const std::function<QString(const QString &)> &select) {
    // select gets the current name as its starting point and returns the chosen path.
    const Procedure procedure(*this);
    applyChosenFile(select(logState().LogFileName));
}

void DataLoggerCore::applyChosenFile(const QString &path) {
    const Procedure procedure(*this);
    // Only the text .xl is checked, so .xls, .xlsx and .xlsm pass, and an empty answer from a
    // cancelled dialog gets the box.
    if (!path.contains(QLatin1String(".xl"))) {
        platform::messageBox(QStringLiteral("Log Filename needs to be an Excel type"));
        return;
    }
    logState().LogFileName = path;
    nameBoxText = path;
    // The path goes to the log state, the name box and the settings together.
    shared::settings::logWorkbookFile().write(path);
    emit changed();
}

// ---- start and stop ----

void DataLoggerCore::ToggleDataLogging() {
    if (stopRunning_) {
        return;  // the stop's saves are under way: the click waits for nothing
    }
    const Procedure procedure(*this);
    shared::LogState &log = logState();
    // The flag flips before the work starts, so a stop during one of the start's boxes is seen by
    // that box's stoppedMeanwhile test.
    log.LoggingActive = !log.LoggingActive;
    if (log.LoggingActive) {
        startLogging();
    } else {
        stopLogging();
    }
    emit changed();
}

void DataLoggerCore::refuseStart() {
    logState().LoggingActive = false;
}

void DataLoggerCore::startLogging() {
    shared::LogState &log = logState();
    // starting_ keeps logTick and saveTick out while the start's boxes wait; the guard clears it
    // on every early return.
    starting_ = true;
    auto started = qScopeGuard([this] { starting_ = false; });
    // Each box waits: a stop meanwhile (the button, the close) ends the start.
    const auto stoppedMeanwhile = [&log] { return !log.LoggingActive; };

    if (log.LogSelCount < 1) {
        platform::messageBox(QStringLiteral("Please choose at least one parameter to log"),
                             Buttons::Ok, Icon::Exclamation, QStringLiteral("Note"));
        refuseStart();
        return;
    }
    SampleSeconds = intervalFromLists();
    if (SampleSeconds == 0) {
        platform::messageBox(
            QStringLiteral("Sample Time Interval is zero, select it and try again"),
            Buttons::OkCancel);
        refuseStart();
        return;
    }
    log.LogFileName = nameBoxText;
    const QString folder = folderOf(log.LogFileName);
    // An empty folder means a bare file name, whose folder is not checked for existence.
    if (!folder.isEmpty() && !platform::folderExists(folder)) {
        const Answer create = platform::messageBox(QStringLiteral("Directory :") + folder +
                                                       QStringLiteral(" does not exist.?\r") +
                                                       QStringLiteral("Do you wish to create it?"),
                                                   Buttons::YesNo);
        // The stop already cleared LoggingActive, so the start just returns.
        if (stoppedMeanwhile()) {
            return;
        }
        if (create != Answer::Yes) {
            buttonCaption = kStartLogging;
            Timer_log.setInterval(0);
            Timer_save_to_file.setInterval(0);
            refuseStart();
            return;
        }
        const int code = shared::CreateFolderPath(folder);
        if (code != shared::FolderResult::Done) {
            platform::messageBox(QStringLiteral("Error creating folder, Err = ") +
                                 shared::formatNumber(code, QStringLiteral("0000")));
            refuseStart();
            return;
        }
    }
    // The write test runs in the working folder when the name has no folder part.
    if (!shared::writeTestFile(folder.isEmpty() ? QStringLiteral(".") : folder,
                               QStringLiteral("junk.txt"),
                               QByteArrayLiteral("\"Write Data\"\r\n"))) {
        platform::messageBox(QStringLiteral("Error creating test file in folder:") + folder +
                                 QStringLiteral(".\r Please change filename or folder."),
                             Buttons::Ok, Icon::Critical, QStringLiteral("Error"));
        refuseStart();
        return;
    }
    if (stoppedMeanwhile()) {
        return;
    }
    buttonCaption = kStopLogging;
    Timer_log.setInterval(kLogTickMs);
    Timer_save_to_file.setInterval(kSaveTickMs);
    // With WorkbookReady false, the first logTick creates the workbook, asking about an existing
    // file first.
    WorkbookReady = false;
    exitEnabled = false;
    started.dismiss();
    starting_ = false;
    emit changed();
    // A direct tick, so the first row is logged now instead of one timer tick later.
    logTick();
}

void DataLoggerCore::stopLogging() {
    shared::LogState &log = logState();
    // stopRunning_ makes ToggleDataLogging ignore clicks and logTick skip rows while finalSave
    // pumps events; the guard clears it on return.
    stopRunning_ = true;
    const auto done = qScopeGuard([this] { stopRunning_ = false; });
    buttonCaption = kStartLogging;
    emit changed();
    // One save tick, run directly; its failure is told with the close's
    // below (which tries once more), when the rows are left to the journal.
    log.LoggingActive = true;
    finalSave();
    log.LoggingActive = false;
    Timer_log.setInterval(0);
    Timer_save_to_file.setInterval(0);
    // closeWorkbook runs finalSave again. When the save above succeeded, the workbook is
    // unchanged, nothing is written and the journal is discarded.
    closeWorkbook();
    exitEnabled = true;
}

// ---- the log tick ----

void DataLoggerCore::logTick() {
    shared::LogState &log = logState();
    // No tick runs while nothing is chosen or logging is off, nor while a start, the overwrite
    // question or a stop is waiting.
    if (log.LogSelCount <= 0 || !log.LoggingActive || starting_ || creating_ || stopRunning_) {
        return;  // the stop's saves end the rows at its click
    }
    const Procedure procedure(*this);
    if (!WorkbookReady) {
        // A refused or interrupted creation logs nothing on this tick; a later tick tries again
        // only while logging stays active.
        if (!createWorkbook()) {
            emit changed();
            return;
        }
    } else if (SelectionChanged) {
        writeHeader();
    }
    SelectionChanged = false;

    // Example with SampleSeconds 5: a countdown of 0 becomes 5 and then 4, then goes 3, 2, 1; at 0
    // a row is written, and the next tick starts over, so rows come every 5 ticks. FirstSample
    // writes a row on the first tick whatever the count.
    if (SampleCountdown == 0) {
        SampleCountdown = SampleSeconds;
    }
    if (SampleCountdown > 0) {
        --SampleCountdown;
        if (SampleCountdown != 0 && !FirstSample) {
            return;
        }
    }
    writeRow();
    emit changed();
}

QStringList DataLoggerCore::headerNames() const {
    const shared::LogState &log = logState();
    QStringList names;
    for (int i = 0; i < log.LogSelCount; ++i) {
        // The workbook form of each header, which differs from the grid's only in parameter 21's
        // unit.
        names << parameterHeader(log.LogSelParams[i], HeaderUse::Workbook);
    }
    return names;
}

bool DataLoggerCore::createWorkbook() {
    shared::LogState &log = logState();
    // Setting FirstSample here makes the first tick after creation write a row at once.
    FirstSample = true;
    const QString name = log.LogFileName;
    if (platform::literalFileExists(name)) {
        // The log timer is paused and creating_ is set, so no tick reaches this method again while
        // the question is open.
        Timer_log.setEnabled(false);
        creating_ = true;
        const Answer answer = platform::messageBox(
            QStringLiteral("File ") + name +
                QStringLiteral(" already exists. Do you want to overwrite it?"),
            Buttons::OkCancel);
        creating_ = false;
        Timer_log.setEnabled(true);
        if (!log.LoggingActive) {
            return false;  // stopped while the question was open
        }
        if (answer != Answer::Ok) {
            // Cancel ends the start: logging stops, exit is allowed again, and the button shows
            // the start caption.
            log.LoggingActive = false;
            exitEnabled = true;
            buttonCaption = kStartLogger;
            return false;
        }
        // The user's answer: the old file goes now (a failure is not fatal:
        // the saves then replace it).
        platform::removeLiteralFile(name);
    }
    workbook_ = std::make_unique<platform::Workbook>(sheetRows_);
    // A new workbook starts with fresh pacing, elapsed time 0 and no recorded save, so the first
    // save tick writes it.
    pacing_.reset();
    ElapsedSeconds = 0;
    target_ = name;
    savedTarget_.clear();
    savedRevision_ = 0;
    savedStamp_ = {};
    journalBoxShown_ = false;
    QString error;
    // A journal that cannot be created does not stop logging: rows still go into the workbook, and
    // the box tells the user once.
    journal_ = Journal::create(platform::dataFolder(), target_, workbook_->sheetRows(), &error);
    const QStringList names = headerNames();
    // The workbook and the journal get the same header, so a recovery rebuilds the same layout.
    workbook_->addHeader(names);
    if (journal_) {
        journal_->header(names);
    }
    WorkbookReady = true;
    if (!journal_) {
        showJournalBox(error);
    }
    return true;
}

void DataLoggerCore::writeHeader() {
    const QStringList names = headerNames();
    workbook_->addHeader(names);
    if (journal_ && !journal_->header(names)) {
        showJournalBox(journal_->error());
    }
}

void DataLoggerCore::writeRow() {
    shared::LogState &log = logState();
    const QDateTime t = QDateTime::fromSecsSinceEpoch(clock_());
    // The line for the on-screen log: date and time, then each value with three decimals or
    // nothing, two spaces apart.
    QString &line = log.LogLines[log.LogLineCount];
    line = shared::formatDateTime(t, QStringLiteral("m/d/yy hh:mm:ss  "));
    std::vector<std::optional<double>> values;
    values.reserve(size_t(log.LogSelCount));
    for (int i = 0; i < log.LogSelCount; ++i) {
        const auto it = log.LogLastValues.constFind(log.LogSelParams[i]);
        std::optional<double> value;
        // A parameter with no reading yet is logged as blank in the workbook and the journal.
        if (it != log.LogLastValues.constEnd()) {
            value = *it;
            line += shared::formatNumber(*value, QStringLiteral("0.000"));
        }
        line += QStringLiteral("  ");
        values.push_back(value);
    }
    const double date = platform::spreadsheetDate(t);
    // The elapsed time is the planned one, the row count times SampleSeconds: the first row gets
    // 0, the next gets SampleSeconds.
    workbook_->addRow(date, ElapsedSeconds, values);
    // With no journal there is nothing to report, so the row counts as journalled.
    const bool journalled = !journal_ || journal_->row(date, ElapsedSeconds, values);
    ElapsedSeconds += SampleSeconds;

    line += QStringLiteral("\r\n");
    // When the slot count is reached, every line moves up one and the oldest drops. The last slot
    // is always emptied, so at most kLogLineSlots minus one lines show.
    if (++log.LogLineCount == shared::kLogLineSlots) {
        for (int k = 1; k < shared::kLogLineSlots; ++k) {
            log.LogLines[k - 1] = log.LogLines[k];
        }
        log.LogLineCount = shared::kLogLineSlots - 1;
    }
    log.LogLines[shared::kLogLineSlots - 1].clear();
    logText_.clear();
    for (const QString &l : log.LogLines) {
        logText_ += l;
    }
    FirstSample = false;
    // The box comes only after the row is complete, because it waits for the user.
    if (!journalled) {
        showJournalBox(journal_->error());
    }
}

void DataLoggerCore::showJournalBox(const QString &error) {
    // One box per workbook; createWorkbook resets the flag.
    if (journalBoxShown_) {
        return;
    }
    journalBoxShown_ = true;
    creating_ = true;  // no tick of this core runs meanwhile
    platform::messageBox(QStringLiteral("The data log journal cannot be written (%1). Logging "
                                        "goes on, but rows not yet saved are lost if the "
                                        "program ends abnormally.")
                             .arg(error),
                         Buttons::Ok, Icon::Exclamation);
    creating_ = false;
}

// ---- saving ----

QString DataLoggerCore::resolveTarget() {
    // A new name where no file exists becomes the target; any other
    // existing file is never written.
    const QString name = logState().LogFileName;
    // Example: after the name box changes from a.xlsx to a new b.xlsx, the target becomes b.xlsx;
    // if b.xlsx already exists, saves keep going to a.xlsx.
    if (name != target_ && !platform::literalFileExists(name)) {
        target_ = name;
        if (journal_) {
            journal_->target(name);
        }
    }
    return target_;
}

bool DataLoggerCore::unchangedSinceSave(const QString &target) const {
    // True only when this target was saved at the workbook's current revision and the file still
    // has that save's stamp; a file changed on disk since then is saved again.
    return workbook_ && !savedTarget_.isEmpty() && savedTarget_ == target &&
           savedRevision_ == workbook_->revision() && platform::fileStamp(target) == savedStamp_;
}

void DataLoggerCore::saveTick() {
    // finalSaves_ keeps a periodic save from starting while a stop or exit save is pumping events.
    if (!logState().LoggingActive || starting_ || !workbook_ || backgroundSave_ ||
        finalSaves_ > 0) {
        return;  // no workbook yet (the overwrite question), or a save still running
    }
    // The last save's rest: the bigger the log, the longer a save and the
    // longer the wait after it.
    if (!pacing_.due(platform::monotonicMs())) {
        return;
    }
    startSave(true);
}

bool DataLoggerCore::startSave(bool periodic) {
    const QString target = resolveTarget();
    // With nothing changed no save starts, and false makes finalSave report Unchanged.
    if (unchangedSinceSave(target)) {
        return false;
    }
    const QString temporary = platform::temporaryPathFor(target);
    if (journal_) {
        // The temporary name is journalled before the worker writes the file, so recovery can
        // remove the file after a crash.
        journal_->saving(temporary);
    }
    // The target and the revision are recorded now, as rows may be added while the worker writes.
    backgroundSave_ = BackgroundSave{target, workbook_->revision(), periodic};
    if (periodic) {
        pacing_.started(platform::monotonicMs());
    }
    saveWatcher_.setFuture(workbook_->saveCopy(target, temporary));
    return true;
}

void DataLoggerCore::backgroundSaveEnded() {
    if (!backgroundSave_) {
        return;  // already taken by a wait for it
    }
    const Procedure procedure(*this);
    const bool periodic = backgroundSave_->periodic;
    // A stop's or an exit's save: its box is its waiter's.
    if (takeBackgroundSave() == SaveOutcome::Failed && periodic) {
        showNotSavedBox(NotSavedBox::Periodic);
    }
}

DataLoggerCore::SaveOutcome DataLoggerCore::takeBackgroundSave() {
    if (!backgroundSave_) {
        return SaveOutcome::NoWorkbook;
    }
    // Returns at once when the future has finished; otherwise it blocks this thread.
    saveWatcher_.waitForFinished();  // at once when it has ended
    const BackgroundSave done = *backgroundSave_;
    backgroundSave_.reset();
    // Only periodic saves count for the pacing.
    if (done.periodic) {
        pacing_.ended(platform::monotonicMs());
    }
    const platform::SaveResult result = saveWatcher_.result();
    recordSave(result, done.target, done.revision);
    if (!result.ok()) {
        // Kept for the text of the not-saved box.
        lastFailedTarget_ = done.target;
    }
    lastOutcome_ = result.ok() ? SaveOutcome::Saved : SaveOutcome::Failed;
    return lastOutcome_;
}

bool DataLoggerCore::backgroundSaveDone() const {
    // True when no save is pending or its future has finished, even before the watcher's signal is
    // delivered.
    return !backgroundSave_ || saveWatcher_.future().isFinished();
}

void DataLoggerCore::waitForBackgroundSave() {
    // The future is asked directly: the wait ends also where no event loop
    // would deliver the watcher's signal.
    platform::pumpUntil([this] { return backgroundSaveDone(); });
    // Handles the ended save as the signal would; when the signal arrives later, it finds nothing
    // and returns.
    backgroundSaveEnded();
}

DataLoggerCore::SaveOutcome DataLoggerCore::finalSave() {
    if (!workbook_) {
        return SaveOutcome::NoWorkbook;
    }
    ++finalSaves_;
    const auto done = qScopeGuard([this] { --finalSaves_; });
    waitForBackgroundSave();  // a periodic save under way ends first (its own box)
    // The exit hook may run during the wait and release the workbook.
    if (!workbook_) {
        return SaveOutcome::NoWorkbook;  // the exit finished it meanwhile
    }
    if (!startSave(false)) {
        return SaveOutcome::Unchanged;
    }
    // On the worker while events go on; one that takes long shows that it runs.
    const QString target = backgroundSave_->target;
    // Waits quietly up to busyNoticeAfterMs_; only a longer save shows the notice, which stays
    // until the save ends.
    if (!platform::pumpUntil([this] { return backgroundSaveDone(); }, busyNoticeAfterMs_)) {
        const platform::BusyNotice notice(
            QStringLiteral("Saving the data log workbook %1 ...").arg(target));
        platform::pumpUntil([this] { return backgroundSaveDone(); });
    }
    // lastOutcome_ now holds Saved or Failed for this save.
    takeBackgroundSave();
    return lastOutcome_;
}

void DataLoggerCore::recordSave(const platform::SaveResult &result, const QString &target,
                                quint64 revision) {
    // A failed save leaves the last good target, revision and stamp as they were.
    if (!result.ok()) {
        return;
    }
    if (journal_) {
        // A synced G record; recovery compares this stamp with the target to decide whether it may
        // overwrite the target.
        journal_->saved(result.stamp);
    }
    savedTarget_ = target;
    savedRevision_ = revision;
    savedStamp_ = result.stamp;
}

void DataLoggerCore::showNotSavedBox(NotSavedBox kind) {
    QString text =
        lastFailedTarget_ + QStringLiteral(" was not saved.\r\r") +
        QStringLiteral("Possible cause is insufficient permission or file is read-only.\r") +
        QStringLiteral("Please try changing folder or file name.");
    if (kind == NotSavedBox::Final) {
        // The last save of the log failed: the journal keeps every row, and
        // the next start writes them (the recovery's own box names the file).
        platform::messageBox(
            text + QStringLiteral("\r\rThe logged rows are kept: the program writes them into "
                                  "it when it next starts (or, if it still cannot, into a "
                                  "recovered copy it names then)."));
        return;
    }
    // One box at a time; the saves go on meanwhile.
    if (notSavedBoxOpen_) {
        return;
    }
    notSavedBoxOpen_ = true;
    platform::messageBox(text);
    notSavedBoxOpen_ = false;
}

void DataLoggerCore::closeWorkbook() {
    if (!workbook_) {
        return;
    }
    // "Save" of the close: skipped when the stop's save has just written it.
    if (finalSave() == SaveOutcome::Failed) {
        // The workbook is released before the boxes, so the journal is closed and unlocked while
        // they wait.
        releaseWorkbook(false);
        showNotSavedBox(NotSavedBox::Final);
        platform::messageBox(QStringLiteral("Error closing file "), Buttons::Ok, Icon::Exclamation,
                             QStringLiteral("Error"));
        return;
    }
    releaseWorkbook(true);
}

void DataLoggerCore::releaseWorkbook(bool clean) {
    if (journal_) {
        if (clean) {
            journal_->discard();
        }
        journal_.reset();  // otherwise kept, unlocked, for the next start
    }
    // Clearing the target and the save record leaves nothing of this workbook for the next one.
    workbook_.reset();
    target_.clear();
    savedTarget_.clear();
    savedRevision_ = 0;
    savedStamp_ = {};
}

// ---- the preview ----

void DataLoggerCore::refreshTick() {
    if (GridStop) {
        GridBusy = false;
        tmrUpdateGrid.setEnabled(false);
        return;
    }
    // UpdatePreviewGrid waits on the meter while events run, and the core may be deleted
    // meanwhile; then no member is touched.
    QPointer<DataLoggerCore> self(this);
    // GridBusy tells CloseDataLogger that a refresh is under way, so the close waits for the
    // shutdown timer.
    GridBusy = true;
    UpdatePreviewGrid();
    if (!self) {
        return;
    }
    GridBusy = false;
    if (GridStop) {
        tmrUpdateGrid.setEnabled(false);
    }
}

void DataLoggerCore::UpdatePreviewGrid() {
    const Procedure procedure(*this);
    shared::LogState &log = logState();
    // When the selection size differs from gridRows_ minus the title row, every cell is cleared
    // and the title row is set again.
    if (gridRows_ - 1 != log.LogSelCount) {
        for (auto &row : grid_) {
            row.fill(QString());
        }
        gridRows_ = kGridRows;
        setGridHeader();
        emit changed();
    }
    QPointer<DataLoggerCore> self(this);
    // The choice may change during the meter's waits: each position is
    // looked at afresh.
    for (int i = 1; !GridStop && i <= log.LogSelCount && i < gridRows_; ++i) {
        const int p = log.LogSelParams[i - 1];
        grid_[i][0] = QString::number(p);
        grid_[i][1] = parameterHeader(p, HeaderUse::Grid);
        emit changed();
        // Two reads per parameter: the first goes to LogLastValues for the next row, the second is
        // shown in the grid.
        const double first = shared::ReadParamValue(p);
        if (!self) {
            return;
        }
        // Only a parameter still chosen after the read keeps a value, as selectFrom removes the
        // values of the others.
        if (isChosen(p)) {
            log.LogLastValues[p] = first;  // what a row logs
        }
        if (first == shared::NoReadingValue) {
            continue;  // the cell keeps what it showed
        }
        const double shown = shared::ReadParamValue(p);
        if (!self) {
            return;
        }
        grid_[i][2] = readingText(shown);
        emit changed();
    }
}

// ---- closing ----

void DataLoggerCore::shutDownTick() {
    // Closes once the grid timer is off and no Procedure runs; otherwise the next tick checks
    // again.
    if (!tmrUpdateGrid.isEnabled() && procedures_ == 0) {
        tmrShutDown.setEnabled(false);
        emit closeRequested();
    }
}

bool DataLoggerCore::CloseDataLogger() {
    // A call made during the close's own waits returns false without closing.
    if (closeRunning_) {
        return false;  // this close is already under way
    }
    closeRunning_ = true;
    const auto done = qScopeGuard([this] { closeRunning_ = false; });
    shared::LogState &log = logState();
    // Stops logging through the button's path, which saves and closes the workbook.
    if (log.LoggingActive) {
        ToggleDataLogging();
    }
    platform::pumpPending();
    // Each checked box is cleared and the selection rebuilt, as a click would do. The rebuild
    // after the loop leaves the selection empty even when no box was checked.
    for (int k = 0; k < kChoiceCount; ++k) {
        if (choices[k]) {
            choices[k] = false;  // the box's click follows its change
            RebuildLogSelection();
        }
    }
    RebuildLogSelection();
    shared::flags().CommEnabled = true;
    GridStop = true;
    emit changed();
    // A refresh waiting on the meter, or a box of this window still open:
    // the shutdown timer closes the window once they have ended.
    if (GridBusy || procedures_ > 0) {
        tmrShutDown.setEnabled(true);
        return false;
    }
    tmrUpdateGrid.setEnabled(false);
    // The interval is stored only on this immediate close path.
    shared::settings::logSampleTime().write(QString::number(SampleSeconds));
    return true;
}

void DataLoggerCore::finishForExit() {
    // The grid refresh stops first, so the save's waits do not start a meter read.
    GridStop = true;
    tmrUpdateGrid.setEnabled(false);
    tmrShutDown.setEnabled(false);
    Timer_log.setInterval(0);
    Timer_save_to_file.setInterval(0);
    // A failed save keeps the journal for the next start; a saved or unchanged workbook is
    // released clean.
    const bool failed = finalSave() == SaveOutcome::Failed;
    if (workbook_) {  // not finished by another exit meanwhile
        releaseWorkbook(!failed);
        if (failed) {
            // Told, and the exit goes on: the journal waits for the next start.
            showNotSavedBox(NotSavedBox::Final);
        }
    }
    logState().LoggingActive = false;
    emit changed();
}

}  // namespace kestiva::logger
