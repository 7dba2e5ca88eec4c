/*
 * Builds a PrintDocument as one ordered list of items, so lines and pictures keep the order they
 * were added in; lines() and pictures() filter that list by kind.
 */
#include "platform/PrintDocument.h"

#include <QtMath>

namespace kestiva::platform {

QString PrintDocument::Line::printed() const {
    // A negative position counts as 0; position 3 with "ab" prints as "   ab".
    return QString(qMax(0, position), QLatin1Char(' ')) + text;
}

QSize PrintDocument::Picture::naturalSizeTwips() const {
    // The size is in device-independent pixels: a 200 by 100 image with a pixel ratio of 2 gives
    // 100 by 50, which is 1500 by 750 twips.
    const QSizeF pixels = image.deviceIndependentSize();
    return QSize(qRound(pixels.width() * kTwipsPerPixel), qRound(pixels.height() * kTwipsPerPixel));
}

PrintDocument &PrintDocument::addLine(const QString &text, int position) {
    Item item;
    item.kind = Item::Kind::Line;
    item.line = Line{text, position};
    items_.append(item);
    return *this;
}

PrintDocument &PrintDocument::addBlankLines(int count) {
    for (int i = 0; i < count; ++i) {
        // Each blank line holds one space rather than nothing; a count of 0 or less adds none.
        addLine(QStringLiteral(" "));
    }
    return *this;
}

PrintDocument &PrintDocument::addPicture(const QImage &image, QPoint cornerTwips) {
    Item item;
    item.kind = Item::Kind::Picture;
    item.picture = Picture{image, cornerTwips};
    items_.append(item);
    return *this;
}

QList<PrintDocument::Line> PrintDocument::lines() const {
    QList<Line> all;
    for (const Item &item : items_) {
        if (item.kind == Item::Kind::Line) {
            all.append(item.line);
        }
    }
    return all;
}

QStringList PrintDocument::lineTexts() const {
    QStringList all;
    for (const Line &line : lines()) {
        all.append(line.printed());
    }
    return all;
}

QList<PrintDocument::Picture> PrintDocument::pictures() const {
    QList<Picture> all;
    for (const Item &item : items_) {
        if (item.kind == Item::Kind::Picture) {
            all.append(item.picture);
        }
    }
    return all;
}

}  // namespace kestiva::platform
