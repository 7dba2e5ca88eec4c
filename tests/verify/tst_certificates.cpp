// The two certificates against the meter emulator, with a stand-in for
// LibreOffice (a script that keeps the filled copy it is given, then writes
// a PDF, writes none, fails or hangs): the cells each certificate writes and
// the requests behind them, a value the meter did not give, the record
// chosen, the PDF's name and place, an old PDF replaced or kept, every
// failure path, a program end during a conversion, one certificate at a
// time, and the windows' buttons.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "link/Link.h"
#include "mainwindow/Routing.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/OdsDocument.h"
#include "platform/OfficeRunner.h"
#include "platform/Settings.h"
#include "shared/ParamReaders.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "shared/TextHelpers.h"
#include "support/FileAccess.h"
#include "support/Processes.h"
#include "support/Waits.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"
#include "verify/CertificateBench.h"
#include "verify/Certificates.h"
#include "verify/SenQWindow.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyLogWindow.h"
#include "verify/VerifyViews.h"
#include "verify/ZeroCheckCore.h"
#include "verify/ZeroCheckWindow.h"

using namespace kestiva;
using namespace kestiva::verify;
using test::Answer;
using test::kSerial;
using test::processGone;
namespace WindowNames = ui::WindowNames;

// Registers VerifyRecord with Qt's metatype system so that QList<VerifyRecord> can serve as a
// QTest data column in the _data functions.
Q_DECLARE_METATYPE(kestiva::verify::VerifyRecord)

namespace {

// What the stand-in does after keeping the filled copy.
const QByteArray kWritesPdf = "printf '%%PDF-1.4 stand-in\\n' > \"$out/$stem.pdf\"";
// Exits successfully but writes no PDF, so the certificate code has to notice the missing output
// instead of trusting the exit status; exportFailure expects the export-failed box from it.
const QByteArray kWritesNothing = "exit 0";
// Prints an error and exits with status 1, which exportFailure and pdfPlacedBesideTheLog expect to
// end in the export-failed box.
const QByteArray kFails = "echo 'Error: source file could not be loaded'; exit 1";
// Starts a 30-second sleep in the background, writes its process id to dir/child and waits for it,
// so the script outlives any short office timeout; tests then wait for that child process to be
// gone.
const QByteArray kHangs = "sleep 30 & echo $! > \"$dir/child\"; wait";
// Writes the PDF only after 0.4 s, so timers set for 150 ms and 200 ms fire while the conversion
// is still under way.
const QByteArray kSlowPdf = "sleep 0.4; printf '%%PDF-1.4 slow\\n' > \"$out/$stem.pdf\"";

// The box the zero check shows before it starts; checkAfterATornRecord answers it with Ok.
const QString kCheckPrompt = QStringLiteral("Sensor signal CSV is Stable");
const QString kSenQSheet = kSenQForm.sheet;
const QString kZeroSheet = kZeroCheckForm.sheet;

// True only when the file opens and every byte is written; a file already at the path is truncated
// first.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Events are processed while these calls run, since timers set before make() fire during it, and
// the tests check the PDF and the prompts as soon as it returns.
void make(bool senQ) {
    senQ ? Make_SEN_Q_Certificate() : Make_Zero_Check_Certificate();
}

const CertificateForm &formOf(bool senQ) {
    return senQ ? kSenQForm : kZeroCheckForm;
}

const QString &exportFailedText(bool senQ) {
    return senQ ? kSenQExportFailedText : kZeroExportFailedText;
}

}  // namespace

// init() gives each test a fresh CertificateBench and converter folder with a PDF-writing script.
// cleanup() requires every expected prompt to have been used and no certificate to be running,
// then resets the global office program and timeout.
class TstCertificates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void senQCellsFromTheMeter_data();
    void senQCellsFromTheMeter();
    void senQValueTheMeterDidNotGive_data();
    void senQValueTheMeterDidNotGive();
    void senQCellsFromTheRecord_data();
    void senQCellsFromTheRecord();
    void zeroCellsFromTheRecord_data();
    void zeroCellsFromTheRecord();
    void pdfNames_data();
    void pdfNames();
    void pdfPlacedBesideTheLog_data();
    void pdfPlacedBesideTheLog();
    void exportFailure_data();
    void exportFailure();
    void nothingToConvertWith_data();
    void nothingToConvertWith();
    void templateThatCannotBeOpened_data();
    void templateThatCannotBeOpened();
    void recordThatCannotBeUsed_data();
    void recordThatCannotBeUsed();
    void checkAfterATornRecord();
    void desktopWithoutViewer();
    void programEndDuringTheConversion();
    void oneCertificateAtATime();
    void viewCertificateButtons();

private:
    // A stand-in converter: keeps the copy it converts as dir/filled.fods, its
    // process id in dir/pid, then runs behaviour ($out the output folder,
    // $stem the copy's name without extension).
    void useStandIn(const QByteArray &behaviour);
    // The filled copy the stand-in was given.
    std::unique_ptr<platform::OdsDocument> filledCopy();
    // The certificate made from a log of these records (the meter's serial
    // answered or not); the filled copy, nullptr when there is none.
    std::unique_ptr<platform::OdsDocument> makeFromLog(bool senQ, const QList<VerifyRecord> &log,
                                                       bool serialAnswered);
    // The script writes dir/pid as its very first step, so this file tells whether any conversion
    // was started at all.
    bool converterRan() const { return QFile::exists(converter_->filePath("pid")); }

    // certificateFolders() lists the working folders left behind; every test expects it to be
    // empty except exportFailure after a Yes, which deletes the one kept folder itself.
    test::PrivateTemp temp_;
    std::unique_ptr<test::CertificateBench> bench_;
    std::unique_ptr<QTemporaryDir> converter_;
};

void TstCertificates::initTestCase() {
    QVERIFY(temp_.isValid());
}

void TstCertificates::init() {
    bench_ = std::make_unique<test::CertificateBench>();
    QVERIFY(bench_->bench.fixture.isValid());
    converter_ = std::make_unique<QTemporaryDir>();
    QVERIFY(converter_->isValid());
    // Every test starts with a converter that writes a PDF; a test that needs other behaviour
    // calls useStandIn again, which overwrites the script.
    useStandIn(kWritesPdf);
    link::pauseRefresh();  // set by a long operation; the certificates clear it
}

void TstCertificates::cleanup() {
    // Each expectation queued with expectMessage or expectOpenDocument must have been used; one
    // left over means a box the code never showed.
    QCOMPARE(bench_->prompts().remaining(), 0);
    QVERIFY(!certificateRunning());
    // The office program and timeout are global settings, so they are cleared here to keep one
    // test's script or time limit out of the next.
    platform::setOfficeProgram(QString());
    platform::setOfficeTimeoutMs(0);
    bench_.reset();
    converter_.reset();
}

