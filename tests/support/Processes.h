#pragma once
// Whether a process the test started (or its child) has ended.

#include <QFile>
#include <QtGlobal>

#include "platform/Clock.h"
#include "support/Waits.h"

namespace kestiva::test {

// Whether the process is gone: no such process, or a zombie nobody reaped yet.
inline bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Waits for the process to be gone. Its end is the kernel's work, in real
// time: the one clock keeps real pace meanwhile (a virtual clock would jump
// to the deadline at once), and the bound is wide enough that a loaded
// machine is never taken for a process that stays.
inline bool waitUntilGone(qint64 pid, int realMs = 30000) {
    const platform::ClockHold realTime;
    return waitFor([pid] { return processGone(pid); }, realMs);
}

}  // namespace kestiva::test
