#pragma once
// Text that fits its control. Every window calls fitTexts(this) once its
// controls are built: each label, button caption, box text, list entry and
// grid heading is measured in the font its control draws with against the
// room inside the control (its content rectangle: within the frame, the
// margins and the padding); where a text does not fit, the control's font
// steps down in half points until every text of the control fits, never
// below 7 points. A label that does not fit even then is aligned to its
// start, so that only its end is cut, never both ends.
//
// textMisfits() says which texts of a window do not fit as it stands; the
// window tests assert there are none.

#include <QList>
#include <QString>

class QWidget;

namespace kestiva::ui {

inline constexpr double kSmallestFitPoints = 7.0;
// A control whose font stepped down carries its design size in points here.
inline constexpr char kDesignPointsProperty[] = "kestivaDesignPoints";
inline constexpr double kFitStepPoints = 0.5;

// A text that does not fit its control: the room inside the control and
// what the text needs, in pixels.
struct TextMisfit {
    QString control;  // the control's object name, or its class and text
    QString text;
    int neededWidth = 0;
    int neededHeight = 0;
    int roomWidth = 0;
    int roomHeight = 0;

    QString describe() const;
};

// A control whose font stepped down to fit: its name and the point sizes.
struct SteppedFont {
    QString control;
    double designPoints = 0;
    double points = 0;
};

// Fits the texts of window's controls (above); returns the controls whose
// font stepped down. Layouts are brought up to date first, and after every
// change.
QList<SteppedFont> fitTexts(QWidget *window);

// The texts of window's controls that do not fit. A control hidden inside a
// layout has no place yet and is not measured.
QList<TextMisfit> textMisfits(QWidget *window);

}  // namespace kestiva::ui
