/*
 * Builds and styles the widgets the verification windows share, and wires them to a ProcedureCore.
 * Each factory creates its widget under the given parent and sets its object name. Buttons get the
 * design font and a ButtonFace, and result boxes get a background-coloured base. User edits in the
 * logged boxes flow to the core's setters. showText and showControl carry the core's state back to
 * the widgets.
 */
#include "verify/VerifyWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "filewindow/FileSelectWindow.h"
#include "shared/SharedState.h"
#include "ui/ButtonFace.h"
#include "ui/DesignFont.h"
#include "ui/PushCheckButton.h"

namespace kestiva::verify {

namespace {

// The room between a button's edge and its caption, in pixels: what the
// style's frame and padding took around it, less the face's one-pixel edge.
constexpr int kButtonVerticalPadding = 4;
constexpr int kButtonHorizontalPadding = 10;

}  // namespace

ui::PushCheckButton *makeButton(const QString &caption, const QString &name, ButtonColour colour,
                                QWidget *parent) {
    auto *button = new ui::PushCheckButton(caption, parent);
    button->setObjectName(name);
    button->setFont(ui::designFont(QStringLiteral("Segoe UI"), ui::kDesignWindowPoints));
    ui::ButtonFace face;
    // Procedure gets the dark blue face; Tool, and any other value, gets orange.
    face.back = colour == ButtonColour::Procedure ? ui::kDarkBlueFace : ui::kOrangeFace;
    face.verticalPadding = kButtonVerticalPadding;
    face.horizontalPadding = kButtonHorizontalPadding;
    ui::setButtonFace(button, face);
    return button;
}

QLineEdit *makeBox(const QString &name, BoxKind kind, QWidget *parent) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    // Result and ReadOnly boxes are both read-only; only Entry accepts typing.
    if (kind != BoxKind::Entry) {
        box->setReadOnly(true);
    }
    if (kind == BoxKind::Result) {
        box->setAlignment(Qt::AlignCenter);
        QPalette p = box->palette();
        // The base takes the window's inactive Window colour, so a result box's field matches the
        // window rather than the usual entry colour.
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
    // headingLabel may be null when the caller needs no handle; the label stays a child of the
    // frame either way.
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

QLineEdit *boxOf(const ProcedureBoxes &boxes, ProcedureView::Box box) {
    // Indexes by the enum's underlying value, so every Box used must be below kBoxCount.
    return boxes[size_t(box)];
}

void connectLoggedBoxes(const ProcedureBoxes &boxes, ProcedureCore &core) {
    using Box = ProcedureView::Box;
    // textEdited fires only on user edits, not on setText, so showText's updates do not loop back
    // into the core.
    QObject::connect(boxOf(boxes, Box::PerformedBy), &QLineEdit::textEdited, &core,
                     &ProcedureCore::setPerformedBy);
    QObject::connect(boxOf(boxes, Box::MeterTag), &QLineEdit::textEdited, &core,
                     &ProcedureCore::setMeterTag);
    QObject::connect(boxOf(boxes, Box::Comments), &QLineEdit::textEdited, &core,
                     &ProcedureCore::setComments);
}

void browseLogFile(ProcedureCore &core) {
    // The file window starts from the current VerifyLogFilename, and its result goes to browsed;
    // core is captured by reference.
    core.life().run(
        [&core] { core.browsed(filewindow::SelectFilename(shared::flags().VerifyLogFilename)); });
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
