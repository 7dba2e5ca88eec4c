#pragma once
// The one prompt service: every message box and input box of the program, the
// file choice, every print-out and every document it has the desktop open go
// through it, so tests can answer them and read what was asked.

#include <QObject>
#include <QPointer>
#include <QString>

namespace kestiva::platform {

class PrintDocument;  // platform/PrintDocument.h (Qt Gui)

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Question, Exclamation, Critical };
enum class Answer { Ok, Cancel, Yes, No };

struct InputAnswer {
    QString text;  // empty when cancelled, as the input box gives it
    bool cancelled = false;
};

// The answer to a file choice. NotHandled: the service leaves the choice to
// the program's own file window.
struct FileChoice {
    enum class Kind { NotHandled, Chosen, Exit };
    Kind kind = Kind::NotHandled;
    QString path;  // Chosen: the path, as if "OK" was pressed with it
};

enum class PrintOutcome { Printed, NoPrinter, Failed };

class PromptService {
public:
    virtual ~PromptService() = default;
    virtual Answer message(const QString &text, const QString &title, Buttons buttons,
                           Icon icon) = 0;
    virtual InputAnswer input(const QString &prompt, const QString &title,
                              const QString &defaultText, bool masked) = 0;
    // Asked before the program's file window shows; the base answers NotHandled.
    virtual FileChoice chooseFile(const QString &defaultPath);
    // Prints on the default printer without a dialog; the base has no printer.
    virtual PrintOutcome print(const PrintDocument &document);
    // Has the desktop open the file at path in its own viewer (a PDF
    // certificate, say); true when the desktop took it. Without a desktop: false.
    virtual bool openDocument(const QString &path) {
        (void)path;
        return false;
    }
    // A notice without buttons while the program does something the user
    // waits for (a long save): text shows it (or changes its text), an empty
    // text takes it away. Events go on meanwhile. The base shows nothing.
    virtual void busyNotice(const QString &text) { (void)text; }
};

// The service in force (the Qt dialogs unless a test installed its own).
PromptService &prompts();
void setPromptService(PromptService *service);  // not owned; nullptr restores the default
PromptService *installedPromptService();        // what setPromptService installed, or nullptr

// The service used when none is installed. The widgets library registers the
// Qt dialogs here (installQtPromptService in QtPrompts.h); without one, every
// box answers Cancel (No for Yes/No boxes, Ok for Ok-only boxes) and a
// warning is logged, so a program without dialogs never blocks on a box.
void setDefaultPromptService(PromptService *service);  // not owned

// The application title that untitled boxes carry.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// Conveniences: an empty title becomes the application title.
Answer messageBox(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                  const QString &title = QString());
InputAnswer inputBox(const QString &prompt, const QString &title = QString(),
                     const QString &defaultText = QString(), bool masked = false);
bool openDocument(const QString &path);

// A box that no work waits for the answer to (a setting the store could not
// save): not shown inside the call that raises it, which may run inside a
// procedure, a tick or a wait for the meter, but from the event loop once no
// program work is on the stack: no PromptOwnerScope lives (every handler,
// user action and main-loop tick opens one), no box is open, and the window
// kit's own test (setWorkRunning) finds none either. Boxes wait in the order
// they came.
void messageBoxWhenIdle(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
// Shows the boxes still waiting, now: at the program's end, when the event
// loop will not come back to them.
void showWaitingBoxes();
int waitingBoxCount();
// What counts as program work on the stack besides the scopes (the window
// kit's: an exchange with the meter, a hold of user actions); set once.
void setWorkRunning(bool (*running)());

// The busy notice for a scope: shown with text, taken away at the end.
class BusyNotice {
public:
    explicit BusyNotice(const QString &text);
    ~BusyNotice();
    BusyNotice(const BusyNotice &) = delete;
    BusyNotice &operator=(const BusyNotice &) = delete;
};

// Names the window whose work runs while the scope lives (a handler of that
// window, a user action on one of its controls): a box raised meanwhile
// belongs to that window (QtPrompts.h). Scopes nest; the innermost one whose
// window still exists and is shown names the box's window. window is the
// window or a widget in it; null names none, and the scope changes nothing.
// A scope ended out of order leaves the others as they were; its window is
// held by QPointer, so a window deleted meanwhile is passed over.
class PromptOwnerScope {
public:
    explicit PromptOwnerScope(QObject *window);
    ~PromptOwnerScope();
    PromptOwnerScope(const PromptOwnerScope &) = delete;
    PromptOwnerScope &operator=(const PromptOwnerScope &) = delete;

    QObject *window() const { return window_.data(); }
    // The scope this one is inside of, or null.
    const PromptOwnerScope *outer() const { return outer_; }
    // The innermost scope alive, or null.
    static const PromptOwnerScope *innermost();

private:
    QPointer<QObject> window_;
    PromptOwnerScope *outer_;
};

}  // namespace kestiva::platform
