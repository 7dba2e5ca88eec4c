#pragma once
// What the factory window's suites share: a view of plain values for driving
// FactoryCore without widgets, a core on a started meter with the factory
// code entered, and the meter's version set to a tag's text.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "factory/FactoryCore.h"
#include "factory/FactoryView.h"
#include "meter-emulator/MeterEmulator.h"
#include "support/MeterFixture.h"

namespace kestiva::test {

// The control states a window would hold: controls start with their design
// texts and shown as the layout has them, lists with no entry selected.
class PlainFactoryView : public factory::FactoryView {
public:
    PlainFactoryView();

    QMap<int, QString> texts;
    QSet<int> hidden;
    QSet<int> disabled;
    QMap<int, int> selected;
    QMap<int, double> fonts;
    bool mainTimer = true;  // a main window whose main loop runs
    QString configureCaption = QStringLiteral("Configure");
    QSet<factory::OtherWindow> plugged;
    QList<factory::OtherWindow> opened;
    int unloads = 0;
    int controlWrites = 0;  // texts, shown states, selections, fonts

    void setControlText(int ctl, const QString &text) override;
    QString controlText(int ctl) const override { return texts.value(ctl); }
    void showControl(int ctl, bool shown) override;
    bool controlShown(int ctl) const override { return !hidden.contains(ctl); }
    void enableControl(int ctl, bool enabled) override;
    bool controlEnabled(int ctl) const override { return !disabled.contains(ctl); }
    void setFontSize(int ctl, double points) override;
    double fontSize(int ctl) const override { return fonts.value(ctl); }
    void setButtonFace(int ctl, factory::Face face) override;
    int listIndex(int ctl) const override { return selected.value(ctl, -1); }
    int listCount(int ctl) const override;
    void setListIndex(int ctl, int index) override;
    bool windowPlugged(factory::OtherWindow window) const override {
        return plugged.contains(window);
    }
    void showWindow(factory::OtherWindow window) override { opened << window; }
    void setMainTimerEnabled(bool on) override { mainTimer = on; }
    bool mainTimerEnabled() const override { return mainTimer; }
    void setConfigureCaption(const QString &caption) override { configureCaption = caption; }
    void unloadNow() override { ++unloads; }

    // Each control's face, from the layout's on (a face set counts as a
    // control write).
    QMap<int, factory::Face> faces;
};

// Runs action once, from the event loop just after the meter has received
// line (the request's exchange still waiting for its reply).
QMetaObject::Connection afterLine(emu::MeterEmulator &meter, QObject *context, const QString &line,
                                  std::function<void()> action);

// The meter answers nothing from now on (until its faults are cleared).
void silenceMeter(MeterFixture &meter);

// Sets the meter's version text, in the meter and as the start-up read it.
void setMeterVersion(MeterFixture &meter, const QString &version);

// A factory core on a started meter (its version text as given, unless
// empty), the factory code entered; its readout timer is off until a test
// turns it on, and procedure waits run 50 times faster.
struct FactoryRig {
    std::unique_ptr<MeterFixture> meter;
    std::unique_ptr<PlainFactoryView> view;
    std::unique_ptr<factory::FactoryCore> core;

    bool start(const QString &version = QString());
    // The core's load, to its end.
    bool load();
    // The core and view go first, then the meter; false when a scripted
    // answer was left unused.
    bool stop();
    QStringList sent() const { return meter->sent(); }
};

}  // namespace kestiva::test
