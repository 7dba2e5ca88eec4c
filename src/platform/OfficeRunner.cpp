/*
 * Converts a file to PDF by running LibreOffice headless, one conversion at a time, with one
 * process-wide state shared by the setters, stopOffice and convertToPdf. convertToPdf checks its
 * inputs and takes a profile folder: the shared locked one, or a throw-away one. It starts the
 * converter in a process group of its own and pumps the event loop until the converter ends or the
 * limit passes. It then kills the whole group and judges the run by failure to start, timeout,
 * stop, exit status and the first bytes of the written PDF. stopOffice is added as a post routine
 * on the first conversion, so a converter still running at program end is killed.
 */
#include "platform/OfficeRunner.h"

#include "platform/Clock.h"
#include "platform/EventLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace kestiva::platform {

namespace {

constexpr int kKilledWaitMs = 5000;      // for a killed group's leader to be reaped
constexpr qsizetype kOutputKept = 2000;  // bytes of the converter's output kept for the log

// The settings and the running conversion, kept once per process by state(); busy is set before
// the wait and cleared after it, so a call made meanwhile gets Busy.
struct RunnerState {
    QString program;
    int timeoutMs = kOfficeTimeoutMs;
    bool busy = false;
    pid_t group = 0;  // the running converter's process group; 0 when none
    // Set by stopOffice and cleared as each conversion starts; it lets convertToPdf report a stop
    // rather than a crash.
    bool stopped = false;
    bool postRoutineAdded = false;
};

RunnerState &state() {
    static RunnerState s;
    return s;
}

// A negative pid signals the whole process group, so the converter's descendants die with it. The
// group id is the child's pid because the child called setsid.
void killGroup() {
    if (state().group > 0) {
        ::kill(-state().group, SIGKILL);
    }
}

// The profile of one conversion; the lock, or the throw-away folder, lasts as long as it.
struct Profile {
    QString folder;
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QTemporaryDir> temporary;
};

// Takes the shared profile under the cache folder only when its lock can be had at once, so two
// conversions never share a profile. Otherwise it takes a temporary folder, which is removed when
// the Profile is destroyed. The folder is empty only when that temporary folder is invalid.
Profile takeProfile() {
    Profile profile;
    const QString shared = officeProfileFolder();
    if (!shared.isEmpty() && QDir().mkpath(QFileInfo(shared).path())) {
        auto lock = std::make_unique<QLockFile>(shared + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
        if (lock->tryLock(0)) {
            profile.folder = shared;
            profile.lock = std::move(lock);
            return profile;
        }
    }
    profile.temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                        QStringLiteral("/kestiva-office-XXXXXX"));
    if (profile.temporary->isValid()) {
        profile.folder = profile.temporary->path() + QStringLiteral("/profile");
    }
    return profile;
}

// OfficeResult's fields run status, pdf, detail, so the pdf path comes second here.
OfficeResult result(OfficeStatus status, const QString &detail, const QString &pdf = QString()) {
    return OfficeResult{status, pdf, detail};
}

}  // namespace

// A program set by setOfficeProgram wins; otherwise the PATH is searched for soffice, then
// libreoffice; empty when neither is found.
QString officeProgram() {
    if (!state().program.isEmpty()) {
        return state().program;
    }
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    }
    return found;
}

void setOfficeProgram(const QString &program) {
    state().program = program;
}

int officeTimeoutMs() {
    return state().timeoutMs;
}

void setOfficeTimeoutMs(int ms) {
    // Zero or a negative value restores the default limit.
    state().timeoutMs = ms > 0 ? ms : kOfficeTimeoutMs;
}

bool officeBusy() {
    return state().busy;
}

QString officeProfileFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/office-profile");
}

// Does nothing between conversions; stopped is set before the kill so the result can tell a stop
// from a crash.
void stopOffice() {
    if (state().group > 0) {
        state().stopped = true;
        killGroup();
    }
}

