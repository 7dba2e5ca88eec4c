#pragma once
// The prompt service on Qt's standard dialogs (message box, input dialog,
// a busy progress dialog) and the desktop's viewers (QDesktopServices); it prints on the default
// printer without a dialog, and leaves the file choice to the program's own
// file window.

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
    // A progress dialog without buttons that only shows that work goes on,
    // application-modal while it is shown.
    void busyNotice(const QString &text) override;
};

// Makes the Qt dialogs the default prompt service; the program calls it once
// in main, after the QApplication exists.
void installQtPromptService();

}  // namespace kestiva::platform
