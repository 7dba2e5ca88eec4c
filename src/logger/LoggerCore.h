#pragma once
// The data logger without widgets: what the data logger window shows and does.
// The user ticks up to six readings, which a one-second preview refresh reads
// from the meter into the grid and into the shared last values; logging writes
// those values into a workbook at a set interval (platform/Workbook.h), keeps
// the last eight rows as text, saves the workbook every 30 s and when logging
// stops, and journals every row so that none dies with the program
// (logger/Journal.h).
//
// The window only wires its controls to this core and shows its state after
// every changed(). The four timers live here; the window connects them
// (connectTimers), while tests leave them alone and run the ticks themselves.
// Row times come from an injected clock in whole seconds.
//
// Threads: everything runs on the UI thread except the workbook's saves,
// which write a copy of the workbook taken here on one worker thread (one at
// a time; the result comes back here for any box). The periodic save starts
// no sooner than 9 times the last one's duration after it ended
// (logger/SavePacing.h). The stop's and the exit's saves wait for a running
// one, then save on the worker too while events go on; one that takes more
// than a second shows a busy notice naming the workbook. When the last save
// of a log fails, its box says that the rows are kept for the next start.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "logger/SavePacing.h"
#include "platform/EventLoop.h"
#include "platform/Workbook.h"

namespace kestiva::logger {

class Journal;

// The six readings on the screen, top to bottom; each is the LoggableParams
// entry of its position.
inline constexpr int kChoiceCount = 6;
QString choiceCaption(int choice);  // "CSV (Current Sense Voltage)", "Flow", ...

// The grid: a header row and six rows of "Index", "Name", "Value".
inline constexpr int kGridRows = 7;
inline constexpr int kGridColumns = 3;

// The three interval lists, left to right.
enum class IntervalList { Hours = 0, Minutes = 1, Seconds = 2 };
QStringList intervalEntries(IntervalList list);  // "00" to "24", "00" to "60"

// The saved interval ("LogSetting"/"SampleTime") as list positions: hours up
// to 24, then minutes and seconds up to 60 each, so every interval from 0 to
// 90060 s has its positions.
struct IntervalPositions {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
IntervalPositions splitInterval(int seconds);
// The stored interval: a whole number of seconds from 0 to 90060; anything
// else gives the default 5.
int savedInterval();

// The header text of a parameter: its catalogue name, " [", its unit and "]".
// The unit follows the catalogue's unit kind; in the grid an elapsed time
// (parameter 21) without a unit kind shows "Hrs", in the workbook nothing.
enum class HeaderUse { Grid, Workbook };
QString parameterHeader(int prm, HeaderUse use);

class DataLoggerCore : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;  // seconds since 1970-01-01 UTC
    static qint64 systemSeconds();

    explicit DataLoggerCore(QObject *parent = nullptr);
    ~DataLoggerCore() override;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    // A sheet's last row for the workbooks made from now on (tests use a small one).
    void setSheetRows(int rows) { sheetRows_ = rows; }

    // The window's load (after the caption): file name, grid, button, hidden
    // list, refresh timer, the saved interval into the lists and the countdown.
    void load();

    // ---- the window's state ----
    bool FormLoading = false;
    bool GridStop = false;
    bool GridBusy = false;
    qint32 SampleSeconds = 0;
    qint32 SampleCountdown = 0;
    // The workbook's state.
    bool WorkbookReady = false;
    bool SelectionChanged = false;
    bool FirstSample = false;
    double ElapsedSeconds = 0;
    // The row the next data row takes (10 in a new workbook); 0 without one.
    int logRow() const;

    // ---- the controls ----
    // The six boxes. A click (a change of the box) rebuilds the choice.
    std::array<bool, kChoiceCount> choices{};
    void clickChoice(int choice, bool checked);
    void RebuildLogSelection();
    // The hidden multi-select list: the names of LoggableParams 0 to 7 and
    // which are selected; its click rebuilds the choice from it.
    QStringList hiddenListNames;
    QList<bool> hiddenListSelected;
    void clickHiddenList();

    // The interval lists: positions (-1: none chosen).
    std::array<int, 3> listPositions{-1, -1, -1};
    void clickIntervalList(IntervalList list, int position);
    qint32 intervalFromLists() const;

    // The name box (LogFileName) and the file choice: select (the file
    // window, SelectFilename) is asked with LogFileName as the default; a
    // path without ".xl" (the file window's Exit gives "") is refused with a
    // box.
    QString nameBoxText;
    void chooseFile(const std::function<QString(const QString &)> &select);
    void applyChosenFile(const QString &path);

    // The start and stop button.
    QString buttonCaption = QStringLiteral("Start Data Logger");
    bool exitEnabled = false;  // the hidden Command_exit
    void ToggleDataLogging();

