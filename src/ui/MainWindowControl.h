#pragma once
// What another window may ask of the main window without depending on it,
// and the one way to reach it: its main timer (tmrCharts, whose ticks drive
// the main loop), which the simulation and factory windows switch off and
// on, and the caption of its "Configure" button. The main window implements
// it; a window finds it through mainWindowControl(), and finds none in tests
// that open the window without a main window.

#include <QString>

#include "ui/WindowRegistry.h"

namespace kestiva::platform {
class Poller;
}

namespace kestiva::ui {

class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;
    virtual platform::Poller &mainTimer() = 0;
    virtual void setConfigureCaption(const QString &caption) = 0;
};

// The loaded main window's control, or nullptr when no main window is loaded.
inline MainWindowControl *mainWindowControl() {
    return dynamic_cast<MainWindowControl *>(windows().loaded(WindowNames::Main));
}

}  // namespace kestiva::ui
