#pragma once
// A window that loads before it shows (its load waits on the meter): the
// registry's factory (WindowRegistry::registerLoadedWindow) makes it and
// hands it to adoptAndLoad(), which adopts it under its name, so a route
// during the load finds it instead of making a second one, and then runs its
// load as one of the window's handlers (ui/WindowLife.h). A show asked for
// during the load waits for the load's end; a window closed during its load
// is not shown, and goes once the load has returned (by its close rule).

#include "ui/TopLevelWindow.h"

namespace kestiva::ui {

class LoadedWindow : public TopLevelWindow {
    Q_OBJECT
public:
    using TopLevelWindow::TopLevelWindow;

    // The factory's work: adopts window, loads it; the window when it is
    // still open after its load, nullptr when it was closed during it.
    template <typename W>
    static W *adoptAndLoad(W *window) {
        return static_cast<W *>(adoptAndLoadWindow(window));
    }

    // The load, then the show asked for meanwhile.
    void load();
    bool loading() const { return loading_; }
    void setVisible(bool visible) override;

protected:
    virtual void runLoad() = 0;

private:
    static LoadedWindow *adoptAndLoadWindow(LoadedWindow *window);
    bool loading_ = false;
    bool showPending_ = false;
};

}  // namespace kestiva::ui
