#pragma once
// Reading a PDF file back with the poppler tools (pdfinfo, pdftotext -bbox,
// pdftoppm): its page count, the words of a page with their boxes in points,
// and the first page as a picture at 72 dpi (one pixel a point). Used by the
// print-out tests, which render into a PDF QPrinter.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPrinter;

namespace kestiva::test {

struct PdfWord {
    QString text;
    QRectF box;  // points, from the page's top-left corner
};

class PdfFile {
public:
    // The printable area's corner on the test page, in points.
    static constexpr double kLeftPt = 36;
    static constexpr double kTopPt = 54;

    explicit PdfFile(const QString &path) : path_(path) {}

    // A printer writing this file: A4, the printable corner at kLeftPt, kTopPt.
    void setUp(QPrinter &printer) const;

    // The tool's path; empty when poppler-utils is missing.
    static QString tool(const char *name);

    int pages() const;  // -1 when pdfinfo fails
    QList<PdfWord> words(int page) const;
    QImage picture() const;  // the first page at 72 dpi; null when pdftoppm fails

private:
    QString path_;
};

// The first word of that text, or an empty word.
PdfWord findWord(const QList<PdfWord> &words, const QString &text);

// A picture whose top-left quarter is red and the rest green, so its corner
// and its far corner can be told apart on the page.
QImage quadrants(int width, int height);
inline const QColor kQuadrantRed(220, 0, 0);
inline const QColor kQuadrantGreen(0, 160, 0);

// Colours within 40 of each other in every channel (anti-aliasing, JPEG-free PDF).
bool nearColour(const QColor &a, const QColor &b);
QString colourName(const QColor &c);

}  // namespace kestiva::test
