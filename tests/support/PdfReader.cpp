/*
 * Reads back PDFs printed by the tests, using command-line tools found on PATH (pdfinfo,
 * pdftotext, pdftoppm). A helper runs each tool, waits up to 30 s and reports success only on a
 * normal exit with code 0. setUp makes a printer write an A4 PDF to the file's path. The free
 * functions help compare words and colours.
 */
#include "support/PdfReader.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kestiva::test {

namespace {

// When the tool is not found, the program name is empty, the start fails and ok comes back false.
// Standard output is returned either way.
QByteArray run(const char *name, const QStringList &args, bool *ok) {
    QProcess process;
    process.start(PdfFile::tool(name), args);
    *ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    return process.readAllStandardOutput();
}

}  // namespace

void PdfFile::setUp(QPrinter &printer) const {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path_);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(kLeftPt, kTopPt, kLeftPt, kTopPt), QPageLayout::Point);
}

QString PdfFile::tool(const char *name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

int PdfFile::pages() const {
    bool ok = false;
    const QString info = QString::fromUtf8(run("pdfinfo", {path_}, &ok));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    // Returns -1 when the tool failed or printed no Pages line.
    return ok && m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<PdfWord> PdfFile::words(int page) const {
    bool ok = false;
    const QString html = QString::fromUtf8(
        run("pdftotext",
            {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path_, "-"}, &ok));
    // Each match is one word of pdftotext's bounding-box output, with coordinates in points. The
    // text is taken as it stands between the tags.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> all;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        all << PdfWord{m.captured(5), QRectF(topLeft, bottomRight)};
    }
    return all;
}

QImage PdfFile::picture() const {
    const QString base = path_ + QStringLiteral("-page");
    bool ok = false;
    // -singlefile drops the page number from the file name, so page 1 lands in base.png. At 72
    // dpi, one pixel is one point.
    run("pdftoppm", {"-r", "72", "-png", "-f", "1", "-singlefile", path_, base}, &ok);
    return ok ? QImage(base + QStringLiteral(".png")) : QImage();
}

// Returns the first word with this exact text, or a default PdfWord when none matches.
PdfWord findWord(const QList<PdfWord> &words, const QString &text) {
    for (const PdfWord &w : words) {
        if (w.text == text) {
            return w;
        }
    }
    return PdfWord{};
}

// For example, 101 by 60 gives a green image with red over x 0–49 and y 0–29.
QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kQuadrantGreen);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, kQuadrantRed);
    return image;
}

// Each channel must differ by less than 40: red 200 and 239 are near, while 200 and 240 are not.
bool nearColour(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}

QString colourName(const QColor &c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace kestiva::test
