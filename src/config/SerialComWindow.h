#pragma once
// Form_Serial_Com, the field-bus settings window: its lists and boxes built
// from its control table (serialComControls), wired to SerialComCore, whose
// close rule it binds. Opened modeless by the user configuration window's
// "Serial COM Settings" and the factory window's "Serial Comms"; its close
// box unloads it (a later show loads it and reads the meter again).

#include "ui/ControlTableWindow.h"

namespace kestiva::config {

class SerialComCore;

class SerialComWindow : public ui::ControlTableWindow {
    Q_OBJECT
public:
    SerialComWindow();

    SerialComCore &core() { return *core_; }

protected:
    void load() override;
    void controlClicked(int ctl) override;
    void listChosen(int ctl, int index) override;

private:
    SerialComCore *core_;
};

}  // namespace kestiva::config
