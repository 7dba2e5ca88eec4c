#include "ui/LoadedWindow.h"

#include <QPointer>

#include "ui/WindowRegistry.h"

namespace kestiva::ui {

TopLevelWindow *LoadedWindow::adoptAndLoadWindow(TopLevelWindow *window,
                                                 const std::function<void()> &load) {
    QPointer<TopLevelWindow> guarded = window;
    windows().adopt(window->windowName(), window);
    load();
    if (guarded == nullptr || guarded->unloading()) {
        return nullptr;
    }
    const auto *loaded = qobject_cast<const LoadedWindow *>(guarded.data());
    return loaded != nullptr && loaded->closedDuringLoad() ? nullptr : guarded.data();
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
