/*
 * Drives a window that the program shows and then waits on. Two single-shot timers are started
 * before open runs, so they fire inside open's own event loop: one hands the window to during, the
 * other hides it after 5 s as a fallback. selectWithFileWindow scripts the prompts, then wraps
 * SelectFilename in this.
 */
#include "support/FileWindowDriver.h"

#include <QtGlobal>

#include "platform/Clock.h"

namespace kestiva::test {

bool driveFileWindow(const std::function<void()> &open,
                     const std::function<void(filewindow::FileSelectWindow &)> &during,
                     bool *wasVisible) {
    filewindow::FileSelectWindow &w = filewindow::fileSelectWindow();
    bool timedOut = false;
    platform::ClockTimer act;
    act.setSingleShot(true);
    // With w as the context object, the lambda runs only while the window exists.
    QObject::connect(&act, &platform::ClockTimer::timeout, &w, [&] {
        if (wasVisible) {
            *wasVisible = w.isVisible();
        }
        during(w);
    });
    platform::ClockTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &platform::ClockTimer::timeout, &w, [&] {
        timedOut = true;
        w.hide();
    });
    // Interval 0 fires at the first turn of the loop inside open, once the window is waiting.
    act.start(0);
    watchdog.start(5000);
    open();
    if (timedOut) {
        qWarning("the file window was still open");
    }
    return !timedOut;
}

QString selectWithFileWindow(ScriptedPrompts &prompts, const QString &defaultPath,
                             const std::function<void(filewindow::FileSelectWindow &)> &during,
                             bool *wasVisible) {
    prompts.expectFileWindow();
    QString result;
    const bool left = driveFileWindow([&] { result = filewindow::SelectFilename(defaultPath); },
                                      during, wasVisible);
    return left ? result : QStringLiteral("<timed out>");
}

}  // namespace kestiva::test
