#include "ui/ControlAccess.h"

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>

#include "ui/UserActionGate.h"

namespace kestiva::ui {

void setControlText(QWidget *control, const QString &text) {
    if (auto *box = qobject_cast<QLineEdit *>(control)) {
        box->setText(text);
        box->setCursorPosition(0);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        frame->setTitle(text);
    }
}

QString controlText(const QWidget *control) {
    if (auto *box = qobject_cast<const QLineEdit *>(control)) {
        return box->text();
    }
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        return label->text();
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(control)) {
        return button->text();
    }
    if (auto *frame = qobject_cast<const QGroupBox *>(control)) {
        return frame->title();
    }
    if (auto *list = qobject_cast<const QComboBox *>(control)) {
        return list->isEditable() || list->currentIndex() >= 0 ? list->currentText()
                                                               : list->placeholderText();
    }
    return QString();
}

void selectQuietly(QComboBox *list, int index) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index);
}

ClickOnRelease::ClickOnRelease(std::function<void(QWidget *)> clicked, QObject *parent)
    : QObject(parent), clicked_(std::move(clicked)) {}

void ClickOnRelease::watch(QWidget *control) {
    control->installEventFilter(this);
}

bool ClickOnRelease::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (w != nullptr && w->isEnabled() && mouse->button() == Qt::LeftButton &&
            w->rect().contains(mouse->position().toPoint())) {
            runUserAction(w, [self = QPointer<ClickOnRelease>(this), box = QPointer<QWidget>(w)] {
                if (self && box) {
                    self->clicked_(box);
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void setBackground(QWidget *control, const QColor &colour) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    control->setPalette(p);
    control->setAutoFillBackground(true);
}

}  // namespace kestiva::ui
