#pragma once
// The verification log viewer (Form_SENQ_Log): the log's records in padded
// columns, read once when the window loads. Not routed: the verification
// windows' "View Log" buttons show its one instance.

#include "ui/TopLevelWindow.h"

class QPlainTextEdit;

namespace kestiva::verify {

class Form_SENQ_Log : public ui::TopLevelWindow {
    Q_OBJECT
public:
    explicit Form_SENQ_Log(QWidget *parent = nullptr);

    QPlainTextEdit *Text_log;
};

// Shows the viewer: the open one is brought to the front without reading the
// log again; otherwise a new one reads the log at VerifyLogFilename.
void showVerifyLog();
// The open viewer, or nullptr.
Form_SENQ_Log *verifyLogViewer();

}  // namespace kestiva::verify
