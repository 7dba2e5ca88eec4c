// Link throughput against the meter emulator on a pseudo-terminal, paced at
// 9600 baud with no turnaround delay: a run of "R" transactions of the sizes
// the main loop uses, compared with what the wire itself allows (10 bits a
// character), and the process CPU time per transaction. The emulator runs as
// its own program (kx4-emulator), so the CPU time is the link's alone; when
// the program is missing it runs in this process and its time is included.
// Also the time one failed transaction takes (the meter stays silent).
//
//   bench_link [transactions]      (default 400)
//
// The last line has a fixed form so that runs can be compared.

#include <time.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "link/Link.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "support/EmulatorProgram.h"

using namespace kestiva;

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

constexpr double kMsPerChar = 10.0 * 1000.0 / 9600.0;
constexpr int kParams[] = {0, 12, 20, 21, 22, 38, 36, 106};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(8, QString::fromLatin1(argv[1]).toInt()) : 400;

    QTemporaryDir dir;
    platform::Settings::setFolder(dir.path());
    link::usePort(1);

    // The meter for the throughput run: the emulator program, or one in process.
    const QString programLink = dir.filePath(QStringLiteral("kx4-program"));
    bench::EmulatorProgram program(QStringLiteral(KESTIVA_EMULATOR_PROGRAM));
    const bool external = program.start(programLink);
    const QString inProcessLink = dir.filePath(QStringLiteral("kx4"));
    emu::MeterEmulator meter;
    if (!meter.start(inProcessLink)) {
        std::fprintf(stderr, "bench_link: the emulator did not start\n");
        return 1;
    }
    meter.setPacing(true, 0);
    platform::Settings::set(QStringLiteral("Port Map"), QStringLiteral("COM1"),
                            external ? programLink : inProcessLink);
    std::printf("emulator: %s\n", external ? "kx4-emulator program (cpu is the link's alone)"
                                           : "in process (cpu includes the emulator)");

    QString reply;
    for (int i = 0; i < 8; ++i) {  // opens the port and settles the emulator
        link::MeterTransaction(link::readRequest(kParams[i]), reply);
    }

    int valid = 0;
    double wireMs = 0;
    const double cpu0 = cpuMs();
    const qint64 t0 = platform::monotonicMs();
    for (int i = 0; i < count; ++i) {
        const QString request = link::readRequest(kParams[i % std::size(kParams)]);
        if (link::MeterTransaction(request, reply)) {
            ++valid;
        }
        // Request with CR and checksum, reply with CR and checksum.
        wireMs += kMsPerChar * double((request.size() + 2) + (reply.size() + 1 + 2));
    }
    const double elapsedMs = double(platform::monotonicMs() - t0);
    const double cpu = cpuMs() - cpu0;

    // One failed transaction: the in-process meter stays silent.
    link::closePort();
    platform::Settings::set(QStringLiteral("Port Map"), QStringLiteral("COM1"), inProcessLink);
    link::MeterTransaction(link::readRequest(0), reply);
    meter.addFault(emu::FaultRule{emu::Fault::NoReply});
    const qint64 f0 = platform::monotonicMs();
    const bool failedOk = link::MeterTransaction(link::readRequest(0), reply);
    const qint64 failedMs = platform::monotonicMs() - f0;
    meter.clearFaults();
    program.stop();

    const double rate = count * 1000.0 / elapsedMs;
    const double wireRate = count * 1000.0 / wireMs;
    std::printf("transactions: %d (%d valid) in %.0f ms, %.2f ms each; wire time %.2f ms each\n",
                count, valid, elapsedMs, elapsedMs / count, wireMs / count);
    std::printf("failed transaction (no reply): %lld ms%s\n", static_cast<long long>(failedMs),
                failedOk ? " (unexpectedly valid)" : "");
    std::printf("link: %.1f tx/s, wire limit %.1f tx/s, ratio %.3f, cpu %.3f ms/tx\n", rate,
                wireRate, rate / wireRate, cpu / count);
    return valid == count && !failedOk ? 0 : 2;
}
