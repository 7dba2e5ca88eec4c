/*
 * Drives the data logger window: it keeps the choice of readings in the shared log state, the
 * sample interval set from three lists, and a preview grid, and feeds timed rows into the workbook
 * object book_. load() fills the view from settings and the shared state. ToggleDataLogging() runs
 * startLogging() or stopLogging(); a start only checks the inputs and turns the timers on. The
 * first logTick() then makes the workbook, and later ticks write rows from the values that
 * refreshTick() last read from the meter. saveTick() asks the workbook for its paced periodic
 * save. close() ends the window and then runs the stop, and an exit hook calls finishForExit() on
 * every live core.
 */
#include "logger/DataLoggerCore.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/Workbook.h"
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

// One tick per second: logTick() counts ticks in sampleCountdown_, so the interval in seconds
// rests on this pace.
constexpr int kLogTickMs = 1000;
// A periodic save is asked for every 30 s; the workbook's own pacing may still skip it.
constexpr int kSaveTickMs = 30000;
constexpr int kHiddenListEntries = 8;  // LoggableParams 0 to 7
constexpr int kDefaultInterval = 5;
// 90060 s, the sum of the three lists' last positions (24 h, 60 min, 60 s).
constexpr int kLongestInterval = 24 * 3600 + 60 * 60 + 60;

const QString kStartLogger = QStringLiteral("Start Data Logger");
const QString kStopLogger = QStringLiteral("Stop Data Logger");
const QString kStartLogging = QStringLiteral("Start Data Logging");
const QString kStopLogging = QStringLiteral("Stop Data Logging");

// Every core that may be logging, for the exit hook.
QList<QPointer<DataLoggerCore>> &liveCores() {
    // Cores append themselves in the constructor and are removed in the destructor; a QPointer
    // reads null once its core is gone.
    static QList<QPointer<DataLoggerCore>> cores;
    return cores;
}

void finishAllForExit() {
    // The loop walks a copy, so cores added or removed during a finishForExit() call do not
    // disturb the iteration.
    const QList<QPointer<DataLoggerCore>> cores = liveCores();
    for (const QPointer<DataLoggerCore> &core : cores) {
        if (core) {
            core->finishForExit();
        }
    }
}

// The number's plain text, as the grid shows a reading.
QString readingText(double value) {
    // Up to 15 significant digits in 'g' form, so 0.1 shows as "0.1" rather than a long expansion.
    return QString::number(value, 'g', 15);
}

// The folder of a path: up to and including its last "/"; empty without one.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "C:/logs/a.xlsx" gives "C:/logs/", while "a.xlsx" gives an empty folder; only forward
    // slashes are looked for.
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
    // A choice outside 0 to kChoiceCount-1 reads as an empty caption.
    return choice >= 0 && choice < kChoiceCount ? QLatin1String(kCaptions[choice]) : QString();
}

QStringList intervalEntries(IntervalList list) {
    // The Hours list runs 00 to 24 (25 entries); Minutes and Seconds both run 00 to 60 (61
    // entries).
    const int last = list == IntervalList::Hours ? 24 : 60;
    QStringList entries;
    for (int n = 0; n <= last; ++n) {
        entries << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    return entries;
}

IntervalPositions splitInterval(int seconds) {
    IntervalPositions p;
    // The value is clamped first. 3725 splits into 1 h, then 125 s, giving 2 min and 5 s. 90060
    // gives 25 h, capped to 24, leaving 3660 s, which gives 61 min, capped to 60, leaving 60 s.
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
    // A fractional, negative, NaN or too-large stored value falls back to 5 seconds.
    if (stored != std::floor(stored) || stored < 0 || stored > kLongestInterval) {
        return kDefaultInterval;
    }
    return static_cast<int>(stored);
}

QString parameterHeader(const shared::PrmEntry &entry, int prm, HeaderUse use,
                        const shared::CurrentUnits &units) {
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
            // Only the grid's heading for parameter 21 gets "Hrs"; any other unit type without a
            // case gives empty brackets, as in "Name []".
            if (use == HeaderUse::Grid && prm == 21) {
                unit = QStringLiteral("Hrs");
            }
            break;
    }
    return entry.Name + QStringLiteral(" [") + unit + QLatin1Char(']');
}

