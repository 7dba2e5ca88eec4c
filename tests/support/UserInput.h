#pragma once
// The user's mouse and keys as the window system delivers them, offscreen: a
// click goes to the window under the pointer (which gives the focus as a
// real click does), a key to where Qt routes it (an open list's popup, else
// the focus control, else the active window itself). InputScript plays them
// at times on the one clock, so that they come from inside whatever wait the
// program is in then, as a user's would.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "platform/Clock.h"

namespace kestiva::test {

// A left click on the centre of control, through its window.
inline void clickControl(QWidget *control) {
    QWidget *window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      control->mapTo(window, control->rect().center()));
}

// A key press and release where Qt routes the user's keys.
inline void typeKey(Qt::Key key) {
    QWidget *target = nullptr;
    if (QWidget *popup = QApplication::activePopupWidget()) {
        target = popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    } else {
        target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                        : QApplication::activeWindow();
    }
    if (target != nullptr) {
        QTest::keyClick(target, key);
    }
}

// Steps played one after another, each a delay on the one clock after the
// one before it (the first after the start).
class InputScript {
public:
    explicit InputScript(QObject *context) : context_(context) {}
    InputScript &then(int afterMs, std::function<void()> step) {
        at_ += afterMs;
        ++steps_;
        platform::ClockTimer::singleShot(at_, context_, [this, step = std::move(step)] {
            step();
            ++played_;
        });
        return *this;
    }
    InputScript &click(int afterMs, QWidget *control) {
        return then(afterMs, [c = QPointer<QWidget>(control)] {
            if (c) {
                clickControl(c);
            }
        });
    }
    InputScript &key(int afterMs, Qt::Key key) {
        return then(afterMs, [key] { typeKey(key); });
    }
    bool done() const { return played_ == steps_; }

private:
    QObject *context_;
    int at_ = 0;
    int steps_ = 0;
    int played_ = 0;
};

}  // namespace kestiva::test
