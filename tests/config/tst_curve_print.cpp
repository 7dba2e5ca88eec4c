// The calibration curve print-out: the document line by line with its
// picture's place and size, the picture taken after the half-second wait,
// the reference line after a load and after an edit, the boxes of a failed
// print; the same document rendered into a PDF file and read back (one
// page, line order and advance, the title 17 widths in, the picture's
// corner); and the user configuration window's hidden "Print Form", which
// prints the window's image.

#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ConfigTestSupport.h"
#include "CurveTestSupport.h"
#include "config/ConfigureWindow.h"
#include "config/curves/CurveCore.h"
#include "config/curves/CurveWindow.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "platform/Printing.h"
#include "support/PdfReader.h"
#include "ui/CellGrid.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::config;
using platform::PrintDocument;
using test::Answer;
using test::PdfFile;

namespace {

const QString kAt17 = QString(17, u' ');

}  // namespace

class CurvePrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void documentLineByLine_data();
    void documentLineByLine();
    void unitDoubledAfterAnEdit();
    void windowPictureAndFailureBoxes_data();
    void windowPictureAndFailureBoxes();
    void rendered();
    void userWindowPrintForm();

private:
    // The curve loaded through its core; the print button's document.
    PrintDocument printOf(int curve, qint64 *pictureDelayMs = nullptr);

    std::unique_ptr<test::MeterFixture> meter_;
    std::unique_ptr<test::RecordingCurveView> view_;
    std::unique_ptr<CurveCore> core_;
    QTemporaryDir dir_;
};

void CurvePrintTest::initTestCase() {
    QVERIFY(dir_.isValid());
    for (const char *name : {"pdfinfo", "pdftotext", "pdftoppm"}) {
        QVERIFY2(!PdfFile::tool(name).isEmpty(), name);
    }
}

void CurvePrintTest::init() {
    meter_ = test::curveMeter();
    QVERIFY(meter_);
}

void CurvePrintTest::cleanup() {
    core_.reset();
    view_.reset();
    ui::windows().reset();
    platform::pumpUntil([] { return false; }, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

PrintDocument CurvePrintTest::printOf(int curve, qint64 *pictureDelayMs) {
    if (!core_ || core_->curve() != curve) {
        view_ = std::make_unique<test::RecordingCurveView>(curve);
        view_->picture = test::quadrants(100, 60);
        core_ = std::make_unique<CurveCore>(curve, *view_);
        core_->load();
    }
    view_->printed.clear();
    const qint64 clicked = platform::monotonicMs();
    core_->printClicked();
    if (pictureDelayMs != nullptr) {
        *pictureDelayMs = view_->pictureTakenAt - clicked;
    }
    return view_->printed.value(0);
}

void CurvePrintTest::documentLineByLine_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("reference");
    QTest::newRow("curve 1") << 1 << "Reference temperature= 20 C";
    QTest::newRow("curve 2") << 2 << "Reference temperature= 21.5 C";
    QTest::newRow("curve 3") << 3 << "Reference temperature=-5 C";
}

// Ten blank lines, the title at print position 17, the grid's picture at
// 1000, 5000 twips, 45 blank lines, the reference line at position 17.
void CurvePrintTest::documentLineByLine() {
    QFETCH(int, curve);
    QFETCH(QString, reference);
    qint64 delay = 0;
    const PrintDocument doc = printOf(curve, &delay);
    QCOMPARE(view_->printed.size(), 1);
    QStringList expected = QStringList(10, " ");
    expected << kAt17 + "Calibration Data Curve #" + QString::number(curve);
    expected << QStringList(45, " ");
    expected << kAt17 + reference;
    QCOMPARE(doc.lineTexts(), expected);
    QCOMPARE(doc.lines().at(10).position, 17);
    QCOMPARE(doc.lines().at(10).text, "Calibration Data Curve #" + QString::number(curve));
    // The picture stands after the title, before the blank lines.
    QCOMPARE(doc.items().size(), 58);
    QCOMPARE(doc.items().at(11).kind, PrintDocument::Item::Kind::Picture);
    const PrintDocument::Picture picture = doc.pictures().value(0);
    QCOMPARE(picture.cornerTwips, QPoint(1000, 5000));
    QCOMPARE(picture.image, view_->picture);
    QCOMPARE(picture.naturalSizeTwips(), QSize(1500, 900));
    QVERIFY2(delay >= 500, qPrintable(QString::number(delay)));
}

// The edited box holds " C " and the print-out adds its own " C".
void CurvePrintTest::unitDoubledAfterAnEdit() {
    QCOMPARE(printOf(1).lineTexts().last(), kAt17 + "Reference temperature= 20 C");
    meter_->prompts().expectInput("21");
    core_->refTempClicked();
    QCOMPARE(view_->controlText(CurveView::Text_temp), " 21 C ");
    QCOMPARE(printOf(1).lineTexts().last(), kAt17 + "Reference temperature= 21 C  C");
}

void CurvePrintTest::windowPictureAndFailureBoxes_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<test::PrintOutcome>("outcome");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QSize>("gridTwips");
    QTest::newRow("curve 1 printed")
        << 1 << test::PrintOutcome::Printed << QString() << QSize(5175, 5175);
    QTest::newRow("curve 3, no printer")
        << 3 << test::PrintOutcome::NoPrinter << "No printer is available." << QSize(5295, 5175);
    QTest::newRow("curve 2, failed") << 2 << test::PrintOutcome::Failed
                                     << "The print-out could not be printed." << QSize(5295, 5175);
}

