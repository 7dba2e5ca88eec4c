#pragma once
// Form_Display, the display-line settings window: five lists built from its
// control table (displayControls), wired to DisplayCore, whose close rule it
// binds. The user configuration window's "Display Setting" opens it centred
// over itself, on top, and disables itself; this window's close enables the
// user configuration window again (when it is still open).

#include "ui/ControlTableWindow.h"

namespace kestiva::config {

class DisplayCore;

class DisplayWindow : public ui::ControlTableWindow {
    Q_OBJECT
public:
    DisplayWindow();

    DisplayCore &core() { return *core_; }

protected:
    void load() override;
    void listChosen(int ctl, int index) override;
    void aboutToUnload() override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DisplayCore *core_;
};

}  // namespace kestiva::config
