#include "ErrorListWindow.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "Alarms.h"
#include "shared/Captions.h"

namespace kestiva::mainwindow {

ErrorListWindow::ErrorListWindow(QWidget *parent) : QWidget(parent) {
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setWindowTitle(shared::VersionCaption() + QStringLiteral(" Error Codes"));
    Text_error_list = new QPlainTextEdit(this);
    Text_error_list->setPlainText(errorCodeListLines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text_error_list);
    // 3750 x 3645 twips at 15 twips a pixel.
    setFixedSize(250, 243);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
}

}  // namespace kestiva::mainwindow
