// The printer layer: print-outs recorded through the scripted prompt service
// with the boxes that follow a failure, a window's image as a document, and
// documents rendered into PDF files that the poppler tools read back (pages,
// word boxes, pixels at 72 dpi: one pixel a point).

#include "platform/PrintDocument.h"
#include "platform/Printing.h"
#include "platform/QtPrompts.h"
#include "support/PdfReader.h"
#include "support/ScriptedPrompts.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace kestiva::platform;
using kestiva::test::PromptRequest;
using kestiva::test::ScriptedPrompts;

namespace {

using kestiva::test::colourName;
using kestiva::test::findWord;
using kestiva::test::nearColour;
using kestiva::test::PdfFile;
using kestiva::test::quadrants;
using Word = kestiva::test::PdfWord;

// The printable area's corner on the test page, in points.
constexpr double kLeftPt = PdfFile::kLeftPt;
constexpr double kTopPt = PdfFile::kTopPt;

const char *const kTitle = "Calibration Data Curve #1";

// The document of the curve print-outs' shape: ten blank lines, a title at
// print position 17, a picture, then lines that must not have moved.
PrintDocument sampleDocument(const QImage &picture, QPoint cornerTwips) {
    PrintDocument doc;
    doc.addBlankLines(10);
    doc.addLine(QLatin1String(kTitle), 17);
    doc.addPicture(picture, cornerTwips);
    doc.addLine(QStringLiteral("ALPHA"));
    doc.addLine(QStringLiteral("BRAVO"));
    doc.addLine(QStringLiteral("CHARLIE"));
    return doc;
}

}  // namespace

