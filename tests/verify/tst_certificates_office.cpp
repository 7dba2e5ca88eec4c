// Each certificate made once through the real LibreOffice, against the meter
// emulator: the PDF beside the log holds one page with the certificate's
// texts and nothing from just outside its range, no header or footer, the
// desktop is asked to open it, and the template read stays as it was.
// (Two conversions of a few seconds each; never skipped.)

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/OdsDocument.h"
#include "platform/OfficeRunner.h"
#include "shared/ParamReaders.h"
#include "verify/CertificateBench.h"
#include "verify/Certificates.h"

using namespace kestiva;
using namespace kestiva::verify;
using test::kSerial;

namespace {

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

QString collapsed(const QString &text) {
    return text.simplified();
}

}  // namespace

class TstCertificatesOffice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void certificateThroughLibreOffice_data();
    void certificateThroughLibreOffice();

private:
    test::PrivateTemp temp_;
    std::unique_ptr<test::CertificateBench> bench_;
};

void TstCertificatesOffice::initTestCase() {
    QVERIFY(temp_.isValid());
    if (platform::officeProgram().isEmpty()) {
        QFAIL("LibreOffice is not installed (scripts/install-deps.sh installs it)");
    }
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (scripts/install-deps.sh installs poppler-utils)");
}

void TstCertificatesOffice::init() {
    bench_ = std::make_unique<test::CertificateBench>();
    QVERIFY(bench_->bench.fixture.isValid());
}

void TstCertificatesOffice::cleanup() {
    QCOMPARE(bench_->prompts().remaining(), 0);
    bench_.reset();
}

void TstCertificatesOffice::certificateThroughLibreOffice_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<QStringList>("outside");  // just right of and just below the range
    QTest::newRow("SEN-Q") << true << QStringList{"L1", "L47", "A52", "K52"};
    QTest::newRow("zero") << false << QStringList{"I1", "I17", "A40", "H40"};
}

void TstCertificatesOffice::certificateThroughLibreOffice() {
    QFETCH(bool, senQ);
    QFETCH(QStringList, outside);
    const CertificateForm &form = senQ ? kSenQForm : kZeroCheckForm;

    // The shipped template with a marker in each cell just outside the range.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString templatePath = folder.filePath(form.templateFile);
    {
        platform::OdsDocument doc;
        QVERIFY(doc.load(test::kTemplateSources + u'/' + form.templateFile).ok());
        for (const QString &cell : outside) {
            QVERIFY(doc.setCellText(form.sheet, cell, "mk" + cell.toLower() + "x").ok());
        }
        QVERIFY(doc.saveCopy(templatePath).ok());
    }
    setCertificateTemplateFolder(folder.path());
    const QByteArray before = test::fileBytes(templatePath);

    emu::MeterModel &m = bench_->model();
    VerifyRecord r = test::CertificateBench::record(
        kSerial, senQ ? Kind::SenQCheck : Kind::ZeroInPipeCheck, "March 03 2024", "10:11:12");
    r.value = senQ ? "-----" : "0.12000";
    r.ref = senQ ? "2.50" : "0.11000";
    r.verify = senQ ? "1.25%" : "9.09%";
    r.passFail = senQ ? "SEN-Q CHK PASS" : "ZRO CHK PASS ";
    r.temp = senQ ? "-----" : " 70.2 F";
    r.performedBy = "Ann Example";
    r.tag = "FT-101";
    r.comments = "after cleaning";
    QVERIFY(bench_->append(r));
    QStringList texts;  // what the certificate shows
    if (senQ) {
        m.setParam(232, QStringLiteral("2.504"));
        m.setParam(239, QStringLiteral("-1.254"));
        shared::UpdateUnits();
        texts << "March 03 2024 10:11:12" << m.param(23) << kSerial << "2.50"
              << "-1.25%"
              << "PASS"
              << "FT-101"
              << "Ann Example"
              << "after cleaning"
              << "Pipe Area: 00.0873 Ft^2"
              << "Pipe ID: 04.001 in";
        for (int point = 1; point <= 20; ++point) {  // the emulator's curve 1
            texts << QString::number(0.5 + 0.12 * point, 'f', 5)
                  << QString::number(5.0 * point * point, 'f', 3);
        }
    } else {
        texts << "March 03 2024"
              << "10:11:12" << m.param(23) << kSerial << kInSituMethod << "0.11000"
              << "0.12000"
              << "9.09%"
              << "PASS"
              << "70.2 F"
              << "Ann Example"
              << "FT-101"
              << "after cleaning";
    }

    const QString pdf = bench_->pdfPath(form);
    bench_->prompts().expectOpenDocument(true, pdf);
    senQ ? Make_SEN_Q_Certificate() : Make_Zero_Check_Certificate();
    QVERIFY(QFileInfo(pdf).isFile());

    const QString info = run("pdfinfo", {pdf});
    QVERIFY2(QRegularExpression("^Pages:\\s+1$", QRegularExpression::MultilineOption)
                 .match(info)
                 .hasMatch(),
             qPrintable(info));
    const QString text = run("pdftotext", {pdf, "-"});
    QVERIFY(!text.isEmpty());
    for (const QString &shown : texts) {
        QVERIFY2(collapsed(text).contains(collapsed(shown)),
                 qPrintable(shown + " is not printed:\n" + text));
    }
    for (const QString &cell : outside) {
        QVERIFY2(!text.contains("mk" + cell.toLower() + "x"), qPrintable(cell + " is printed"));
    }
    // No header or footer: neither the sheet's name nor a page number.
    QVERIFY2(!text.contains(form.sheet), qPrintable(text));
    QVERIFY2(!text.contains("Page 1"), qPrintable(text));

    QCOMPARE(test::fileBytes(templatePath), before);
    QVERIFY(temp_.certificateFolders().isEmpty());
}

QTEST_GUILESS_MAIN(TstCertificatesOffice)
#include "tst_certificates_office.moc"
