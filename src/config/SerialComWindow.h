#pragma once
// Form_Serial_Com, the field-bus settings window: its lists and boxes, wired
// to SerialComCore. Opened modeless by the user configuration window's
// "Serial COM Settings" and the factory window's "Serial Comms"; its close
// box unloads it (a later show loads it and reads the meter again).

#include "config/FormWindow.h"

class QFrame;
class QLabel;

namespace kestiva::config {

class SerialComCore;

class SerialComWindow : public FormWindow {
    Q_OBJECT
public:
    SerialComWindow();

    SerialComCore &core() { return *core_; }

    QFrame *Frame_Serial_Communications;

protected:
    void load() override;
    void boxClicked(int ctl) override;
    void listChosen(int ctl, int index) override;
    void aboutToUnload() override;

private:
    SerialComCore *core_;
};

}  // namespace kestiva::config