QString parameterHeader(int prm, HeaderUse use) {
    return parameterHeader(shared::paramTables().prmByNumber(prm), prm, use,
                           shared::currentUnits());
}

QString gridHeading(int column) {
    static const char *const kHeadings[kGridColumns] = {"Index", "Name", "Value"};
    return column >= 0 && column < kGridColumns ? QLatin1String(kHeadings[column]) : QString();
}

QStringList gridTexts(int column) {
    // Only the index and name columns have a fixed set of possible texts; any other column gets an
    // empty list.
    if (column != kGridIndexColumn && column != kGridNameColumn) {
        return {};
    }
    // Every set of unit names the meter's unit codes can choose.
    std::vector<shared::CurrentUnits> unitChoices;
    // Each flow and temperature unit pair is combined, once from the startup name tables and once
    // from the current ones.
    for (const shared::UnitNameTables &names :
         {shared::UnitNameTables::startup(), shared::unitNames()}) {
        for (int flow = 0; flow < shared::kFlowUnitCount; ++flow) {
            for (int temp = 0; temp < shared::kTempUnitCount; ++temp) {
                shared::CurrentUnits u;
                u.FlowUnitName = names.flowName(flow);
                u.TotalUnitName = names.totalName(flow);
                u.VelocityUnitName = names.velocityName(flow);
                u.TempUnitName = names.tempName(temp);
                unitChoices.push_back(u);
            }
        }
    }
    // The readings of every model (a KX5 meter has its own CSV reading).
    const shared::ParamTables models[] = {
        shared::initParamTables(QString()),
        shared::initParamTables(QLatin1String(shared::MeterVersionTags::KX5)),
        shared::paramTables()};
    QStringList texts;
    for (const shared::ParamTables &tables : models) {
        for (int k = 0; k < kChoiceCount; ++k) {
            const int prm = tables.loggableParam(k);
            // Index texts do not depend on units, so each parameter number is added once per table
            // set.
            if (column == kGridIndexColumn) {
                texts << QString::number(prm);
                continue;
            }
            for (const shared::CurrentUnits &units : unitChoices) {
                texts << parameterHeader(tables.prmByNumber(prm), prm, HeaderUse::Grid, units);
            }
        }
    }
    // Duplicates are dropped, keeping the first occurrence and its order.
    texts.removeDuplicates();
    return texts;
}

qint64 DataLoggerCore::systemSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

DataLoggerCore::DataLoggerCore(DataLoggerView &view, QObject *parent)
    : QObject(parent), view_(view), clock_(&systemSeconds) {
    // Registers this core for finishAllForExit(), which the exit hook added below runs.
    liveCores().append(this);
    shared::addExitHook("data logger", &finishAllForExit);
    // When the window's life starts closing, the timers stop (see stopTimers()).
    connect(&life_, &ui::WindowLife::closing, this, &DataLoggerCore::stopTimers);
}

DataLoggerCore::~DataLoggerCore() {
    liveCores().removeAll(QPointer<DataLoggerCore>(this));
    // Also drops entries whose cores have already been deleted and so read null.
    liveCores().removeAll(QPointer<DataLoggerCore>());
}

void DataLoggerCore::connectTimers() {
    // Each tick runs as a handler of the window, and none after its close.
    life_.connectTick(&tmrUpdateGrid, &platform::WindowTimer::tick, [this] { refreshTick(); });
    life_.connectTick(&Timer_log, &platform::WindowTimer::tick, [this] { logTick(); });
    life_.connectTick(&Timer_save_to_file, &platform::WindowTimer::tick, [this] { saveTick(); });
}

QString DataLoggerCore::gridCell(int row, int column) const {
    // Out-of-range cells read as empty; setGridCell() has no such check, so its callers must pass
    // indices in range.
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns) {
        return QString();
    }
    return grid_[row][column];
}

void DataLoggerCore::setGridCell(int row, int column, const QString &text) {
    // grid_ is the copy that gridCell() reads back; the view is given the same text.
    grid_[row][column] = text;
    view_.showGridCell(row, column, text);
}

void DataLoggerCore::clearGrid() {
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            setGridCell(r, c, QString());
        }
    }
    // After the cells are emptied, row 0 gets its headings again.
    setGridHeader();
}

