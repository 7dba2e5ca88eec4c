#include "ui/FocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "ui/TopLevelWindow.h"

namespace kestiva::ui {

namespace {

// The control a focus widget stands for: a list's open popup stands for the
// list.
QWidget *standsFor(QWidget *w) {
    while (w != nullptr && w->window()->windowType() == Qt::Popup) {
        w = w->window()->parentWidget();
    }
    return w;
}

// A program window (dialogs and boxes keep Qt's way).
QWidget *programWindowOf(QWidget *w) {
    QWidget *window = w != nullptr ? w->window() : nullptr;
    return qobject_cast<TopLevelWindow *>(window) != nullptr ? window : nullptr;
}

// The control can take the focus again.
bool canTakeFocus(const QWidget *control, const QWidget *window) {
    return control->isEnabled() && control->isVisibleTo(window);
}

}  // namespace

FocusKeeper *FocusKeeper::install() {
    static QPointer<FocusKeeper> keeper;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (keeper.isNull() && app != nullptr) {
        keeper = new FocusKeeper(app);
    }
    return keeper.data();
}

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::focusChanged);
}

QWidget *FocusKeeper::keptFor(const QWidget *window) const {
    for (const Kept &k : kept_) {
        if (k.window == window) {
            return k.control.data();
        }
    }
    return nullptr;
}

void FocusKeeper::focusChanged(QWidget *old, QWidget *now) {
    if (givingBack_) {
        return;
    }
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [now](const Kept &k) {
                                   // Gone, or the user has chosen another control there.
                                   return k.window.isNull() || k.control.isNull() ||
                                          (now != nullptr && programWindowOf(now) == k.window &&
                                           now != k.window);
                               }),
                kept_.end());

    QWidget *taken = standsFor(old);
    QWidget *window = programWindowOf(taken);
    if (window == nullptr || canTakeFocus(taken, window)) {
        return;  // a move of the user's, or of another window
    }
    if (now != nullptr && programWindowOf(standsFor(now)) != window) {
        return;  // the focus went to another window
    }
    if (keptFor(window) == nullptr) {
        kept_.push_back({window, taken});
        taken->installEventFilter(this);
    }
    if (now != nullptr && now != window) {
        now->clearFocus();  // handed on by Qt: no control of the window has it
    }
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show ||
        event->type() == QEvent::ShowToParent) {
        if (auto *control = qobject_cast<QWidget *>(watched)) {
            giveBack(control);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::giveBack(QWidget *control) {
    const auto it = std::find_if(kept_.begin(), kept_.end(),
                                 [control](const Kept &k) { return k.control == control; });
    if (it == kept_.end()) {
        control->removeEventFilter(this);
        return;
    }
    QWidget *window = it->window.data();
    if (window == nullptr || !canTakeFocus(control, window)) {
        return;  // still taken
    }
    kept_.erase(it);
    control->removeEventFilter(this);
    QWidget *focus = window->focusWidget();
    if (focus == nullptr || focus == window) {
        givingBack_ = true;
        control->setFocus(Qt::OtherFocusReason);
        givingBack_ = false;
    }
}

}  // namespace kestiva::ui