void TstCertificates::useStandIn(const QByteArray &behaviour) {
    const QString path = converter_->filePath(QStringLiteral("soffice"));
    // The loop keeps the argument that follows --outdir as out and the last argument as src, so
    // the script expects the document to come last; stem is src's base name with its final
    // extension removed.
    const QByteArray script =
        "#!/bin/sh\n"
        "dir='" +
        converter_->path().toUtf8() +
        "'\n"
        "echo $$ > \"$dir/pid\"\n"
        "prev=; for a in \"$@\"; do\n"
        "  [ \"$prev\" = --outdir ] && out=$a; prev=$a; src=$a\n"
        "done\n"
        "stem=$(basename \"$src\"); stem=${stem%.*}\n"
        "cp \"$src\" \"$dir/filled.fods\"\n" +
        behaviour + "\n";
    QVERIFY(writeFile(path, script));
    // Owner read, write and execute only; without the execute bit the script could not be started
    // as a program.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Points the certificate code straight at the script, so no search of PATH is made.
    platform::setOfficeProgram(path);
}

std::unique_ptr<platform::OdsDocument> TstCertificates::filledCopy() {
    auto doc = std::make_unique<platform::OdsDocument>();
    const platform::OdsResult r = doc->load(converter_->filePath(QStringLiteral("filled.fods")));
    // nullptr when the script never ran or its copy does not load, so callers can check the result
    // with a single QVERIFY.
    return r.ok() ? std::move(doc) : nullptr;
}

std::unique_ptr<platform::OdsDocument> TstCertificates::makeFromLog(bool senQ,
                                                                    const QList<VerifyRecord> &log,
                                                                    bool serialAnswered) {
    for (const VerifyRecord &r : log) {
        // Stops at the first record that cannot be appended and returns nullptr, which fails the
        // caller's QVERIFY.
        if (!bench_->append(r)) {
            return nullptr;
        }
    }
    if (!serialAnswered) {
        // Parameter 34 then gets no reply, and the PDF path expected below is built without a
        // serial.
        bench_->bench.silence(34);
    }
    // Clears the request log so that only the certificate's own reads are compared afterwards.
    bench_->bench.fixture.clearSent();
    // Queued before make() runs; the first argument says whether the document opens, and
    // desktopWithoutViewer passes false to reach the saved box.
    bench_->prompts().expectOpenDocument(
        true, bench_->pdfPath(formOf(senQ), serialAnswered ? kSerial : QString()));
    make(senQ);
    return filledCopy();
}

// ---- The cells ----

void TstCertificates::senQCellsFromTheMeter_data() {
    QTest::addColumn<QString>("deviation");  // parameter 239
    QTest::addColumn<QString>("limit");      // parameter 270
    QTest::addColumn<QString>("area");       // parameter 32
    QTest::addColumn<int>("flowUnit");       // parameter 22
    QTest::addColumn<QStringList>("cells");  // J9, J13, F47, B47
    // A deviation of -0.30 against a limit of 0.30 fails: a magnitude equal to the limit is not a
    // pass, so a pass needs the deviation strictly inside it.
    QTest::newRow("-0.30 against 0.30 fails, Ft^2")
        << "-0.30"
        << "0.30"
        << "0.0873" << 0
        << QStringList{"FAIL", "-0.30%", "Pipe Area: 00.0873 Ft^2", "Pipe ID: 04.001 in"};
    // With unit 2 the cells switch to M^2 and mm. The area 0.0182415 is shown as 00.0182, and the
    // pipe ID is the diameter of a circle of that area: sqrt(4 × 0.0182415 / π) ≈ 0.1524 m, which
    // is 152.400 mm.
    QTest::newRow("-0.30 against 0.31 passes, M^2")
        << "-0.30"
        << "0.31"
        << "0.0182415" << 2
        << QStringList{"PASS", "-0.30%", "Pipe Area: 00.0182 M^2", "Pipe ID: 152.400 mm"};
    // An area of 12.5 fills both integer digits and shows as 12.5000; sqrt(4 × 12.5 / π) ≈ 3.989
    // ft, which is 47.873 in. The limit of 0 makes even a deviation of 0.00% fail.
    QTest::newRow("a limit of 0 fails, every digit of the area")
        << "0"
        << "0"
        << "12.5" << 7
        << QStringList{"FAIL", "0.00%", "Pipe Area: 12.5000 Ft^2", "Pipe ID: 47.873 in"};
}

void TstCertificates::senQCellsFromTheMeter() {
    QFETCH(QString, deviation);
    QFETCH(QString, limit);
    QFETCH(QString, area);
    QFETCH(int, flowUnit);
    QFETCH(QStringList, cells);
    emu::MeterModel &m = bench_->model();
    m.setParam(239, deviation);
    m.setParam(232, QStringLiteral("2.504"));
    m.setParam(32, area);
    m.setParam(22, QString::number(flowUnit));
    // The 20 curve points sit in parameter pairs 58+2p and 59+2p, so point 1 uses 60/61 and point
    // 20 uses 98/99; this matches the reads of 60..99 expected below.
    for (int point = 1; point <= 20; ++point) {
        m.setParam(58 + 2 * point, QString::number(0.1 * point + 0.123456, 'f', 6));
        m.setParam(59 + 2 * point, QString::number(12.3456 * point, 'f', 4));
    }
    m.setParam(270, limit);
    shared::UpdateUnits();  // the area unit as the main loop last read it
    bench_->bench.fixture.clearSent();
    bench_->prompts().expectOpenDocument(true, bench_->pdfPath(kSenQForm));
    Make_SEN_Q_Certificate();

    // The requests in the order of the cells, the curve's reads alternating.
    QStringList requests{"R 034", "R 23", "R 232", "R 239", "R 270"};
    for (int prm = 60; prm <= 99; ++prm) {
        requests << QStringLiteral("R %1").arg(prm);
    }
    requests << "R 032";
    QCOMPARE(bench_->bench.fixture.sent(), requests);

    const auto doc = filledCopy();
    QVERIFY(doc != nullptr);
    QCOMPARE(doc->sheetNames(), QStringList{kSenQSheet});
    QVERIFY(doc->isProtected(kSenQSheet));  // the converted copy stays protected
    QCOMPARE(doc->printRange(kSenQSheet),
             QStringLiteral("'SEN-Q certificate'.A1:'SEN-Q certificate'.K51"));
    const auto cell = [&](const QString &address) { return doc->cellText(kSenQSheet, address); };
    QCOMPARE((QStringList{cell("J9"), cell("J13"), cell("F47"), cell("B47")}), cells);
    // Parameter 232 was set to 2.504, and the cell shows it rounded to two decimals.
    QCOMPARE(cell("J11"), QStringLiteral("2.50"));
    QCOMPARE(cell("F11"), m.param(23));
    QCOMPARE(cell("F13"), kSerial);
    for (int point = 1; point <= 20; ++point) {
        const int row = 22 + point;
        // Point p was given six decimals and its cell shows five: for p = 1, 0.223456 becomes
        // 0.22346, and its second value 12.3456 becomes 12.346 at three decimals.
        QCOMPARE(cell(QStringLiteral("F%1").arg(row)),
                 QString::number(0.1 * point + 0.123456, 'f', 5));
        QCOMPARE(cell(QStringLiteral("H%1").arg(row)), QString::number(12.3456 * point, 'f', 3));
    }
    // Every cell a text cell, none a formula.
    for (const QString &address : senQCertificateCells()) {
        const std::optional<platform::OdsCell> c = doc->cell(kSenQSheet, address);
        QVERIFY(c.has_value());
        QVERIFY2(c->formula.isEmpty(), qPrintable(address));
        // Each written cell is either typed as a string or empty, so a cell typed as a number
        // would fail here.
        QVERIFY2(c->valueType == QLatin1String("string") || c->text.isEmpty(), qPrintable(address));
    }
    // init() paused refresh; a finished certificate must leave it cleared.
    QVERIFY(!link::refreshPaused());
    // The exact bytes of the printf in kWritesPdf, so the file at the path is the script's output
    // and nothing else.
    QCOMPARE(test::fileBytes(bench_->pdfPath(kSenQForm)), QByteArray("%PDF-1.4 stand-in\n"));
    // The working folder that held the filled copy has to be removed once the PDF is in place.
    QVERIFY(temp_.certificateFolders().isEmpty());  // the working copy is gone
}