void DataLoggerCore::setGridHeader() {
    for (int c = 0; c < kGridColumns; ++c) {
        setGridCell(0, c, gridHeading(c));
    }
}

void DataLoggerCore::setButtonCaption(const QString &caption) {
    view_.showButtonCaption(caption);
}

bool DataLoggerCore::isChosen(int prm) const {
    const shared::LogState &log = logState();
    // Searches only the first LogSelCount entries of the selection.
    for (int i = 0; i < log.LogSelCount; ++i) {
        if (log.LogSelParams[i] == prm) {
            return true;
        }
    }
    return false;
}

// ---- load ----

void DataLoggerCore::load() {
    // While formLoading_ is set, RebuildLogSelection() and clickHiddenList() skip selectFrom(), so
    // loading does not rewrite the shared selection.
    formLoading_ = true;
    shared::LogState &log = logState();
    log.LogFileName = shared::settings::logWorkbookFile().read();
    // The folder of the saved path is probed; nothing acts on the answer.
    shared::FolderWritable(log.LogFileName);
    nameBoxText_ = log.LogFileName;
    view_.showFileName(nameBoxText_);

    clearGrid();

    setButtonCaption(log.LoggingActive ? kStopLogger : kStartLogger);

    const shared::ParamTables &tables = shared::paramTables();
    hiddenListNames_.clear();
    // The hidden list names the first eight loggable parameters of the current tables.
    for (int k = 0; k < kHiddenListEntries; ++k) {
        hiddenListNames_ << tables.prmByNumber(tables.loggableParam(k)).Name;
    }
    hiddenListSelected_ = QList<bool>(kHiddenListEntries, false);
    // Marks each hidden entry whose parameter is already in the saved selection; the click copies
    // the marks, and the loading flag stops it from reselecting.
    for (int i = 0; i < log.LogSelCount; ++i) {
        for (int k = 0; k < kHiddenListEntries; ++k) {
            if (tables.loggableParam(k) == log.LogSelParams[i]) {
                hiddenListSelected_[k] = true;
                clickHiddenList(hiddenListSelected_);  // ignored while loading
                break;
            }
        }
    }
    showHiddenList();

    gridStop_ = false;
    // The preview refresh runs whether or not logging is on.
    tmrUpdateGrid.setEnabled(true);

    const int saved = savedInterval();
    sampleCountdown_ = saved;
    // -1 marks positions not yet set, so the sum stays negative until the seconds click. A saved 0
    // splits to 0,0,0, and the seconds click turns it into 1 second.
    listPositions_ = {-1, -1, -1};
    const IntervalPositions at = splitInterval(saved);
    clickIntervalList(IntervalList::Hours, at.hours);
    clickIntervalList(IntervalList::Minutes, at.minutes);
    clickIntervalList(IntervalList::Seconds, at.seconds);

    // choices_ is left as it was and only shown again.
    for (int k = 0; k < kChoiceCount; ++k) {
        view_.showChoice(k, choices_[k]);
    }
    view_.showLoggedLines(logText_);
    formLoading_ = false;
}

void DataLoggerCore::showHiddenList() {
    view_.showHiddenList(hiddenListNames_, hiddenListSelected_);
}

// ---- the choice of readings ----

void DataLoggerCore::setChoice(int choice, bool checked) {
    // No range check here; clickChoice() and closeSequence() pass only valid indices.
    choices_[choice] = checked;
    view_.showChoice(choice, checked);
}

void DataLoggerCore::clickChoice(int choice, bool checked) {
    if (choice < 0 || choice >= kChoiceCount) {
        return;
    }
    setChoice(choice, checked);
    RebuildLogSelection();
}

void DataLoggerCore::RebuildLogSelection() {
    if (formLoading_) {
        return;
    }
    // The selection is rebuilt from the six choices in their order.
    selectFrom(kChoiceCount, [this](int k) { return choices_[k]; });
}

void DataLoggerCore::clickHiddenList(const QList<bool> &selected) {
    // Only the overlapping entries are copied; extra entries on either side are ignored.
    for (qsizetype k = 0; k < selected.size() && k < hiddenListSelected_.size(); ++k) {
        hiddenListSelected_[k] = selected[k];
    }
    if (formLoading_) {
        return;
    }
    selectFrom(int(std::min<qsizetype>(hiddenListSelected_.size(), kHiddenListEntries)),
               [this](int k) { return hiddenListSelected_[k]; });
}

