// The shipped certificate templates against the certificates' own tables:
// the one sheet of each, its protection, its print range, and every cell
// the certificate writes a plain cell (none inside a merged area) within
// the range; no macros, links, header or footer. tst_certificates_office
// turns each into a PDF through the real LibreOffice.

#include <QFile>
#include <QSet>
#include <QTest>

#include "platform/OdsDocument.h"
#include "verify/Certificates.h"

using namespace kestiva;
using namespace kestiva::platform;
using namespace kestiva::verify;

namespace {

const QString kTemplates = QStringLiteral(KESTIVA_TEMPLATE_DIR);
const QString kDemoSheetCode = QStringLiteral("sheet");  // run.sh's CertificateSheetPassword

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestCertificateTemplates : public QObject {
    Q_OBJECT

private slots:
    void templatesAreAsTheCertificatesNeed_data();
    void templatesAreAsTheCertificatesNeed();
};

void TestCertificateTemplates::templatesAreAsTheCertificatesNeed_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("protectedSheet");
    QTest::newRow("SEN-Q") << true << senQCertificateCells() << true;
    QTest::newRow("zero") << false << zeroCheckCertificateCells() << false;
}

void TestCertificateTemplates::templatesAreAsTheCertificatesNeed() {
    QFETCH(bool, senQ);
    QFETCH(QStringList, cells);
    QFETCH(bool, protectedSheet);
    const CertificateForm &form = senQ ? kSenQForm : kZeroCheckForm;
    const QString sheet = form.sheet;
    const QString range = form.range;
    OdsDocument doc;
    const OdsResult loaded = doc.load(kTemplates + "/" + form.templateFile);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message));
    QCOMPARE(doc.sheetNames(), QStringList{sheet});
    QCOMPARE(doc.isProtected(sheet), protectedSheet);
    QVERIFY(doc.checkPassword(sheet, kDemoSheetCode).ok());
    QCOMPARE(doc.checkPassword(sheet, "Sheet").ok(), !protectedSheet);
    const QString quoted = "'" + sheet + "'.";
    QCOMPARE(doc.printRange(sheet),
             quoted + range.section(':', 0, 0) + ":" + quoted + range.section(':', 1, 1));

    QCOMPARE(cells.size(), QSet<QString>(cells.begin(), cells.end()).size());
    const CellAddress last = parseCellAddress(range.section(':', 1, 1));
    for (const QString &cell : cells) {
        const CellAddress at = parseCellAddress(cell);
        QVERIFY2(at.isValid() && at.column <= last.column && at.row <= last.row,
                 qPrintable(cell + " lies outside " + range));
        const OdsResult r = doc.setCellText(sheet, cell, cell);
        QVERIFY2(r.ok(), qPrintable(r.message));
    }
    // Macros, links and a visible header or footer have no place in them.
    const QByteArray bytes = fileBytes(kTemplates + "/" + form.templateFile);
    QVERIFY(!bytes.contains("<office:scripts"));
    QVERIFY(!bytes.contains("xlink:href"));
    QVERIFY(!bytes.contains("<style:header>"));
    QVERIFY(!bytes.contains("<style:footer>"));
}

QTEST_GUILESS_MAIN(TestCertificateTemplates)
#include "tst_certificate_templates.moc"
