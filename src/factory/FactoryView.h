#pragma once
// What the factory window's core needs of the window beyond its controls by
// id (ui::ControlView over factory/FactoryControls.h): a control's font size,
// a button's face, the other windows by name, and the main window's timer and
// "Configure" caption. FactoryWindow implements it with widgets; tests with
// plain values.

#include <QString>

#include "factory/FactoryControls.h"
#include "ui/ControlView.h"

namespace kestiva::factory {

// The windows that the factory window's buttons open.
enum class OtherWindow {
    SerialCom,   // Form_Serial_Com, the field-bus settings ("Serial Comms")
    CalCurve1,   // Form_Cal_Data_Curve_1, the calibration curve ("Calibration Table")
    ErrorList,   // Form_error_list ("Error Code List")
    ParamTable,  // Form1, the parameter table ("Prm Menu")
};

class FactoryView : public virtual ui::ControlView {
public:
    virtual void setFontSize(int ctl, double points) = 0;
    virtual double fontSize(int ctl) const = 0;
    // A button's back colour; its text keeps the design's colour.
    // Face::None is the system's button face.
    virtual void setButtonFace(int ctl, Face face) = 0;

    // The other windows: whether one is plugged into the program, and
    // showing it modeless (its load runs first when it is not loaded).
    virtual bool windowPlugged(OtherWindow window) const = 0;
    virtual void showWindow(OtherWindow window) = 0;

    // The main window's main timer and its "Configure" button; nothing
    // happens without a main window.
    virtual void setMainTimerEnabled(bool on) = 0;
    virtual bool mainTimerEnabled() const = 0;
    virtual void setConfigureCaption(const QString &caption) = 0;
};

}  // namespace kestiva::factory
