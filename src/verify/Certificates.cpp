#include "verify/Certificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <optional>

#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/OdsDocument.h"
#include "platform/OfficeRunner.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "shared/TextHelpers.h"
#include "verify/VerifyCommon.h"
#include "verify/VerifyLog.h"

namespace kestiva::verify {

namespace {

// The kind text the SEN-Q certificate searches the log for (the TYPE field
// without its trailing blanks).
const QString kSenQSearchKind = QStringLiteral("SEN-Q CHECK");
const QString kNoRecordTime = QStringLiteral("----");
// How often a running conversion looks whether the program is ending.
constexpr int kExitWatchMs = 100;

QString &templateFolderOverride() {
    static QString folder;
    return folder;
}

bool &running() {
    static bool on = false;
    return on;
}

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// A read with the number as the meter echoes it ("R 23", "R 60").
QString readPlain(int prm) {
    QString reply;
    link::MeterTransaction(link::readRequest(prm, link::Digits::Plain), reply);
    return reply;
}

// A value the certificate takes from the meter: its number, or none after
// the box that says the meter did not give it (no certificate is made from
// a value the meter never gave). The certificate's reads are not a
// procedure's: they mark no run.
std::optional<double> meterNumber(int prm, link::Digits digits = link::Digits::Three) {
    QString reply;
    const bool answered = link::MeterTransaction(link::readRequest(prm, digits), reply);
    const link::ReplyValue value = link::ReplyValue::ofParam(answered, reply, prm);
    if (!value.isNumber()) {
        platform::messageBox(valueNotGivenText(prm, value));
    }
    return value.toNumber();
}

// A plain file: a regular file that is not a link, the one thing a
// certificate ever removes.
bool removablePlainFile(const QString &path) {
    return isPlainFile(path) && !QFileInfo(path).isSymLink();
}

bool somethingAt(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// What becomes of a converted PDF on its way to the log's folder.
enum class Placing { Placed, Occupied, Failed };

// Copies the PDF into the target's folder under a name of its own, then,
// only now, removes a plain file at the target and renames the copy to it:
// the target is either the old file or the whole new one.
Placing placePdf(const QString &pdf, const QString &target) {
    const QFileInfo info(target);
    QString part;
    for (int attempt = 0; attempt < 8 && part.isEmpty(); ++attempt) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                             QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate());
        if (!somethingAt(name) && QFile::copy(pdf, name)) {
            part = name;
        }
    }
    if (part.isEmpty()) {
        return Placing::Failed;
    }
    auto dropPart = qScopeGuard([&part] { QFile::remove(part); });
    if (somethingAt(target) && (!removablePlainFile(target) || !QFile::remove(target))) {
        return Placing::Occupied;
    }
    if (!QFile::rename(part, target)) {
        return Placing::Failed;
    }
    dropPart.dismiss();
    return Placing::Placed;
}

// The conversion, stopped when the program's exit begins meanwhile.
platform::OfficeResult convertUnlessExiting(const QString &copy, const QString &outDir) {
    platform::ClockTimer watch;
    watch.setInterval(kExitWatchMs);
    QObject::connect(&watch, &platform::ClockTimer::timeout, [] {
        if (link::exitStarted()) {
            platform::stopOffice();
        }
    });
    watch.start();
    return platform::convertToPdf(copy, outDir);
}

// One certificate being made: the template read into memory (the file on
// disk is never written), the cells written into it, the PDF.
class CertificateRun {
public:
    CertificateRun(const CertificateForm &form, const QString &exportFailedText)
        : form_(form),
          exportFailedText_(exportFailedText),
          templatePath_(QDir(certificateTemplateFolder()).filePath(form.templateFile)) {}

    // The converter and the template with its sheet, unlocked by the sheet
    // password. False, after saying why, when one of them is missing.
    bool open() {
        if (platform::officeProgram().isEmpty()) {
            platform::messageBox(kOfficeMissingText);
            return false;
        }
        platform::OdsResult opened = doc_.load(templatePath_);
        if (opened.ok()) {  // a missing sheet is told as such
            opened =
                doc_.checkPassword(form_.sheet, platform::accessCodes().certificateSheetPassword);
        }
        if (!opened.ok()) {
            platform::messageBox(templateNotOpenedText(templatePath_, opened.problem));
            return false;
        }
        return true;
    }

    // A cell's text; a template that refuses it (a merged cell) stops the
    // certificate.
    void write(const QString &cell, const QString &text) {
        if (fault_.ok()) {
            fault_ = doc_.setCellText(form_.sheet, cell, text);
        }
    }

