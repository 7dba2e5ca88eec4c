#pragma once
// The verification log viewer (Form_SENQ_Log): the log's records in padded
// columns, read once when the window loads. Not routed: the verification
// windows' "View Log" buttons show its one instance.

#include <memory>

#include "ui/TopLevelWindow.h"

class QPlainTextEdit;

namespace kestiva::verify {

class VerifyLogReader;

class VerifyLogWindow : public ui::TopLevelWindow {
    Q_OBJECT
public:
    // Reads the log at VerifyLogFilename: its first piece at once, each
    // further piece in a later turn of the event loop.
    explicit VerifyLogWindow(QWidget *parent = nullptr);
    ~VerifyLogWindow() override;

    // Pieces of the log are still to be read (a close ends the reading).
    bool loading() const;

    QPlainTextEdit *Text_log;

protected:
    void aboutToUnload() override;

private:
    void readPieces();

    QString path_;
    std::unique_ptr<VerifyLogReader> reader_;
};

// Shows the viewer: the open one is brought to the front without reading the
// log again; otherwise a new one reads the log at VerifyLogFilename.
void showVerifyLog();
// The open viewer, or nullptr.
VerifyLogWindow *verifyLogViewer();

}  // namespace kestiva::verify
