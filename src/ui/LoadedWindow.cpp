#include "ui/LoadedWindow.h"

#include <QPointer>

#include "ui/WindowRegistry.h"

namespace kestiva::ui {

LoadedWindow *LoadedWindow::adoptAndLoadWindow(LoadedWindow *window) {
    QPointer<LoadedWindow> guarded = window;
    windows().adopt(window->windowName(), window);
    window->load();
    return guarded != nullptr && guarded->life().isOpen() ? guarded.data() : nullptr;
}

void LoadedWindow::load() {
    loading_ = true;
    life().run([this] { runLoad(); });
    // A window closed meanwhile is deleted later, never inside its handler.
    loading_ = false;
    if (showPending_ && life().isOpen()) {
        showPending_ = false;
        show();
    }
}

void LoadedWindow::setVisible(bool visible) {
    if (visible && loading_) {
        life().reopen();      // a route during a held close takes the close back
        showPending_ = true;  // shown at the load's end
        return;
    }
    TopLevelWindow::setVisible(visible);
}

}  // namespace kestiva::ui
