#include "verify/VerifyLogWindow.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "shared/SharedState.h"
#include "ui/DesignFont.h"
#include "ui/TextFit.h"
#include "verify/VerifyLog.h"

namespace kestiva::verify {

namespace {

QPointer<VerifyLogWindow> &viewer() {
    static QPointer<VerifyLogWindow> window;
    return window;
}

}  // namespace

VerifyLogWindow::VerifyLogWindow(QWidget *parent)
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
    // The log a piece at a time, each piece's rows added at the end of the
    // text (a text box set anew row by row costs the square of the log's
    // length), with a turn of the event loop between pieces: a large log
    // never holds up the main loop, and a small one is shown at once.
    Text_log->setUndoRedoEnabled(false);
    path_ = shared::flags().VerifyLogFilename;
    reader_ = std::make_unique<VerifyLogReader>(path_, kViewerLineLimit);
    readPieces();
}

VerifyLogWindow::~VerifyLogWindow() = default;

bool VerifyLogWindow::loading() const {
    return reader_ != nullptr;
}

void VerifyLogWindow::aboutToUnload() {
    reader_.reset();
}

void VerifyLogWindow::readPieces() {
    int pieces = 0;
    QTextCursor end(Text_log->document());
    end.movePosition(QTextCursor::End);
    while (reader_ != nullptr) {
        const QList<LogLine> lines = reader_->read(kLogPieceBytes);
        if (const QString message = viewerMessage(reader_->status(), path_); !message.isEmpty()) {
            Text_log->setPlainText(message);
            reader_.reset();
            return;
        }
        end.insertText(viewerRows(lines));
        if (reader_->atEnd()) {
            reader_.reset();
            return;
        }
        if (++pieces >= kLogPiecesPerTurn) {
            platform::ClockTimer::singleShot(0, this, &VerifyLogWindow::readPieces);
            return;
        }
    }
}

void showVerifyLog() {
    VerifyLogWindow *window = viewer();
    if (window == nullptr || window->unloading()) {
        window = new VerifyLogWindow;
        viewer() = window;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

VerifyLogWindow *verifyLogViewer() {
    VerifyLogWindow *window = viewer();
    return window != nullptr && !window->unloading() ? window : nullptr;
}

}  // namespace kestiva::verify
