// The parameter table against the meter emulator paced at 9600 baud, the
// meter identified and the shared tables built as the start-up leaves them,
// no main loop running (as the factory window leaves it): the time of the
// first full read of the 176 catalogue rows (from PrmDisplayBusy set to
// cleared), the same 176 reads through the link alone and their ratio (what
// the grid adds), then scanning for the given time: scan passes a second and
// the process's CPU use meanwhile. The emulator runs as its own program, so
// the CPU figure is the window's and the link's; when the program is missing
// it runs in this process and its time is included.
//   bench_paramtable [seconds]   (default 30)
// Last line: "paramtable: full read <t> s, link <l> s, ratio <r>, scan <p> passes/s, cpu <c> %".

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "link/Link.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableWindow.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "shared/MeterAccess.h"
#include "shared/ParamReaders.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"
#include "support/BenchSupport.h"
#include "support/EmulatorProgram.h"
#include "ui/WindowRegistry.h"

using kestiva::bench::cpuSeconds;

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    using namespace kestiva;

    QTemporaryDir dir;
    platform::Settings::setFolder(dir.path());
    bench::SilentPrompts prompts;
    platform::setPromptService(&prompts);

    // The meter: the emulator program (its counts and voltages drift), or one in process.
    const QString programLink = dir.filePath(QStringLiteral("kx4-program"));
    bench::EmulatorProgram program(QStringLiteral(KESTIVA_EMULATOR_PROGRAM));
    const bool external = program.start(programLink);
    const QString inProcessLink = dir.filePath(QStringLiteral("kx4"));
    emu::MeterEmulator meter;
    if (!external) {
        if (!meter.start(inProcessLink)) {
            std::fprintf(stderr, "bench_paramtable: the emulator did not start\n");
            return 1;
        }
        meter.setPacing(true, 0);
        meter.model().setDrift(true);
    }
    platform::Settings::set(QStringLiteral("Port Map"), QStringLiteral("COM1"),
                            external ? programLink : inProcessLink);
    link::usePort(1);
    std::printf("emulator: %s\n", external ? "kx4-emulator program (cpu is the window's alone)"
                                           : "in process (cpu includes the emulator)");
    shared::IdentifyMeter();
    shared::initSharedTables(shared::meter().MeterVersion);
    shared::UpdateUnits();

    // The opening, with its first full read.
    ui::windows().registerLoadedWindow<paramtable::ParamTableWindow>(ui::WindowNames::ParamTable);
    ui::windows().show(ui::WindowNames::ParamTable);
    auto *table = qobject_cast<paramtable::ParamTableWindow *>(
        ui::windows().loaded(ui::WindowNames::ParamTable));
    if (table == nullptr || table->core().fullReadCount() != 1) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    const double fullRead = table->core().lastFullReadMs() / 1000.0;

    // The same reads through the link alone, the scan off meanwhile.
    table->core().Timer3.stop();
    platform::pumpUntil([table] { return !table->core().scanPassRunning(); }, 10000);
    const paramtable::ParamTableTables &tables = table->core().tables();
    QString reply;
    const qint64 link0 = platform::monotonicMs();
    int answered = 0;
    for (int r = 0; r < tables.prmEnd(); ++r) {
        answered +=
            link::MeterTransaction(link::readRequest(tables.TablePrmList[size_t(r)].PrmNum), reply)
                ? 1
                : 0;
    }
    const double linkSeconds = (platform::monotonicMs() - link0) / 1000.0;

    // Scanning.
    table->core().Timer3.start();
    const int passes0 = table->core().scanPassCount();
    const qint64 t0 = platform::monotonicMs();
    const double cpu0 = cpuSeconds();
    platform::pumpUntil([] { return false; }, seconds * 1000);
    const double elapsed = (platform::monotonicMs() - t0) / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    const int passes = table->core().scanPassCount() - passes0;
    // The window may be gone once closed: its table sizes are kept first.
    const int rows = tables.prmEnd();
    const int scanned = tables.scanEnd();
    table->close();
    platform::pumpUntil([] { return false; }, 500);
    program.stop();

    QTextStream out(stdout);
    out << "full read: " << rows << " rows in " << QString::number(fullRead, 'f', 2)
        << " s; link alone: " << answered << " replies in " << QString::number(linkSeconds, 'f', 2)
        << " s\n";
    out << "scan: " << passes << " passes of " << scanned << " reads in "
        << QString::number(elapsed, 'f', 1) << " s\n";
    out << "paramtable: full read " << QString::number(fullRead, 'f', 2) << " s, link "
        << QString::number(linkSeconds, 'f', 2) << " s, ratio "
        << QString::number(fullRead / linkSeconds, 'f', 3) << ", scan "
        << QString::number(passes / elapsed, 'f', 2) << " passes/s, cpu "
        << QString::number(100.0 * cpu / elapsed, 'f', 1) << " %\n";
    return 0;
}
