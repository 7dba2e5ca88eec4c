#include "verify/VerifyLogWindow.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/SharedState.h"
#include "ui/DesignFont.h"
#include "ui/TextFit.h"
#include "verify/VerifyLog.h"

namespace kestiva::verify {

namespace {

QPointer<Form_SENQ_Log> &viewer() {
    static QPointer<Form_SENQ_Log> window;
    return window;
}

}  // namespace

Form_SENQ_Log::Form_SENQ_Log(QWidget *parent)
    : ui::TopLevelWindow(QStringLiteral("Form_SENQ_Log"), parent) {
    setFixedBorder();
    setVersionCaption(QStringLiteral("Zero Check Log"));
    Text_log = new QPlainTextEdit(this);
    Text_log->setObjectName(QStringLiteral("Text_log"));
    Text_log->setReadOnly(true);
    Text_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The design's "Courier New" 9: the padded columns line up only in a face
    // that is fixed pitch on this system, whatever the system's fixed font is.
    Text_log->setFont(ui::fixedPitchFont(9));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Text_log);
    setFixedSizeTwips(19350, 6765);
    ui::fitTexts(this);
    // The whole text at once: a text box filled row by row costs the square
    // of the log's length.
    Text_log->setPlainText(viewerText(shared::flags().VerifyLogFilename));
}

void showVerifyLog() {
    Form_SENQ_Log *window = viewer();
    if (window == nullptr || window->unloading()) {
        window = new Form_SENQ_Log;
        viewer() = window;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

Form_SENQ_Log *verifyLogViewer() {
    Form_SENQ_Log *window = viewer();
    return window != nullptr && !window->unloading() ? window : nullptr;
}

}  // namespace kestiva::verify
