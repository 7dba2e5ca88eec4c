// The user configuration window against the meter emulator paced at 9600
// baud, with the main window running beneath it: the time and the exchanges
// of its opening (load and first activation, echoes included), the mean page
// tick while it is open, and the process's CPU use meanwhile (the emulator
// runs in the same process).
//   bench_configwindow [seconds]   (default 20)
// Last line: "configwindow: open <t> s, <n> exchanges, tick <p> ms, cpu <c> %".

#include <QApplication>
#include <QPushButton>
#include <QTextStream>
#include <cstdio>

#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "support/BenchSupport.h"
#include "ui/WindowRegistry.h"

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
    // The user has logged in.
    emulator.model().setAccessLevel(emu::kLevelUser);
    shared::access().PasswordAccepted = true;
    ui::windows().registerWindow<config::ConfigureWindow>(ui::WindowNames::UserConfigure);
    platform::pumpUntil([&] { return window.valueRefreshCount() > 1; }, 5000);

    // The opening: from the route to the end of the first activation.
    emulator.clearLog();
    const qint64 open0 = platform::monotonicMs();
    ui::windows().show(ui::WindowNames::UserConfigure);
    auto *cfg = qobject_cast<config::ConfigureWindow *>(
        ui::windows().loaded(ui::WindowNames::UserConfigure));
    if (cfg == nullptr ||
        !platform::pumpUntil([cfg] { return cfg->core().loaded() && !cfg->core().ConfigLoading; },
                             60000)) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    const double openSeconds = (platform::monotonicMs() - open0) / 1000.0;
    // The main loop sends nothing while the window is open.
    const int exchanges = int(emulator.receivedLines().size());

    // Open: page ticks for the given time.
    const int ticks0 = cfg->core().pageTickCount();
    const double tickMs0 = cfg->core().pageTickMs();
    const qint64 t0 = platform::monotonicMs();
    const double cpu0 = cpuSeconds();
    platform::pumpUntil([] { return false; }, seconds * 1000);
    const qint64 elapsedMs = platform::monotonicMs() - t0;
    const double cpu = cpuSeconds() - cpu0;
    const int ticks = cfg->core().pageTickCount() - ticks0;
    const double tickMs = ticks > 0 ? (cfg->core().pageTickMs() - tickMs0) / ticks : 0;
    const double cpuPercent = 100.0 * cpu / (elapsedMs / 1000.0);

    cfg->button(config::Ctl::Command_exit)->click();
    platform::pumpUntil(
        [] { return ui::windows().loaded(ui::WindowNames::UserConfigure) == nullptr; }, 5000);
    window.tmrCharts().setEnabled(false);

    QTextStream out(stdout);
    out << "opening: " << exchanges << " exchanges in " << QString::number(openSeconds, 'f', 2)
        << " s\n";
    out << "open " << QString::number(elapsedMs / 1000.0, 'f', 1) << " s: " << ticks
        << " page ticks\n";
    out << "configwindow: open " << QString::number(openSeconds, 'f', 2) << " s, " << exchanges
        << " exchanges, tick " << QString::number(tickMs, 'f', 0) << " ms, cpu "
        << QString::number(cpuPercent, 'f', 1) << " %\n";
    return 0;
}
