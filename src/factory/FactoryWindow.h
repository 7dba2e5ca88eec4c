#pragma once
// Form_Configure_2, the factory configuration window: its widgets built from
// its control table (factory/FactoryControls.h), each named by its control's
// name, wired to its core (FactoryCore), whose close rule it binds. The
// constructor only builds widgets and stops the main loop; the load runs once
// the window has first been shown. Every close event counts as the close box.

#include "factory/FactoryView.h"
#include "ui/ControlTableWindow.h"

namespace kestiva::factory {

class FactoryCore;

class FactoryWindow : public ui::ControlTableWindow, public FactoryView {
    Q_OBJECT
public:
    FactoryWindow();
    ~FactoryWindow() override;

    FactoryCore &core() { return *core_; }

    // FactoryView.
    void setFontSize(int ctl, double points) override;
    double fontSize(int ctl) const override;
    void setButtonFace(int ctl, Face face) override;
    bool windowPlugged(OtherWindow window) const override;
    void showWindow(OtherWindow window) override;
    void setMainTimerEnabled(bool on) override;
    bool mainTimerEnabled() const override;
    void setConfigureCaption(const QString &caption) override;

protected:
    void controlClicked(int ctl) override;
    void listChosen(int ctl, int index) override;
    void dressControl(QWidget *control, const ui::ControlSpec &spec) override;
    void firstShown() override;
    void load() override;
    void closeBox(QCloseEvent *event) override;

private:
    FactoryCore *core_;
};

}  // namespace kestiva::factory
