#include "config/DisplayWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>

#include "config/DisplayCore.h"
#include "platform/Clock.h"
#include "ui/DesignFont.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

namespace {

QFont uiFont(double points, bool bold) {
    return ui::designFont(QStringLiteral("Segoe UI"), points, bold);
}

}  // namespace

DisplayWindow::DisplayWindow()
    : FormWindow(ui::WindowNames::Display, DisplayCtl::Count), core_(new DisplayCore(*this, this)) {
    setWindowTitle(QStringLiteral("Display"));
    setFixedBorder(false);
    setFixedSizeTwips(4245, 2685);

    Frame8 = borderlessFrame(this, QStringLiteral("Frame8"), 120, 120, 3975, 2415);
    Label24 = new QLabel(QStringLiteral("Display"), Frame8);
    Label24->setFont(uiFont(9.75, true));
    placeTwips(Label24, 120, 0, 2000, 315);
    int top = 360;
    for (const DisplayLine &line : displayLines()) {
        if (!line.label.isEmpty()) {
            auto *label = new QLabel(line.label, Frame8);
            label->setFont(uiFont(8.25, false));
            placeTwips(label, 120, top + 30, 1440, 255);
        }
        QComboBox *list = choiceList(line.list, displayListEntries(line.list));
        list->setParent(Frame8);
        placeTwips(list, 1560, top, 2295, 315);
        top += 360;
    }
    ui::fitTexts(this);
}

void DisplayWindow::load() {
    core_->load();
}

void DisplayWindow::listChosen(int ctl, int index) {
    core_->listChosen(ctl, index);
}

void DisplayWindow::aboutToUnload() {
    core_->close();
    if (QWidget *configure = ui::windows().loaded(ui::WindowNames::UserConfigure)) {
        configure->setEnabled(true);
    }
}

void DisplayWindow::showEvent(QShowEvent *event) {
    FormWindow::showEvent(event);
    // The window takes the focus when it shows (its opener is disabled).
    platform::ClockTimer::singleShot(0, this, [this] {
        if (!unloading()) {
            activateWindow();
            setFocus(Qt::ActiveWindowFocusReason);
        }
    });
}

void DisplayWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        setFocus(Qt::ActiveWindowFocusReason);
    }
    FormWindow::changeEvent(event);
}

}  // namespace kestiva::config
