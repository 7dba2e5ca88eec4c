/*
 * Maps window names to factories and to the windows already made from them. window() builds a
 * window on first request and keeps it, loaded() only looks, and show() builds a window if needed
 * and brings it to the front. windows() returns the one shared instance.
 */
#include "WindowRegistry.h"

namespace kestiva::mainwindow {

void WindowRegistry::registerWindow(const QString &name, Factory factory) {
    factories_.insert(name, std::move(factory));
}

void WindowRegistry::unregisterWindow(const QString &name) {
    factories_.remove(name);
    // Unregistering also closes a window already made and deletes it later.
    if (QWidget *w = windows_.take(name)) {
        w->close();
        w->deleteLater();
    }
}

bool WindowRegistry::isRegistered(const QString &name) const {
    // A window adopted without a factory still counts as registered.
    return factories_.contains(name) || loaded(name) != nullptr;
}

QWidget *WindowRegistry::window(const QString &name) {
    if (QWidget *w = loaded(name)) {
        return w;
    }
    const auto it = factories_.constFind(name);
    // A registered but empty factory is treated as no factory.
    if (it == factories_.constEnd() || !*it) {
        return nullptr;
    }
    QWidget *w = (*it)();
    if (w != nullptr) {
        windows_.insert(name, w);
    }
    return w;
}

QWidget *WindowRegistry::loaded(const QString &name) const {
    const auto it = windows_.constFind(name);
    return it == windows_.constEnd() ? nullptr : it->data();
}

void WindowRegistry::adopt(const QString &name, QWidget *window) {
    windows_.insert(name, window);
}

bool WindowRegistry::show(const QString &name) {
    QWidget *w = window(name);
    if (w == nullptr) {
        return false;
    }
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

WindowRegistry &windows() {
    static WindowRegistry registry;
    return registry;
}

}  // namespace kestiva::mainwindow
