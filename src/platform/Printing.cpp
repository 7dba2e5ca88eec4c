/*
 * Paints a PrintDocument through a QPainter on a QPrinter, walking its items in order. Each line
 * moves a running top down by one line spacing and turns the page when the next line would cross
 * the bottom. Pictures are placed by their twip corner and leave that running top alone.
 * printDocument sends the document to the prompt service and turns its failures into OK boxes.
 */
#include "platform/Printing.h"

#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>
#include <algorithm>

namespace kestiva::platform {

namespace {

QFont printFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(10.0);
    return font;
}

}  // namespace

bool renderDocument(const PrintDocument &document, QPrinter &printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Bound to the printer, so the font and its metrics are measured at the printer's resolution
    // rather than the screen's.
    const QFont font(printFont(), &printer);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QFontMetricsF metrics(font, &printer);
    const double lineSpacing = metrics.lineSpacing();
    // The painter's origin is the printable area's corner.
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    // Device pixels per twip: at 1200 dpi, 1200 / 1440 is about 0.83.
    const double perTwip = double(printer.resolution()) / PrintDocument::kTwipsPerInch;

    bool ok = true;
    double y = 0;  // top of the next line
    for (const PrintDocument::Item &item : document.items()) {
        if (item.kind == PrintDocument::Item::Kind::Line) {
            // The y > 0 test lets the first line of each page print even where the page is shorter
            // than one line spacing, so a page is never turned with no line on it.
            if (y > 0 && y + lineSpacing > page.height()) {
                if (!printer.newPage()) {
                    ok = false;
                    break;
                }
                y = 0;
            }
            // drawText takes the baseline, which lies one ascent below the line's top.
            painter.drawText(QPointF(0, y + metrics.ascent()), item.line.printed());
            y += lineSpacing;
            continue;
        }
        const PrintDocument::Picture &picture = item.picture;
        const QPointF corner(picture.cornerTwips.x() * perTwip, picture.cornerTwips.y() * perTwip);
        const QSizeF natural = QSizeF(picture.naturalSizeTwips()) * perTwip;
        if (picture.image.isNull() || natural.isEmpty()) {
            continue;
        }
        const double roomX = page.width() - corner.x();
        const double roomY = page.height() - corner.y();
        if (roomX <= 0 || roomY <= 0) {
            qWarning().noquote() << "print: a picture's corner lies outside the page; not printed";
            continue;
        }
        // One factor for both sides keeps the shape: natural 6000 by 1000 with 3000 by 4000 of
        // room gives min(1, 0.5, 4) = 0.5, so the picture prints at 3000 by 500.
        const double scale = std::min({1.0, roomX / natural.width(), roomY / natural.height()});
        painter.drawImage(QRectF(corner, natural * scale), picture.image);
    }
    // end is called also after a failed newPage, so the painter is closed on every path past
    // begin.
    const bool ended = painter.end();
    return ok && ended && printer.printerState() != QPrinter::Error &&
           printer.printerState() != QPrinter::Aborted;
}

PrintOutcome printDocument(const PrintDocument &document) {
    const PrintOutcome outcome = prompts().print(document);
    switch (outcome) {
        case PrintOutcome::NoPrinter:
            messageBox(QStringLiteral("No printer is available."));
            break;
        case PrintOutcome::Failed:
            messageBox(QStringLiteral("The print-out could not be printed."));
            break;
        case PrintOutcome::Printed:
            break;
    }
    return outcome;
}

PrintDocument windowImageDocument(QWidget &window) {
    PrintDocument document;
    document.addPicture(window.grab().toImage(), QPoint(0, 0));
    return document;
}

PrintOutcome printWindowImage(QWidget &window) {
    return printDocument(windowImageDocument(window));
}

}  // namespace kestiva::platform