void TstCertificates::senQValueTheMeterDidNotGive_data() {
    QTest::addColumn<int>("param");
    // There are three cases: "" means the read is never answered, "(nothing)" means a reply with
    // an empty value, and any other text is the reply itself.
    QTest::addColumn<QString>("answer");  // where the value stands; "" no reply at all
    QTest::addColumn<QString>("request");
    QTest::newRow("the reference answered *") << 232 << "*"
                                              << "R 232";
    QTest::newRow("the deviation answered NaN") << 239 << "NaN"
                                                << "R 239";
    QTest::newRow("the limit unanswered") << 270 << ""
                                          << "R 270";
    QTest::newRow("a curve point's flow answered *") << 75 << "*"
                                                     << "R 75";
    QTest::newRow("the pipe area answered NaN") << 32 << "NaN"
                                                << "R 032";
    QTest::newRow("the reference answered with nothing") << 232 << "(nothing)"
                                                         << "R 232";
}

// A value of the meter's that the SEN-Q certificate shows or judges by, and
// that came without a number or not at all: the certificate is not made
// (the box says which value), nothing is converted, and nothing more is read.
void TstCertificates::senQValueTheMeterDidNotGive() {
    QFETCH(int, param);
    QFETCH(QString, answer);
    QFETCH(QString, request);
    // A valid deviation and limit are set, so the row's own parameter is the only value that is
    // wrong.
    bench_->model().setParam(239, QStringLiteral("-0.30"));
    bench_->model().setParam(270, QStringLiteral("0.31"));
    const bool nothing = answer == QLatin1String("(nothing)");
    if (answer.isEmpty()) {
        bench_->bench.silence(param);
    } else {
        bench_->bench.answerWith(param, nothing ? QString() : answer);
    }
    bench_->bench.fixture.clearSent();
    // The box names the failure in one of three wordings, chosen by the same three cases as the
    // answer column.
    const QString said =
        answer.isEmpty() ? QStringLiteral("did not answer the read of parameter %1").arg(param)
        : nothing        ? QStringLiteral("gave no value for parameter %1").arg(param)
                         : QStringLiteral("no number for parameter %1 (it answered \"%2\")")
                        .arg(param)
                        .arg(answer);
    bench_->prompts().expectMessage(Answer::Ok, said);
    Make_SEN_Q_Certificate();
    // The box always ends with this sentence, whichever value was missing.
    QVERIFY(bench_->prompts().requests.last().text.endsWith(
        QStringLiteral("no certificate was made.")));
    // Reading stops at the first bad value. For parameter 75, for example, no read of 76..99 or of
    // 032 follows it.
    QCOMPARE(bench_->bench.fixture.sent().last(), request);
    QVERIFY(!converterRan());
    QVERIFY(!QFileInfo::exists(bench_->pdfPath(kSenQForm)));
    QVERIFY(!link::refreshPaused());
    QVERIFY(temp_.certificateFolders().isEmpty());
}

void TstCertificates::senQCellsFromTheRecord_data() {
    QTest::addColumn<QList<VerifyRecord>>("log");  // empty: no log file
    QTest::addColumn<bool>("serialAnswered");
    QTest::addColumn<QStringList>("cells");  // F9, F13, F15, F17, F19

    const auto senQ = [](const QString &serial, const QString &date, const QString &who) {
        VerifyRecord r = test::CertificateBench::record(serial, Kind::SenQCheck, date, "10:11:12");
        r.value = "-----";
        r.ref = "2.50";
        r.verify = "1.25%";
        r.passFail = "SEN-Q CHK PASS";
        r.temp = "-----";
        r.performedBy = who;
        r.tag = "FT-" + serial;
        r.comments = "checked by " + who;
        return r;
    };
    VerifyRecord zero =
        test::CertificateBench::record(kSerial, Kind::ZeroInPipeCheck, "June 30 2024", "08:00:00");
    zero.performedBy = "Zed";
    // Records of two meters interleaved and then a zero record: the choice goes by kind and
    // serial, and the last match in the log wins.
    const QList<VerifyRecord> severalMeters{
        senQ(kSerial, "March 01 2024", "Ann"), senQ("B20", "March 02 2024", "Bob"),
        senQ(kSerial, "March 03 2024", "Cy"), senQ("B20", "March 04 2024", "Dee"), zero};

    // With no log, F9 shows ---- and the tag, performer and comments cells stay empty, while F13
    // still takes the serial read from the meter.
    QTest::newRow("no log") << QList<VerifyRecord>{} << true
                            << QStringList{"----", kSerial, "", "", ""};
    QTest::newRow("no SEN-Q record of this meter")
        << QList<VerifyRecord>{senQ("B20", "March 02 2024", "Bob"), zero} << true
        << QStringList{"----", kSerial, "", "", ""};
    // This meter's SEN-Q records are the first and the third; the third is chosen, and the zero
    // record after it is skipped because it is another kind.
    QTest::newRow("the last SEN-Q record of this meter, before a zero record")
        << severalMeters << true
        << QStringList{"March 03 2024 10:11:12", kSerial, "FT-A17", "Cy", "checked by Cy"};
    // Without a serial, every SEN-Q record qualifies, so the fourth one (meter B20) is taken and
    // F13 stays empty.
    QTest::newRow("no serial: the last SEN-Q record of any meter")
        << severalMeters << false
        << QStringList{"March 04 2024 10:11:12", "", "FT-B20", "Dee", "checked by Dee"};
}

