/*
 * Keeps the program's windows by name. A factory makes each window on first reference, and the
 * loaded window is held by a guarded pointer. A window that was released, or marked dying through
 * a property on the widget, is no longer returned, so the next reference makes a fresh one. While
 * a name's factory runs, window() hands back nullptr for that name instead of making a second
 * window.
 */
#include "ui/WindowRegistry.h"

#include "shared/SharedState.h"

namespace kestiva::ui {

namespace {

// Registered at start-up with the program's one reset.
const shared::StateReset registryReset("window registry", [] { windows().reset(); });

}  // namespace

void WindowRegistry::registerFactory(const QString &name, Factory factory) {
    factories_.insert(name, std::move(factory));
}

void WindowRegistry::unregisterWindow(const QString &name) {
    factories_.remove(name);
    // The entry is taken out before close(), so anything the close runs that looks up the name
    // finds no window.
    if (QWidget *w = windows_.take(name)) {
        w->close();
        w->deleteLater();
    }
}

bool WindowRegistry::isRegistered(const QString &name) const {
    return factories_.contains(name) || loaded(name) != nullptr;
}

QWidget *WindowRegistry::window(const QString &name) {
    if (QWidget *w = loaded(name)) {
        return w;
    }
    const auto it = factories_.constFind(name);
    // A factory that adopts its window before loading is found by loaded() above; until then, a
    // reference gets nullptr here.
    if (it == factories_.constEnd() || !*it || making_.value(name) > 0) {
        return nullptr;
    }
    const Factory factory = *it;  // the factory may re-register meanwhile
    ++making_[name];
    QWidget *w = factory();
    if (--making_[name] == 0) {
        making_.remove(name);
    }
    // A window marked dying while it was being made is handed back once but not kept.
    if (w != nullptr && !isDying(w)) {
        windows_.insert(name, w);
    }
    return w;
}

QWidget *WindowRegistry::loaded(const QString &name) const {
    const auto it = windows_.constFind(name);
    if (it == windows_.constEnd() || it->isNull() || isDying(it->data())) {
        return nullptr;
    }
    return it->data();
}

void WindowRegistry::adopt(const QString &name, QWidget *window) {
    windows_.insert(name, window);
}

void WindowRegistry::release(const QString &name, QWidget *window) {
    const auto it = windows_.find(name);
    if (it == windows_.end()) {
        return;
    }
    // Without a window, the entry always goes. With one, it goes only when it is that window or
    // already gone, so a newer window stays. The given window is marked dying even when it is not
    // the registered one, but only if the name has an entry.
    if (window == nullptr || it->data() == window || it->isNull()) {
        windows_.erase(it);
    }
    if (window != nullptr) {
        markDying(window);
    }
}

void WindowRegistry::reset() {
    windows_.clear();
    factories_.clear();
    making_.clear();
}

namespace {
const char kDyingProperty[] = "kestivaWindowDying";
}

void markDying(QWidget *window) {
    if (window != nullptr) {
        window->setProperty(kDyingProperty, true);
    }
}

bool isDying(const QWidget *window) {
    return window != nullptr && window->property(kDyingProperty).toBool();
}

// It goes through window(), so it may make the window first.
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

}  // namespace kestiva::ui
