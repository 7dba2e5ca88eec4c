// The factory window's "Print Form" and the file choice of its backup
// buttons, on the window itself (offscreen): the print-out is one picture of
// the window at its pixel size, one page once rendered; a printer that is
// missing or fails shows its box; the backup buttons ask the program's file
// choice, which the prompt service answers first.

#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include "FactoryRig.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryWindow.h"
#include "platform/Printing.h"
#include "shared/SharedState.h"
#include "support/PdfReader.h"
#include "ui/PushCheckButton.h"

using namespace kestiva;
using namespace kestiva::factory;
using test::Answer;
using test::PrintOutcome;

class FactoryPrintTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printsTheWindowImage();
    void printFailures_data();
    void printFailures();
    void backupButtonsAskForTheFile_data();
    void backupButtonsAskForTheFile();

private:
    void press(FactoryWindow &w, int ctl) {
        qobject_cast<ui::PushCheckButton *>(w.button(ctl))->press();
    }
    std::unique_ptr<test::MeterFixture> meter_;
};

void FactoryPrintTest::init() {
    meter_ = std::make_unique<test::MeterFixture>();
    QVERIFY(meter_->isValid());
}

void FactoryPrintTest::cleanup() {
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

void FactoryPrintTest::printsTheWindowImage() {
    FactoryWindow w;
    meter_->prompts().expectPrint(PrintOutcome::Printed);
    press(w, Ctl::Check_print);
    const QList<test::PrintDocument> docs = meter_->prompts().documents();
    QCOMPARE(docs.size(), 1);
    QVERIFY(docs[0].lines().isEmpty());
    QCOMPARE(docs[0].pictures().size(), 1);
    QCOMPARE(docs[0].pictures()[0].image.size(), w.size());
    QCOMPARE(docs[0].pictures()[0].cornerTwips, QPoint(0, 0));
    QVERIFY(meter_->sent().isEmpty());

    QVERIFY2(!test::PdfFile::tool("pdfinfo").isEmpty(), "pdfinfo (poppler-utils) is missing");
    QTemporaryDir dir;
    const test::PdfFile pdf(dir.filePath("factory.pdf"));
    QPrinter printer;
    pdf.setUp(printer);
    QVERIFY(platform::renderDocument(docs[0], printer));
    QCOMPARE(pdf.pages(), 1);
}

void FactoryPrintTest::printFailures_data() {
    QTest::addColumn<PrintOutcome>("outcome");
    QTest::addColumn<QString>("box");
    QTest::newRow("no printer") << PrintOutcome::NoPrinter << "No printer is available.";
    QTest::newRow("failed") << PrintOutcome::Failed << "The print-out could not be printed.";
}

void FactoryPrintTest::printFailures() {
    QFETCH(PrintOutcome, outcome);
    QFETCH(QString, box);
    FactoryWindow w;
    meter_->prompts().expectPrint(outcome);
    meter_->prompts().expectMessage(Answer::Ok, box);
    press(w, Ctl::Check_print);
    QCOMPARE(meter_->prompts().requests.last().text, box);
}

void FactoryPrintTest::backupButtonsAskForTheFile_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("Save CFG to File") << int(Ctl::Check_save_cfg);
    QTest::newRow("Recall CFG From File") << int(Ctl::Check_recall_cfg);
    QTest::newRow("Check CFG Against File") << int(Ctl::Check_checkCfg);
}

// Through the program's file window (which records how it was left):
// "*.txt" proposed; Exit ends the operation with nothing sent.
void FactoryPrintTest::backupButtonsAskForTheFile() {
    QFETCH(int, button);
    FactoryWindow w;
    w.core().CfgSaveList = QStringLiteral("022,029");  // as the load builds it
    shared::flags().FileSelectResult = 0;
    meter_->prompts().expectFileExit();
    press(w, button);
    QCOMPARE(meter_->prompts().requests.size(), 1);
    QCOMPARE(meter_->prompts().requests[0].text, QStringLiteral("*.txt"));
    QVERIFY(meter_->sent().isEmpty());
    QCOMPARE(shared::flags().FileSelectResult, 1);
}

QTEST_MAIN(FactoryPrintTest)
#include "tst_factory_print.moc"
