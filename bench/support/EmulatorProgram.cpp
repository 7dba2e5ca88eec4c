/*
 * Runs the emulator as a child process with --link and --pace, its errors forwarded to this
 * process's stderr and its output discarded. start() succeeds only once the process runs and its
 * link file exists. stop(), also run by the destructor, terminates it and waits up to 3 s.
 */
#include "support/EmulatorProgram.h"

#include <QFileInfo>

#include "platform/EventLoop.h"

namespace kestiva::bench {

EmulatorProgram::EmulatorProgram(const QString &programPath) : programPath_(programPath) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
}

EmulatorProgram::~EmulatorProgram() {
    stop();
}

bool EmulatorProgram::start(const QString &linkPath) {
    // An empty or missing program path returns false here, and the callers fall back to an
    // in-process emulator.
    if (!QFileInfo(programPath_).isExecutable()) {
        return false;
    }
    process_.start(programPath_, {QStringLiteral("--link"), linkPath, QStringLiteral("--pace")});
    return process_.waitForStarted(5000) &&
           platform::pumpUntil([&] { return QFileInfo::exists(linkPath); }, 5000);
}

void EmulatorProgram::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        process_.waitForFinished(3000);
    }
}

}  // namespace kestiva::bench
