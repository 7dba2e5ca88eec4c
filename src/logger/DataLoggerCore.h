#pragma once
// The data logger without widgets: what the data logger window shows and does.
// The user ticks up to six readings, which a one-second preview refresh reads
// from the meter into the grid and into the shared last values; logging writes
// those values into a workbook at a set interval, keeps the last eight rows as
// text, saves the workbook every 30 s and when logging stops, and journals
// every row so that none dies with the program: the workbook side is
// DataLogWorkbook's (logger/DataLogWorkbook.h).
//
// The core tells its window what to show through DataLoggerView; the window
// only wires its controls to the core. The timers live here; the window
// connects them (connectTimers), while tests leave them alone and run the
// ticks themselves. Row times come from an injected clock in whole seconds.
//
// The close (the close box, a close from code): the window closes by the
// program's one close rule (ui/WindowLife.h) first: its timers stop, it is
// hidden and out of the registry at once, and deleted once none of its
// handlers (a preview refresh, a box, the file window, the close's own
// work) runs any more; a refresh stops at its next read. Then the choice is
// cleared, CommEnabled set and the interval kept, and logging stops (its
// last save and its boxes, which wait).

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "logger/DataLogWorkbook.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "ui/WindowLife.h"

namespace kestiva::logger {

// The six readings on the screen, top to bottom; each is the LoggableParams
// entry of its position.
inline constexpr int kChoiceCount = 6;
QString choiceCaption(int choice);  // "CSV (Current Sense Voltage)", "Flow", ...

// The grid: a header row and six rows of "Index", "Name", "Value".
inline constexpr int kGridRows = 7;
inline constexpr int kGridColumns = 3;
inline constexpr int kGridIndexColumn = 0;  // the parameter number
inline constexpr int kGridNameColumn = 1;   // its header (below)
inline constexpr int kGridValueColumn = 2;  // its reading
QString gridHeading(int column);            // the header row's text of a column
// What rows 1 to 6 of a column can show before any reading: the numbers and
// the headers of the six readings on every meter model, in every unit the
// unit-name tables hold (as the program starts and as they are now); nothing
// for the readings, which are known only once read.
QStringList gridTexts(int column);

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
// The same for a catalogue row in the units given.
QString parameterHeader(const shared::PrmEntry &entry, int prm, HeaderUse use,
                        const shared::CurrentUnits &units);

// What the data logger window shows, as its core tells it.
class DataLoggerView {
public:
    virtual ~DataLoggerView() = default;
    // The workbook's name box.
    virtual void showFileName(const QString &path) = 0;
    // A choice box's tick.
    virtual void showChoice(int choice, bool checked) = 0;
    // A cell of the preview grid (row 0 the header).
    virtual void showGridCell(int row, int column, const QString &text) = 0;
    // "Logged Values": lines ending in CR LF, the newest last.
    virtual void showLoggedLines(const QString &text) = 0;
    // An interval list's position (-1: none chosen).
    virtual void showInterval(IntervalList list, int position) = 0;
    // The start and stop button's caption.
    virtual void showButtonCaption(const QString &caption) = 0;
    // The hidden Command_exit's enabled state.
    virtual void enableExit(bool enabled) = 0;
    // The hidden multi-select list: its names and which are selected.
    virtual void showHiddenList(const QStringList &names, const QList<bool> &selected) = 0;
};

class DataLoggerCore : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;  // seconds since 1970-01-01 UTC
    static qint64 systemSeconds();

    explicit DataLoggerCore(DataLoggerView &view, QObject *parent = nullptr);
    ~DataLoggerCore() override;

    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The window's load (after the caption): file name, grid, button, hidden
    // list, refresh timer, the saved interval into the lists and the countdown.
    void load();

