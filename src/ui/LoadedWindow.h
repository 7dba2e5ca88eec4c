#pragma once
// A window that loads before it shows (its load waits on the meter): the
// registry's factory (WindowRegistry::registerLoadedWindow) makes it and
// hands it to adoptAndLoad(), which adopts it under its name, so a route
// during the load finds it instead of making a second one, and then runs its
// load. A show asked for during the load waits for the load's end; a window
// closed during its load is not shown.

#include <functional>

#include "ui/TopLevelWindow.h"

namespace kestiva::ui {

class LoadedWindow : public TopLevelWindow {
    Q_OBJECT
public:
    using TopLevelWindow::TopLevelWindow;

    // The factory's work: adopts window, runs its load(); the window when it
    // is still there after its load, nullptr when it went during it. A
    // window of another base with a load() of its own is loaded the same way.
    template <typename W>
    static W *adoptAndLoad(W *window) {
        return static_cast<W *>(adoptAndLoadWindow(window, [window] { window->load(); }));
    }

    // The load, then the show asked for meanwhile.
    void load();
    void setVisible(bool visible) override;

protected:
    virtual void runLoad() = 0;
    virtual bool loadRunning() const = 0;
    virtual bool closedDuringLoad() const = 0;

private:
    static TopLevelWindow *adoptAndLoadWindow(TopLevelWindow *window,
                                              const std::function<void()> &load);
    bool showPending_ = false;
};

}  // namespace kestiva::ui
