#pragma once
// LibreOffice, run headless, turns a spreadsheet into a PDF file. One
// conversion at a time; the wait pumps events, so the program stays live.
//
// The office runs with a profile of its own, so an office the user has open
// never takes the job: <cache folder>/office-profile, under a lock file, or a
// throw-away profile while another process holds that lock. It runs in a
// process group of its own (soffice starts a launcher that starts the office
// proper), and the whole group is killed after the time limit and at program
// end.

#include <QString>

namespace kestiva::platform {

// The longest a conversion may take before its processes are killed.
inline constexpr int kOfficeTimeoutMs = 60000;

enum class OfficeStatus {
    Ok,            // exited normally with code 0 and wrote a PDF
    NotInstalled,  // no converter found, or it could not be started
    Busy,          // another conversion is running; this one was not started
    Failed,        // exited otherwise, or wrote no PDF (it exits 0 when it cannot load the source)
    TimedOut,      // still running after the time limit; killed
};

struct OfficeResult {
    OfficeStatus status = OfficeStatus::Failed;
    QString pdfPath;  // Ok: <outDir>/<source name without its extension>.pdf
    QString detail;   // for a log: what went wrong, with the converter's last output
    bool ok() const { return status == OfficeStatus::Ok; }
};

// The converter: the program setOfficeProgram set, else "soffice" on PATH,
// else "libreoffice" on PATH; empty when there is none.
QString officeProgram();
void setOfficeProgram(const QString &program);  // tests: a stand-in; empty: search PATH again

// The time limit of a conversion; tests lower it. 0 or less: kOfficeTimeoutMs.
int officeTimeoutMs();
void setOfficeTimeoutMs(int ms);

// Whether a conversion is running (its wait pumps events, so code run meanwhile can ask).
bool officeBusy();

// Converts sourcePath into <outDir>/<its name without extension>.pdf, with
//   --headless --norestore --nolockcheck -env:UserInstallation=<profile URL>
//   --convert-to pdf --outdir <outDir> <sourcePath>
// (an argument list, no shell; both paths made absolute). A file already at
// the PDF's path is removed first, as the converter would replace it. Waits
// up to timeoutMs (negative: officeTimeoutMs()). Needs an application object.
OfficeResult convertToPdf(const QString &sourcePath, const QString &outDir, int timeoutMs = -1);

// Kills the running conversion's whole process group; its convertToPdf
// returns Failed. Nothing when none runs. Runs by itself when the application
// object goes (registered at the first conversion); the program may call it
// at its end as well.
void stopOffice();

// The profile folder conversions use when its lock is free.
QString officeProfileFolder();

}  // namespace kestiva::platform
