/*
 * Supplies what the window benchmarks share: the process's CPU time from getrusage, prompts that
 * never wait for a user, and MainWindowRun, which owns a temporary settings folder, a paced
 * emulator and the main window. The constructor points settings and prompts at the run's own
 * folder and service. start() then maps COM1 to the emulator's device path and runs the window's
 * start-up. The destructor drops the window before the emulator, then unsets the prompt service.
 */
#include "support/BenchSupport.h"

#include <sys/resource.h>

#include <QTimer>
#include <cstdio>

#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "ui/PushCheckButton.h"

namespace kestiva::bench {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed apart, so carries work out: 1 s 600000 us user plus 0 s
    // 500000 us system gives 1 + 1.1 = 2.1 s.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

platform::Answer SilentPrompts::message(const QString &text, const QString &, platform::Buttons,
                                        platform::Icon) {
    std::fprintf(stderr, "box: %s\n", qPrintable(text));
    return platform::Answer::Ok;
}

platform::InputAnswer SilentPrompts::input(const QString &, const QString &, const QString &,
                                           bool) {
    return {QString(), true};
}

MainWindowRun::MainWindowRun() : emulator_(std::make_unique<emu::MeterEmulator>()) {
    platform::Settings::setFolder(dir_.path());
    platform::setPromptService(&prompts_);
    emulator_->setPacing(true);
}

MainWindowRun::~MainWindowRun() {
    window_.reset();
    emulator_.reset();
    platform::setPromptService(nullptr);
}

bool MainWindowRun::start() {
    if (!emulator_->start()) {
        std::fprintf(stderr, "the emulator did not start\n");
        return false;
    }
    platform::Settings::set(QStringLiteral("Port Map"), QStringLiteral("COM1"),
                            emulator_->devicePath());
    window_ = std::make_unique<mainwindow::MainWindow>();
    mainwindow::MainWindow &window = *window_;
    window.setProgramEnd([] {});
    // The start-up stops at the port window; this 5 ms timer presses its OK once the window is
    // visible and done searching, stopping first so it presses only once. It is local and captures
    // by reference, so it acts only while startUp() runs inside this call.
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
        std::fprintf(stderr, "the start-up did not finish\n");
        return false;
    }
    window.show();
    return true;
}

}  // namespace kestiva::bench