void TstCertificates::senQCellsFromTheRecord() {
    QFETCH(QList<VerifyRecord>, log);
    QFETCH(bool, serialAnswered);
    QFETCH(QStringList, cells);
    const auto doc = makeFromLog(true, log, serialAnswered);
    QVERIFY(doc != nullptr);
    QStringList got;
    for (const char *address : {"F9", "F13", "F15", "F17", "F19"}) {
        got << doc->cellText(kSenQSheet, address);
    }
    QCOMPARE(got, cells);
}

void TstCertificates::zeroCellsFromTheRecord_data() {
    QTest::addColumn<QList<VerifyRecord>>("log");  // empty: no log file
    QTest::addColumn<bool>("serialAnswered");
    // C9 E9 C13 C15 C19 C21 C23 C17 C25 C29 C27 C31
    QTest::addColumn<QStringList>("cells");

    const auto check = [](const QString &serial, const QString &type, const QString &verdict,
                          const QString &who) {
        VerifyRecord r = test::CertificateBench::record(serial, type, "May 07 2024", "14:15:16");
        r.value = "0.12000";
        r.ref = "0.11000";
        r.verify = "9.09%";
        r.passFail = verdict;
        r.temp = " 70.2 F";
        r.performedBy = who;
        r.tag = "TAG-" + who;
        r.comments = "note " + who;
        return r;
    };
    const QString inSitu = Kind::ZeroInPipeCheck;
    const QString outOfPipe = Kind::ZeroOutPipeCheck;
    // Indexes 2, 3, 7 and 9..11 (serial, method, verdict, performer, tag, comments) are filled in
    // by expect(); the rest are the values that every check() record carries.
    const QStringList filled{"May 07 2024", "14:15:16", kSerial,   "", "0.11000", "0.12000",
                             "9.09%",       "",         " 70.2 F", "", "",        ""};
    auto expect = [&filled](const QString &method, const QString &verdict, const QString &who,
                            const QString &serial = kSerial) {
        QStringList c = filled;
        c[2] = serial;
        c[3] = method;
        // The cell holds only the verdict word: "ZRO CHK PASS " becomes PASS.
        c[7] = verdict;
        c[9] = who;
        c[10] = "TAG-" + who;
        c[11] = "note " + who;
        return c;
    };
    // An in-pipe set record and a SEN-Q check, neither of them a zero check, so both are skipped
    // even when they come later.
    VerifyRecord baseline = check(kSerial, Kind::ZeroInPipeSet, "---------", "Base");
    VerifyRecord senQ = check(kSerial, Kind::SenQCheck, "SEN-Q CHK FAIL", "Sen");

    // With no log, the template's own method text kOutOfPipeMethod and its ---- verdict remain.
    QTest::newRow("no log: the template's verdict")
        << QList<VerifyRecord>{} << true
        << QStringList{"----", "----", kSerial, kOutOfPipeMethod, "", "", "", "----", "",
                       "",     "",     ""};
    QTest::newRow("in situ, PASS; later baseline and SEN-Q records are not zero checks")
        << QList<VerifyRecord>{check(kSerial, inSitu, "ZRO CHK PASS ", "Ann"), baseline, senQ}
        << true << expect(kInSituMethod, "PASS", "Ann");
    QTest::newRow("out of pipe, FAIL; another meter's later check")
        << QList<VerifyRecord>{check(kSerial, outOfPipe, "ZRO CHK FAIL ", "Bob"),
                               check("B20", inSitu, "ZRO CHK PASS ", "Eve")}
        << true << expect(kOutOfPipeMethod, "FAIL", "Bob");
    // An empty passFail leaves the template's ---- in the verdict cell.
    QTest::newRow("no verdict: the template's")
        << QList<VerifyRecord>{check(kSerial, inSitu, "", "Cy")} << true
        << expect(kInSituMethod, "----", "Cy");
    // Without a serial, the B20 in-situ check is the last zero check; the baseline after it is a
    // set record and is passed over.
    QTest::newRow("no serial: the last zero check of any meter")
        << QList<VerifyRecord>{check(kSerial, outOfPipe, "ZRO CHK FAIL ", "Bob"),
                               check("B20", inSitu, "ZRO CHK PASS ", "Eve"), baseline}
        << false << expect(kInSituMethod, "PASS", "Eve", "");
}

void TstCertificates::zeroCellsFromTheRecord() {
    QFETCH(QList<VerifyRecord>, log);
    QFETCH(bool, serialAnswered);
    QFETCH(QStringList, cells);
    const auto doc = makeFromLog(false, log, serialAnswered);
    QVERIFY(doc != nullptr);
    QStringList sent = bench_->bench.fixture.sent();
    // The same parameter may be read more than once, so duplicates are removed before comparing;
    // the zero certificate reads only 034 and 23.
    sent.removeDuplicates();
    QCOMPARE(sent, (QStringList{"R 034", "R 23"}));
    QCOMPARE(doc->sheetNames(), QStringList{kZeroSheet});
    QCOMPARE(doc->printRange(kZeroSheet),
             QStringLiteral("'Zero NUL-TRACE certificate'.A1:'Zero NUL-TRACE certificate'.H39"));
    QStringList got;
    for (const char *address :
         {"C9", "C13", "C15", "C19", "C21", "C23", "C17", "C25", "C29", "C27", "C31"}) {
        got << doc->cellText(kZeroSheet, address);
    }
    // E9 goes in at index 1 so that the list follows the column order, with the time directly
    // after the date.
    got.insert(1, doc->cellText(kZeroSheet, "E9"));
    QCOMPARE(got, cells);
    // C11 takes parameter 23 as read from the meter, not any field of the record.
    QCOMPARE(doc->cellText(kZeroSheet, "C11"), bench_->model().param(23));
    QVERIFY(!link::refreshPaused());
}

// ---- The PDF's name and place ----

void TstCertificates::pdfNames_data() {
    QTest::addColumn<QString>("logPath");  // relative to the test's folder; "" for none
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("senQ");  // the names, relative to the test's folder
    QTest::addColumn<QString>("zero");
    QTest::newRow("the log's folder") << "Logs/log.txt"
                                      << "A17"
                                      << "Logs/A17_SEN-Q_Cert_2025-01-05_09_07_03.pdf"
                                      << "Logs/A17_Zero_Check_Cert_2025-01-05_09_07_03.pdf";
    QTest::newRow("no serial") << "Logs/log.txt"
                               << ""
                               << "Logs/_SEN-Q_Cert_2025-01-05_09_07_03.pdf"
                               << "Logs/_Zero_Check_Cert_2025-01-05_09_07_03.pdf";
    // The leading dot and each separator become underscores while the inner dot stays, so ../x\A17
    // turns into _._x_A17 and the PDF stays in the log's folder.
    QTest::newRow("separators and a leading dot stay in the folder")
        << "Logs/log.txt"
        << "../x\\A17"
        << "Logs/_._x_A17_SEN-Q_Cert_2025-01-05_09_07_03.pdf"
        << "Logs/_._x_A17_Zero_Check_Cert_2025-01-05_09_07_03.pdf";
    // \x01 and \x7f each become one underscore, giving A__17.
    QTest::newRow("control characters") << "Logs/log.txt"
                                        << "A\x01\x7f"
                                           "17"
                                        << "Logs/A__17_SEN-Q_Cert_2025-01-05_09_07_03.pdf"
                                        << "Logs/A__17_Zero_Check_Cert_2025-01-05_09_07_03.pdf";
    // A bare file name has no folder, so the PDF goes to the current folder.
    QTest::newRow("a log without a folder: the current folder")
        << "log.txt"
        << "A17"
        << "A17_SEN-Q_Cert_2025-01-05_09_07_03.pdf"
        << "A17_Zero_Check_Cert_2025-01-05_09_07_03.pdf";
}

