#include "verify/VerifyWidgets.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

#include "filewindow/FileSelectWindow.h"
#include "shared/SharedState.h"
#include "ui/DesignFont.h"
#include "ui/PushCheckButton.h"

namespace kestiva::verify {

void ProcedureWindow::runWaiting(const std::function<void()> &handler) {
    ++waiting_;
    const auto done = qScopeGuard([this] {
        if (--waiting_ == 0 && closePending_ && !isVisible()) {
            closePending_ = false;
            unload();
        }
    });
    handler();
}

void ProcedureWindow::browseLogFile(ProcedureCore &core) {
    runWaiting(
        [&core] { core.browsed(filewindow::SelectFilename(shared::flags().VerifyLogFilename)); });
}

void ProcedureWindow::closeBox(QCloseEvent *event) {
    if (waiting_ > 0) {
        event->accept();  // hidden; it unloads once the handler has returned
        closePending_ = true;
        return;
    }
    ui::TopLevelWindow::closeBox(event);
}

void ProcedureWindow::showEvent(QShowEvent *event) {
    closePending_ = false;
    ui::TopLevelWindow::showEvent(event);
}

ui::PushCheckButton *makeButton(const QString &caption, const QString &name, ButtonColour colour,
                                QWidget *parent) {
    auto *button = new ui::PushCheckButton(caption, parent);
    button->setObjectName(name);
    const QString face = colour == ButtonColour::Procedure ? QStringLiteral("rgb(0, 50, 160)")
                                                           : QStringLiteral("rgb(255, 164, 0)");
    button->setFont(ui::designFont(QStringLiteral("Segoe UI"), ui::kDesignWindowPoints));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; padding: 4px 10px; }")
            .arg(face));
    return button;
}

QLineEdit *makeBox(const QString &name, BoxKind kind, QWidget *parent) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    if (kind != BoxKind::Entry) {
        box->setReadOnly(true);
    }
    if (kind == BoxKind::Result) {
        box->setAlignment(Qt::AlignCenter);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, box->palette().color(QPalette::Inactive, QPalette::Window));
        box->setPalette(p);
    }
    return box;
}

QFrame *makeFrame(const QString &name, const QString &headingName, const QString &heading,
                  QWidget *parent, QLabel **headingLabel) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    auto *label = new QLabel(heading, frame);
    label->setObjectName(headingName);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    if (headingLabel != nullptr) {
        *headingLabel = label;
    }
    return frame;
}

void setWindowBackground(QWidget *window) {
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(250, 250, 250));
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void connectLoggedBoxes(const LoggedBoxWidgets &widgets, ProcedureCore &core) {
    QObject::connect(widgets.performedBy, &QLineEdit::textEdited, &core,
                     &ProcedureCore::setPerformedBy);
    QObject::connect(widgets.meterTag, &QLineEdit::textEdited, &core, &ProcedureCore::setMeterTag);
    QObject::connect(widgets.comments, &QLineEdit::textEdited, &core, &ProcedureCore::setComments);
}

void showLoggedBoxes(const LoggedBoxWidgets &widgets, const LoggedBoxes &boxes) {
    showText(widgets.performedBy, boxes.performedBy);
    showText(widgets.meterTag, boxes.meterTag);
    showText(widgets.comments, boxes.comments);
    showText(widgets.logFilename, boxes.logFilename);
}

void showText(QLineEdit *box, const QString &text) {
    if (box->text() != text) {
        box->setText(text);
    }
}

void showControl(QWidget *control, bool shown) {
    control->setVisible(shown);
    control->setEnabled(shown);
}

}  // namespace kestiva::verify