    // The PDF of the filled sheet into the log's folder, opened.
    void exportPdf(const QString &serial) {
        platform::OdsResult ready = fault_;
        if (ready.ok()) {
            ready = doc_.setPrintRange(form_.sheet, form_.range);
        }
        if (ready.ok()) {
            ready = doc_.keepOnlySheet(form_.sheet);
        }
        if (!ready.ok()) {
            platform::messageBox(templateNotOpenedText(templatePath_, ready.problem));
            return;
        }
        const QString pdf =
            certificatePdfPath(form_, shared::flags().VerifyLogFilename, serial, recordClock());
        base_ = QFileInfo(pdf).completeBaseName();
        if (somethingAt(pdf) && !removablePlainFile(pdf)) {
            platform::messageBox(kCertificateFileOpenText);
            return;
        }
        if (link::exitStarted()) {
            return;  // the program ends: no office is started
        }
        // The copy the office converts keeps the sheet's protection.
        const QTemporaryDir work(QDir::tempPath() + QStringLiteral("/kestiva-certificate-XXXXXX"));
        const QString copy = work.filePath(base_ + QStringLiteral(".fods"));
        if (!work.isValid() || !doc_.saveCopy(copy).ok()) {
            exportFailed();
            return;
        }
        const platform::OfficeResult converted = convertUnlessExiting(copy, work.path());
        if (link::exitStarted()) {
            return;
        }
        if (converted.status == platform::OfficeStatus::NotInstalled) {
            platform::messageBox(kOfficeMissingText);
            return;
        }
        if (!converted.ok()) {
            exportFailed();
            return;
        }
        switch (placePdf(converted.pdfPath, pdf)) {
            case Placing::Placed:
                break;
            case Placing::Occupied:
                platform::messageBox(kCertificateFileOpenText);
                return;
            case Placing::Failed:
                exportFailed();
                return;
        }
        if (!platform::openDocument(pdf)) {
            platform::messageBox(certificateSavedText(native(pdf)));
        }
    }

    // The user chose to see the workbook: the closing steps are left out.
    bool keptOpen() const { return keptOpen_; }

private:
    // The export failed: the filled sheet, unprotected, in the user's
    // temporary folder, opened when the user wants to see it.
    void exportFailed() {
        if (platform::messageBox(exportFailedText_, platform::Buttons::YesNo) !=
            platform::Answer::Yes) {
            return;
        }
        keptOpen_ = true;
        QTemporaryDir keep(QDir::tempPath() + QStringLiteral("/kestiva-certificate-XXXXXX"));
        keep.setAutoRemove(false);
        const QString book = keep.filePath(base_ + QStringLiteral(".fods"));
        (void)doc_.unprotect(form_.sheet, platform::accessCodes().certificateSheetPassword);
        if (!keep.isValid() || !doc_.saveCopy(book).ok()) {
            platform::messageBox(workbookNotWrittenText(native(book)));
            return;
        }
        if (!platform::openDocument(book)) {
            platform::messageBox(workbookSavedText(native(book)));
        }
    }

    const CertificateForm form_;
    const QString exportFailedText_;
    const QString templatePath_;
    platform::OdsDocument doc_;
    QString base_;               // the PDF's name without ".pdf"
    platform::OdsResult fault_;  // the first cell the template refused
    bool keptOpen_ = false;
};

// The meter's last record of the kinds (empty when there is none), or
// nothing after a box: a log that cannot be read, or a last record cut
// short, makes no certificate.
std::optional<QString> certificateRecord(const QString &serial, const QStringList &kinds) {
    const QString log = shared::flags().VerifyLogFilename;
    LogLines::Status status = LogLines::Status::Missing;
    const QString record = FindLastVerifyRecord(serial, kinds, &status);
    if (status == LogLines::Status::Unreadable || status == LogLines::Status::NotAFile) {
        platform::messageBox(notReadText(native(log)));
        return std::nullopt;
    }
    if (!record.isEmpty() && !isWholeRecord(record)) {
        platform::messageBox(incompleteRecordText(native(log)));
        return std::nullopt;
    }
    return record;
}

// Fills the cells; false when it stopped after a box (nothing is converted).
using CertificateFill =
    std::function<bool(const QString &serial, const QString &record, CertificateRun &run)>;

// The steps both certificates share: the serial, the converter and the
// template, the record of the kinds, the cells (fill), the PDF, and at the
// end PauseRefresh cleared unless the user chose to see the workbook.
void makeCertificate(const CertificateForm &form, const QStringList &kinds,
                     const QString &exportFailedText, const CertificateFill &fill) {
    if (running() || platform::officeBusy()) {
        return;  // one certificate at a time
    }
    running() = true;
    const auto done = qScopeGuard([] { running() = false; });
    CertificateRun run(form, exportFailedText);
    QString serialReply;
    link::MeterTransaction(link::readRequest(34), serialReply);
    const QString serial = serialText(serialReply);
    if (run.open()) {
        if (const std::optional<QString> record = certificateRecord(serial, kinds)) {
            if (fill(serial, *record, run)) {
                run.exportPdf(serial);
            }
        }
    }
    if (!run.keptOpen()) {
        link::resumeRefresh();
    }
}

}  // namespace

