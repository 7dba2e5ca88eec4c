#pragma once
// The width a text takes laid out on one line in a font, as a grid lays out
// a cell's text (the style cuts a text wider than its room to "..."). Measured
// here on its own, apart from the fit rule the tests check.

#include <QFont>
#include <QString>
#include <QTextLayout>

namespace kestiva::test {

inline qreal laidOutWidth(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.naturalTextWidth();
}

}  // namespace kestiva::test
