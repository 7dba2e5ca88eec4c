#pragma once
// A push button's face in exact colours: the back colour fills the button
// flat within a one-pixel raised edge, whatever the style would draw (no
// gradient, no lightening), with the caption in its text colour. Pressed, the
// face is a shade darker and the edge sunk; disabled, the caption is grey. Every coloured
// button of the program is dressed here.

#include <QColor>
#include <QString>

class QPushButton;

namespace kestiva::ui {

// The program's two button colours: dark blue for what acts on the meter,
// orange for files, logs and windows.
inline const QColor kDarkBlueFace(0, 50, 160);
inline const QColor kOrangeFace(255, 164, 0);
// A disabled coloured button's caption.
inline const QColor kDisabledCaption(190, 190, 190);

struct ButtonFace {
    QColor back;  // invalid: the style's own face
    QColor text = QColor(Qt::white);
    // The room between the face's edge and the caption, in pixels.
    int verticalPadding = 4;
    int horizontalPadding = 4;
};

// The face as a push button's style sheet (empty for the style's own face).
QString buttonFaceStyle(const ButtonFace &face);
void setButtonFace(QPushButton *button, const ButtonFace &face);

}  // namespace kestiva::ui