void DataLoggerCore::selectFrom(int count, const std::function<bool(int)> &selected) {
    shared::LogState &log = logState();
    const shared::ParamTables &tables = shared::paramTables();
    // Resetting the count first makes this a rebuild rather than an append; parameters keep the
    // order of k.
    log.LogSelCount = 0;
    for (int k = 0; k < count; ++k) {
        if (selected(k)) {
            log.LogSelParams[log.LogSelCount++] = tables.loggableParam(k);
        }
    }
    // logTick() adds a new header block to the workbook at its next tick.
    selectionChanged_ = true;
    // A reading that left the choice forgets its value, so a row after a
    // change holds each header's own value or a blank.
    for (auto it = log.LogLastValues.begin(); it != log.LogLastValues.end();) {
        // erase() returns the following iterator, so the loop advances only on a kept entry.
        it = isChosen(it.key()) ? std::next(it) : log.LogLastValues.erase(it);
    }
}

// ---- the interval ----

qint32 DataLoggerCore::intervalFromLists() const {
    // Positions 1, 2 and 5 give 3600 + 120 + 5 = 3725 seconds.
    return listPositions_[0] * 3600 + listPositions_[1] * 60 + listPositions_[2];
}

void DataLoggerCore::clickIntervalList(IntervalList list, int position) {
    listPositions_[static_cast<int>(list)] = position;
    sampleSeconds_ = intervalFromLists();
    // Only the seconds list has this rule. A zero reached through hours or minutes stays zero, and
    // startLogging() then refuses it.
    if (list == IntervalList::Seconds && sampleSeconds_ == 0) {
        // The seconds list does not stay at a zero interval.
        clickIntervalList(IntervalList::Seconds, 1);
        return;
    }
    // The inner call has already shown position 1, so the zero is never shown.
    view_.showInterval(list, position);
}

// ---- the file ----

void DataLoggerCore::chooseFile(const std::function<QString(const QString &)> &select) {
    // The window stays one of its handlers while the file dialog runs.
    const Handler running(life_);
    applyChosenFile(select(logState().LogFileName));
}

void DataLoggerCore::applyChosenFile(const QString &path) {
    const Handler running(life_);
    // Any path containing ".xl" anywhere is accepted (".xls", ".xlsx"); anything else only gets a
    // box, and nothing is stored.
    if (!path.contains(QLatin1String(".xl"))) {
        platform::messageBox(QStringLiteral("Log Filename needs to be an Excel type"));
        return;
    }
    logState().LogFileName = path;
    nameBoxText_ = path;
    shared::settings::logWorkbookFile().write(path);
    view_.showFileName(path);
}

// ---- start and stop ----

void DataLoggerCore::ToggleDataLogging() {
    // stopRunning_ stays set throughout book_.close()'s waits, so a click during them is dropped
    // rather than starting a log.
    if (stopRunning_) {
        return;  // the stop's saves are under way: the click waits for nothing
    }
    const Handler running(life_);
    shared::LogState &log = logState();
    // The flag flips first: each refusal sets it back, and the boxes' stop check reads it.
    log.LoggingActive = !log.LoggingActive;
    if (log.LoggingActive) {
        startLogging();
    } else {
        stopLogging();
    }
}

void DataLoggerCore::refuseStart() {
    logState().LoggingActive = false;
}