QString certificateTemplateFolder() {
    if (!templateFolderOverride().isEmpty()) {
        return templateFolderOverride();
    }
    return QCoreApplication::applicationDirPath();
}

void setCertificateTemplateFolder(const QString &folder) {
    templateFolderOverride() = folder;
}

namespace SenQCell {

QString curveVoltage(int point) {
    return QStringLiteral("F%1").arg(22 + point);
}

QString curveFlow(int point) {
    return QStringLiteral("H%1").arg(22 + point);
}

}  // namespace SenQCell

QStringList senQCertificateCells() {
    using namespace SenQCell;
    QStringList cells{RecordTime, Model, Serial,      Reference, Deviation,
                      Verdict,    Tag,   PerformedBy, Comments};
    for (int point = 1; point <= kCurvePoints; ++point) {
        cells << curveVoltage(point) << curveFlow(point);
    }
    return cells << PipeArea << PipeId;
}

QStringList zeroCheckCertificateCells() {
    using namespace ZeroCell;
    return {Date,      Time,    Model,       Serial,      Method, Reference, Signal,
            Deviation, Verdict, Temperature, PerformedBy, Tag,    Comments};
}

QString senQCertificateVerdict(double deviation, double limit) {
    return std::fabs(deviation) < limit ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

QString pipeAreaText(double area, const QString &areaUnit) {
    return QStringLiteral("Pipe Area: ") + shared::formatNumber(area, QStringLiteral("00.0000")) +
           u' ' + areaUnit;
}

QString pipeIdText(double area, const QString &areaUnit) {
    const double diameter = std::sqrt(4 * area / 3.14159265);
    const bool inches = areaUnit == QLatin1String("Ft^2");
    return QStringLiteral("Pipe ID: ") +
           shared::formatNumber(diameter * (inches ? 12 : 1000), QStringLiteral("00.000")) +
           (inches ? QStringLiteral(" in") : QStringLiteral(" mm"));
}

QString zeroCheckMethodText(const QString &typeField) {
    return typeField.contains(Kind::ZeroInPipeCheck) ? kInSituMethod : kOutOfPipeMethod;
}

QString certificateFileSerial(const QString &serial) {
    QString name = serial;
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) {
            c = u'_';
        }
    }
    if (name.startsWith(u'.')) {
        name[0] = u'_';
    }
    return name;
}

QString certificatePdfPath(const CertificateForm &form, const QString &logPath,
                           const QString &serial, const QDateTime &when) {
    const QString folder =
        logPath.isEmpty() ? QDir::currentPath() : QFileInfo(logPath).absolutePath();
    return QDir(folder).filePath(certificateFileSerial(serial) + form.pdfTag +
                                 shared::formatDateTime(when, QStringLiteral("YYYY-MM-DD")) + u'_' +
                                 shared::formatDateTime(when, QStringLiteral("HH_MM_SS")) +
                                 QStringLiteral(".pdf"));
}