void TstCertificates::pdfNames() {
    QFETCH(QString, logPath);
    QFETCH(QString, serial);
    QFETCH(QString, senQ);
    QFETCH(QString, zero);
    const QString base = QDir::currentPath();
    // A logPath with a folder is made absolute under the current folder; a bare name is passed
    // unchanged, and certificatePdfPath still places the PDF in the current folder.
    const QString log = logPath.contains(u'/') ? base + u'/' + logPath : logPath;
    // The fixed time supplies the name's suffix: year-month-day, then hours_minutes_seconds, each
    // zero-padded.
    const QDateTime when(QDate(2025, 1, 5), QTime(9, 7, 3));
    QCOMPARE(certificatePdfPath(kSenQForm, log, serial, when), base + u'/' + senQ);
    QCOMPARE(certificatePdfPath(kZeroCheckForm, log, serial, when), base + u'/' + zero);
}

void TstCertificates::pdfPlacedBesideTheLog_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<QString>("before");  // at the PDF's name: "", "file", "folder", "link"
    QTest::addColumn<QByteArray>("converter");
    QTest::addColumn<bool>("folderAppears");  // the converter makes a folder at the name
    QTest::addColumn<QStringList>("boxes");   // boxes shown, in order ("open": the PDF opened)
    QTest::addColumn<QByteArray>("after");    // the file at the name afterwards
    const QByteArray fresh = "%PDF-1.4 stand-in\n";
    const QByteArray old = "%PDF-1.4 old";
    const QStringList opened{"open"};
    const QStringList busy{kCertificateFileOpenText};
    for (bool senQ : {true, false}) {
        const char *name = senQ ? "SEN-Q" : "zero";
        const QStringList failed{exportFailedText(senQ)};
        QTest::addRow("%s: new", name) << senQ << "" << kWritesPdf << false << opened << fresh;
        QTest::addRow("%s: an old PDF replaced", name)
            << senQ << "file" << kWritesPdf << false << opened << fresh;
        QTest::addRow("%s: an old PDF kept when the conversion fails", name)
            << senQ << "file" << kFails << false << failed << old;
        // A folder already at the name is refused with the file-open box before anything is
        // converted, and no PDF is written inside it.
        QTest::addRow("%s: a folder at the name", name)
            << senQ << "folder" << kWritesPdf << false << busy << QByteArray();
        // Afterwards, reading through the link still gives "outside", so the link's target was
        // neither written nor replaced.
        QTest::addRow("%s: a link at the name", name)
            << senQ << "link" << kWritesPdf << false << busy << QByteArray("outside");
        // The script creates a folder at the name before doing its own work, so the name is taken
        // only after the first check; the same busy box follows and the folder stays.
        QTest::addRow("%s: a folder takes the name meanwhile", name)
            << senQ << "" << kWritesPdf << true << busy << QByteArray();
    }
}

void TstCertificates::pdfPlacedBesideTheLog() {
    QFETCH(bool, senQ);
    QFETCH(QString, before);
    QFETCH(QByteArray, converter);
    QFETCH(bool, folderAppears);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, after);
    const QString pdf = bench_->pdfPath(formOf(senQ));
    // mkdir runs before the behaviour, so the folder is already there when the PDF would be put in
    // place.
    useStandIn(folderAppears ? "mkdir '" + pdf.toUtf8() + "'; " + converter : converter);
    const QString outside = converter_->filePath(QStringLiteral("outside.pdf"));
    QVERIFY(writeFile(outside, "outside"));
    if (before == QLatin1String("file")) {
        QVERIFY(writeFile(pdf, "%PDF-1.4 old"));
    } else if (before == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(pdf));
    } else if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(outside, pdf));
    }
    for (const QString &box : boxes) {
        if (box == QLatin1String("open")) {
            bench_->prompts().expectOpenDocument(true, pdf);
        } else {
            // The file-open box is answered Ok and any other box is answered No, which turns down
            // the offered workbook.
            bench_->prompts().expectMessage(
                box == kCertificateFileOpenText ? Answer::Ok : Answer::No, box);
        }
    }
    make(senQ);

    QCOMPARE(test::fileBytes(pdf), after);
    QCOMPARE(QFileInfo(pdf).isDir(), before == QLatin1String("folder") || folderAppears);
    QCOMPARE(QFileInfo(pdf).isSymLink(), before == QLatin1String("link"));
    QCOMPARE(test::fileBytes(outside), QByteArray("outside"));
    // A folder or link at the name is seen before any conversion starts.
    QCOMPARE(converterRan(), before != QLatin1String("folder") && before != QLatin1String("link"));
    // Nothing else is left in the log's folder.
    QStringList left = QDir(bench_->logFolder).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QFileInfo(pdf).fileName());
    left.removeAll(QFileInfo(bench_->bench.logPath).fileName());
    QCOMPARE(left.filter(QStringLiteral(".pdf")), QStringList());
    QVERIFY(!link::refreshPaused());
    QVERIFY(temp_.certificateFolders().isEmpty());
}

// ---- Failure paths ----

void TstCertificates::exportFailure_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<QByteArray>("converter");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("logFolderGone");  // the log's folder was removed meanwhile
    for (bool senQ : {true, false}) {
        const char *name = senQ ? "SEN-Q" : "zero";
        QTest::addRow("%s: exits 0 without a PDF, Yes", name)
            << senQ << kWritesNothing << true << false;
        QTest::addRow("%s: exits 0 without a PDF, No", name)
            << senQ << kWritesNothing << false << false;
        QTest::addRow("%s: exits 1, Yes", name) << senQ << kFails << true << false;
        QTest::addRow("%s: hangs past the limit, No", name) << senQ << kHangs << false << false;
    }
    QTest::newRow("SEN-Q: hangs past the limit, Yes") << true << kHangs << true << false;
    QTest::newRow("zero: the PDF has no folder to go to, No")
        << false << kWritesPdf << false << true;
}

