// Kestiva: start-up. The main window's load runs the port window and the
// meter identification; the program then lives in the main window's loop
// until its close box sends the exit sequence.

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QScreen>

#include "app/PluggedWindows.h"
#include "logger/Journal.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "shared/ExitHooks.h"
#include "ui/PushCheckButton.h"
#include "ui/UserActionGate.h"

namespace {

// "Configure" with the user's password from the access file, as a user
// would type it: the configuration window opens over the main window.
void openConfiguration() {
    using namespace kestiva::mainwindow;
    PasswordDialog::Start_Dialog(kMainWindowCaller, RouteCode::Configure);
    if (PasswordDialog *dialog = PasswordDialog::current()) {
        dialog->Text_Password->setText(kestiva::platform::accessCodes().defaultUserPassword);
        dialog->CheckPassword();
    }
}

// The image: of the main window, or of the part of the screen the program's
// windows cover.
void saveImage(kestiva::mainwindow::MainWindow &window, const QString &file, bool ofTheWindows) {
    QScreen *screen = window.screen();
    if (!ofTheWindows || screen == nullptr) {
        window.grab().save(file);
        return;
    }
    QRect shown;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            shown |= w->frameGeometry();
        }
    }
    shown &= screen->geometry();
    screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()).save(file);
}

using kestiva::platform::ClockTimer;

// --screenshot FILE: confirms the port the search preselected, lets the main
// loop run for a few seconds, saves an image of the main window and quits
// (scripts/screenshot.sh; no exit sequence is sent). With
// --screenshot-configure the configuration window is opened halfway and the
// image is of the windows.
void scheduleScreenshot(kestiva::mainwindow::MainWindow &window, const QString &file, int afterMs,
                        bool withConfiguration) {
    // Polls without waiting: the search itself pumps events.
    auto *poll = new ClockTimer(&window);
    poll->setInterval(20);
    auto confirmed = [poll, &window, file, afterMs, withConfiguration] {
        kestiva::portwindow::PortWindow *pw = window.portWindow();
        if (pw == nullptr || !pw->isVisible() || pw->searching()) {
            return;
        }
        poll->stop();
        if (withConfiguration) {
            // As a click would: held while other work waits for the meter.
            ClockTimer::singleShot(afterMs / 2, &window, [&window] {
                kestiva::ui::runUserAction(&window, openConfiguration);
            });
        }
        ClockTimer::singleShot(afterMs, &window, [&window, file, withConfiguration] {
            saveImage(window, file, withConfiguration);
            window.setProgramEnd(nullptr);
            QCoreApplication::exit(0);
        });
        pw->Check_Ok->press();
    };
    QObject::connect(poll, &ClockTimer::timeout, &window, confirmed);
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
    const QCommandLineOption withConfiguration(
        QStringLiteral("screenshot-configure"),
        QStringLiteral("Open the configuration window; the image is of the windows."));
    parser.addOptions({shot, wait, withConfiguration});
    parser.process(app);

    kestiva::app::registerWindows();
    // Whatever ends the program, a running data log is finished first (the
    // close box's exit sequence has run the hooks already; they run once).
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { kestiva::shared::runExitHooks(); });
    kestiva::mainwindow::MainWindow window;
    if (parser.isSet(shot)) {
        scheduleScreenshot(window, parser.value(shot), parser.value(wait).toInt(),
                           parser.isSet(withConfiguration));
    }
    if (!window.startUp()) {
        return 0;  // the port window was closed
    }
    window.show();
    // The rows of a data log that a killed program left in its journal.
    ClockTimer::singleShot(0, &window, [] { kestiva::logger::RecoverDataLogs(); });
    const int code = app.exec();
    // What the event loop did not come back to show (a setting not saved).
    kestiva::platform::showWaitingBoxes();
    return code;
}
