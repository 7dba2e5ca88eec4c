#pragma once
// The certificate suites' fixture: the verification bench (the meter
// emulator, the log in the settings folder, the record clock at 2025-01-05
// 09:07:03), the templates read where they are kept, the meter's serial
// "A17", a temporary folder of the test's own as the user's temporary
// folder and cache (the office profile), and log records written by field.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/OdsDocument.h"
#include "verify/Certificates.h"
#include "verify/VerifyBench.h"
#include "verify/VerifyLog.h"

namespace kestiva::test {

inline const QString kTemplateSources = QStringLiteral(KESTIVA_TEMPLATE_DIR);
inline const QString kSerial = QStringLiteral("A17");
// The PDF's date and time at the bench's record clock.
inline const QString kStamp = QStringLiteral("2025-01-05_09_07_03");

// Points the user's temporary folder and cache into a folder of the test's
// own, for the whole test program (QDir::tempPath() and the office profile
// follow the environment). Made in initTestCase, before anything else.
class PrivateTemp {
public:
    PrivateTemp() {
        if (root_.isValid()) {
            QDir(root_.path()).mkpath(QStringLiteral("tmp"));
            qputenv("TMPDIR", (root_.path() + QStringLiteral("/tmp")).toUtf8());
            qputenv("XDG_CACHE_HOME", (root_.path() + QStringLiteral("/cache")).toUtf8());
        }
    }
    bool isValid() const { return root_.isValid(); }
    // The certificates' folders left in the temporary folder.
    QStringList certificateFolders() const {
        return QDir(root_.path() + QStringLiteral("/tmp"))
            .entryList({QStringLiteral("kestiva-certificate-*")}, QDir::Dirs | QDir::Hidden);
    }

private:
    QTemporaryDir root_;
};

class CertificateBench {
public:
    CertificateBench() {
        verify::setCertificateTemplateFolder(kTemplateSources);
        bench.model().setParam(34, kSerial);
        logFolder = QFileInfo(bench.logPath).absolutePath();
    }
    ~CertificateBench() { verify::setCertificateTemplateFolder(QString()); }

    ScriptedPrompts &prompts() { return bench.prompts(); }
    emu::MeterModel &model() { return bench.model(); }

    // A record of the kind, dated by its date and time fields.
    static verify::VerifyRecord record(const QString &serial, const QString &type,
                                       const QString &date, const QString &time) {
        verify::VerifyRecord r;
        r.serial = serial;
        r.date = date;
        r.time = time;
        r.type = type;
        return r;
    }
    bool append(const verify::VerifyRecord &r) {
        return verify::AppendVerifyLogRecord(verify::recordLine(r), verify::kZeroHeaderName);
    }

    // The PDF the certificate writes for the serial at the bench's clock.
    QString pdfPath(const verify::CertificateForm &form, const QString &serial = kSerial) const {
        return logFolder + u'/' + serial + form.pdfTag + kStamp + QStringLiteral(".pdf");
    }

    VerifyBench bench;
    QString logFolder;
};

inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace kestiva::test
