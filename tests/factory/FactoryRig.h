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

#include "config/ConfigTestSupport.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryView.h"
#include "meter-emulator/MeterEmulator.h"
#include "support/MeterFixture.h"

namespace kestiva::test {

// The control states a window would hold: controls start with their design
// texts and shown as the layout has them, lists with no entry selected; the
// fonts, faces, other windows and main window beside them.
class PlainFactoryView : public ControlRecorder<factory::FactoryView> {
public:
    PlainFactoryView();

    QMap<int, double> fonts;
    bool mainTimer = true;  // a main window whose main loop runs
    QString configureCaption = QStringLiteral("Configure");
    QSet<factory::OtherWindow> plugged;
    QList<factory::OtherWindow> opened;
    // Each control's face, from the layout's on (a face set counts as a
    // control write, and so does a font size).
    QMap<int, factory::Face> faces;

    void setFontSize(int ctl, double points) override;
    double fontSize(int ctl) const override { return fonts.value(ctl); }
    void setButtonFace(int ctl, factory::Face face) override;
    bool windowPlugged(factory::OtherWindow window) const override {
        return plugged.contains(window);
    }
    void showWindow(factory::OtherWindow window) override { opened << window; }
    void setMainTimerEnabled(bool on) override { mainTimer = on; }
    bool mainTimerEnabled() const override { return mainTimer; }
    void setConfigureCaption(const QString &caption) override { configureCaption = caption; }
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
    // A fresh view and core on the rig's meter (the core's readout timer off).
    void makeCore();
    // The core's load, to its end.
    bool load();
    // The core and view go first, then the meter; false when a scripted
    // answer was left unused.
    bool stop();
    QStringList sent() const { return meter->sent(); }
};

}  // namespace kestiva::test
