#pragma once
// Form1, the parameter table, without widgets: the load (curve codes, the
// window's unit names and tables, the grid's numbers and names, the first
// full read inside the final unit read), the full read of every catalogue
// row, the 100 ms scan of the live list, the edit of one row, and the
// communication log's file.
//
// Everything runs on the UI thread and every exchange, pause and box pumps
// events, so clicks and timer ticks run inside one another's waits. The
// window closes by the program's one close rule (ui/WindowLife.h, held here
// and bound by the window): once closed, every handler stops at its next
// exchange, pause or box, nothing more is sent and no cell is written; the
// window goes once none runs.

#include <QObject>
#include <QString>
#include <QStringList>

#include "paramtable/ParamTableTables.h"
#include "platform/Clock.h"
#include "ui/WindowLife.h"

namespace kestiva::paramtable {

// The two grids, in their own numbering (row 0 is the fixed row).
class ParamTableView {
public:
    virtual ~ParamTableView() = default;
    // MSFlexGrid2, the full table: Index, Title, Value.
    virtual void setTableCell(int row, int column, const QString &text) = 0;
    virtual QString tableCell(int row, int column) const = 0;
    // MSFlexGrid1, the scan list.
    virtual void setScanCell(int row, int column, const QString &text) = 0;
    virtual QString scanCell(int row, int column) const = 0;
};

class ParamTableCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kTableRows = 275;
    static constexpr int kTableColumns = 3;
    static constexpr int kScanGridRows = 121;
    static constexpr int kScanGridColumns = 10;
    static constexpr int kFirstRow = 2;  // the grid row of catalogue row 0
    static constexpr int kIndexColumn = 0;
    static constexpr int kTitleColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kScanMs = 100;
    static constexpr int kFirstReadMs = 100;
    static constexpr int kFullReadPauseMs = 300;
    static constexpr int kEditPauseMs = 200;

    explicit ParamTableCore(ParamTableView &view, QObject *parent = nullptr);

    // Form_Load: the window is not shown yet; the first full read runs inside.
    void load();
    bool loadEnded() const { return loadEnded_; }

    // The controls.
    void displayClicked();                   // Check_display: DisplayAllParameters
    void tableClicked(int row, int column);  // MSFlexGrid2: the edit, then UpdateUnits
    void scanToggleClicked();                // Check_Scan_Enable_Disable
    void printLogClicked();                  // Check_print_log: PrintComLog

    // The window's close rule; close() is its close (the close box, or an
    // unload from code): the timers stop, handlers end at their next wait.
    ui::WindowLife &life() { return life_; }
    void close() { life_.close(); }
    bool closed() const { return !life_.isOpen(); }

    // What a column of the full table or of the scan grid can show before any
    // read, on every meter model: the table's numbers and titles, the scan's
    // labels, and in the value columns the marks of a failed read (a value
    // itself is known only once it is read).
    static QStringList tableColumnTexts(int column);
    static QStringList scanColumnTexts(int column);

    const ParamTableTables &tables() const { return tables_; }
    // The grid row a catalogue row shows in, and back (-1: no catalogue row).
    static int gridRow(int catalogueRow) { return catalogueRow + kFirstRow; }
    int catalogueRow(int gridRow) const;

    platform::ClockTimer Timer_init;  // the first full read, once
    platform::ClockTimer Timer3;      // the scan

    // What benchmarks and tests watch.
    bool fullReadRunning() const { return fullRead_; }
    bool scanPassRunning() const { return scanning_; }
    int fullReadCount() const { return fullReads_; }
    qint64 lastFullReadMs() const { return lastFullReadMs_; }  // PrmDisplayBusy set to cleared
    int scanPassCount() const { return scanPasses_; }

private:
    using Handler = ui::WindowLife::Handler;

    void DisplayAllParameters();
    void scanPass();
    void EditParameterValue(int row, int column);
    // One read into the Value cell of the row's grid row; false when the
    // window went meanwhile.
    bool ReadParameterToGrid(int prm, int row);
    // The NaN question for a valid reply (the program's one, see
    // shared::askNanQuestion); false when the window went meanwhile.
    bool askNan(const QString &reply, int prm);
    bool pause(int ms);  // false when the window went meanwhile
    void readCurveCodes();
    // The Index or Title cell of a catalogue row (empty for other columns).
    static QString rowCell(const shared::PrmEntry &entry, int column);
    // The scan grid's column of an entry's value.
    static int scanValueColumn(const shared::ScanEntry &entry);
    void updateUnits();

    ParamTableView &view_;
    ui::WindowLife life_;
    ParamTableTables tables_;
    bool loadEnded_ = false;
    bool fullRead_ = false;
    bool scanning_ = false;
    int fullReads_ = 0;
    qint64 lastFullReadMs_ = 0;
    int scanPasses_ = 0;
};

}  // namespace kestiva::paramtable
