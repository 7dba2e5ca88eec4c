#pragma once
// The factory configuration window's logic without widgets: its load (the
// factory login, the screen refresh, the backup list and the model's
// controls), the close box (the user login, the main timer back on), the
// 1 s live readout (Timer1), the screen refresh (UpdateCfgScreen) with its
// guard, the blinking wait message, the one-shot waits on Timer_delay and
// Timer_cal, and the dispatch of clicks and list choices to their handlers.
// The window (FactoryWindow) owns one and wires its controls to it through
// FactoryView.
//
// Everything runs on the UI thread and every wait pumps events, so ticks,
// clicks and list choices run inside one another's waits. The core holds the
// window's close rule (ui/WindowLife.h): each piece of work runs as one of its
// handlers; a close ends the work at its next wait (nothing more is sent and
// no control is written from then on), and the window goes once none runs.
// While the window is open the main window's timer stays off: no wait or
// exchange of this window runs with the main loop going.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "config/ReadRows.h"
#include "config/ValueText.h"
#include "factory/FactoryView.h"
#include "link/Protocol.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "ui/WindowLife.h"

namespace kestiva::factory {

class FactoryCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadoutMs = 1000;
    static constexpr int kGuardMs = 500;  // Timer_page_Update
    static constexpr int kFirstFlashMs = 500;
    static constexpr int kLoadWaitMs = 500;
    static constexpr int kRefreshWaitMs = 200;

    explicit FactoryCore(FactoryView &view, QObject *parent = nullptr);

    // The window's close rule; every piece of work runs as its handler.
    ui::WindowLife &life() { return life_; }

    // The window has been made: the main loop stops.
    void created();
    // Form_Load: once, after the window was first shown.
    void load();
    bool loadEnded() const { return loadEnded_; }  // returned, whether complete or stopped
    bool loadComplete() const { return loadComplete_; }

    // The close box: the window hidden and released at once, the user
    // login, EnteredPassword "-", and once no work runs the main timer on,
    // "Configure" on the main window's button and the window deleted. When
    // the program is ending it only unloads.
    void closeBox();
    bool closing() const { return !life_.isOpen(); }

    // The screen refresh and its frequency-output part.
    void UpdateCfgScreen();
    void UpdateFreqValues();
    // One tick of the live readout (Timer1).
    void readoutTick();

    void EnableWaitFlashMessage(int onMs, int offMs);
    void DisableWaitFlashMessage();

    // One-shot waits of ms on the window's own timers (on the one clock):
    // false when the window closed meanwhile, and the caller's work then ends.
    bool waitOnDelay(int ms);
    bool waitOnCal(int ms);

    // What a click on a button or a box, and a user's choice in a list, runs.
    // A control without a handler does nothing. Choices in the lists other
    // than the curve type list are ignored while FormLoading is set, and
    // the list shows again what it showed before.
    using ClickHandler = std::function<void()>;
    using ChoiceHandler = std::function<void(int index)>;
    void setClickHandler(int ctl, ClickHandler handler);
    void setChoiceHandler(int ctl, ChoiceHandler handler);
    bool hasClickHandler(int ctl) const { return clicks_.contains(ctl); }
    bool hasChoiceHandler(int ctl) const { return choices_.contains(ctl); }
    void clicked(int ctl);
    void chosen(int ctl, int index);

    // Writes to the controls; none once the window is closing (handlers
    // write through these, and read through view()).
    void show(int ctl, const QString &text);
    void showControl(int ctl, bool shown);
    void enableControl(int ctl, bool enabled);
    // Selects a list's entry by code, by the list rule
    // (ui::ControlView::showListCode): a code beyond its entries leaves it,
    // and so does a choice of the user's that is still held.
    void selectCode(int ctl, int code);
    void setFontSize(int ctl, double points);
    void setButtonFace(int ctl, Face face);
    const FactoryView &view() const { return view_; }

    // The unit lists' sets not read back since: the refresh leaves such a
    // list as the user set it, reads the codes again first, and no box
    // carries a unit name of a code not read back.
    shared::UnitReadBacks &unitReadBacks() { return unitReadBacks_; }
    // The window's box rules: its wording (factoryWording) and the unit
    // codes it knows.
    const config::BoxRules &boxRules() const { return rules_; }

    // Window state.
    bool FormLoading = true;
    QString CfgSaveList;
    int OnTime = 1000;
    int OffTime = 1000;
    bool OutputTestRunning = false;  // the 4-20 mA output test runs (factory/OutputTest.h)

    platform::WindowTimer Timer1;
    platform::WindowTimer Timer_delay;
    platform::WindowTimer Timer_msg_flash;
    platform::WindowTimer Timer_page_Update;
    platform::WindowTimer Timer_cal;

    // Readout ticks that did their reads, refresh passes past the guard.
    int readoutTickCount() const { return readoutTicks_; }
    int refreshPassCount() const { return refreshPasses_; }

private:
    // The buttons of this window's own: the refresh and the other windows.
    void installOwnHandlers();
    void openWindow(OtherWindow window, int button, const QString &busyCaption,
                    const QString &doneCaption);
    void holdMainLoop();
    bool oneShotWait(platform::WindowTimer &timer, int ms);
    void applyModel();
    void rowText(int ctl, const QString &text);
    // What a read row gave: the pipe area's answer, a list row's code.
    void rowRead(const config::ReadRow &row, const config::ReadOutcome &outcome);
    // selectCode for a code read (none: the read gave none) by a read marked
    // read: a choice of the user's taken since keeps the list.
    void showCode(int ctl, const ui::ChoiceMark &read, std::optional<int> code);
    void runSpecial(int id);
    void flashTick();
    void closeFinished();
    void stopTimers();

    ui::WindowLife life_;
    FactoryView &view_;
    QHash<int, ClickHandler> clicks_;
    QHash<int, ChoiceHandler> choices_;
    bool loadStarted_ = false;
    bool loadEnded_ = false;
    bool loadComplete_ = false;
    bool userLoginSent_ = false;
    int readoutTicks_ = 0;
    int refreshPasses_ = 0;
    shared::UnitReadBacks unitReadBacks_;
    config::BoxRules rules_;
    link::ReplyValue area_;  // the refresh's last read of the pipe area
};

}  // namespace kestiva::factory
