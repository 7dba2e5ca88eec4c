#pragma once
// What the configuration suites share: a meter fixture started as the main
// window's start-up leaves the program (meter identified, tables built, unit
// codes read, the user logged in), and a view of plain values for driving
// ConfigureCore without widgets.

#include <QMap>
#include <QSet>
#include <QString>
#include <memory>

#include "config/ConfigView.h"
#include "config/ConfigureCore.h"
#include "config/UserTables.h"
#include "meter-emulator/MeterEmulator.h"
#include "support/MeterFixture.h"

namespace kestiva::test {

// The fixture's meter as the program meets it once started: MeterVersion,
// CurveType/CurveSelect, the shared tables, the current units; the user's
// password entered and accepted. setUp runs on the model first.
std::unique_ptr<MeterFixture> startedMeter(emu::Preset preset = emu::Preset::KX4B_V2);

// The control states a window would hold, with the lists' entries of the
// window's tables. Controls start shown, enabled, with no text and no
// selection, except those the layout hides.
class RecordingView : public config::ConfigView {
public:
    RecordingView();

    QMap<int, QString> texts;
    QSet<int> hidden;
    QSet<int> disabled;
    QSet<int> red;
    QMap<int, int> selected;
    int busyNow = 0;
    int unloads = 0;

    void setControlText(int ctl, const QString &text) override { texts[ctl] = text; }
    QString controlText(int ctl) const override { return texts.value(ctl); }
    void showControl(int ctl, bool shown) override;
    bool controlShown(int ctl) const override { return !hidden.contains(ctl); }
    void enableControl(int ctl, bool enabled) override;
    bool controlEnabled(int ctl) const override { return !disabled.contains(ctl); }
    void setRed(int ctl, bool isRed) override;
    bool isRed(int ctl) const override { return red.contains(ctl); }
    int listIndex(int ctl) const override { return selected.value(ctl, -1); }
    int listCount(int ctl) const override {
        return static_cast<int>(config::listEntries(ctl).size());
    }
    void setListIndex(int ctl, int index) override { selected[ctl] = index; }
    void setBusy(bool busy) override { busyNow += busy ? 1 : -1; }
    void unloadNow() override { ++unloads; }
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

// The request lines of a log that start with prefix.
QStringList linesStartingWith(const QStringList &lines, const QString &prefix);

}  // namespace kestiva::test
