#pragma once
// What the verification windows share: the base that keeps a window alive
// while one of its handlers waits, and the look of their buttons and boxes.

#include <QPointer>
#include <QString>
#include <functional>

#include "ui/TopLevelWindow.h"
#include "ui/WindowRegistry.h"
#include "verify/ProcedureCore.h"

class QFrame;
class QLabel;
class QLineEdit;
class QShowEvent;
class QWidget;

namespace kestiva::ui {
class PushCheckButton;
}

namespace kestiva::verify {

// A window whose handlers wait (meter procedures, the file window, a
// certificate). Closing it while a handler waits only hides it: the handler
// runs on to its end (its record included), and once the outermost waiting
// handler has returned the window unloads, unless it was shown again
// meanwhile (a route to it). Closed while idle it unloads at once.
class ProcedureWindow : public ui::TopLevelWindow {
    Q_OBJECT
public:
    using ui::TopLevelWindow::TopLevelWindow;

    // Handlers that wait running now.
    int waitingHandlers() const { return waiting_; }

protected:
    // Runs a handler that may wait.
    void runWaiting(const std::function<void()> &handler);
    // Browse File: the file window on VerifyLogFilename, its result to the core.
    void browseLogFile(ProcedureCore &core);
    void closeBox(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int waiting_ = 0;
    bool closePending_ = false;
};

// The look of the windows' buttons: dark blue for the procedures, orange for
// the log, the certificate and the browse; white "Segoe UI" text.
enum class ButtonColour { Procedure, Tool };
ui::PushCheckButton *makeButton(const QString &caption, const QString &name, ButtonColour colour,
                                QWidget *parent);
// A text box with its name; centred and read-only for the results.
enum class BoxKind { Entry, Result, ReadOnly };
QLineEdit *makeBox(const QString &name, BoxKind kind, QWidget *parent);
// A frame without border with a bold heading label.
QFrame *makeFrame(const QString &name, const QString &headingName, const QString &heading,
                  QWidget *parent, QLabel **headingLabel);
// The windows' background: red, green and blue 250.
void setWindowBackground(QWidget *window);

// A window's logged boxes and log file box: typing goes to the core, and
// the core's texts come back into the boxes.
struct LoggedBoxWidgets {
    QLineEdit *performedBy;
    QLineEdit *meterTag;
    QLineEdit *comments;
    QLineEdit *logFilename;
};
void connectLoggedBoxes(const LoggedBoxWidgets &widgets, ProcedureCore &core);
void showLoggedBoxes(const LoggedBoxWidgets &widgets, const LoggedBoxes &boxes);

// Sets a box's text when it differs (so typing is not disturbed).
void showText(QLineEdit *box, const QString &text);
// Shows and enables, or hides and disables.
void showControl(QWidget *control, bool shown);

}  // namespace kestiva::verify
