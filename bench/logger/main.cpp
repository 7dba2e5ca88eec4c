// The data-log workbook's save: 100 000 rows of six readings (a day and more
// of logging every second) written as .xlsx, fsynced and renamed over the
// target, with the process's peak resident memory.
//   bench_logger [rows] [folder]   (default 100000, a fresh folder under the
//                                   current one, on disk rather than in memory)
// The readings have the meter's three decimals; column A is a whole second.
// Earlier lines: the journal's cost per row (each row one line appended to
// the data logger's journal, one system call, not synced), the model's fill,
// the copy a background save takes, the file's size. Last line:
// "logger: save <n> rows in <t> ms, rss <m> MB".

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "logger/Journal.h"
#include "platform/Workbook.h"

namespace {

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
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
    return 0;
}
