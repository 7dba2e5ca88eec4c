#pragma once
// What the factory window's core needs of the window (FactoryWindow
// implements it with widgets; tests may implement it with plain values):
// its controls by id (factory/FactoryControls.h), the other windows by
// name, and the main window's timer and "Configure" caption.

#include <QString>

#include "factory/FactoryControls.h"

namespace kestiva::factory {

// The windows that the factory window's buttons open.
enum class OtherWindow {
    SerialCom,   // Form_Serial_Com, the field-bus settings ("Serial Comms")
    CalCurve1,   // Form_Cal_Data_Curve_1, the calibration curve ("Calibration Table")
    ErrorList,   // Form_error_list ("Error Code List")
    ParamTable,  // Form1, the parameter table ("Prm Menu")
};

class FactoryView {
public:
    virtual ~FactoryView() = default;

    virtual void setControlText(int ctl, const QString &text) = 0;
    virtual QString controlText(int ctl) const = 0;
    // A control's own shown state (a shown control inside a hidden frame
    // still cannot be seen).
    virtual void showControl(int ctl, bool shown) = 0;
    virtual bool controlShown(int ctl) const = 0;
    virtual void enableControl(int ctl, bool enabled) = 0;
    virtual bool controlEnabled(int ctl) const = 0;
    virtual void setFontSize(int ctl, double points) = 0;
    virtual double fontSize(int ctl) const = 0;
    // A button's back colour; its text keeps the design's colour.
    // Face::None is the system's button face.
    virtual void setButtonFace(int ctl, Face face) = 0;

    // A list's selection (-1: none, its design text shows). setListIndex
    // only shows an entry: it never counts as the user's choice.
    virtual int listIndex(int ctl) const = 0;
    virtual int listCount(int ctl) const = 0;
    virtual void setListIndex(int ctl, int index) = 0;

    // The other windows: whether one is plugged into the program, and
    // showing it modeless (its load runs first when it is not loaded).
    virtual bool windowPlugged(OtherWindow window) const = 0;
    virtual void showWindow(OtherWindow window) = 0;

    // The main window's main timer and its "Configure" button; nothing
    // happens without a main window.
    virtual void setMainTimerEnabled(bool on) = 0;
    virtual bool mainTimerEnabled() const = 0;
    virtual void setConfigureCaption(const QString &caption) = 0;

    // The end of the close: the window goes (deleted once control is back
    // in the event loop).
    virtual void unloadNow() = 0;
};

}  // namespace kestiva::factory
