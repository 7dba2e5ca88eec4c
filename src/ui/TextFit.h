#pragma once
// Text that fits its control. Every window calls fitTexts(this) once its
// controls are built: each label, button caption, box text and list entry is
// measured in the font its control draws with against the room inside the
// control (its content rectangle: within the frame, the margins and the
// padding); where a text does not fit, the control's font steps down in half
// points until every text of the control fits, never below 7 points (a step
// that would pass 7 points stops at 7). A label that does not fit even then
// is aligned to its start, so that only its end is cut, never both ends.
//
// A grid (a QTableWidget) is fitted the same way, as one control: its
// headings, the texts its cells hold and the texts it is told it may show
// later (addGridTexts: the names a window writes once it has loaded) are
// laid out as the grid draws them, in the cell's font (the grid's, or the
// grid's made bold), against the column's width less the grid line and the
// cell's margins; where one does not fit, the grid's font (its cells' and
// its headings') steps down as a control's does. Its rows keep their
// heights.
//
// textMisfits() says which texts of a window do not fit as it stands; the
// window tests assert there are none.

#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace kestiva::ui {

inline constexpr double kSmallestFitPoints = 7.0;
// A control whose font stepped down carries its design size in points here.
inline constexpr char kDesignPointsProperty[] = "kestivaDesignPoints";
inline constexpr double kFitStepPoints = 0.5;

// The grid's property that holds the texts addGridTexts gave it.
inline constexpr char kGridTextsProperty[] = "kestivaGridTexts";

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

// Texts that grid's column may show besides those its cells hold now (drawn
// bold when bold is true); fitTexts and textMisfits measure them as the
// column's cells. Each call adds to what the column had.
void addGridTexts(QTableWidget *grid, int column, const QStringList &texts, bool bold = false);

// Fits the texts of window's controls (above); returns the controls whose
// font stepped down. Layouts are brought up to date first, and after every
// change.
QList<SteppedFont> fitTexts(QWidget *window);

// The texts of window's controls that do not fit. A control hidden inside a
// layout has no place yet and is not measured.
QList<TextMisfit> textMisfits(QWidget *window);

}  // namespace kestiva::ui