void TstCertificates::exportFailure() {
    QFETCH(bool, senQ);
    QFETCH(QByteArray, converter);
    QFETCH(bool, yes);
    QFETCH(bool, logFolderGone);
    useStandIn(converter);
    // A one-second limit, so kHangs, with its 30-second sleep, is stopped long before the sleep
    // ends.
    platform::setOfficeTimeoutMs(1000);
    const QString gone = bench_->logFolder + QStringLiteral("/gone");
    if (logFolderGone) {
        // Points the log into a folder that does not exist; the certificate must not create that
        // folder just to put the PDF there.
        shared::flags().VerifyLogFilename = gone + QStringLiteral("/log.txt");
    }
    bench_->prompts().expectMessage(yes ? Answer::Yes : Answer::No, exportFailedText(senQ));
    if (yes) {
        // Yes opens the kept workbook, which lies under the system temporary folder.
        bench_->prompts().expectOpenDocument(true, QDir::tempPath());
    }
    make(senQ);

    QVERIFY(!QFileInfo::exists(bench_->pdfPath(formOf(senQ))));
    QVERIFY(!QFileInfo::exists(gone));
    if (converter == kHangs) {
        const qint64 child = test::fileBytes(converter_->filePath("child")).trimmed().toLongLong();
        QVERIFY(child > 0);
        // The child of a hung script has to be ended as well, not only the script itself.
        QVERIFY(test::waitUntilGone(child));
    }
    // Yes: the workbook is the filled sheet without its protection, and the
    // closing steps are left out.
    QCOMPARE(link::refreshPaused(), yes);
    const QStringList kept = temp_.certificateFolders();
    QCOMPARE(kept.size(), yes ? 1 : 0);
    if (yes) {
        // The text of the last request is the opened workbook's path, and its file name is the
        // PDF's base name with .fods.
        const QString book = bench_->prompts().requests.last().text;
        const QString name = QFileInfo(bench_->pdfPath(formOf(senQ))).completeBaseName();
        QCOMPARE(QFileInfo(book).fileName(), name + QStringLiteral(".fods"));
        QVERIFY(book.contains(kept.first()));
        platform::OdsDocument doc;
        QVERIFY(doc.load(book).ok());
        const QString sheet = formOf(senQ).sheet;
        QVERIFY(!doc.isProtected(sheet));
        QCOMPARE(doc.cellText(sheet, senQ ? "F13" : "C13"), kSerial);
        // A Yes keeps the workbook, so the test removes its folder itself.
        QVERIFY(QDir(QFileInfo(book).absolutePath()).removeRecursively());
    }
}

void TstCertificates::nothingToConvertWith_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<bool>("onPath");  // a converter on the PATH that cannot be started
    for (bool senQ : {true, false}) {
        const char *name = senQ ? "SEN-Q" : "zero";
        QTest::addRow("%s: no soffice or libreoffice", name) << senQ << false;
        QTest::addRow("%s: soffice cannot be started", name) << senQ << true;
    }
}

void TstCertificates::nothingToConvertWith() {
    QFETCH(bool, senQ);
    QFETCH(bool, onPath);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is restored even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&oldPath] { qputenv("PATH", oldPath); });
    if (onPath) {
        // Found, but an interpreter that is not there.
        QVERIFY(writeFile(converter_->filePath("soffice"), "#!/nonexistent/sh\n"));
    } else {
        QVERIFY(QFile::remove(converter_->filePath("soffice")));
    }
    // PATH holds only the converter folder, so the only soffice that can be found is the one
    // written here.
    qputenv("PATH", converter_->path().toUtf8());
    // With no program set, the code searches PATH by name.
    platform::setOfficeProgram(QString());
    bench_->bench.fixture.clearSent();
    bench_->prompts().expectMessage(Answer::Ok, kOfficeMissingText);
    make(senQ);
    // The meter is still read first (R 034) before the missing converter is reported.
    QCOMPARE(bench_->bench.fixture.sent().value(0), QStringLiteral("R 034"));
    QVERIFY(!QFileInfo::exists(bench_->pdfPath(formOf(senQ))));
    QVERIFY(!link::refreshPaused());
    QVERIFY(temp_.certificateFolders().isEmpty());  // no workbook offered
}

void TstCertificates::templateThatCannotBeOpened_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<QString>("change");   // what is wrong with the template or the code
    QTest::addColumn<QString>("problem");  // the box's second line; "" for a certificate made
    for (bool senQ : {true, false}) {
        const char *name = senQ ? "SEN-Q" : "zero";
        const QString sheet = formOf(senQ).sheet;
        QTest::addRow("%s: missing", name) << senQ << "missing"
                                           << "not found";
        QTest::addRow("%s: not XML", name) << senQ << "garbage"
                                           << "not a spreadsheet";
        QTest::addRow("%s: cut short", name) << senQ << "truncated"
                                             << "not a spreadsheet";
        QTest::addRow("%s: XML, but no spreadsheet", name) << senQ << "xml"
                                                           << "not a spreadsheet";
        QTest::addRow("%s: the sheet renamed", name)
            << senQ << "sheet" << QStringLiteral("no sheet named \"%1\"").arg(sheet);
        QTest::addRow("%s: the first cell written merged", name)
            << senQ << "merged" << (senQ ? "cell F9 is merged" : "cell C9 is merged");
    }
    QTest::newRow("SEN-Q: wrong sheet password")
        << true << "Sheet"
        << "sheet \"SEN-Q certificate\" is protected: the password does not match the key";
    QTest::newRow("SEN-Q: no sheet password")
        << true << ""
        << "sheet \"SEN-Q certificate\" is protected: no password given";
    QTest::newRow("zero: an unprotected sheet takes any password") << false << "Sheet"
                                                                   << "";
}

