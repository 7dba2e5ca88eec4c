#pragma once
// A print-out as the program builds it: text lines printed one under the
// other from the top of the printable area (DejaVu Sans Mono 10 pt), and
// pictures placed at a point given in twips from the printable area's corner.
// A picture does not move the lines: the line after it prints where it would
// have printed without it. Needs Qt Gui (QImage) but no widgets, so modules
// without windows can build one; platform/Printing.h prints it.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kestiva::platform {

class PrintDocument {
public:
    static constexpr int kTwipsPerInch = 1440;
    static constexpr int kTwipsPerPixel = 15;  // a picture's pixel at its natural size

    struct Line {
        QString text;
        int position = 0;  // the print position: this many blanks stand before the text
        QString printed() const;
    };

    struct Picture {
        QImage image;
        QPoint cornerTwips;  // the top-left corner, from the printable area's corner
        // 15 twips a device-independent pixel; printing scales it down when it
        // does not fit between its corner and the page's edges.
        QSize naturalSizeTwips() const;
    };

    struct Item {
        enum class Kind { Line, Picture };
        Kind kind = Kind::Line;
        Line line;        // Kind::Line
        Picture picture;  // Kind::Picture
    };

    // One line; at a print position the text stands that many blanks in.
    PrintDocument &addLine(const QString &text, int position = 0);
    // count lines holding one blank each.
    PrintDocument &addBlankLines(int count);
    PrintDocument &addPicture(const QImage &image, QPoint cornerTwips);

    const QList<Item> &items() const { return items_; }
    QList<Line> lines() const;
    QStringList lineTexts() const;  // each line as printed, the blanks of its position first
    QList<Picture> pictures() const;
    bool isEmpty() const { return items_.isEmpty(); }

private:
    QList<Item> items_;
};

}  // namespace kestiva::platform