OfficeResult convertToPdf(const QString &sourcePath, const QString &outDir, int timeoutMs) {
    RunnerState &s = state();
    if (s.busy) {
        return result(OfficeStatus::Busy, QStringLiteral("another conversion is running"));
    }
    const QString program = officeProgram();
    if (program.isEmpty()) {
        return result(OfficeStatus::NotInstalled,
                      QStringLiteral("neither soffice nor libreoffice is on the PATH"));
    }
    if (QCoreApplication::instance() == nullptr) {
        return result(OfficeStatus::Failed, QStringLiteral("no application object to wait in"));
    }
    const QFileInfo source(sourcePath);
    if (!source.isFile()) {
        return result(OfficeStatus::Failed, QStringLiteral("%1 is not a file").arg(sourcePath));
    }
    const QFileInfo out(outDir);
    if (!out.isDir()) {
        return result(OfficeStatus::Failed, QStringLiteral("%1 is not a folder").arg(outDir));
    }
    // The PDF is named after the source without its last suffix: "/in/a.b.fods" with outDir "/out"
    // gives "/out/a.b.pdf".
    const QString pdf =
        QDir(out.absoluteFilePath()).absoluteFilePath(source.completeBaseName() + ".pdf");
    // An old PDF is removed first, so one left from an earlier run cannot pass as this run's
    // output.
    if (QFileInfo::exists(pdf) && !QFile::remove(pdf)) {
        return result(OfficeStatus::Failed, QStringLiteral("%1 cannot be replaced").arg(pdf));
    }
    const Profile profile = takeProfile();
    if (profile.folder.isEmpty()) {
        return result(OfficeStatus::Failed, QStringLiteral("no folder for the office profile"));
    }
    if (!s.postRoutineAdded) {
        qAddPostRoutine(stopOffice);
        s.postRoutineAdded = true;
    }

    s.busy = true;
    s.stopped = false;
    // The office runs in real time: a virtual clock (tests) keeps its pace
    // meanwhile, so the limit below is real milliseconds.
    const ClockHold realTime;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // In the child before the program starts: a session, and so a process
    // group, of its own, which its descendants inherit.
    process.setChildProcessModifier([] { ::setsid(); });
    process.setProgram(program);
    // -env:UserInstallation takes a file URL, hence the encoded URL of the profile folder.
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck"),
                          QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile.folder).toString(QUrl::FullyEncoded),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                          QStringLiteral("--outdir"), out.absoluteFilePath(),
                          source.absoluteFilePath()});
    bool finished = false;
    bool failedToStart = false;
    QByteArray output;
    QObject::connect(&process, &QProcess::finished, [&finished] { finished = true; });
    QObject::connect(&process, &QProcess::errorOccurred,
                     [&failedToStart](QProcess::ProcessError e) {
                         if (e == QProcess::FailedToStart) {
                             failedToStart = true;
                         }
                     });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&process, &output] {
        output += process.readAllStandardOutput();
        // Only the last kOutputKept bytes are kept, where the converter's final messages are.
        if (output.size() > kOutputKept) {
            output = output.right(kOutputKept);
        }
    });

    process.start();
    // processId is 0 when the start failed, which leaves group at 0 so killGroup does nothing.
    s.group = static_cast<pid_t>(process.processId());
    // A negative timeoutMs uses the configured limit.
    const int limit = timeoutMs >= 0 ? timeoutMs : s.timeoutMs;
    const bool ended = pumpUntil([&] { return finished || failedToStart; }, limit);
    if (!ended) {
        killGroup();
        // After the group kill, the wait lets QProcess see the leader end before the process
        // object is destroyed.
        process.kill();
        pumpUntil([&] { return finished; }, kKilledWaitMs);
    }
    // Whatever the office left behind in its group goes too.
    killGroup();
    s.group = 0;
    s.busy = false;

    const QString tail = QString::fromLocal8Bit(output).trimmed();
    auto withOutput = [&tail](const QString &what) {
        return tail.isEmpty() ? what : what + QStringLiteral("; output: ") + tail;
    };
    // Failure to start is checked first: then the process never ran, and no exit status applies.
    if (failedToStart) {
        return result(
            OfficeStatus::NotInstalled,
            QStringLiteral("%1 could not be started: %2").arg(program, process.errorString()));
    }
    if (!ended) {
        return result(OfficeStatus::TimedOut,
                      withOutput(QStringLiteral("no end after %1 ms; killed").arg(limit)));
    }
    if (s.stopped) {
        return result(OfficeStatus::Failed, withOutput(QStringLiteral("stopped at program end")));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return result(OfficeStatus::Failed,
                      withOutput(process.exitStatus() != QProcess::NormalExit
                                     ? QStringLiteral("the converter crashed")
                                     : QStringLiteral("exit code %1").arg(process.exitCode())));
    }
    QFile written(pdf);
    if (!written.open(QIODevice::ReadOnly)) {
        return result(OfficeStatus::Failed, withOutput(QStringLiteral("no PDF written")));
    }
    // A PDF file begins with "%PDF-", so the first five bytes show whether the converter wrote
    // one.
    if (written.read(5) != "%PDF-") {
        return result(OfficeStatus::Failed,
                      withOutput(QStringLiteral("%1 is not a PDF file").arg(pdf)));
    }
    return result(OfficeStatus::Ok, QString(), pdf);
}

}  // namespace kestiva::platform