void DataLoggerCore::startLogging() {
    shared::LogState &log = logState();
    starting_ = true;
    // The guard clears starting_ on every early return; logTick() and saveTick() do nothing while
    // it is set.
    auto started = qScopeGuard([this] { starting_ = false; });
    // Each box waits: a stop meanwhile (the button, the close) ends the start.
    const auto stoppedMeanwhile = [&log] { return !log.LoggingActive; };

    if (log.LogSelCount < 1) {
        platform::messageBox(QStringLiteral("Please choose at least one parameter to log"),
                             Buttons::Ok, Icon::Exclamation, QStringLiteral("Note"));
        refuseStart();
        return;
    }
    sampleSeconds_ = intervalFromLists();
    if (sampleSeconds_ == 0) {
        platform::messageBox(
            QStringLiteral("Sample Time Interval is zero, select it and try again"),
            Buttons::OkCancel);
        refuseStart();
        return;
    }
    log.LogFileName = nameBoxText_;
    const QString folder = folderOf(log.LogFileName);
    // A bare file name has no folder, so this check is skipped and the write test below uses ".".
    if (!folder.isEmpty() && !platform::folderExists(folder)) {
        const Answer create = platform::messageBox(QStringLiteral("Directory :") + folder +
                                                       QStringLiteral(" does not exist.?\r") +
                                                       QStringLiteral("Do you wish to create it?"),
                                                   Buttons::YesNo);
        // A stop during the box has already cleared the flag, so there is nothing to refuse.
        if (stoppedMeanwhile()) {
            return;
        }
        if (create != Answer::Yes) {
            setButtonCaption(kStartLogging);
            // Interval 0 stops both timers, as in stopLogging().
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
    if (!shared::writeTestFile(folder.isEmpty() ? QStringLiteral(".") : folder,
                               QStringLiteral("junk.txt"),
                               QByteArrayLiteral("\"Write Data\"\r\n"))) {
        platform::messageBox(QStringLiteral("Error creating test file in folder:") + folder +
                                 QStringLiteral(".\r Please change filename or folder."),
                             Buttons::Ok, Icon::Critical, QStringLiteral("Error"));
        refuseStart();
        return;
    }
    // The workbook's own name: one the file system refuses (a name too long)
    // would fail every save of the log.
    if (const QString why = platform::saveRefusal(log.LogFileName); !why.isEmpty()) {
        platform::messageBox(QStringLiteral("Error creating the workbook ") + log.LogFileName +
                                 QStringLiteral(": ") + why +
                                 QStringLiteral(".\r Please change filename or folder."),
                             Buttons::Ok, Icon::Critical, QStringLiteral("Error"));
        refuseStart();
        return;
    }
    // This also catches a stop made during any of the boxes above that returned without a refusal.
    if (stoppedMeanwhile()) {
        return;
    }
    setButtonCaption(kStopLogging);
    Timer_log.setInterval(kLogTickMs);
    Timer_save_to_file.setInterval(kSaveTickMs);
    // With workbookReady_ false, the first logTick() makes the workbook (and may ask about
    // overwriting).
    workbookReady_ = false;
    view_.enableExit(false);
    started.dismiss();
    // starting_ must already be clear when logTick() runs below, since the guard would only clear
    // it at return.
    starting_ = false;
    // The first tick runs now rather than a second later.
    logTick();
}

void DataLoggerCore::stopLogging() {
    stopRunning_ = true;
    const auto done = qScopeGuard([this] { stopRunning_ = false; });
    setButtonCaption(kStartLogging);
    Timer_log.setInterval(0);
    Timer_save_to_file.setInterval(0);
    // The last save, once; its failure leaves the rows to the journal and
    // says so.
    book_.close();
    view_.enableExit(true);
}

// ---- the log tick ----

void DataLoggerCore::logTick() {
    shared::LogState &log = logState();
    // creating_ covers the overwrite question, and stopRunning_ covers the stop's saves.
    if (log.LogSelCount <= 0 || !log.LoggingActive || starting_ || creating_ || stopRunning_) {
        return;  // the stop's saves end the rows at its click
    }
    const Handler running(life_);
    // createWorkbook() writes the first header itself; later selection changes add a new header
    // block.
    if (!workbookReady_) {
        if (!createWorkbook()) {
            return;
        }
    } else if (selectionChanged_) {
        book_.addHeader(headerNames());
    }
    // Cleared in both branches, because a new workbook's header already holds the current
    // selection.
    selectionChanged_ = false;

    // The countdown reloads from sampleSeconds_ only when it reaches 0, so a changed interval
    // takes effect from the next reload.
    if (sampleCountdown_ == 0) {
        sampleCountdown_ = sampleSeconds_;
    }
    if (sampleCountdown_ > 0) {
        --sampleCountdown_;
        // With an interval of 5 and a countdown of 5, the first row is written at once (5→4).
        // Ticks then run 4→1 without a row, 1→0 writes, and from then on a row comes every 5
        // ticks.
        if (sampleCountdown_ != 0 && !firstSample_) {
            return;
        }
    }
    writeRow();
}

QStringList DataLoggerCore::headerNames() const {
    const shared::LogState &log = logState();
    QStringList names;
    for (int i = 0; i < log.LogSelCount; ++i) {
        // Workbook headers use HeaderUse::Workbook, so parameter 21 gets "Hrs" only on the grid.
        names << parameterHeader(log.LogSelParams[i], HeaderUse::Workbook);
    }
    return names;
}

bool DataLoggerCore::createWorkbook() {
    shared::LogState &log = logState();
    // The first tick after creation writes a row whatever the countdown.
    firstSample_ = true;
    const QString name = log.LogFileName;
    if (platform::literalFileExists(name)) {
        // The timer is off and creating_ is set while the question waits, so no tick writes rows
        // meanwhile.
        Timer_log.setEnabled(false);
        creating_ = true;
        const Answer answer = platform::messageBox(
            QStringLiteral("File ") + name +
                QStringLiteral(" already exists. Do you want to overwrite it?"),
            Buttons::OkCancel);
        creating_ = false;
        Timer_log.setEnabled(true);
        // A stop click during the question has already cleared the flag and run the stop.
        if (!log.LoggingActive) {
            return false;  // stopped while the question was open
        }
        if (answer != Answer::Ok) {
            log.LoggingActive = false;
            view_.enableExit(true);
            setButtonCaption(kStartLogger);
            return false;
        }
        // The user's answer: the old file goes now (a failure is not fatal:
        // the saves then replace it).
        platform::removeLiteralFile(name);
    }
    elapsedSeconds_ = 0;
    workbookReady_ = true;
    // create() resets the workbook's saved state and makes its journal.
    book_.create(name, headerNames());
    return true;
}

void DataLoggerCore::writeRow() {
    shared::LogState &log = logState();
    const QDateTime t = QDateTime::fromSecsSinceEpoch(clock_());
    // The row goes into slot LogLineCount, which is always the cleared last slot once the list is
    // full.
    QString &line = log.LogLines[log.LogLineCount];
    line = shared::formatDateTime(t, QStringLiteral("m/d/yy hh:mm:ss  "));
    std::vector<std::optional<double>> values;
    values.reserve(size_t(log.LogSelCount));
    for (int i = 0; i < log.LogSelCount; ++i) {
        // A parameter missing from LogLastValues gives a blank in the row and only spaces in the
        // text; a stored empty reading logs NoReadingValue.
        const auto it = log.LogLastValues.constFind(log.LogSelParams[i]);
        std::optional<double> value;
        if (it != log.LogLastValues.constEnd()) {
            value = it->value_or(shared::NoReadingValue);  // a failed reading logs its mark
            line += shared::formatNumber(*value, QStringLiteral("0.000"));
        }
        line += QStringLiteral("  ");
        values.push_back(value);
    }
    // Rows carry 0, sampleSeconds_, twice that, and so on: elapsed counts intervals, not clock
    // time.
    const double elapsed = elapsedSeconds_;
    elapsedSeconds_ += sampleSeconds_;

    line += QStringLiteral("\r\n");
    // When the count reaches kLogLineSlots, every line shifts up one slot and the oldest is
    // dropped, so the count stays at kLogLineSlots-1.
    if (++log.LogLineCount == shared::kLogLineSlots) {
        for (int k = 1; k < shared::kLogLineSlots; ++k) {
            log.LogLines[k - 1] = log.LogLines[k];
        }
        log.LogLineCount = shared::kLogLineSlots - 1;
    }
    // The last slot is always left empty for the next row.
    log.LogLines[shared::kLogLineSlots - 1].clear();
    logText_.clear();
    // The shown text is every slot joined in order, oldest first.
    for (const QString &l : log.LogLines) {
        logText_ += l;
    }
    firstSample_ = false;
    // Into the workbook and its journal.
    book_.addRow(platform::spreadsheetDate(t), elapsed, values);
    view_.showLoggedLines(logText_);
}

// ---- saving ----

void DataLoggerCore::saveTick() {
    // While the start's boxes are open there is no workbook yet to save.
    if (!logState().LoggingActive || starting_) {
        return;  // no workbook yet (the overwrite question)
    }
    book_.periodicSave();
}

// ---- the preview ----

void DataLoggerCore::refreshTick() {
    // gridStop_ comes from stopTimers() or finishForExit(); the tick then turns its own timer off.
    if (gridStop_) {
        gridBusy_ = false;
        tmrUpdateGrid.setEnabled(false);
        return;
    }
    gridBusy_ = true;
    UpdatePreviewGrid();
    gridBusy_ = false;
    // A stop that came during the refresh's meter reads turns the timer off once the refresh
    // returns.
    if (gridStop_) {
        tmrUpdateGrid.setEnabled(false);
    }
}

void DataLoggerCore::UpdatePreviewGrid() {
    const Handler running(life_);
    shared::LogState &log = logState();
    // The grid is cleared, with headings rewritten, on every refresh unless the selection fills
    // exactly every row below the heading.
    if (kGridRows - 1 != log.LogSelCount) {
        clearGrid();
    }
    // The choice may change during the meter's waits: each position is
    // looked at afresh.
    for (int i = 1; !gridStop_ && i <= log.LogSelCount && i < kGridRows; ++i) {
        const int p = log.LogSelParams[i - 1];
        setGridCell(i, kGridIndexColumn, QString::number(p));
        setGridCell(i, kGridNameColumn, parameterHeader(p, HeaderUse::Grid));
        // The first read feeds the log; it is stored only if the parameter is still chosen after
        // the read's wait.
        const std::optional<double> first = shared::ReadParamValue(p).toNumber();
        if (isChosen(p)) {
            // An empty reading is stored too, and writeRow() logs it as NoReadingValue.
            log.LogLastValues[p] = first;  // what a row logs
        }
        if (!first) {
            continue;  // the cell keeps what it showed
        }
        if (gridStop_) {
            return;  // closed during the read: nothing more goes out
        }
        // A second read without a number leaves the cell as it was.
        if (const std::optional<double> shown = shared::ReadParamValue(p).toNumber()) {
            setGridCell(i, kGridValueColumn, readingText(*shown));
        }
    }
}

// ---- closing ----

void DataLoggerCore::close() {
    // A second close while the first is still under way does nothing.
    if (!life_.isOpen()) {
        return;
    }
    const Handler running(life_);
    // The timers off, hidden and out of the registry now, so a route during
    // the stop's waits below makes a fresh window; this one is deleted once
    // they (and any other handler of it) have returned.
    life_.close();
    closeSequence();
}

void DataLoggerCore::stopTimers() {
    // A refresh waiting on the meter stops at its next read.
    gridStop_ = true;
    tmrUpdateGrid.setEnabled(false);
    Timer_log.setInterval(0);
    Timer_save_to_file.setInterval(0);
}

void DataLoggerCore::closeSequence() {
    shared::LogState &log = logState();
    // First what a window made meanwhile finds: no choice, the interval
    // kept, CommEnabled set.
    for (int k = 0; k < kChoiceCount; ++k) {
        // Each checked choice is cleared and the selection rebuilt after it, as the box's own
        // click would do.
        if (choices_[k]) {
            setChoice(k, false);  // the box's click follows its change
            RebuildLogSelection();
        }
    }
    // Rebuilt once more, so the selection is empty even when no choice was checked and the hidden
    // list had picked readings.
    RebuildLogSelection();
    shared::flags().CommEnabled = true;
    // Stored as plain whole seconds, the form savedInterval() reads back.
    shared::settings::logSampleTime().write(QString::number(sampleSeconds_));
    // Then the stop: its last save and its boxes, waiting.
    if (log.LoggingActive) {
        // Goes through the toggle, so the stop runs at most once while another is under way.
        ToggleDataLogging();
    }
    // Events still queued for this window are processed before return.
    platform::pumpPending();
}

void DataLoggerCore::finishForExit() {
    gridStop_ = true;
    tmrUpdateGrid.setEnabled(false);
    Timer_log.setInterval(0);
    Timer_save_to_file.setInterval(0);
    // The workbook's last save comes before the logging flag is cleared.
    book_.finishForExit();
    logState().LoggingActive = false;
}

}  // namespace kestiva::logger