void Make_SEN_Q_Certificate() {
    makeCertificate(
        kSenQForm, {kSenQSearchKind}, kSenQExportFailedText,
        [](const QString &serial, const QString &record, CertificateRun &sheet) {
            using namespace SenQCell;
            const auto field = [&record](int n) { return shared::GetTabField(record, n); };
            sheet.write(RecordTime, record.isEmpty() ? kNoRecordTime : field(2) + u' ' + field(3));
            sheet.write(Model, link::replyFrom(readPlain(23), link::valueColumn(23)));
            sheet.write(Serial, serial);
            // The meter's values now, not those of the record.
            const std::optional<double> reference = meterNumber(232);
            if (!reference) {
                return false;
            }
            sheet.write(Reference, shared::formatNumber(*reference, QStringLiteral("0.00")));
            const std::optional<double> deviation = meterNumber(239);
            if (!deviation) {
                return false;
            }
            sheet.write(Deviation, shared::formatNumber(*deviation, QStringLiteral("0.00")) + u'%');
            const std::optional<double> limit = meterNumber(270);
            if (!limit) {
                return false;
            }
            sheet.write(Verdict, senQCertificateVerdict(*deviation, *limit));
            sheet.write(Tag, field(11));
            sheet.write(PerformedBy, field(10));
            sheet.write(Comments, field(12));
            for (int point = 1; point <= kCurvePoints; ++point) {
                const std::optional<double> volts =
                    meterNumber(58 + 2 * point, link::Digits::Plain);
                if (!volts) {
                    return false;
                }
                sheet.write(curveVoltage(point),
                            shared::formatNumber(*volts, QStringLiteral("0.00000")));
                const std::optional<double> flow = meterNumber(59 + 2 * point, link::Digits::Plain);
                if (!flow) {
                    return false;
                }
                sheet.write(curveFlow(point), shared::formatNumber(*flow, QStringLiteral("0.000")));
            }
            const std::optional<double> area = meterNumber(32);
            if (!area) {
                return false;
            }
            const QString unit = shared::areaUnitByCode();
            sheet.write(PipeArea, pipeAreaText(*area, unit));
            sheet.write(PipeId, pipeIdText(*area, unit));
            return true;
        });
}

void Make_Zero_Check_Certificate() {
    makeCertificate(
        kZeroCheckForm, {Kind::ZeroOutPipeCheck, Kind::ZeroInPipeCheck}, kZeroExportFailedText,
        [](const QString &serial, const QString &record, CertificateRun &sheet) {
            using namespace ZeroCell;
            const auto field = [&record](int n) { return shared::GetTabField(record, n); };
            sheet.write(Date, record.isEmpty() ? kNoRecordTime : field(2));
            sheet.write(Time, record.isEmpty() ? kNoRecordTime : field(3));
            sheet.write(Model, link::replyFrom(readPlain(23), link::valueColumn(23)));
            sheet.write(Serial, serial);
            sheet.write(Method, zeroCheckMethodText(field(4)));
            sheet.write(Reference, field(6));
            sheet.write(Signal, field(5));
            sheet.write(Deviation, field(7));
            const QString verdict = field(8);
            if (verdict.contains(QLatin1String("PASS"))) {
                sheet.write(Verdict, QStringLiteral("PASS"));
            } else if (verdict.contains(QLatin1String("FAIL"))) {
                sheet.write(Verdict, QStringLiteral("FAIL"));
            }
            sheet.write(Temperature, field(9));
            sheet.write(PerformedBy, field(10));
            sheet.write(Tag, field(11));
            sheet.write(Comments, field(12));
            return true;
        });
}

void installCertificateHooks() {
    setSenQCertificateHook(&Make_SEN_Q_Certificate);
    setZeroCheckCertificateHook(&Make_Zero_Check_Certificate);
}

bool certificateRunning() {
    return running();
}

QString templateNotOpenedText(const QString &path, const QString &problem) {
    return QStringLiteral("Certificate template could not be opened: ") + native(path) + u'\n' +
           problem;
}

QString incompleteRecordText(const QString &path) {
    return QStringLiteral(
               "The last record of this meter in the verification log is incomplete; no "
               "certificate was made.\n") +
           path;
}

QString valueNotGivenText(int prm, const link::ReplyValue &value) {
    if (!value.answered()) {
        return QStringLiteral(
                   "The meter did not answer the read of parameter %1; no certificate was made.")
            .arg(prm);
    }
    if (value.text().isEmpty()) {
        return QStringLiteral("The meter gave no value for parameter %1; no certificate was made.")
            .arg(prm);
    }
    return QStringLiteral(
               "The meter gave no number for parameter %1 (it answered \"%2\"); no certificate "
               "was made.")
        .arg(prm)
        .arg(value.text());
}

QString certificateSavedText(const QString &path) {
    return QStringLiteral("Certificate saved as: ") + path;
}

QString workbookSavedText(const QString &path) {
    return QStringLiteral("Certificate workbook saved as: ") + path;
}

QString workbookNotWrittenText(const QString &path) {
    return QStringLiteral("Certificate workbook could not be written: ") + path;
}

}  // namespace kestiva::verify
