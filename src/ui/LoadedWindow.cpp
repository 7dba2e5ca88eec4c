#include "ui/LoadedWindow.h"

#include <QPointer>

#include "ui/WindowRegistry.h"

namespace kestiva::ui {

LoadedWindow *LoadedWindow::adoptAndLoadWindow(LoadedWindow *window) {
    QPointer<LoadedWindow> guarded = window;
    windows().adopt(window->windowName(), window);
    window->load();
    return guarded != nullptr && !guarded->unloading() && !guarded->closedDuringLoad()
               ? guarded.data()
               : nullptr;
}

void LoadedWindow::load() {
    runLoad();
    if (showPending_ && !closedDuringLoad()) {
        showPending_ = false;
        show();
    }
}

void LoadedWindow::setVisible(bool visible) {
    if (visible && loadRunning()) {
        showPending_ = true;  // shown at the load's end
        return;
    }
    TopLevelWindow::setVisible(visible);
}

}  // namespace kestiva::ui
