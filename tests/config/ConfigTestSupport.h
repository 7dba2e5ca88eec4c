#pragma once
// What the configuration suites share: a meter fixture started as the main
// window's start-up leaves the program (meter identified, tables built, unit
// codes read, the user logged in), and views of plain values for driving the
// windows' cores without widgets.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "config/ConfigView.h"
#include "config/ConfigureCore.h"
#include "config/UserTables.h"
#include "meter-emulator/MeterEmulator.h"
#include "support/MeterFixture.h"
#include "ui/WindowLife.h"

namespace kestiva::test {

// The fixture's meter as the program meets it once started: MeterVersion,
// CurveType/CurveSelect, the shared tables, the current units; the user's
// password entered and accepted. setUp runs on the model first.
std::unique_ptr<MeterFixture> startedMeter(emu::Preset preset = emu::Preset::KX4B_V2,
                                           MeterFixture::Time time = MeterFixture::Time::Virtual);
inline std::unique_ptr<MeterFixture> startedMeter(MeterFixture::Time time) {
    return startedMeter(emu::Preset::KX4B_V2, time);
}

// The control states a window would hold: texts, visibility, enabled state
// and list selections, with the lists' entry counts from countOf. Controls
// start shown, enabled, with no text and no selection. Every text written is
// also kept in order in `writes`; every write of a text, shown or enabled
// state or selection is counted in `controlWrites`.
template <class View>
class ControlRecorder : public View {
public:
    QMap<int, QString> texts;
    QList<std::pair<int, QString>> writes;
    QSet<int> hidden;
    QSet<int> disabled;
    QMap<int, int> selected;
    QMap<int, int> beforeChoice;  // what a list showed before the user's last choice in it
    QSet<int> checked;
    std::function<int(int ctl)> countOf;
    int controlWrites = 0;
    // The window's unloads (its close rule's end: counted by the rig).
    int unloads = 0;

    void setControlText(int ctl, const QString &text) override {
        ++controlWrites;
        texts[ctl] = text;
        writes.append({ctl, text});
    }
    QString controlText(int ctl) const override { return texts.value(ctl); }
    void showControl(int ctl, bool shown) override {
        ++controlWrites;
        mark(hidden, ctl, !shown);
    }
    bool controlShown(int ctl) const override { return !hidden.contains(ctl); }
    void enableControl(int ctl, bool enabled) override {
        ++controlWrites;
        mark(disabled, ctl, !enabled);
    }
    bool controlEnabled(int ctl) const override { return !disabled.contains(ctl); }
    int listIndex(int ctl) const override { return selected.value(ctl, -1); }
    int listCount(int ctl) const override { return countOf ? countOf(ctl) : 0; }
    void setListIndex(int ctl, int index) override {
        ++controlWrites;
        selected[ctl] = index;
    }
    // A user's choice: the list shows it (the core's handler is the caller's).
    void choose(int ctl, int index) {
        beforeChoice[ctl] = selected.value(ctl, -1);
        selected[ctl] = index;
    }
    void putBackChoice(int ctl) override {
        ++controlWrites;
        selected[ctl] = beforeChoice.value(ctl, -1);
    }
    bool isChecked(int ctl) const override { return checked.contains(ctl); }

    // Counts the unloads of the window whose close rule life is.
    void countUnloads(const ui::WindowLife &life) {
        QObject::connect(&life, &ui::WindowLife::finished, &life, [this] { ++unloads; });
    }

protected:
    static void mark(QSet<int> &set, int ctl, bool on) {
        if (on) {
            set.insert(ctl);
        } else {
            set.remove(ctl);
        }
    }
};

// The user configuration window's controls, with the lists of its tables;
// those the layout hides start hidden.
class RecordingView : public ControlRecorder<config::ConfigView> {
public:
    RecordingView();

    QSet<int> red;
    int busyNow = 0;

    void setRed(int ctl, bool isRed) override { mark(red, ctl, isRed); }
    bool isRed(int ctl) const override { return red.contains(ctl); }
    void setBusy(bool busy) override { busyNow += busy ? 1 : -1; }
};

// A small window's controls with check boxes; list entries by its table.
class FormRecorder : public ControlRecorder<ui::ControlView> {
public:
    explicit FormRecorder(const QStringList &(*entries)(int ctl));
};

// A window core on a started meter, with a view of plain values.
struct CoreRig {
    std::unique_ptr<MeterFixture> meter;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<config::ConfigureCore> core;

    bool start(emu::Preset preset = emu::Preset::KX4B_V2);
    // The window's load and first activation, as its first showing runs them
    // (the page timer then runs); false when they did not end.
    bool open();
    // The core and view go first, then the meter; false when a scripted
    // answer was left unused.
    bool stop();
};

// Runs action from the event loop, as a user's click comes there, and returns
// once it has returned: a window closed meanwhile is deleted by the events
// pumped afterwards (a deferred delete posted outside any event dispatch
// waits for an event loop the suites never run).
void fromEventLoop(const std::function<void()> &action);

// The request lines of a log that start with prefix.
QStringList linesStartingWith(const QStringList &lines, const QString &prefix);

// Runs action once, when the meter receives line. Disconnect the result
// (or let context go) to drop it.
QMetaObject::Connection onLine(emu::MeterEmulator &meter, QObject *context, const QString &line,
                               std::function<void()> action);

}  // namespace kestiva::test