    // The preview grid.
    int gridRowCount() const { return gridRows_; }
    QString gridCell(int row, int column) const;

    // "Logged Values": at most eight lines, the newest last.
    QString logText() const { return logText_; }

    // ---- ticks ----
    void refreshTick();  // tmrUpdateGrid
    void UpdatePreviewGrid();
    void logTick();       // Timer_log
    void saveTick();      // Timer_save_to_file: the periodic save, on the worker thread
    void shutDownTick();  // tmrShutDown

    // The close sequence (the window's close box): true when the window may
    // unload now, false when the close waits for the running refresh
    // (tmrShutDown then asks again through closeRequested()).
    bool CloseDataLogger();

    // The program's exit (an exit hook): a running log is finished: timers
    // stopped, the last save, the journal removed when it was good; else it
    // waits for the next start, and the failed save's box says so.
    void finishForExit();

    // The timers; connectTimers() makes their ticks run the handlers above.
    platform::FormTimer tmrUpdateGrid{1000, false};
    platform::FormTimer tmrShutDown{1000, false};
    platform::FormTimer Timer_log{0, true};
    platform::FormTimer Timer_save_to_file{0, true};
    void connectTimers();

    // ---- the workbook, for the window and tests ----
    const platform::Workbook *workbook() const { return workbook_.get(); }
    QString target() const { return target_; }  // where its saves go
    QString journalPath() const;                // empty without a journal
    bool backgroundSaveRunning() const { return backgroundSave_.has_value(); }
    // Pumps events until the background save (if any) has come back.
    void waitForBackgroundSave();
    // When the next periodic save may start (platform::monotonicMs()).
    const SavePacing &savePacing() const { return pacing_; }
    // A stop's or exit's save that runs longer than this shows its busy
    // notice (tests shorten it).
    void setBusyNoticeAfterMs(int ms) { busyNoticeAfterMs_ = ms; }

signals:
    void changed();         // anything the window shows
    void closeRequested();  // tmrShutDown: the window should close now

private:
    class Procedure;
    enum class SaveOutcome { Saved, Unchanged, NoWorkbook, Failed };
    enum class NotSavedBox { Periodic, Final };
    struct BackgroundSave {
        QString target;
        quint64 revision = 0;
        bool periodic = true;
    };

    void startLogging();
    void stopLogging();
    void refuseStart();
    bool createWorkbook();
    void writeHeader();
    void writeRow();
    void setGridHeader();
    QStringList headerNames() const;
    QString resolveTarget();
    bool unchangedSinceSave(const QString &target) const;
    // Starts a save of the workbook on the worker; false when the target
    // already holds it.
    bool startSave(bool periodic);
    // The stop's and the exit's save, waited for.
    SaveOutcome finalSave();
    bool backgroundSaveDone() const;
    void backgroundSaveEnded();
    SaveOutcome takeBackgroundSave();
    void recordSave(const platform::SaveResult &result, const QString &target, quint64 revision);
    void showNotSavedBox(NotSavedBox kind);
    void showJournalBox(const QString &error);
    void closeWorkbook();
    void releaseWorkbook(bool clean);
    bool isChosen(int prm) const;
    // The choice: the LoggableParams entries k (0 to count - 1) selected.
    void selectFrom(int count, const std::function<bool(int)> &selected);

    Clock clock_;
    int sheetRows_ = platform::Workbook::kSheetRows;
    int gridRows_ = kGridRows;
    std::array<std::array<QString, kGridColumns>, kGridRows> grid_;
    QString logText_ = QStringLiteral(" ");

    std::unique_ptr<platform::Workbook> workbook_;
    std::unique_ptr<Journal> journal_;
    QString target_;
    // The last good save: what it wrote, and the target's stamp after it.
    quint64 savedRevision_ = 0;
    QString savedTarget_;
    platform::FileStamp savedStamp_;

    QFutureWatcher<platform::SaveResult> saveWatcher_;
    std::optional<BackgroundSave> backgroundSave_;
    SaveOutcome lastOutcome_ = SaveOutcome::NoWorkbook;  // of the save taken last
    SavePacing pacing_;
    int busyNoticeAfterMs_ = 1000;
    int finalSaves_ = 0;  // stop's or exit's saves running (nested)
    bool stopRunning_ = false;
    QString lastFailedTarget_;
    bool notSavedBoxOpen_ = false;
    bool journalBoxShown_ = false;
    int procedures_ = 0;     // procedures of this core that may wait, running now
    bool starting_ = false;  // the start's checks (and their boxes) are running
    bool creating_ = false;  // the overwrite question is open
    bool closeRunning_ = false;
};

}  // namespace kestiva::logger
