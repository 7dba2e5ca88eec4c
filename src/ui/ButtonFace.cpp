#include "ui/ButtonFace.h"

#include <QPushButton>

namespace kestiva::ui {

namespace {

// How much darker a pressed face is, in percent (QColor::darker).
constexpr int kPressedDarker = 120;
// The raised edge's two sides, in shades of the face (QColor::lighter, darker).
constexpr int kEdgeLighter = 150;
constexpr int kEdgeDarker = 250;

QString rgb(const QColor &colour) {
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

}  // namespace

QString buttonFaceStyle(const ButtonFace &face) {
    if (!face.back.isValid()) {
        return QString();
    }
    // With its border named, the style sheet draws the whole face itself, so
    // the style's bevel and gradient never touch the colour. A one-pixel
    // raised edge (lighter above and left, darker below and right; sunk
    // while pressed) keeps buttons that stand edge to edge apart.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid; "
               "border-color: %7 %8 %8 %7; padding: %3px %4px; } "
               "QPushButton:pressed { background-color: %5; border-color: %8 %7 %7 %8; } "
               "QPushButton:disabled { color: %6; }")
        .arg(rgb(face.back), rgb(face.text))
        .arg(face.verticalPadding)
        .arg(face.horizontalPadding)
        .arg(rgb(face.back.darker(kPressedDarker)), rgb(kDisabledCaption),
             rgb(face.back.lighter(kEdgeLighter)), rgb(face.back.darker(kEdgeDarker)));
}

void setButtonFace(QPushButton *button, const ButtonFace &face) {
    button->setStyleSheet(buttonFaceStyle(face));
}

}  // namespace kestiva::ui
