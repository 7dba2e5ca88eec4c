/*
 * Implements the shared base of the small configuration windows. Free helpers place widgets in
 * twips and read or write a control's text by its widget kind, and FormWindow keeps each control
 * by id for its core's ControlView calls. Every box click, list choice and the load run through
 * handle(), whose Running guard counts active handlers. leave() uses that count to unload at once
 * when idle, or else to hide the window, drop it from the registry and defer the unload to the
 * last guard's destructor.
 */
#include "config/FormWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/Clock.h"
#include "ui/ControlAccess.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

namespace {}

void placeTwips(QWidget *widget, int left, int top, int width, int height) {
    widget->setGeometry(ui::pixelsFromTwips(left), ui::pixelsFromTwips(top),
                        ui::pixelsFromTwips(width), ui::pixelsFromTwips(height));
}

QFrame *borderlessFrame(QWidget *window, const QString &name, int left, int top, int width,
                        int height) {
    auto *frame = new QFrame(window);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    placeTwips(frame, left, top, width, height);
    return frame;
}

void setWidgetText(QWidget *widget, const QString &text) {
    // A line edit's cursor goes back to 0 so a long text shows from its start; lists and other
    // widgets are left unchanged.
    if (auto *b = qobject_cast<QLineEdit *>(widget)) {
        b->setText(text);
        b->setCursorPosition(0);
    } else if (auto *l = qobject_cast<QLabel *>(widget)) {
        l->setText(text);
    } else if (auto *a = qobject_cast<QAbstractButton *>(widget)) {
        a->setText(text);
    }
}

QString widgetText(const QWidget *widget) {
    if (const auto *b = qobject_cast<const QLineEdit *>(widget)) {
        return b->text();
    }
    if (const auto *l = qobject_cast<const QLabel *>(widget)) {
        return l->text();
    }
    if (const auto *a = qobject_cast<const QAbstractButton *>(widget)) {
        return a->text();
    }
    if (const auto *c = qobject_cast<const QComboBox *>(widget)) {
        return c->currentText();
    }
    return QString();
}

void selectQuietly(QComboBox *list, int index) {
    // Blocking the list's signals keeps a selection made by code from reaching listChosen or any
    // other slot.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index);
}

FormWindow::FormWindow(const QString &name, int controlCount)
    : ui::TopLevelWindow(name),
      controls_(size_t(controlCount), nullptr),
      boxClicks_(new ui::ClickOnRelease(
          [this](QWidget *box) {
              // The box's id comes from the property that clickBox sets on it.
              handle([&] { boxClicked(box->property(ui::kControlIdProperty).toInt()); });
          },
          this)) {}

QLineEdit *FormWindow::box(int ctl) const {
    return qobject_cast<QLineEdit *>(control(ctl));
}

QComboBox *FormWindow::list(int ctl) const {
    return qobject_cast<QComboBox *>(control(ctl));
}

QAbstractButton *FormWindow::button(int ctl) const {
    return qobject_cast<QAbstractButton *>(control(ctl));
}

QLineEdit *FormWindow::clickBox(int ctl, const QString &text) {
    auto *b = keep(ctl, new QLineEdit(text));
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty(ui::kControlIdProperty, ctl);
    boxClicks_->watch(b);
    return b;
}

QComboBox *FormWindow::choiceList(int ctl, const QStringList &entries) {
    auto *c = keep(ctl, new QComboBox);
    c->addItems(entries);
    // Index -1 leaves no entry shown until the meter's value or the user picks one.
    c->setCurrentIndex(-1);
    // Only activated, which Qt emits for user picks, is connected, so setListIndex never triggers
    // listChosen.
    ui::connectUserAction(c, &QComboBox::activated, this,
                          [this, ctl](int index) { handle([&] { listChosen(ctl, index); }); });
    return c;
}

// ---- ControlView ----

void FormWindow::setControlText(int ctl, const QString &text) {
    setWidgetText(control(ctl), text);
}

QString FormWindow::controlText(int ctl) const {
    return widgetText(control(ctl));
}

void FormWindow::showControl(int ctl, bool shown) {
    control(ctl)->setVisible(shown);
}

bool FormWindow::controlShown(int ctl) const {
    return !control(ctl)->isHidden();
}

void FormWindow::enableControl(int ctl, bool enabled) {
    control(ctl)->setEnabled(enabled);
}

bool FormWindow::controlEnabled(int ctl) const {
    return control(ctl)->isEnabled();
}

int FormWindow::listIndex(int ctl) const {
    return list(ctl)->currentIndex();
}

int FormWindow::listCount(int ctl) const {
    return list(ctl)->count();
}

void FormWindow::setListIndex(int ctl, int index) {
    selectQuietly(list(ctl), index);
}

bool FormWindow::isChecked(int ctl) const {
    const QAbstractButton *b = button(ctl);
    // Controls that are not buttons report unchecked.
    return b != nullptr && b->isChecked();
}

// ---- Handlers and the unload ----

FormWindow::Running::Running(FormWindow &window) : window_(window) {
    ++window_.running_;
}

FormWindow::Running::~Running() {
    // The last handler to finish performs the unload that leave() deferred.
    if (--window_.running_ == 0 && window_.leaving_) {
        window_.unload();
    }
}

void FormWindow::leave() {
    if (unloading()) {
        return;
    }
    if (running_ == 0) {
        unload();
        return;
    }
    // Repeated closes while handlers run hide and release the window only once; the unload itself
    // waits for ~Running.
    if (!leaving_) {
        leaving_ = true;
        hide();
        ui::windows().release(windowName(), this);
        aboutToUnload();
    }
}

void FormWindow::closeBox(QCloseEvent *event) {
    event->accept();
    leave();
}

// ---- Events ----

void FormWindow::showEvent(QShowEvent *event) {
    ui::TopLevelWindow::showEvent(event);
    // The flag keeps later shows from queuing the load again. The zero-delay timer runs the load
    // after the show returns, and not at all if a close came first.
    if (!loadQueued_) {
        loadQueued_ = true;
        platform::ClockTimer::singleShot(0, this, [this] {
            if (!unloading() && !leaving_) {
                handle([this] { load(); });
            }
        });
    }
}

}  // namespace kestiva::config