// The window prints its grid's own picture: headings and all 20 rows, the
// grid's size; a print that fails is told in a box.
void CurvePrintTest::windowPictureAndFailureBoxes() {
    QFETCH(int, curve);
    QFETCH(test::PrintOutcome, outcome);
    QFETCH(QString, box);
    QFETCH(QSize, gridTwips);
    CurveWindow *w = ui::LoadedWindow::adoptAndLoad(new CurveWindow(curve));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    meter_->prompts().expectPrint(outcome);
    if (!box.isEmpty()) {
        meter_->prompts().expectMessage(Answer::Ok, box);
    }
    w->Check_Print->press();
    const QList<PrintDocument> docs = meter_->prompts().documents();
    QCOMPARE(docs.size(), 1);
    const PrintDocument::Picture picture = docs[0].pictures().value(0);
    QCOMPARE(picture.cornerTwips, QPoint(1000, 5000));
    QCOMPARE(picture.naturalSizeTwips(), gridTwips);
    QCOMPARE(picture.image.size(), w->MSFlexGrid1->size());
    QCOMPARE(docs[0].lineTexts().at(10),
             kAt17 + "Calibration Data Curve #" + QString::number(curve));
    QCOMPARE(meter_->prompts().requests.size(), box.isEmpty() ? 1 : 2);
    w->close();
}

// The curve 1 document on a PDF page: one page, the title and the reference
// line 46 line spacings apart, both 17 character widths in, the picture's
// corner 1000 and 5000 twips from the printable corner.
void CurvePrintTest::rendered() {
    const PrintDocument doc = printOf(1);
    const PdfFile pdf(dir_.filePath("curve-1.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    pdf.setUp(printer);
    QVERIFY(platform::renderDocument(doc, printer));
    QCOMPARE(pdf.pages(), 1);

    const QList<test::PdfWord> words = pdf.words(1);
    const test::PdfWord title = test::findWord(words, "Calibration");
    const test::PdfWord curveNumber = test::findWord(words, "#1");
    const test::PdfWord reference = test::findWord(words, "Reference");
    const test::PdfWord degrees = test::findWord(words, "20");
    QVERIFY(!title.text.isEmpty() && !reference.text.isEmpty() && !degrees.text.isEmpty());
    QCOMPARE(curveNumber.box.top(), title.box.top());
    QCOMPARE(degrees.box.top(), reference.box.top());
    QVERIFY(degrees.box.left() > reference.box.left());
    const double advance = (reference.box.top() - title.box.top()) / 46;
    QVERIFY2(advance > 10.0 && advance < 14.0, qPrintable(QString::number(advance)));
    QVERIFY(qAbs(title.box.top() - (PdfFile::kTopPt + 10 * advance)) < 1.0);
    const double width = reference.box.width() / 9;  // the fixed-pitch font
    QVERIFY(qAbs(title.box.left() - (PdfFile::kLeftPt + 17 * width)) < 0.5);
    QVERIFY(qAbs(reference.box.left() - (PdfFile::kLeftPt + 17 * width)) < 0.5);

    const QImage page = pdf.picture();
    QVERIFY(!page.isNull());
    const QPoint corner(qRound(PdfFile::kLeftPt + 50), qRound(PdfFile::kTopPt + 250));
    const QColor white(255, 255, 255);
    const struct {
        QPoint at;
        QColor colour;
    } probes[] = {
        {corner + QPoint(2, 2), test::kQuadrantRed},
        {corner + QPoint(-3, 2), white},
        {corner + QPoint(2, -3), white},
        {corner + QPoint(72, 42), test::kQuadrantGreen},  // 75 x 45 points
        {corner + QPoint(78, 42), white},
    };
    for (const auto &probe : probes) {
        const QColor seen = page.pixelColor(probe.at);
        QVERIFY2(test::nearColour(seen, probe.colour),
                 qPrintable(QStringLiteral("(%1, %2): %3")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(test::colourName(seen))));
    }
}

// The user window's hidden "Print Form" prints the window's image at the
// printable corner, scaled to fit when printed.
void CurvePrintTest::userWindowPrintForm() {
    ConfigureWindow w;
    QVERIFY(w.control(config::Ctl::Check_Print_Form)->isHidden());
    QVERIFY(!w.control(config::Ctl::Check_Print_Form)->isEnabled());
    w.controlAs<ui::PushCheckButton>(config::Ctl::Check_Print_Form)->press();  // disabled: nothing
    QVERIFY(meter_->prompts().requests.isEmpty());
    meter_->prompts().expectPrint(test::PrintOutcome::Printed);
    w.control(config::Ctl::Check_Print_Form)->setEnabled(true);
    w.controlAs<ui::PushCheckButton>(config::Ctl::Check_Print_Form)->press();
    const QList<PrintDocument> docs = meter_->prompts().documents();
    QCOMPARE(docs.size(), 1);
    QVERIFY(docs[0].lines().isEmpty());
    QCOMPARE(docs[0].pictures().size(), 1);
    QCOMPARE(docs[0].pictures()[0].cornerTwips, QPoint(0, 0));
    QCOMPARE(docs[0].pictures()[0].image.size(), w.size());
}

QTEST_MAIN(CurvePrintTest)
#include "tst_curve_print.moc"
