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
#include <QVariant>

#include "ui/ControlView.h"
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

namespace {

// What a list shows apart from a choice not yet taken, and while a choice's
// handler runs, what it showed before that choice.
constexpr char kShownIndex[] = "kestivaShownIndex";
constexpr char kBeforeChoice[] = "kestivaBeforeChoice";
// The listChoicesTaken() count of the list's last choice taken.
constexpr char kTakenAt[] = "kestivaChoiceTakenAt";

int indexProperty(const QComboBox *list, const char *name) {
    const QVariant v = list->property(name);
    return v.isValid() ? v.toInt() : -1;
}

}  // namespace

void selectQuietly(QComboBox *list, int index) {
    {
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(index);
    }
    list->setProperty(kShownIndex, list->currentIndex());
}

QMetaObject::Connection connectListChoice(QComboBox *list, void (QComboBox::*signal)(int),
                                          QWidget *context, std::function<void(int)> chosen) {
    if (!list->property(kShownIndex).isValid()) {
        list->setProperty(kShownIndex, list->currentIndex());
    }
    const QPointer<QComboBox> guarded(list);
    return QObject::connect(list, signal, context, [guarded, chosen](int index) {
        const auto taken = [guarded, chosen, index] {
            if (guarded) {
                guarded->setProperty(kBeforeChoice, indexProperty(guarded, kShownIndex));
                guarded->setProperty(kShownIndex, index);
                guarded->setProperty(kTakenAt, countListChoiceTaken());
            }
            chosen(index);
        };
        const auto dropped = [guarded] {
            if (guarded && !UserActionGate::holdsFor(guarded)) {
                selectQuietly(guarded, indexProperty(guarded, kShownIndex));
            }
        };
        runUserAction(guarded, taken, UserActionGate::OnClose::Drop, dropped);
    });
}

void putBackChoice(QComboBox *list) {
    selectQuietly(list, indexProperty(list, kBeforeChoice));
}

bool choiceTakenSince(const QComboBox *list, quint64 mark) {
    const QVariant at = list->property(kTakenAt);
    return at.isValid() && at.toULongLong() > mark;
}

void keepBehindHeldChoice(QComboBox *list, int index) {
    list->setProperty(kShownIndex, index >= 0 && index < list->count() ? index : -1);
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