void TstCertificates::templateThatCannotBeOpened() {
    QFETCH(bool, senQ);
    QFETCH(QString, change);
    QFETCH(QString, problem);
    const bool made = problem.isEmpty();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CertificateForm &form = formOf(senQ);
    const QString path = folder.filePath(form.templateFile);
    // The source bytes are damaged and written into a private folder, so the template the other
    // tests use is left untouched.
    QByteArray bytes = test::fileBytes(test::kTemplateSources + u'/' + form.templateFile);
    if (change == QLatin1String("garbage")) {
        bytes = "PK\x03\x04 not a flat spreadsheet";
    } else if (change == QLatin1String("truncated")) {
        // Half the bytes, so the document ends partway through.
        bytes.truncate(bytes.size() / 2);
    } else if (change == QLatin1String("xml")) {
        bytes = "<?xml version=\"1.0\"?><office:document/>";
    } else if (change == QLatin1String("sheet")) {
        bytes.replace("table:name=\"" + QString(form.sheet).toUtf8() + '"',
                      "table:name=\"Sheet1\"");
    } else if (change == QLatin1String("merged")) {
        // The first cell the certificate writes becomes part of a merged area.
        const QByteArray cell = senQ ? "F9" : "C9";
        // The template puts a comment naming each written cell before that cell. The pattern finds
        // the table-cell element that follows F9's or C9's comment and turns it into
        // covered-table-cell, the ODF element for a cell hidden under a merged area.
        const QRegularExpression before(QStringLiteral("(<!-- %1:[^>]*-->\\s*<table:)table-cell ")
                                            .arg(QString::fromLatin1(cell)));
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(before));
        bytes = QString(text).replace(before, QStringLiteral("\\1covered-table-cell ")).toUtf8();
    } else if (change != QLatin1String("missing")) {
        // Any other change is the sheet password: the fourth access code written to the meter is
        // what the certificate tries on the sheet, and "" gives none.
        QVERIFY(bench_->bench.fixture.writeAccessCodes(
            test::MeterFixture::kFactoryCode, test::MeterFixture::kUserPassword,
            test::MeterFixture::kFieldServiceCode, change));
    }
    if (change != QLatin1String("missing")) {
        QVERIFY(writeFile(path, bytes));
    }
    // The certificate now reads its template from the damaged copy's folder.
    setCertificateTemplateFolder(folder.path());
    if (made) {
        bench_->prompts().expectOpenDocument(true, bench_->pdfPath(form));
    } else {
        // Any text is accepted here; the exact text is compared after make().
        bench_->prompts().expectMessage(Answer::Ok);
    }
    make(senQ);
    if (!made) {
        // The same first line for every fault, the fault on a line of its own.
        QCOMPARE(
            bench_->prompts().requests.last().text,
            QStringLiteral("Certificate template could not be opened: ") + path + u'\n' + problem);
    }
    // The template is checked before conversion, so the script runs and a PDF appears only when
    // the certificate is made.
    QCOMPARE(converterRan(), made);
    QCOMPARE(QFileInfo::exists(bench_->pdfPath(form)), made);
    QVERIFY(!link::refreshPaused());
    QVERIFY(temp_.certificateFolders().isEmpty());
}

// ---- The record ----

void TstCertificates::recordThatCannotBeUsed_data() {
    QTest::addColumn<bool>("senQ");
    QTest::addColumn<QString>("log");  // "incomplete", "unreadable", "folder"
    QTest::addColumn<QString>("box");  // %1: the log's path
    const QString incomplete = QStringLiteral(
        "The last record of this meter in the verification log is incomplete; no certificate "
        "was made.\n%1");
    const QString unread = QStringLiteral("Verification log could not be read: %1");
    for (bool senQ : {true, false}) {
        const char *name = senQ ? "SEN-Q" : "zero";
        QTest::addRow("%s: the meter's last record cut to 8 fields", name)
            << senQ << "incomplete" << incomplete;
        QTest::addRow("%s: a log that cannot be read", name) << senQ << "unreadable" << unread;
        QTest::addRow("%s: a folder at the log's path", name) << senQ << "folder" << unread;
    }
}

