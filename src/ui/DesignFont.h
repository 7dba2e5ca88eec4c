#pragma once
// The windows' fonts. The windows were laid out in fonts this system does
// not have ("MS Sans Serif", "Segoe UI", "Arial", "Courier New"); each is
// drawn in an installed font with the same metrics where there is one, so a
// text takes the room it was laid out in:
//   "MS Sans Serif", "Microsoft Sans Serif", "Segoe UI", "Segoe UI Semibold",
//   "Arial", "Tahoma"                      -> "Liberation Sans"
//   "Courier New"                          -> "Liberation Mono"
//   "Times New Roman"                      -> "Liberation Serif"
// (Debian's fonts-liberation2). A family that is not mapped, or whose
// installed font is missing, falls back to the system font.

#include <QFont>
#include <QString>

namespace kestiva::ui {

// The installed family that draws the design's family.
QString installedFamily(const QString &designFamily);

// The design's font at its size in points; bold for the bold designs (a
// semibold design family is drawn bold when bold, demibold otherwise).
QFont designFont(const QString &designFamily, double points, bool bold = false);

// The design's window font where a window names none: "MS Sans Serif" 8.25.
inline constexpr double kDesignWindowPoints = 8.25;
QFont designWindowFont();

// A face that is fixed pitch on this system, at points: the design's
// "Courier New" as mapped, else DejaVu Sans Mono, else the system's fixed
// font; each checked (the face found is fixed pitch, and its narrow and wide
// letters are equally wide), the first that passes.
QFont fixedPitchFont(double points);

// True when font's face on this system is fixed pitch.
bool isFixedPitch(const QFont &font);

}  // namespace kestiva::ui
