#pragma once
// The two certificates, without widgets: the SEN-Q certificate (the last
// logged SEN-Q check of the connected meter with its live SEN-Q values,
// curve 1 and pipe size) and the zero verification certificate (the last
// logged zero check). Each fills its spreadsheet template, which sits beside
// the program and is only ever read, has LibreOffice turn the sheet's range
// into a PDF in the verification log's folder and has the desktop open it.
//
// A certificate is made only from what can be trusted: a log that cannot be
// read, a last record of the meter with fewer than its twelve fields, a
// value of the meter's that came without a number (or not at all), or a
// damaged template stops it with a box before anything is converted.
//
// Run by the windows' "View Certificate" buttons through the certificate
// hooks (installCertificateHooks). Both wait for the meter and for the
// conversion while pumping events; a certificate asked for while one is
// being made is ignored.

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include "link/Protocol.h"

namespace kestiva::verify {

// ---- The templates ----

struct CertificateForm {
    QLatin1String templateFile;  // in certificateTemplateFolder()
    QLatin1String sheet;
    QLatin1String range;   // what the PDF shows
    QLatin1String pdfTag;  // between the serial and the date in the PDF's name
};

inline constexpr CertificateForm kSenQForm{QLatin1String("sen_q_certificate_template.fods"),
                                           QLatin1String("SEN-Q certificate"),
                                           QLatin1String("A1:K51"), QLatin1String("_SEN-Q_Cert_")};
inline constexpr CertificateForm kZeroCheckForm{
    QLatin1String("zero_check_certificate_template.fods"),
    QLatin1String("Zero NUL-TRACE certificate"), QLatin1String("A1:H39"),
    QLatin1String("_Zero_Check_Cert_")};

// The folder the templates are read from: the program's own folder, unless
// a test pointed it elsewhere (empty: the program's folder again).
QString certificateTemplateFolder();
void setCertificateTemplateFolder(const QString &folder);

// The cells of the SEN-Q sheet.
namespace SenQCell {
inline constexpr QLatin1String RecordTime("F9");  // the record's date and time, or "----"
inline constexpr QLatin1String Model("F11");      // "R 23" from its sixth character
inline constexpr QLatin1String Serial("F13");
inline constexpr QLatin1String Reference("J11");  // "R 232", "0.00"
inline constexpr QLatin1String Deviation("J13");  // "R 239", "0.00" and "%"
inline constexpr QLatin1String Verdict("J9");     // against the limit of "R 270"
inline constexpr QLatin1String Tag("F15");
inline constexpr QLatin1String PerformedBy("F17");
inline constexpr QLatin1String Comments("F19");
inline constexpr QLatin1String PipeArea("F47");
inline constexpr QLatin1String PipeId("B47");
inline constexpr int kCurvePoints = 20;
// Point 1 to 20 of curve 1: its sensor voltage in F23 to F42, its flow in H23 to H42.
QString curveVoltage(int point);
QString curveFlow(int point);
}  // namespace SenQCell

// The cells of the zero verification sheet.
namespace ZeroCell {
inline constexpr QLatin1String Date("C9");
inline constexpr QLatin1String Time("E9");
inline constexpr QLatin1String Model("C11");
inline constexpr QLatin1String Serial("C13");
inline constexpr QLatin1String Method("C15");
inline constexpr QLatin1String Reference("C19");
inline constexpr QLatin1String Signal("C21");
inline constexpr QLatin1String Deviation("C23");
inline constexpr QLatin1String Verdict("C17");  // left as the template has it without a verdict
inline constexpr QLatin1String Temperature("C25");
inline constexpr QLatin1String PerformedBy("C29");
inline constexpr QLatin1String Tag("C27");
inline constexpr QLatin1String Comments("C31");
}  // namespace ZeroCell

// Every cell each certificate writes, in the order of writing.
QStringList senQCertificateCells();
QStringList zeroCheckCertificateCells();

// ---- The values ----

// "PASS" when the deviation lies strictly below the limit either way, else "FAIL".
QString senQCertificateVerdict(double deviation, double limit);
// "Pipe Area: " and the area ("00.0000"), a blank and the area unit.
QString pipeAreaText(double area, const QString &areaUnit);
// "Pipe ID: " and the diameter of a circle of that area: in inches ("00.000"
// and " in") for "Ft^2", in millimetres (" mm") for any other unit.
QString pipeIdText(double area, const QString &areaUnit);
// C15: the method of a zero check record by its TYPE field.
QString zeroCheckMethodText(const QString &typeField);
inline const QString kInSituMethod = QStringLiteral("Insitu using a Field Baseline");
inline const QString kOutOfPipeMethod = QStringLiteral("Out of Pipe Using the Factory Baseline");

// The serial as it goes into a file name: "/", "\", control characters and a
// leading "." become "_", so the name stays one name inside its folder.
QString certificateFileSerial(const QString &serial);
// The PDF: the folder the log file is in, the serial (as above), the form's
// tag, the date "yyyy-MM-dd", "_", the time "HH_mm_ss" and ".pdf".
QString certificatePdfPath(const CertificateForm &form, const QString &logPath,
                           const QString &serial, const QDateTime &when);

// ---- The procedures ----

// The SEN-Q certificate ("View Certificate" of the SEN-Q window).
void Make_SEN_Q_Certificate();
// The zero verification certificate ("View Certificate" of the zero window).
void Make_Zero_Check_Certificate();
// Installs both on the windows' certificate hooks.
void installCertificateHooks();
// A certificate is being made (its waits pump events).
bool certificateRunning();

// ---- Texts ----
inline const QString kOfficeMissingText = QStringLiteral(
    "LibreOffice is not installed, so the PDF certificate cannot be made. Install "
    "LibreOffice (Debian package libreoffice-calc-nogui) and try again.");
inline const QString kCertificateFileOpenText =
    QStringLiteral("Certificate file is currently open, please close to overwrite it.");
inline const QString kSenQExportFailedText = QStringLiteral(
    "An error in creating the PDF has been detected, Would you like to see the Excel Version?");
inline const QString kZeroExportFailedText =
    QStringLiteral("Error Detected in trying to created PDF, Do you want to view as Excel?");
// "Certificate template could not be opened: <path>" and, on a line of its
// own, the problem ("not found", "not a spreadsheet", "cell C9 is merged").
QString templateNotOpenedText(const QString &path, const QString &problem);
// "The last record of this meter in the verification log is incomplete; no
// certificate was made." and, on a line of its own, the log's path.
QString incompleteRecordText(const QString &path);
// A value the SEN-Q certificate takes from the meter that came without a
// number: "The meter gave no number for parameter <prm> (it answered
// "<what it said>"); no certificate was made.", or for no reply "The meter
// did not answer the read of parameter <prm>; no certificate was made."
QString valueNotGivenText(int prm, const link::ReplyValue &value);
// "Certificate saved as: <path>" (the desktop did not open the PDF)
QString certificateSavedText(const QString &path);
// "Certificate workbook saved as: <path>" (the desktop did not open the workbook)
QString workbookSavedText(const QString &path);
// "Certificate workbook could not be written: <path>"
QString workbookNotWrittenText(const QString &path);

}  // namespace kestiva::verify