    // ---- the controls ----
    // The six boxes. A click (a change of the box) rebuilds the choice.
    void clickChoice(int choice, bool checked);
    void RebuildLogSelection();
    // The hidden multi-select list (the names of LoggableParams 0 to 7): its
    // click with what is selected rebuilds the choice from it.
    void clickHiddenList(const QList<bool> &selected);
    // The interval lists: a position chosen.
    void clickIntervalList(IntervalList list, int position);
    // The name box (LogFileName) and the file choice: select (the file
    // window, SelectFilename) is asked with LogFileName as the default; a
    // path without ".xl" (the file window's Exit gives "") is refused with a
    // box.
    void chooseFile(const std::function<QString(const QString &)> &select);
    void applyChosenFile(const QString &path);
    // The start and stop button.
    void ToggleDataLogging();

    // ---- ticks ----
    void refreshTick();  // tmrUpdateGrid
    void UpdatePreviewGrid();
    void logTick();   // Timer_log
    void saveTick();  // Timer_save_to_file: the periodic save, on the worker thread

    // ---- the close ----
    // The window's close rule; close() is the window's close (the rule's
    // close, then the close sequence above). Once.
    ui::WindowLife &life() { return life_; }
    void close();

    // The program's exit (an exit hook): a running log is finished: timers
    // stopped, the last save, the journal removed when it was good; else it
    // waits for the next start, and the failed save's box says so.
    void finishForExit();

    // The timers; connectTimers() makes their ticks run the handlers above.
    platform::WindowTimer tmrUpdateGrid{1000, false};
    platform::WindowTimer Timer_log{0, true};
    platform::WindowTimer Timer_save_to_file{0, true};
    void connectTimers();

    // ---- the state, for the window and tests ----
    DataLogWorkbook &book() { return book_; }
    const DataLogWorkbook &book() const { return book_; }
    bool formLoading() const { return formLoading_; }
    bool gridStopped() const { return gridStop_; }
    bool gridBusy() const { return gridBusy_; }  // a preview refresh runs
    qint32 sampleSeconds() const { return sampleSeconds_; }
    qint32 sampleCountdown() const { return sampleCountdown_; }
    bool selectionChanged() const { return selectionChanged_; }
    const std::array<bool, kChoiceCount> &choices() const { return choices_; }
    const std::array<int, 3> &listPositions() const { return listPositions_; }
    qint32 intervalFromLists() const;
    QString nameBoxText() const { return nameBoxText_; }
    const QStringList &hiddenListNames() const { return hiddenListNames_; }
    QString gridCell(int row, int column) const;
    // "Logged Values": at most eight lines, the newest last.
    QString logText() const { return logText_; }

private:
    using Handler = ui::WindowLife::Handler;

    void stopTimers();  // at the rule's close
    void closeSequence();
    void startLogging();
    void stopLogging();
    void refuseStart();
    bool createWorkbook();
    void writeRow();
    void setGridHeader();
    void clearGrid();
    void setGridCell(int row, int column, const QString &text);
    QStringList headerNames() const;
    bool isChosen(int prm) const;
    // The choice: the LoggableParams entries k (0 to count - 1) selected.
    void selectFrom(int count, const std::function<bool(int)> &selected);
    void setChoice(int choice, bool checked);
    void setButtonCaption(const QString &caption);
    void showHiddenList();

    DataLoggerView &view_;
    ui::WindowLife life_;
    DataLogWorkbook book_{life_};
    Clock clock_;

    bool formLoading_ = false;
    bool gridStop_ = false;
    bool gridBusy_ = false;
    qint32 sampleSeconds_ = 0;
    qint32 sampleCountdown_ = 0;
    // The workbook's state.
    bool workbookReady_ = false;
    bool selectionChanged_ = false;
    bool firstSample_ = false;
    double elapsedSeconds_ = 0;

    std::array<bool, kChoiceCount> choices_{};
    QStringList hiddenListNames_;
    QList<bool> hiddenListSelected_;
    std::array<int, 3> listPositions_{-1, -1, -1};
    QString nameBoxText_;
    std::array<std::array<QString, kGridColumns>, kGridRows> grid_;
    QString logText_ = QStringLiteral(" ");

    bool stopRunning_ = false;
    bool starting_ = false;  // the start's checks (and their boxes) are running
    bool creating_ = false;  // the overwrite question is open
};

}  // namespace kestiva::logger
