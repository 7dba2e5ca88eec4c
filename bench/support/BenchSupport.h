#pragma once
// What the window benchmarks share: the process's CPU time, and the main
// window started against an emulated meter paced at 9600 baud, in a
// settings folder of its own, with prompts that answer every box.

#include <QTemporaryDir>
#include <memory>

#include "platform/Prompts.h"

namespace kestiva::emu {
class MeterEmulator;
}
namespace kestiva::mainwindow {
class MainWindow;
}

namespace kestiva::bench {

// User and system CPU seconds of the process so far.
double cpuSeconds();

// Answers every message box OK (naming it on stderr) and cancels every input
// box, so that nothing waits for a user.
class SilentPrompts : public platform::PromptService {
public:
    platform::Answer message(const QString &text, const QString &title, platform::Buttons buttons,
                             platform::Icon icon) override;
    platform::InputAnswer input(const QString &prompt, const QString &title,
                                const QString &defaultText, bool masked) override;
};

class MainWindowRun {
public:
    MainWindowRun();
    ~MainWindowRun();
    MainWindowRun(const MainWindowRun &) = delete;
    MainWindowRun &operator=(const MainWindowRun &) = delete;

    // Starts the emulator (COM1) and runs the main window's start-up (the
    // port window's OK pressed once its search is done), then shows the
    // window. False, with a line on stderr, when either fails.
    bool start();

    emu::MeterEmulator &emulator() { return *emulator_; }
    mainwindow::MainWindow &window() { return *window_; }

private:
    QTemporaryDir dir_;
    SilentPrompts prompts_;
    std::unique_ptr<emu::MeterEmulator> emulator_;
    std::unique_ptr<mainwindow::MainWindow> window_;
};

}  // namespace kestiva::bench
