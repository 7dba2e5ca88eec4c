// The verification log viewer offscreen: the time from "View Log" until a
// log of 10 000 records is shown whole, and the same log with one line of
// 1 MB among its first rows (where the viewer shows it at once), each with
// the longest the event loop went without a turn meanwhile (a 5 ms timer's
// longest gap); then a certificate's search for the last record of a meter
// in the log with the long line, with its longest stall.
//   bench_verifylog [records]   (default 10000)
// Last line: "verifylog: <n> records <t> ms (stall <s> ms), with a 1 MB line
// <t> ms (stall <s> ms), search <t> ms (stall <s> ms)".

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "shared/TextHelpers.h"
#include "verify/VerifyLog.h"
#include "verify/VerifyLogWindow.h"

using namespace kestiva;

namespace {

struct Figure {
    qint64 ms = 0;
    qint64 stallMs = 0;
    int rows = 0;
};

// A log as the windows write it: the header, two empty lines, then records
// of zero checks and SEN-Q checks in turn; a long line of printable text
// without a tab after the first record when longLine is above 0.
bool writeLog(const QString &path, int records, int longLine) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray bytes =
        shared::ScrambleText(verify::headerLine(verify::kZeroHeaderName)).toUtf8() + "\r\n\r\n\r\n";
    for (int i = 0; i < records; ++i) {
        verify::VerifyRecord r;
        r.serial = QStringLiteral("%1").arg(100000 + i % 7);
        r.date = QStringLiteral("January 05 2025");
        r.time = QStringLiteral("09:%1:%2")
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
        const bool zero = i % 2 == 0;
        r.type = zero ? verify::Kind::ZeroInPipeCheck : verify::Kind::SenQCheck;
        r.value = zero ? QStringLiteral("0.12%1").arg(i % 1000, 3, 10, QLatin1Char('0'))
                       : QStringLiteral("-----");
        r.ref = zero ? QStringLiteral("0.11000") : QStringLiteral("2.50");
        r.verify = QStringLiteral("%1.%2%").arg(i % 10).arg(i % 100, 2, 10, QLatin1Char('0'));
        r.passFail = zero ? QStringLiteral("ZRO CHK PASS ") : QStringLiteral("SEN-Q CHK PASS");
        r.temp = zero ? QStringLiteral(" 70.2 F") : QStringLiteral("-----");
        r.performedBy = QStringLiteral("Technician %1").arg(i % 13);
        r.tag = QStringLiteral("FT-%1").arg(i % 101);
        r.comments = QStringLiteral("routine check number %1").arg(i);
        bytes += shared::ScrambleText(verify::recordLine(r)).toUtf8() + "\r\n";
        if (longLine > 0 && i == 0) {
            QByteArray line(longLine, 'x');
            for (int k = 0; k < longLine; ++k) {
                line[k] = char(' ' + 1 + (k * 7919) % 94);
            }
            bytes += line + "\r\n";
        }
    }
    return file.write(bytes) == bytes.size() && file.flush();
}

// From its start: the time passed, and the longest the event loop went
// without a turn (a 5 ms timer's longest gap).
struct StallWatch {
    StallWatch() {
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [this] {
            stall = std::max(stall, clock.elapsed() - last);
            last = clock.elapsed();
        });
        beat.start();
        platform::pumpPending();
        clock.start();
    }
    qint64 elapsedMs() const { return clock.elapsed(); }
    qint64 stallMs() const { return std::max(stall, clock.elapsed() - last); }

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 stall = 0;
    QTimer beat;
};

Figure view(const QString &path) {
    shared::flags().VerifyLogFilename = path;
    StallWatch watch;
    verify::showVerifyLog();
    verify::VerifyLogWindow *viewer = verify::verifyLogViewer();
    platform::pumpUntil([viewer] { return !viewer->loading(); }, 60000);
    platform::pumpPending();  // shown and painted
    Figure f;
    f.ms = watch.elapsedMs();
    f.stallMs = watch.stallMs();
    f.rows = viewer->Text_log->blockCount();
    viewer->close();
    platform::pumpPending();
    return f;
}

Figure search(const QString &path) {
    shared::flags().VerifyLogFilename = path;
    StallWatch watch;
    const QString record =
        verify::FindLastVerifyRecord(QStringLiteral("100003"), {verify::Kind::SenQCheck});
    Figure f;
    f.ms = watch.elapsedMs();
    f.stallMs = watch.stallMs();
    f.rows = record.isEmpty() ? 0 : 1;
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("log.txt"));
    const QString withLong = dir.filePath(QStringLiteral("long line log.txt"));
    if (!dir.isValid() || !writeLog(plain, records, 0) || !writeLog(withLong, records, 1 << 20)) {
        std::fprintf(stderr, "the logs cannot be written\n");
        return 1;
    }
    const Figure a = view(plain);
    const Figure b = view(withLong);
    const Figure c = search(withLong);
    if (c.rows == 0) {
        std::fprintf(stderr, "the search found no record\n");
        return 1;
    }
    QTextStream out(stdout);
    out << "log of " << records << " records: " << QFile(plain).size() << " bytes, " << a.rows
        << " rows shown\n";
    out << "with a 1 MB line: " << QFile(withLong).size() << " bytes, " << b.rows
        << " rows shown\n";
    out << "verifylog: " << records << " records " << a.ms << " ms (stall " << a.stallMs
        << " ms), with a 1 MB line " << b.ms << " ms (stall " << b.stallMs << " ms), search "
        << c.ms << " ms (stall " << c.stallMs << " ms)\n";
    return 0;
}
