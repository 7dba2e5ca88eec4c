// The main loop against the meter emulator paced at 9600 baud: the value
// refresh period achieved, the chart samples taken against those due, and the
// process's CPU use while polling.
//   bench_mainloop [seconds]   (default 20)
// Last line: "mainloop: refresh <p> s, samples <k>/<due>, cpu <c> %".

#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "shared/SharedState.h"
#include "ui/PushCheckButton.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Answers every box OK, so that nothing waits for a user.
class SilentPrompts : public kestiva::platform::PromptService {
public:
    kestiva::platform::Answer message(const QString &text, const QString &,
                                      kestiva::platform::Buttons,
                                      kestiva::platform::Icon) override {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return kestiva::platform::Answer::Ok;
    }
    kestiva::platform::InputAnswer input(const QString &, const QString &, const QString &,
                                         bool) override {
        return {QString(), true};
    }
};

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    using namespace kestiva;

    QTemporaryDir dir;
    platform::Settings::setFolder(dir.path());
    SilentPrompts prompts;
    platform::setPromptService(&prompts);

    emu::MeterEmulator emulator(emu::Preset::KX4B_V2);
    emulator.setPacing(true);
    if (!emulator.start()) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    platform::Settings::set(QStringLiteral("Port Map"), QStringLiteral("COM1"),
                            emulator.devicePath());

    mainwindow::MainWindow window;
    window.setProgramEnd([] {});
    QTimer ok;
    ok.setInterval(5);
    QObject::connect(&ok, &QTimer::timeout, [&] {
        portwindow::PortWindow *pw = window.portWindow();
        if (pw != nullptr && pw->isVisible() && !pw->searching()) {
            ok.stop();
            pw->Check_Ok->press();
        }
    });
    ok.start();
    if (!window.startUp()) {
        return 1;
    }
    window.show();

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
    platform::setPromptService(nullptr);
    return 0;
}
