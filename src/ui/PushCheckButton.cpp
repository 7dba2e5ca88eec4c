/*
 * Turns each user click into one activated signal, raised by the uncheck that follows the check,
 * either at once or through the user action gate.
 */
#include "ui/PushCheckButton.h"

#include <QPointer>

#include "ui/UserActionGate.h"

namespace kestiva::ui {

PushCheckButton::PushCheckButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent) {
    setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, &PushCheckButton::onToggled);
}

void PushCheckButton::press() {
    // A disabled button ignores a press, as it would a real click.
    if (isEnabled()) {
        click();
    }
}

void PushCheckButton::onToggled(bool checked) {
    if (checked) {
        // The user pushed it down: let it pop back up; that runs the action.
        setChecked(false);
        return;
    }
    if (neverHeld_) {
        emit activated();
        return;
    }
    runUserAction(
        this,
        [self = QPointer<PushCheckButton>(this)] {
            if (self) {
                emit self->activated();
            }
        },
        keptThroughClose_ ? UserActionGate::OnClose::Keep : UserActionGate::OnClose::Drop);
}

}  // namespace kestiva::ui
