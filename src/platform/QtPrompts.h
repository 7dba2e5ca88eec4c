#pragma once
// The prompt service on Qt's standard dialogs (message box, input dialog,
// a busy progress dialog) and the desktop's viewers (QDesktopServices); it prints on the default
// printer without a dialog, and leaves the file choice to the program's own
// file window.
//
// A box belongs to the window that raised it: its parent is that window and
// it is centred over it once shown, with or without a window manager's
// placement. That window is the one whose work raises the box: the innermost
// PromptOwnerScope (Prompts.h) whose window still exists and is shown (a
// handler of the window, a user action on one of its controls, a tick of its
// timer that runs a handler); without one, the window the user last pressed
// a mouse button or a key in, while it is shown, or when it has gone (a
// window that closed before its box came) the one pressed before it, and so
// on back over the last few pressed; else the active window,
// while it is shown; else the box is centred on the screen. A minimised
// window counts as not shown (a box over it could not be seen), and so does
// a window that has just hidden although the system still names it active.
// The program's own boxes and busy notice are never the window pressed last.
// A box whose window is deleted while it is open goes with it and answers as
// its escape button would (an input box: cancelled).

#include <QPointer>
#include <QWidget>

#include "platform/Prompts.h"

namespace kestiva::platform {

class QtPromptService final : public PromptService {
public:
    Answer message(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    InputAnswer input(const QString &prompt, const QString &title, const QString &defaultText,
                      bool masked) override;
    // NoPrinter when the system has no default printer; Failed when painting
    // cannot start or the printer ends in error.
    PrintOutcome print(const PrintDocument &document) override;
    bool openDocument(const QString &path) override;

    // The window a box raised now belongs to (above); null for none.
    static QWidget *raisingWindow();
    // A progress dialog without buttons that only shows that work goes on,
    // application-modal while it is shown.
    void busyNotice(const QString &text) override;
};

// Makes the Qt dialogs the default prompt service, and starts noting the
// window of the user's last mouse button or key press; the program calls it
// once in main, after the QApplication exists.
void installQtPromptService();

}  // namespace kestiva::platform
