/*
 * Builds the fixed-border "Error Codes" window: one plain text box holding the meter's error code
 * list, one code per line, sized in twips, fitted and centred on the screen.
 */
#include "mainwindow/ErrorListWindow.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "mainwindow/Alarms.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::mainwindow {

ErrorListWindow::ErrorListWindow(QWidget *parent)
    : ui::TopLevelWindow(ui::WindowNames::ErrorList, parent) {
    setFixedBorder();
    setVersionCaption(QStringLiteral("Error Codes"));
    Text_error_list = new QPlainTextEdit(this);
    // The lines are joined with LF, not the CR LF of errorCodeListText, and a newline follows the
    // last code too.
    Text_error_list->setPlainText(errorCodeListLines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text_error_list);
    setFixedSizeTwips(3750, 3645);
    ui::fitTexts(this);
    centreOnScreen();
}

}  // namespace kestiva::mainwindow
