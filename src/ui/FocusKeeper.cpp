#include "ui/FocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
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

// The program window a widget sits in (dialogs and boxes keep Qt's way,
// and so does a list's popup: it stands for its list).
QWidget *programWindowOf(QWidget *w) {
    QWidget *window = w != nullptr ? w->window() : nullptr;
    return qobject_cast<TopLevelWindow *>(window) != nullptr ? window : nullptr;
}

// The control can have the focus: enabled and not hidden within its window.
bool canTakeFocus(const QWidget *control, const QWidget *window) {
    return control->isEnabled() && control->isVisibleTo(window);
}

// A focus the user gave: a click, Tab or Backtab, a shortcut.
bool usersChoice(int reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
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
    qApp->installEventFilter(this);
}

FocusKeeper::WindowFocus *FocusKeeper::entryOf(const QWidget *window) {
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [window](const WindowFocus &e) { return e.window == window; });
    return it != windows_.end() ? &*it : nullptr;
}

FocusKeeper::WindowFocus &FocusKeeper::entryFor(QWidget *window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const WindowFocus &e) { return e.window.isNull(); }),
                   windows_.end());
    if (WindowFocus *e = entryOf(window)) {
        return *e;
    }
    windows_.push_back({window, nullptr, false});
    return windows_.back();
}

QWidget *FocusKeeper::keptFor(const QWidget *window) const {
    for (const WindowFocus &e : windows_) {
        if (e.window == window && e.kept) {
            return e.control.data();
        }
    }
    return nullptr;
}

void FocusKeeper::focusChanged(QWidget *old, QWidget *now) {
    if (givingBack_) {
        return;
    }
    // The window's control was taken while it had the focus: Qt hands the
    // focus on (or drops it). No other control of that window takes it.
    if (QWidget *taken = standsFor(old)) {
        if (WindowFocus *e = entryOf(programWindowOf(taken));
            e != nullptr && e->control == taken && !canTakeFocus(taken, e->window)) {
            e->kept = true;
            if (now != nullptr && programWindowOf(standsFor(now)) == e->window &&
                now != e->window) {
                now->clearFocus();
            }
            return;
        }
    }
    QWidget *window = programWindowOf(now);
    if (window == nullptr || now == window) {
        return;  // no control of a program window (a popup stands for its list)
    }
    WindowFocus &e = entryFor(window);
    if (e.kept) {
        const bool chosen = lastFocusIn_ == now && usersChoice(lastReason_);
        if (!chosen) {
            now->clearFocus();  // given by the window's activation, or by code
            return;
        }
        e.kept = false;  // the user chose another control
    }
    e.control = now;
}

// A control was enabled, disabled, shown or hidden.
void FocusKeeper::controlChanged(QWidget *control) {
    WindowFocus *e = nullptr;
    for (WindowFocus &candidate : windows_) {
        if (candidate.control == control && !candidate.window.isNull()) {
            e = &candidate;
        }
    }
    if (e == nullptr) {
        return;
    }
    QWidget *window = e->window.data();
    if (!canTakeFocus(control, window)) {
        // Taken (also while its window is not active, where Qt moves the
        // window's focus on without a word): the focus is kept for it.
        e->kept = true;
        QWidget *focus = window->focusWidget();
        if (focus != nullptr && focus != control && focus != window) {
            focus->clearFocus();
        }
        return;
    }
    if (!e->kept) {
        return;
    }
    // Back: it takes the focus again (the window's, when it is not active).
    e->kept = false;
    QWidget *focus = window->focusWidget();
    if (focus == nullptr || focus == window) {
        givingBack_ = true;
        control->setFocus(Qt::OtherFocusReason);
        givingBack_ = false;
    }
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
        case QEvent::FocusIn:
            // A widget's (the window system's window and the style see it too).
            if (watched->isWidgetType()) {
                lastFocusIn_ = static_cast<QWidget *>(watched);
                lastReason_ = static_cast<QFocusEvent *>(event)->reason();
            }
            break;
        case QEvent::EnabledChange:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched->isWidgetType()) {
                controlChanged(static_cast<QWidget *>(watched));
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestiva::ui
