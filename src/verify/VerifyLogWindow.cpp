#include "verify/VerifyLogWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/SharedState.h"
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
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    Text_log->setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Text_log);
    setFixedSizeTwips(19350, 6765);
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
