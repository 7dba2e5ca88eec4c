// The data-log workbook's save: 100 000 rows of six readings (a day and more
// of logging every second) written as .xlsx, fsynced and renamed over the
// target, with the process's peak resident memory; then the share of a core
// that the periodic saves take for logs of 100 000 and 1 000 000 rows.
//   bench_logger [rows] [folder] [saves]
//     rows: of the single save (default 100000); folder: where a fresh folder
//     is made (default the current one, on disk rather than in memory);
//     saves: periodic saves measured per size (default 3).
// The readings have the meter's three decimals; column A is a whole second.
// Lines: the journal's cost per row (each row one line appended to the data
// logger's journal, one system call, not synced), the model's fill, the copy
// a background save takes, the file's size, then
// "logger: save <n> rows in <t> ms, rss <m> MB". For the periodic saves, each
// save is a real one (the copy saved on the worker thread, as the logger
// does), its processor time measured; the 30 s save ticks and the rest after
// each save (logger::SavePacing) run on a clock of their own that moves by
// each save's measured time, so an hour of logging needs no hour here. The
// share is the saves' processor time over the time from the first save's
// start to the start of the one after the last:
// "logger: periodic saves <p> % of a core at <n> rows" (goal at most 10).

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "logger/Journal.h"
#include "logger/SavePacing.h"
#include "platform/Workbook.h"

namespace {

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

// The process's processor time so far (every thread), in ms.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct PeriodicSaves {
    bool ok = true;
    QString error;
    double sharePercent = 0;
    double meanSaveMs = 0;
    double meanPeriodS = 0;
};

// `saves` periodic saves of book as the logger runs them: a save tick every
// 30 s starts one when none runs and the last one's rest is over.
PeriodicSaves periodicSaves(const kestiva::platform::Workbook &book, const QString &target,
                            int saves) {
    using namespace kestiva;
    constexpr qint64 kTickMs = 30000;
    logger::SavePacing pacing;
    PeriodicSaves out;
    qint64 tick = 0;  // the clock of the ticks
    qint64 periodsMs = 0;
    double cpu = 0;
    double wallMs = 0;
    for (int i = 0; i < saves; ++i) {
        pacing.started(tick);
        const double cpu0 = cpuMs();
        QElapsedTimer wall;
        wall.start();
        const platform::SaveResult saved =
            book.saveCopy(target, platform::temporaryPathFor(target)).result();
        const qint64 duration = wall.elapsed();
        cpu += cpuMs() - cpu0;
        wallMs += double(duration);
        if (!saved.ok()) {
            out.ok = false;
            out.error = saved.error;
            return out;
        }
        const qint64 end = tick + duration;
        pacing.ended(end);
        // The ticks while it runs, and during its rest, do nothing.
        qint64 next = tick + kTickMs;
        while (next < end || !pacing.due(next)) {
            next += kTickMs;
        }
        periodsMs += next - tick;
        tick = next;
    }
    out.sharePercent = cpu / double(periodsMs) * 100.0;
    out.meanSaveMs = wallMs / saves;
    out.meanPeriodS = double(periodsMs) / 1000.0 / saves;
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    using namespace kestiva::platform;
    const int rows = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const QString parent = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    QTemporaryDir dir(parent + QStringLiteral("/bench-logger-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no folder can be made in %s\n", qPrintable(parent));
        return 1;
    }
    const QString target = dir.filePath(QStringLiteral("log.xlsx"));

    const QStringList names = {QStringLiteral("Csv []"),
                               QStringLiteral("Flow [SCFM]"),
                               QStringLiteral("FloVel_mhr [m/hr]"),
                               QStringLiteral("Gas_temp [Deg F]"),
                               QStringLiteral("Total [SCF]"),
                               QStringLiteral("ElapsedTime[Hrs] []")};
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 0, 0));
    std::optional<double> values[6];
    // Readings as the meter sends them: varying, three decimals.
    const auto fillValues = [&values](int r) {
        values[0] = 1.234 + (r % 997) / 1000.0;
        values[1] = 150.0 + ((r * 7919) % 20000) / 1000.0;
        values[2] = 2.5 + ((r * 104729) % 5000) / 1000.0;
        values[3] = 68.0 + ((r * 31) % 4000) / 1000.0;
        values[4] = 1000.0 + r * 2.5;
        values[5] = 4321.0 + r / 3600.0;
    };

    QElapsedTimer clock;
    QString error;
    std::unique_ptr<kestiva::logger::Journal> journal =
        kestiva::logger::Journal::create(dir.path(), target, Workbook::kSheetRows, &error);
    if (!journal) {
        std::fprintf(stderr, "no journal: %s\n", qPrintable(error));
        return 1;
    }
    journal->header(names);
    clock.start();
    for (int r = 0; r < rows; ++r) {
        fillValues(r);
        journal->row(spreadsheetDate(start.addSecs(r)), r, values);
    }
    const qint64 journalNs = clock.nsecsElapsed();
    journal->discard();
    std::printf("logger: journal %.2f us per row\n", double(journalNs) / 1000.0 / rows);

    clock.restart();
    Workbook book;
    book.addHeader(names);
    for (int r = 0; r < rows; ++r) {
        fillValues(r);
        book.addRow(spreadsheetDate(start.addSecs(r)), r, values);
    }
    const qint64 fillMs = clock.restart();
    const Workbook copy = book;  // what a background save takes on the UI thread
    const qint64 copyUs = clock.nsecsElapsed() / 1000;
    clock.restart();
    const SaveResult saved = copy.save(target);
    const qint64 saveMs = clock.elapsed();
    if (!saved.ok()) {
        std::fprintf(stderr, "the save failed: %s\n", qPrintable(saved.error));
        return 1;
    }
    std::printf("logger: model filled in %lld ms, copied in %lld us\n",
                static_cast<long long>(fillMs), static_cast<long long>(copyUs));
    std::printf("logger: file %.1f MB\n", static_cast<double>(QFileInfo(target).size()) / 1e6);
    std::printf("logger: save %d rows in %lld ms, rss %.1f MB\n", rows,
                static_cast<long long>(saveMs), peakRssMb());
    std::fflush(stdout);

    const int saves = argc > 3 ? qMax(1, QString::fromLocal8Bit(argv[3]).toInt()) : 3;
    for (const int size : {100000, 1000000}) {
        Workbook log;
        log.addHeader(names);
        for (int r = 0; r < size; ++r) {
            fillValues(r);
            log.addRow(spreadsheetDate(start.addSecs(r)), r, values);
        }
        const QString periodicTarget = dir.filePath(QStringLiteral("periodic-%1.xlsx").arg(size));
        const PeriodicSaves periodic = periodicSaves(log, periodicTarget, saves);
        if (!periodic.ok) {
            std::fprintf(stderr, "a periodic save failed: %s\n", qPrintable(periodic.error));
            return 1;
        }
        std::printf("logger: periodic save of %d rows %.0f ms, one every %.0f s\n", size,
                    periodic.meanSaveMs, periodic.meanPeriodS);
        std::printf("logger: periodic saves %.1f %% of a core at %d rows\n", periodic.sharePercent,
                    size);
        std::fflush(stdout);
        QFile::remove(periodicTarget);
    }
    return 0;
}
