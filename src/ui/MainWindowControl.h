#pragma once
// What another window may ask of the main window without depending on it:
// stopping and restarting its main timer (tmrCharts, which drives the main
// loop) and the caption of its "Configure" button. The main window
// implements it; a window finds it through the registry, and finds none in
// tests that open the window without a main window.

#include <QString>

#include "ui/WindowRegistry.h"

namespace kestiva::ui {

class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;
    virtual void setMainTimerEnabled(bool on) = 0;
    virtual bool mainTimerEnabled() const = 0;
    virtual void setConfigureCaption(const QString &caption) = 0;
};

// The loaded main window's control, or nullptr when no main window is loaded.
inline MainWindowControl *mainWindowControl() {
    return dynamic_cast<MainWindowControl *>(windows().loaded(WindowNames::Main));
}

}  // namespace kestiva::ui
