#pragma once
// Form_Configure, the user configuration window: its widgets built from its
// control table (config/ConfigureControls.h), wired to its core
// (ConfigureCore), whose close rule it binds. The constructor only builds
// widgets; the load and the first activation run once the window has first
// been shown. Every close (the close box, "Exit", a close from code) is the
// rule's: hidden and released at once, deleted once no handler runs.

#include "config/ConfigView.h"
#include "ui/ControlTableWindow.h"

namespace kestiva::config {

class ConfigureCore;

class ConfigureWindow : public ui::ControlTableWindow, public ConfigView {
    Q_OBJECT
public:
    ConfigureWindow();
    ~ConfigureWindow() override;

    ConfigureCore &core() { return *core_; }

    // ConfigView.
    void setRed(int ctl, bool red) override;
    bool isRed(int ctl) const override;
    void setBusy(bool busy) override;

protected:
    void controlClicked(int ctl) override;
    void listChosen(int ctl, int index) override;
    void dressControl(QWidget *control, const ui::ControlSpec &spec) override;
    void firstShown() override;
    void load() override;
    void changeEvent(QEvent *event) override;

private:
    void openWindow(const QString &name);
    void openDisplayWindow();

    ConfigureCore *core_;
    int busyPointers_ = 0;
};

}  // namespace kestiva::config