class TstPrinting : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        for (const char *name : {"pdfinfo", "pdftotext", "pdftoppm"}) {
            QVERIFY2(!PdfFile::tool(name).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: scripts/install-deps.sh installs "
                                               "poppler-utils")
                                    .arg(QLatin1String(name))));
        }
    }

    void cleanup() {
        setPromptService(nullptr);
        setDefaultPromptService(nullptr);
    }

    // The service gets the document as built; a failure is told in a box.
    void printedThroughTheService_data() {
        QTest::addColumn<PrintOutcome>("outcome");
        QTest::addColumn<QString>("box");
        QTest::newRow("printed") << PrintOutcome::Printed << QString();
        QTest::newRow("no printer") << PrintOutcome::NoPrinter << "No printer is available.";
        QTest::newRow("failed") << PrintOutcome::Failed << "The print-out could not be printed.";
    }
    void printedThroughTheService() {
        QFETCH(PrintOutcome, outcome);
        QFETCH(QString, box);
        ScriptedPrompts prompts;
        prompts.expectPrint(outcome);
        if (!box.isEmpty()) {
            prompts.expectMessage(Answer::Ok, box);
        }
        const QImage grid = quadrants(40, 30);
        QCOMPARE(printDocument(sampleDocument(grid, QPoint(1000, 5000))), outcome);
        QCOMPARE(prompts.remaining(), 0);

        QCOMPARE(prompts.requests.size(), box.isEmpty() ? 1 : 2);
        QCOMPARE(prompts.requests[0].kind, PromptRequest::Kind::Print);
        if (!box.isEmpty()) {
            QCOMPARE(prompts.requests[1].text, box);
            QCOMPARE(prompts.requests[1].buttons, Buttons::Ok);
        }
        const QList<PrintDocument> docs = prompts.documents();
        QCOMPARE(docs.size(), 1);
        const QStringList lines = docs[0].lineTexts();
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.mid(0, 10), QStringList(10, QStringLiteral(" ")));
        QCOMPARE(lines[10], QString(17, QLatin1Char(' ')) + QLatin1String(kTitle));
        QCOMPARE(lines.mid(11), (QStringList{"ALPHA", "BRAVO", "CHARLIE"}));
        QCOMPARE(docs[0].pictures().size(), 1);
        QCOMPARE(docs[0].pictures()[0].cornerTwips, QPoint(1000, 5000));
        QCOMPARE(docs[0].pictures()[0].image, grid);
        QCOMPARE(docs[0].pictures()[0].naturalSizeTwips(), QSize(600, 450));
    }

    // A window prints as one picture of its pixel size at the printable corner.
    void windowImage() {
        QWidget window;
        window.setFixedSize(321, 187);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0, 50, 160));
        window.setPalette(palette);
        window.show();

        ScriptedPrompts prompts;
        prompts.expectPrint(PrintOutcome::Printed);
        QCOMPARE(printWindowImage(window), PrintOutcome::Printed);
        const QList<PrintDocument> docs = prompts.documents();
        QCOMPARE(docs.size(), 1);
        QVERIFY(docs[0].lines().isEmpty());
        QCOMPARE(docs[0].pictures().size(), 1);
        const PrintDocument::Picture picture = docs[0].pictures()[0];
        QCOMPARE(picture.image.size(), QSize(321, 187));
        QCOMPARE(picture.cornerTwips, QPoint(0, 0));
        QCOMPARE(picture.image.pixelColor(160, 90), QColor(0, 50, 160));
    }

    // One page; the lines in order one line spacing apart from the printable
    // top, the picture between them moving none; the title 17 widths in.
    void renderedLines() {
        const PdfFile pdf(dir_.filePath(QStringLiteral("lines.pdf")));
        QPrinter printer(QPrinter::HighResolution);
        pdf.setUp(printer);
        QVERIFY(renderDocument(sampleDocument(quadrants(100, 60), QPoint(1000, 5000)), printer));
        QCOMPARE(pdf.pages(), 1);

        const QList<Word> words = pdf.words(1);
        const Word title = findWord(words, QStringLiteral("Calibration"));
        const Word alpha = findWord(words, QStringLiteral("ALPHA"));
        const Word bravo = findWord(words, QStringLiteral("BRAVO"));
        const Word charlie = findWord(words, QStringLiteral("CHARLIE"));
        for (const Word &w : {title, alpha, bravo, charlie}) {
            QVERIFY2(!w.text.isEmpty(), "a line is missing from the page");
        }
        // The title's words in their order on one line.
        const Word curve = findWord(words, QStringLiteral("Curve"));
        QCOMPARE(curve.box.top(), title.box.top());
        QVERIFY(curve.box.left() > title.box.left());

        const double advance = alpha.box.top() - title.box.top();
        QVERIFY2(advance > 10.0 && advance < 14.0, qPrintable(QString::number(advance)));
        QCOMPARE(qRound((bravo.box.top() - alpha.box.top()) * 10), qRound(advance * 10));
        QCOMPARE(qRound((charlie.box.top() - bravo.box.top()) * 10), qRound(advance * 10));
        // Ten blank lines stand above the title, the first at the printable top.
        QVERIFY2(qAbs(title.box.top() - (kTopPt + 10 * advance)) < 1.0,
                 qPrintable(QString::number(title.box.top())));

        const double width = alpha.box.width() / 5;  // one character of the fixed-pitch font
        QVERIFY2(width > 5.5 && width < 6.5, qPrintable(QString::number(width)));
        QVERIFY2(qAbs(alpha.box.left() - kLeftPt) < 0.5,
                 qPrintable(QString::number(alpha.box.left())));
        QVERIFY2(qAbs(title.box.left() - (kLeftPt + 17 * width)) < 0.5,
                 qPrintable(QString::number(title.box.left())));
    }

    // Pictures at their corner, 15 twips a pixel, or scaled down (shape kept)
    // to fit between the corner and the page's edges; looked at pixel by pixel.
    void renderedPicture_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPoint>("cornerTwips");
        QTest::addColumn<QRectF>("expected");  // points on the page
        // A4: 595 x 842 points; printable 523 x 734 from (36, 54).
        QTest::newRow("natural size")
            << QSize(100, 60) << QPoint(1000, 5000) << QRectF(kLeftPt + 50, kTopPt + 250, 75, 45);
        QTest::newRow("too wide: page width")
            << QSize(1046, 200) << QPoint(0, 0) << QRectF(kLeftPt, kTopPt, 523, 100);
        QTest::newRow("too tall from its corner") << QSize(100, 1000) << QPoint(2000, 2880)
                                                  << QRectF(kLeftPt + 100, kTopPt + 144, 59, 590);
    }
    void renderedPicture() {
        QFETCH(QSize, pixels);
        QFETCH(QPoint, cornerTwips);
        QFETCH(QRectF, expected);
        const PdfFile pdf(dir_.filePath(
            QStringLiteral("picture-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()))));
        QPrinter printer(QPrinter::HighResolution);
        pdf.setUp(printer);
        PrintDocument doc;
        doc.addPicture(quadrants(pixels.width(), pixels.height()), cornerTwips);
        QVERIFY(renderDocument(doc, printer));
        QCOMPARE(pdf.pages(), 1);

        const QImage page = pdf.picture();
        QVERIFY(!page.isNull());
        QCOMPARE(page.size(), QSize(595, 842));
        const QColor white(255, 255, 255), red = kestiva::test::kQuadrantRed,
                                           green = kestiva::test::kQuadrantGreen;
        const int left = qRound(expected.left()), top = qRound(expected.top());
        const int right = qRound(expected.right()), bottom = qRound(expected.bottom());
        const struct {
            QPoint at;
            QColor colour;
        } probes[] = {
            {{left + 2, top + 2}, red},       {{left - 3, top + 2}, white},
            {{left + 2, top - 3}, white},     {{right - 3, bottom - 3}, green},
            {{right + 2, bottom - 3}, white}, {{right - 3, bottom + 2}, white},
            {{right - 3, top + 2}, green},    {{left + 2, bottom - 3}, green},
        };
        for (const auto &probe : probes) {
            if (!page.rect().contains(probe.at)) {
                continue;  // outside the page: nothing to see
            }
            const QColor seen = page.pixelColor(probe.at);
            QVERIFY2(nearColour(seen, probe.colour),
                     qPrintable(QStringLiteral("(%1, %2): %3, expected %4")
                                    .arg(probe.at.x())
                                    .arg(probe.at.y())
                                    .arg(colourName(seen), colourName(probe.colour))));
        }
    }

    // Lines beyond the page's bottom go on to a new page, from its top.
    void linesOverflowToANewPage() {
        const PdfFile pdf(dir_.filePath(QStringLiteral("long.pdf")));
        QPrinter printer(QPrinter::HighResolution);
        pdf.setUp(printer);
        PrintDocument doc;
        for (int i = 1; i <= 100; ++i) {
            doc.addLine(QStringLiteral("L%1").arg(i));
        }
        QVERIFY(renderDocument(doc, printer));
        QCOMPARE(pdf.pages(), 2);
        const QList<Word> first = pdf.words(1);
        const QList<Word> second = pdf.words(2);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const int onFirst = int(first.size());
        QCOMPARE(first.last().text, QStringLiteral("L%1").arg(onFirst));
        QCOMPARE(second.first().text, QStringLiteral("L%1").arg(onFirst + 1));
        QCOMPARE(second.last().text, QStringLiteral("L100"));
        QVERIFY(qAbs(second.first().box.top() - kTopPt) < 1.0);
        QVERIFY(first.last().box.bottom() <= 842 - kTopPt + 1.0);
    }

    // A printer that cannot start (its file cannot be made) is a failure.
    void unwritableOutputFails() {
        QPrinter printer(QPrinter::HighResolution);
        PdfFile(dir_.filePath(QStringLiteral("missing/folder/out.pdf"))).setUp(printer);
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY(!renderDocument(sampleDocument(quadrants(10, 10), QPoint(0, 0)), printer));
    }

    // The Qt service prints on the default printer only: without one, nothing
    // is printed and the answer is NoPrinter.
    void noDefaultPrinter() {
        if (!QPrinterInfo::defaultPrinter().isNull()) {
            QSKIP("this machine has a default printer; no test prints on paper");
        }
        QtPromptService service;
        QCOMPARE(service.print(sampleDocument(quadrants(10, 10), QPoint(0, 0))),
                 PrintOutcome::NoPrinter);
    }
};

QTEST_MAIN(TstPrinting)
#include "tst_printing.moc"
