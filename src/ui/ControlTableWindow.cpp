/*
 * Builds the window's widgets once through ControlBuilder, routing clicks, list choices and
 * dressing back to the window's virtual hooks. The resulting id-indexed widget vector backs the
 * ControlView calls below. List and button queries answer -1, 0 or false when the id has no such
 * widget. The first show runs firstShown and queues the load, once.
 */
#include "ui/ControlTableWindow.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "ui/ControlAccess.h"
#include "ui/UserActionGate.h"

namespace kestiva::ui {

ControlTableWindow::ControlTableWindow(const QString &name) : TopLevelWindow(name) {}

void ControlTableWindow::buildControls(const ControlTable &table,
                                       std::function<QStringList(int ctl)> entries,
                                       ControlBuilder::ListDesignText designText,
                                       ControlBuilder::ListChoice choice) {
    ControlBuilder::Wiring wiring;
    wiring.entries = std::move(entries);
    // Each lambda forwards to a virtual hook, so a derived window's override receives the
    // builder's events.
    wiring.clicked = [this](int ctl) { controlClicked(ctl); };
    wiring.chosen = [this](int ctl, int index) { listChosen(ctl, index); };
    wiring.dress = [this](QWidget *control, const ControlSpec &spec) {
        dressControl(control, spec);
    };
    wiring.listDesignText = designText;
    wiring.listChoice = choice;
    // The vector is indexed by id with nullptr gaps, as control() expects; a second call replaces
    // it.
    controls_ = ControlBuilder::build(this, table, wiring);
}

QWidget *ControlTableWindow::control(int ctl) const {
    // Ids below zero or past the built vector give nullptr, so box, list and button also give
    // nullptr through qobject_cast.
    return ctl >= 0 && ctl < int(controls_.size()) ? controls_[size_t(ctl)] : nullptr;
}

QLineEdit *ControlTableWindow::box(int ctl) const {
    return controlAs<QLineEdit>(ctl);
}

QComboBox *ControlTableWindow::list(int ctl) const {
    return controlAs<QComboBox>(ctl);
}

QAbstractButton *ControlTableWindow::button(int ctl) const {
    return controlAs<QAbstractButton>(ctl);
}

// ---- ControlView ----

void ControlTableWindow::setControlText(int ctl, const QString &text) {
    ui::setControlText(control(ctl), text);
}

QString ControlTableWindow::controlText(int ctl) const {
    return ui::controlText(control(ctl));
}

void ControlTableWindow::showControl(int ctl, bool shown) {
    control(ctl)->setVisible(shown);
}

bool ControlTableWindow::controlShown(int ctl) const {
    return !control(ctl)->isHidden();
}

void ControlTableWindow::enableControl(int ctl, bool enabled) {
    control(ctl)->setEnabled(enabled);
}

bool ControlTableWindow::controlEnabled(int ctl) const {
    return control(ctl)->isEnabled();
}

int ControlTableWindow::listIndex(int ctl) const {
    const QComboBox *l = list(ctl);
    // -1 here matches the view's no-entry selection even when ctl is not a list.
    return l != nullptr ? l->currentIndex() : -1;
}

int ControlTableWindow::listCount(int ctl) const {
    const QComboBox *l = list(ctl);
    return l != nullptr ? l->count() : 0;
}

void ControlTableWindow::setListIndex(int ctl, int index) {
    if (QComboBox *l = list(ctl)) {
        // selectQuietly from ui/ControlAccess.h changes the index without raising the list's
        // handler, as setListIndex promises the core.
        selectQuietly(l, index);
    }
}

bool ControlTableWindow::choiceHeld(int ctl) const {
    const QComboBox *l = list(ctl);
    // A control that is not a list never holds a choice.
    return l != nullptr && UserActionGate::holdsFor(l);
}

void ControlTableWindow::keepBehindHeldChoice(int ctl, int index) {
    if (QComboBox *l = list(ctl)) {
        ui::keepBehindHeldChoice(l, index);
    }
}

void ControlTableWindow::putBackChoice(int ctl) {
    if (QComboBox *l = list(ctl)) {
        ui::putBackChoice(l);
    }
}

bool ControlTableWindow::choiceTakenSince(int ctl, const ChoiceMark &read) const {
    const QComboBox *l = list(ctl);
    return l != nullptr && ui::choiceTakenSince(l, read);
}

bool ControlTableWindow::isChecked(int ctl) const {
    const QAbstractButton *b = button(ctl);
    return b != nullptr && b->isChecked();
}

// ---- The first show ----

void ControlTableWindow::showEvent(QShowEvent *event) {
    TopLevelWindow::showEvent(event);
    // loadQueued_ stays set, so a later show after a hide skips both firstShown and the queued
    // load.
    if (loadQueued_) {
        return;
    }
    loadQueued_ = true;
    // firstShown runs inside the show event, before the window is drawn, while load waits for the
    // event loop.
    firstShown();
    // After the registry holds the window (its factory has returned); as a
    // handler of the window, and not once it is closed.
    platform::ClockTimer::singleShot(0, this, [this] { life().runWhileOpen([this] { load(); }); });
}

}  // namespace kestiva::ui
