/*
 * Reads and writes the text of controls by testing their concrete type. It also keeps each list's
 * choice state, so that a user's choice routed through the user-action gate can be taken, put back
 * or dropped. A list's state lives in a ListChoiceState child object created the first time it is
 * needed; selectQuietly, the connectListChoice handler and putBackChoice update it, while
 * choiceTakenSince and keepBehindHeldChoice read or adjust it. ComboCodeList forwards to these
 * functions for one list. ClickOnRelease turns a left-button release over a watched control into a
 * user action.
 */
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
        // The cursor goes to 0 so that a text longer than the box shows from its start.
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
        // Example: a non-editable list with index -1 gives its placeholder, while an editable one
        // gives its edit text even with nothing selected.
        return list->isEditable() || list->currentIndex() >= 0 ? list->currentText()
                                                               : list->placeholderText();
    }
    return QString();
}

namespace {

// What the kit keeps of a list: what it shows apart from a choice of the
// user's not yet taken; while a choice's handler runs, what it showed before
// that choice; the mark of its last choice taken, and the mark before that
// choice (a choice put back counts as taken no more). Kept by the list, as
// its child.
class ListChoiceState : public QObject {
public:
    // Parented to the list, so it is deleted with the list. shown starts as whatever the list
    // shows when the state is made.
    explicit ListChoiceState(QComboBox *list) : QObject(list), shown(list->currentIndex()) {}

    int shown = -1;
    int beforeChoice = -1;
    ChoiceMark taken;
    ChoiceMark takenBefore;
};

const ListChoiceState *findState(const QComboBox *list) {
    for (const QObject *child : list->children()) {
        // stateOf creates a state only when this search finds none, so a list never gets a second
        // one.
        if (const auto *state = dynamic_cast<const ListChoiceState *>(child)) {
            return state;
        }
    }
    return nullptr;
}

ListChoiceState &stateOf(QComboBox *list) {
    if (const ListChoiceState *state = findState(list)) {
        return *const_cast<ListChoiceState *>(state);
    }
    return *new ListChoiceState(list);
}

}  // namespace

void selectQuietly(QComboBox *list, int index) {
    {
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(index);
    }
    // Records the index the list actually ended up showing, rather than the index that was asked
    // for.
    stateOf(list).shown = list->currentIndex();
}

QMetaObject::Connection connectListChoice(QComboBox *list, void (QComboBox::*signal)(int),
                                          QWidget *context, std::function<void(int)> chosen) {
    // Making the state now fixes shown as the selection before any choice. If it were made first
    // inside taken, shown would already be the new choice, and beforeChoice would lose the old
    // one.
    stateOf(list);  // it shows what it shows now
    // The action may run later, after the list is gone; the QPointer lets taken and dropped see
    // that.
    const QPointer<QComboBox> guarded(list);
    return QObject::connect(list, signal, context, [guarded, chosen](int index) {
        const auto taken = [guarded, chosen, index] {
            if (guarded) {
                ListChoiceState &state = stateOf(guarded);
                // The state is updated before chosen runs, so a putBackChoice called from inside
                // chosen finds beforeChoice and takenBefore for this choice.
                state.beforeChoice = state.shown;
                state.shown = index;
                state.takenBefore = state.taken;
                state.taken = ChoiceMark::countChoice();
            }
            chosen(index);
        };
        const auto dropped = [guarded] {
            // A choice dropped was never taken: its list's mark stays.
            if (guarded && !UserActionGate::holdsFor(guarded)) {
                selectQuietly(guarded, stateOf(guarded).shown);
            }
        };
        // Through the gate, taken runs the choice. With OnClose::Drop, dropped is what runs when
        // the held choice is dropped instead.
        runUserAction(guarded, taken, UserActionGate::OnClose::Drop, dropped);
    });
}

void putBackChoice(QComboBox *list) {
    ListChoiceState &state = stateOf(list);
    // The taken mark goes back first, so choiceTakenSince no longer counts this choice.
    state.taken = state.takenBefore;
    selectQuietly(list, state.beforeChoice);
}

bool choiceTakenSince(const QComboBox *list, const ChoiceMark &read) {
    const ListChoiceState *state = findState(list);
    // A list that never got any state has taken no choice, so the answer is false.
    return state != nullptr && state->taken.isAfter(read);
}

void keepBehindHeldChoice(QComboBox *list, int index) {
    // An index outside the list becomes -1, so nothing would be shown if the held choice were
    // dropped.
    stateOf(list).shown = index >= 0 && index < list->count() ? index : -1;
}

int ComboCodeList::entryCount() const {
    return list_->count();
}

int ComboCodeList::shownIndex() const {
    return list_->currentIndex();
}

void ComboCodeList::selectQuietly(int index) {
    ui::selectQuietly(list_, index);
}

bool ComboCodeList::choiceHeld() const {
    return UserActionGate::holdsFor(list_);
}

void ComboCodeList::keepBehindHeldChoice(int index) {
    ui::keepBehindHeldChoice(list_, index);
}

bool ComboCodeList::choiceTakenSince(const ChoiceMark &read) const {
    return ui::choiceTakenSince(list_, read);
}

ClickOnRelease::ClickOnRelease(std::function<void(QWidget *)> clicked, QObject *parent)
    : QObject(parent), clicked_(std::move(clicked)) {}

void ClickOnRelease::watch(QWidget *control) {
    control->installEventFilter(this);
}

bool ClickOnRelease::eventFilter(QObject *watched, QEvent *event) {
    // Only a release counts: left button, enabled control, pointer still inside the control. A
    // press that is dragged off before release does nothing.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (w != nullptr && w->isEnabled() && mouse->button() == Qt::LeftButton &&
            w->rect().contains(mouse->position().toPoint())) {
            // The action may be held and run later, so both the filter and the control are guarded
            // and checked before the call.
            runUserAction(w, [self = QPointer<ClickOnRelease>(this), box = QPointer<QWidget>(w)] {
                if (self && box) {
                    self->clicked_(box);
                }
            });
        }
    }
    // The event is not consumed; the control still gets its release as usual.
    return QObject::eventFilter(watched, event);
}

void setBackground(QWidget *control, const QColor &colour) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    control->setPalette(p);
    // Without auto-fill, a widget that does not paint its own background would leave the Window
    // colour unused.
    control->setAutoFillBackground(true);
}

}  // namespace kestiva::ui
