// The shipped certificate templates: every cell the certificates write is a
// plain cell (none inside a merged area), the sheets and their protection, and
// each template filled and turned into a PDF by the real LibreOffice: the
// texts inside the print range are printed on one page, a text just outside it
// is not, no header or footer, and the template file stays as it was.

#include "platform/OdsDocument.h"
#include "platform/OfficeRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kestiva::platform;

namespace {

const QString kTemplates = QStringLiteral(KESTIVA_TEMPLATE_DIR);
const QString kSenQFile = QStringLiteral("sen_q_certificate_template.fods");
const QString kSenQSheet = QStringLiteral("SEN-Q certificate");
const QString kZeroFile = QStringLiteral("zero_check_certificate_template.fods");
const QString kZeroSheet = QStringLiteral("Zero NUL-TRACE certificate");
const QString kDemoSheetCode = QStringLiteral("sheet");  // run.sh's CertificateSheetPassword

// The cells each certificate writes.
QStringList senQCells() {
    QStringList cells{"F9", "F11", "F13", "J11", "J13", "J9", "F15", "F17", "F19"};
    for (int row = 23; row <= 42; ++row) {
        cells << QStringLiteral("F%1").arg(row) << QStringLiteral("H%1").arg(row);
    }
    return cells << "F47"
                 << "B47";
}

QStringList zeroCells() {
    return {"C9",  "E9",  "C11", "C13", "C15", "C19", "C21",
            "C23", "C17", "C25", "C29", "C27", "C31"};
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a poppler tool; its standard output, or a null text when it fails.
QString run(const QString &tool, const QStringList &args) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        return QString();
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestCertificateTemplates : public QObject {
    Q_OBJECT

    QTemporaryDir cache_;

private slots:
    void initTestCase() {
        QVERIFY(cache_.isValid());
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());  // a profile of the test's own
    }

    void templatesAreAsTheCertificatesNeed_data();
    void templatesAreAsTheCertificatesNeed();
    void filledTemplatePrintsItsRangeOnOnePage_data();
    void filledTemplatePrintsItsRangeOnOnePage();
};

void TestCertificateTemplates::templatesAreAsTheCertificatesNeed_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("protectedSheet");
    QTest::newRow("SEN-Q") << kSenQFile << kSenQSheet << senQCells() << "A1:K51" << true;
    QTest::newRow("zero") << kZeroFile << kZeroSheet << zeroCells() << "A1:H39" << false;
}

void TestCertificateTemplates::templatesAreAsTheCertificatesNeed() {
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QStringList, cells);
    QFETCH(QString, range);
    QFETCH(bool, protectedSheet);
    OdsDocument doc;
    const OdsResult loaded = doc.load(kTemplates + "/" + file);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message));
    QCOMPARE(doc.sheetNames(), QStringList{sheet});
    QCOMPARE(doc.isProtected(sheet), protectedSheet);
    QVERIFY(doc.checkPassword(sheet, kDemoSheetCode).ok());
    QCOMPARE(doc.checkPassword(sheet, "Sheet").ok(), !protectedSheet);
    const QString quoted = "'" + sheet + "'.";
    QCOMPARE(doc.printRange(sheet),
             quoted + range.section(':', 0, 0) + ":" + quoted + range.section(':', 1, 1));
    for (const QString &cell : cells) {
        const OdsResult r = doc.setCellText(sheet, cell, cell);
        QVERIFY2(r.ok(), qPrintable(r.message));
    }
    // Macros, links and a visible header or footer have no place in them.
    const QByteArray bytes = fileBytes(kTemplates + "/" + file);
    QVERIFY(!bytes.contains("<office:scripts"));
    QVERIFY(!bytes.contains("xlink:href"));
    QVERIFY(!bytes.contains("<style:header>"));
    QVERIFY(!bytes.contains("<style:footer>"));
}

void TestCertificateTemplates::filledTemplatePrintsItsRangeOnOnePage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("outside");  // just right of and just below the range
    QTest::newRow("SEN-Q") << kSenQFile << kSenQSheet << senQCells() << "A1:K51"
                           << QStringList{"L1", "L47", "A52", "K52"};
    QTest::newRow("zero") << kZeroFile << kZeroSheet << zeroCells() << "A1:H39"
                          << QStringList{"I1", "I17", "A40", "H40"};
}

void TestCertificateTemplates::filledTemplatePrintsItsRangeOnOnePage() {
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QStringList, cells);
    QFETCH(QString, range);
    QFETCH(QStringList, outside);
    if (officeProgram().isEmpty()) {
        QFAIL("LibreOffice is not installed (scripts/install-deps.sh installs it)");
    }
    const QString path = kTemplates + "/" + file;
    const QByteArray before = QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);

    // Filled as a certificate is, each cell with a word of its own.
    OdsDocument doc;
    QVERIFY(doc.load(path).ok());
    auto marker = [](const QString &cell) { return "mk" + cell.toLower() + "x"; };
    for (const QString &cell : cells + outside) {
        QVERIFY(doc.setCellText(sheet, cell, marker(cell)).ok());
    }
    QVERIFY(doc.setPrintRange(sheet, range).ok());
    QVERIFY(doc.keepOnlySheet(sheet).ok());
    QTemporaryDir work;
    const QString copy = work.filePath("filled copy.fods");
    QVERIFY(doc.saveCopy(copy).ok());

    const OfficeResult r = convertToPdf(copy, work.path());
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(r.pdfPath, work.filePath("filled copy.pdf"));

    const QString info = run("pdfinfo", {r.pdfPath});
    QVERIFY2(!info.isNull(), "pdfinfo failed (scripts/install-deps.sh installs poppler-utils)");
    QVERIFY2(QRegularExpression("^Pages:\\s+1$", QRegularExpression::MultilineOption)
                 .match(info)
                 .hasMatch(),
             qPrintable(info));
    const QString text = run("pdftotext", {r.pdfPath, "-"});
    QVERIFY(!text.isNull());
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString &cell : cells) {
        QVERIFY2(words.contains(marker(cell)), qPrintable(cell + " is not printed:\n" + text));
    }
    for (const QString &cell : outside) {
        QVERIFY2(!text.contains(marker(cell)), qPrintable(cell + " is printed"));
    }
    // No header or footer: neither the sheet's name nor a page number.
    QVERIFY2(!text.contains(sheet), qPrintable(text));
    QVERIFY2(!text.contains("Page 1"), qPrintable(text));

    QCOMPARE(QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256), before);
}

QTEST_GUILESS_MAIN(TestCertificateTemplates)
#include "tst_certificate_templates.moc"