void TstCertificates::recordThatCannotBeUsed() {
    QFETCH(bool, senQ);
    QFETCH(QString, log);
    QFETCH(QString, box);
    const QString path = bench_->bench.logPath;
    const QString kind = senQ ? Kind::SenQCheck : Kind::ZeroInPipeCheck;
    VerifyRecord complete =
        test::CertificateBench::record(kSerial, kind, "March 01 2024", "10:11:12");
    complete.passFail = senQ ? "SEN-Q CHK PASS" : "ZRO CHK PASS ";
    complete.performedBy = "Ann";
    complete.tag = "FT-101";
    complete.comments = "whole";
    if (log == QLatin1String("folder")) {
        // A folder at the log's path cannot be read as a file and gives the same box as an
        // unreadable log.
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(bench_->append(complete));
    }
    if (log == QLatin1String("incomplete")) {
        // The meter's last record lost its last four fields; another meter's
        // whole record follows it.
        VerifyRecord cut = complete;
        cut.date = "March 02 2024";
        // recordLine joins the twelve fields with tabs; keeping the first 8 drops the last four.
        const QStringList fields = recordLine(cut).split(u'\t');
        QVERIFY(AppendVerifyLogRecord(fields.mid(0, 8).join(u'\t'), kZeroHeaderName));
        // A whole record of another meter follows, so the cut record is still this meter's last
        // one.
        cut.serial = "B20";
        QVERIFY(bench_->append(cut));
    } else if (log == QLatin1String("unreadable")) {
        // With no permissions at all, the log cannot be opened for reading.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    const QByteArray before = test::fileBytes(path);
    bench_->bench.fixture.clearSent();
    bench_->prompts().expectMessage(Answer::Ok);
    {
        const test::WithoutFileOverride asUser;
        make(senQ);
    }
    QCOMPARE(bench_->prompts().requests.last().text, box.arg(path));
    // Nothing is filled or converted, the meter is not asked further.
    QCOMPARE(bench_->bench.fixture.sent(), QStringList{"R 034"});
    QVERIFY(!converterRan());
    QVERIFY(!QFileInfo::exists(bench_->pdfPath(formOf(senQ))));
    QVERIFY(!link::refreshPaused());
    // The log is left exactly as it was; the certificate does not rewrite it.
    QCOMPARE(test::fileBytes(path), before);
}

void TstCertificates::checkAfterATornRecord() {
    // An earlier check of the meter, then a record torn off before its line end.
    VerifyRecord earlier =
        test::CertificateBench::record(kSerial, Kind::ZeroInPipeCheck, "March 01 2024", "10:11:12");
    earlier.passFail = "ZRO CHK FAIL ";
    QVERIFY(bench_->append(earlier));
    {
        QFile f(bench_->bench.logPath);
        QVERIFY(f.open(QIODevice::Append));
        // Written through ScrambleText and with no line end, so the next record has to begin its
        // own line.
        f.write(
            shared::ScrambleText("A17\tMarch 02 2024\t11:12:13\tZERO IN-PIPE CHK\t0.1").toUtf8());
    }
    const QByteArray before = test::fileBytes(bench_->bench.logPath);
    test::ZeroCheckRecorder view;
    ZeroCheckCore core(view);
    core.load();
    bench_->prompts().expectMessage(Answer::Ok, kCheckPrompt);
    // Answering Ok starts the check, and the core is idle again by the time startOrStop returns.
    core.startOrStop();
    QVERIFY(core.ZeroCheckIdle());

    // The torn line is kept as it was; the check is a line of its own.
    QVERIFY(test::fileBytes(bench_->bench.logPath).startsWith(before));
    const QStringList records = bench_->bench.records();
    // The earlier check, the torn record and the new check.
    QCOMPARE(records.size(), 3);
    const QString check = records.last();
    // Eleven tabs means all twelve fields.
    QCOMPARE(check.count(u'\t'), 11);
    QCOMPARE(check.section(u'\t', 0, 3),
             QStringLiteral("A17\tJanuary 05 2025\t09:07:03\tZERO IN-PIPE CHK"));

    // The viewer shows it as a row of its own, under the torn one.
    showVerifyLog();
    QPointer<VerifyLogWindow> viewer = verifyLogViewer();
    QVERIFY(viewer != nullptr);
    // The viewer fills its text after it opens, so the test waits up to 60 s for six line ends,
    // which makes seven rows.
    QVERIFY(test::waitFor([&viewer] { return viewer->Text_log->toPlainText().count(u'\n') == 6; },
                          60000));
    const QStringList rows = viewer->Text_log->toPlainText().split(u'\n');
    viewer->close();
    QCOMPARE(rows.size(), 7);  // header, two empty rows, three records, the end of the last
    QVERIFY(rows.at(4).startsWith(
        QStringLiteral("A17      March 02 2024    11:12:13  ZERO IN-PIPE CHK  0.1 ")));
    QVERIFY(rows.at(5).startsWith(
        QStringLiteral("A17      January 05 2025  09:07:03  ZERO IN-PIPE CHK  ") +
        shared::GetTabField(check, 5)));

    // The certificate is the check's.
    const auto doc = makeFromLog(false, {}, true);
    QVERIFY(doc != nullptr);
    // Fields 5, 6, 7 and 9 of the new check end up in C21, C19, C23 and C25.
    QCOMPARE(doc->cellText(kZeroSheet, "C9"), QStringLiteral("January 05 2025"));
    QCOMPARE(doc->cellText(kZeroSheet, "E9"), QStringLiteral("09:07:03"));
    QCOMPARE(doc->cellText(kZeroSheet, "C21"), shared::GetTabField(check, 5));
    QCOMPARE(doc->cellText(kZeroSheet, "C19"), shared::GetTabField(check, 6));
    QCOMPARE(doc->cellText(kZeroSheet, "C23"), shared::GetTabField(check, 7));
    QCOMPARE(doc->cellText(kZeroSheet, "C25"), shared::GetTabField(check, 9));
}

void TstCertificates::desktopWithoutViewer() {
    const QString pdf = bench_->pdfPath(kZeroCheckForm);
    // The PDF does not open, so a box naming the saved PDF follows.
    bench_->prompts().expectOpenDocument(false, pdf);
    bench_->prompts().expectMessage(Answer::Ok, certificateSavedText(pdf));
    Make_Zero_Check_Certificate();
    QVERIFY(QFileInfo(pdf).isFile());
    QVERIFY(!link::refreshPaused());
}

void TstCertificates::programEndDuringTheConversion() {
    useStandIn(kHangs);
    // The exit begins 300 ms in, while the script sleeps its 30 seconds.
    platform::ClockTimer::singleShot(300, this, [] { link::BeginExit(); });
    test::Stopwatch clock;
    clock.start();
    Make_SEN_Q_Certificate();  // no box: the program is ending
    // Well under the 30-second sleep, so the conversion was cut short rather than waited out, and
    // no box is shown.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    const qint64 child = test::fileBytes(converter_->filePath("child")).trimmed().toLongLong();
    QVERIFY(child > 0);
    // The sleeping child has to be ended too.
    QVERIFY(test::waitUntilGone(child));
    QVERIFY(!QFileInfo::exists(bench_->pdfPath(kSenQForm)));
    QVERIFY(temp_.certificateFolders().isEmpty());
}

void TstCertificates::oneCertificateAtATime() {
    // Every start of the script adds a line to dir/runs.
    useStandIn("echo run >> \"$dir/runs\"; " + kSlowPdf);
    bool nestedReturned = false;
    bool runningMeanwhile = false;
    // At 200 ms the first conversion is still inside its 0.4 s sleep; both nested calls return
    // without doing anything.
    platform::ClockTimer::singleShot(200, this, [&] {
        runningMeanwhile = certificateRunning();
        Make_SEN_Q_Certificate();  // ignored
        Make_Zero_Check_Certificate();
        nestedReturned = true;
    });
    bench_->prompts().expectOpenDocument(true, bench_->pdfPath(kZeroCheckForm));
    Make_Zero_Check_Certificate();
    QVERIFY(runningMeanwhile && nestedReturned);
    // Only one conversion ran.
    QCOMPARE(test::fileBytes(converter_->filePath("runs")), QByteArray("run\n"));
    // R 034 was sent once, so the nested calls did not even read the meter.
    QCOMPARE(bench_->bench.fixture.sent().count(QStringLiteral("R 034")), 1);
    QVERIFY(!QFileInfo::exists(bench_->pdfPath(kSenQForm)));
}

// ---- The windows ----

void TstCertificates::viewCertificateButtons() {
    useStandIn(kSlowPdf);
    installCertificateHooks();
    // Removes the hooks and the registered windows even when a check fails early.
    const auto unhook = qScopeGuard([] {
        setSenQCertificateHook({});
        setZeroCheckCertificateHook({});
        for (const QString &name : {WindowNames::SenQ, WindowNames::ZeroCheck}) {
            ui::windows().unregisterWindow(name);
        }
    });
    ui::windows().registerLoadedWindow<SenQWindow>(WindowNames::SenQ);
    ui::windows().registerLoadedWindow<ZeroCheckWindow>(WindowNames::ZeroCheck);
    // The SEN-Q log setting points at the bench's log, so both windows work from the same file.
    shared::settings::verifyLogFileForSenQ().write(bench_->bench.logPath);
    mainwindow::OpenNextForm(mainwindow::RouteCode::SenQ);
    mainwindow::OpenNextForm(mainwindow::RouteCode::ZeroCheck);
    QPointer<SenQWindow> senQ = qobject_cast<SenQWindow *>(ui::windows().loaded(WindowNames::SenQ));
    QPointer<ZeroCheckWindow> zero =
        qobject_cast<ZeroCheckWindow *>(ui::windows().loaded(WindowNames::ZeroCheck));
    QVERIFY(senQ != nullptr && zero != nullptr);

    bench_->prompts().expectOpenDocument(true, bench_->pdfPath(kSenQForm));
    senQ->Check_view_sen_q_cert->press();
    QVERIFY(QFileInfo(bench_->pdfPath(kSenQForm)).isFile());

    // Closed during the conversion, the window waits for the certificate's end.
    bool aliveWhileRunning = false;
    // At 150 ms the slow conversion is still running when the window is closed.
    platform::ClockTimer::singleShot(150, this, [&] {
        zero->close();
        // A non-null pointer after close() means the window has not been deleted yet.
        aliveWhileRunning = zero != nullptr && !zero->isVisible() && certificateRunning();
    });
    bench_->prompts().expectOpenDocument(true, bench_->pdfPath(kZeroCheckForm));
    zero->Check_certificate->press();
    QVERIFY(aliveWhileRunning);
    QVERIFY(QFileInfo(bench_->pdfPath(kZeroCheckForm)).isFile());
    QVERIFY(zero != nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // back in the main loop
    // Deletion waited for the certificate to end; processing deferred deletes destroys the window
    // now, and the QPointer becomes null.
    QVERIFY(zero == nullptr);
    // The registry no longer lists the window once it is destroyed.
    QVERIFY(ui::windows().loaded(WindowNames::ZeroCheck) == nullptr);
}

QTEST_MAIN(TstCertificates)
#include "tst_certificates.moc"
