/*
 * Builds and starts a main window for tests. A 5 ms polling timer presses the port window's OK
 * once that window is visible and its search is over, which lets startUp finish. The chart timer
 * is then switched on or off as asked.
 */
#include "support/MainWindowStarter.h"

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "portwindow/PortWindow.h"
#include "support/MeterFixture.h"
#include "ui/PushCheckButton.h"

namespace kestiva::test {

std::unique_ptr<mainwindow::MainWindow> startMainWindow(MeterFixture &fixture, MainTimer timer,
                                                        int *programEnds) {
    (void)fixture;  // the start-up finds the fixture's meter on COM1
    auto window = std::make_unique<mainwindow::MainWindow>();
    window->setProgramEnd([programEnds] {
        if (programEnds != nullptr) {
            ++*programEnds;
        }
    });
    mainwindow::MainWindow *w = window.get();
    platform::ClockTimer ok;
    ok.setInterval(5);
    QObject::connect(&ok, &platform::ClockTimer::timeout, &ok, [w, &ok] {
        portwindow::PortWindow *pw = w->portWindow();
        if (pw != nullptr && pw->isVisible() && !pw->searching()) {
            // Stopped before the press, so OK is pressed only once even if the loop turns again
            // inside it.
            ok.stop();
            pw->Check_Ok->press();
        }
    });
    ok.start();
    // The polling timer is local, so it lives only through startUp.
    if (!window->startUp()) {
        return nullptr;
    }
    window->show();
    window->tmrCharts().setEnabled(timer == MainTimer::Running);
    return window;
}

}  // namespace kestiva::test
