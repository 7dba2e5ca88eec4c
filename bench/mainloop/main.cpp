// The main loop against the meter emulator paced at 9600 baud: the value
// refresh period achieved, the chart samples taken against those due, and the
// process's CPU use while polling.
//   bench_mainloop [seconds]   (default 20)
// Last line: "mainloop: refresh <p> s, samples <k>/<due>, cpu <c> %".

#include <QApplication>
#include <QTextStream>
#include <cstdio>

#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "support/BenchSupport.h"

using kestiva::bench::cpuSeconds;

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    using namespace kestiva;

    bench::MainWindowRun run;
    if (!run.start()) {
        return 1;
    }
    emu::MeterEmulator &emulator = run.emulator();
    mainwindow::MainWindow &window = run.window();

    // Measure from the first refresh on, over whole refreshes.
    platform::pumpUntil([&] { return window.valueRefreshCount() > 0; }, 5000);
    const int refresh0 = window.valueRefreshCount();
    const int samples0 = window.chartSampleCount();
    const qint64 t0 = platform::monotonicMs();
    const double cpu0 = cpuSeconds();
    platform::pumpUntil([] { return false; }, seconds * 1000);
    const qint64 elapsedMs = platform::monotonicMs() - t0;
    const double cpu = cpuSeconds() - cpu0;
    const int refreshes = window.valueRefreshCount() - refresh0;
    const int samples = window.chartSampleCount() - samples0;
    const auto &charts = shared::charts();
    const int due = int(elapsedMs / (charts[0].ChartSampleTime * 1000.0)) +
                    int(elapsedMs / (charts[1].ChartSampleTime * 1000.0));
    const double period = refreshes > 0 ? elapsedMs / 1000.0 / refreshes : 0;
    const double cpuPercent = 100.0 * cpu / (elapsedMs / 1000.0);
    window.tmrCharts().setEnabled(false);

    QTextStream out(stdout);
    out << "requests seen by the meter: " << emulator.receivedLines().size() << "\n";
    out << "run " << QString::number(elapsedMs / 1000.0, 'f', 1) << " s, " << refreshes
        << " value refreshes, " << samples << " chart samples\n";
    out << "mainloop: refresh " << QString::number(period, 'f', 3) << " s, samples " << samples
        << "/" << due << ", cpu " << QString::number(cpuPercent, 'f', 1) << " %\n";
    return 0;
}
