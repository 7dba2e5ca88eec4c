#pragma once
// The user configuration window's logic without widgets: its load and first
// activation, the settings screen (UpdateCfgScreen), the live values, alarm
// lines and frequency output, the setters, the lists' handlers, the reset
// buttons, the 750 ms page timer and the blinking wait message. The window
// (ConfigureWindow) owns one and wires its controls to it through
// ConfigView.
//
// Everything runs on the UI thread and every exchange pumps events, so page
// ticks, clicks and list handlers run inside one another's meter waits. The
// core holds the window's close rule (ui/WindowLife.h): its timers' ticks
// run as its handlers (connectTick), and so do the clicks and list choices
// the window kit hands the window; the entry points a test calls directly
// hold a handler of their own. Every close (the close box, "Exit", a close
// from code) is the rule's: the window is hidden and released at once, the
// page timer and the wait message stop, the main loop polls again, every
// reading and refresh ends at its next exchange and a held click is dropped;
// the window is deleted once its last handler has returned.
//
// A unit change (a unit list's set, then UpdateUnits) makes every reading
// taken across it stale: a refresh, page tick or setter that began before
// it, or runs inside it before the new unit names are read, shows nothing
// more and a refresh stops there; the change's own refresh then shows every
// setting in the new units. A unit code whose read-back fails is not taken
// for the meter's: the list keeps the user's pick (a refresh leaves it until
// the code is read again), nothing is sent for it, and "No response
// detected" says so. Until the code is read, no value carries a unit name of
// that code (the name last read may not be the meter's), and each refresh
// and page tick first reads the codes again.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "config/ConfigView.h"
#include "config/ReadRows.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "ui/WindowLife.h"

namespace kestiva::config {

class ConfigureCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageMs = 750;

    explicit ConfigureCore(ConfigView &view, QObject *parent = nullptr);

    // The window's close rule; every handler runs as its handler.
    ui::WindowLife &life() { return life_; }

    // Form_Load: ConfigLoading, "R 017" into AccessLevel (the calibration
    // table button, the K factor label and box show from level 2 on), the
    // wait message, the timers.
    void load();
    bool loaded() const { return loaded_; }
    // An activation: the first one after the load does the first
    // activation's work; every one ends the loading.
    void activate();

    // The settings screen: every setting read and shown (lists raise their
    // handlers when their selection changes).
    void UpdateCfgScreen();
    // The live values, the alarm lines, the frequency output's four boxes.
    void updateProcessVariables();
    void updateAlarms();
    void UpdateFreqValues();

    // A list's selection changed to index (by the user, or by selectCode).
    void listChanged(int ctl, int index);
    // The user's choice in a list. While the window loads, the lists that
    // then send nothing (the units, the digital input and output) take none:
    // they show again what they showed.
    void listChosen(int ctl, int index);
    // Selects a code as the program does, by the list rule
    // (ui::ControlView::showListCode): a code the list lacks shows no entry
    // and runs nothing; a changed selection raises the handler. A list whose
    // choice by the user is still held is left as the user set it.
    void selectCode(int ctl, int code);
    // The same for a code read (none: the read gave none) by a read marked
    // read: a choice of the user's taken since keeps the list. When the list
    // took the code it is the meter's, and goes to store (when given).
    void showCode(int ctl, const ui::ChoiceMark &read, std::optional<int> code,
                  int *store = nullptr);

    // A click in a value box (its setter), and the two reset buttons.
    void setterClicked(int box);
    void resetTotal();
    void resetCrc();

    // The hidden save and recall of the configuration backup file
    // (Command_save_cfg, Command_recall_cfg); choose is the file window
    // (filewindow::SelectFilename: the default path in, the chosen path or ""
    // out). Both end after their current parameter once the window closes.
    using FileChooser = std::function<QString(const QString &defaultPath)>;
    void saveConfig(const FileChooser &choose);
    void recallConfig(const FileChooser &choose);

    // The close box or Command_exit: the close by the rule.
    void requestClose();

    void EnableWaitFlashMessage(int onMs, int offMs);
    void DisableWaitFlashMessage();

    // Window state.
    bool ConfigLoading = true;
    bool ConfigClosing = false;
    bool PageTickRunning = false;
    // The parameters a save writes, built by the first activation.
    QString BackupParamList;
    int FlashOnTime = 1000;
    int FlashOffTime = 1000;

    platform::WindowTimer Timer_page_update;
    platform::WindowTimer timer_msg_flash;

    // The page ticks that did their reads, and their time (benchmark).
    int pageTickCount() const { return pageTicks_; }
    double pageTickMs() const { return pageTickMs_; }

    // The window is closed: long handlers end.
    bool closing() const { return ConfigClosing || !life_.isOpen(); }

private:
    void firstActivation();
    void pageTick();
    void flashTick();
    void runSpecial(int id);
    void show(int box, const QString &text);
    bool stopping() const { return !life_.isOpen(); }
    void windowClosed();
    void save(const FileChooser &choose);    // ConfigBackup.cpp
    void recall(const FileChooser &choose);  // ConfigBackup.cpp
    void applyPulseOption(int option);
    // The walker over rows, with the box sink and stop check every reading
    // of the window uses; since: unitChanges_ when the reading began.
    void walk(const std::vector<ReadRow> &rows, BadUnit badUnit, quint64 since);
    // The unit codes again when one was not read back since its set (not
    // during a unit change, which reads them itself).
    void readUnitsNotKnown();
    // No unit change began since `since`, and none is halfway.
    bool unitsHold(quint64 since) const {
        return unitChangesRunning_ == 0 && unitChanges_ == since;
    }
    BoxSink boxSink(quint64 since);
    void unitListChanged(int ctl, int code);
    void sendListCode(int ctl, int code);
    void selectReplyCode(int ctl, int prm, int *store = nullptr);

    ui::WindowLife life_;
    ConfigView &view_;
    bool loaded_ = false;
    bool activated_ = false;
    bool firstActivationRunning_ = false;
    int pageTicks_ = 0;
    double pageTickMs_ = 0;
    quint64 unitChanges_ = 0;              // unit changes begun
    int unitChangesRunning_ = 0;           // begun, their new unit names not read yet
    shared::UnitReadBacks unitReadBacks_;  // the unit lists' sets not read back
    BoxRules rules_;                       // what the window's boxes show without a number
    link::ReplyValue area_;                // the refresh's last read of the pipe area
};

}  // namespace kestiva::config
