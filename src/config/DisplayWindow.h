#pragma once
// Form_Display, the display-line settings window: five lists wired to
// DisplayCore. The user configuration window's "Display Setting" opens it
// centred over itself, on top, and disables itself; this window's close
// enables the user configuration window again (when it is still open).

#include "config/FormWindow.h"

class QFrame;
class QLabel;

namespace kestiva::config {

class DisplayCore;

class DisplayWindow : public FormWindow {
    Q_OBJECT
public:
    DisplayWindow();

    DisplayCore &core() { return *core_; }

    QFrame *Frame8;
    QLabel *Label24;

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
