#pragma once
// Whether a process the test started (or its child) has ended.

#include <QFile>
#include <QtGlobal>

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

}  // namespace kestiva::test
