// Kestiva: start-up. The main window's load runs the port window and the
// meter identification; the program then lives in the main window's loop
// until its close box sends the exit sequence.

#include <QApplication>
#include <QCommandLineParser>

#include "app/PluggedWindows.h"
#include "logger/Journal.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "portwindow/PortWindow.h"
#include "shared/ExitHooks.h"
#include "ui/PushCheckButton.h"

namespace {

using kestiva::platform::ClockTimer;

// --screenshot FILE: confirms the port the search preselected, lets the main
// loop run for a few seconds, saves an image of the main window and quits
// (scripts/screenshot.sh; no exit sequence is sent).
void scheduleScreenshot(kestiva::mainwindow::MainWindow &window, const QString &file, int afterMs) {
    // Polls without waiting: the search itself pumps events.
    auto *poll = new ClockTimer(&window);
    poll->setInterval(20);
    QObject::connect(poll, &ClockTimer::timeout, &window, [poll, &window, file, afterMs] {
        kestiva::portwindow::PortWindow *pw = window.portWindow();
        if (pw == nullptr || !pw->isVisible() || pw->searching()) {
            return;
        }
        poll->stop();
        ClockTimer::singleShot(afterMs, &window, [&window, file] {
            window.grab().save(file);
            window.setProgramEnd(nullptr);
            QCoreApplication::exit(0);
        });
        pw->Check_Ok->press();
    });
    poll->start();
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    kestiva::platform::installQtPromptService();

    QCommandLineParser parser;
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save an image of the main window."),
                                  QStringLiteral("file"));
    const QCommandLineOption wait(QStringLiteral("screenshot-after"),
                                  QStringLiteral("Milliseconds before the image is taken."),
                                  QStringLiteral("ms"), QStringLiteral("8000"));
    parser.addOptions({shot, wait});
    parser.process(app);

    kestiva::app::registerWindows();
    // Whatever ends the program, a running data log is finished first (the
    // close box's exit sequence has run the hooks already; they run once).
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { kestiva::shared::runExitHooks(); });
    kestiva::mainwindow::MainWindow window;
    if (parser.isSet(shot)) {
        scheduleScreenshot(window, parser.value(shot), parser.value(wait).toInt());
    }
    if (!window.startUp()) {
        return 0;  // the port window was closed
    }
    window.show();
    // The rows of a data log that a killed program left in its journal.
    ClockTimer::singleShot(0, &window, [] { kestiva::logger::RecoverDataLogs(); });
    return app.exec();
}
