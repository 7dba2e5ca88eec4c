#include "platform/QtPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <QUrl>
#include "platform/Printing.h"

namespace kestiva::platform {

namespace {

QString titleOrDefault(const QString &title) {
    return title.isEmpty() ? applicationTitle() : title;
}

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

Answer QtPromptService::message(const QString &text, const QString &title, Buttons buttons,
                                Icon icon) {
    QMessageBox box(toQt(icon), titleOrDefault(title), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            escape = QMessageBox::Ok;
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            escape = QMessageBox::Cancel;
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            escape = QMessageBox::No;
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            escape = QMessageBox::Cancel;
            break;
    }
    box.setEscapeButton(escape);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            break;
    }
    // Closed some other way: the escape button's meaning.
    switch (escape) {
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Ok;
    }
}

InputAnswer QtPromptService::input(const QString &prompt, const QString &title,
                                   const QString &defaultText, bool masked) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOrDefault(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted) {
        return InputAnswer{QString(), true};
    }
    return InputAnswer{dialog.textValue(), false};
}

PrintOutcome QtPromptService::print(const PrintDocument &document) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        return PrintOutcome::NoPrinter;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(applicationTitle());
    return renderDocument(document, printer) ? PrintOutcome::Printed : PrintOutcome::Failed;
}

bool QtPromptService::openDocument(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtPromptService::busyNotice(const QString &text) {
    static QPointer<QProgressDialog> dialog;
    if (text.isEmpty()) {
        delete dialog.data();
        return;
    }
    if (dialog.isNull()) {
        // No cancel button, a bar that only moves: the work cannot be stopped.
        dialog = new QProgressDialog(text, QString(), 0, 0, QApplication::activeWindow());
        dialog->setWindowTitle(applicationTitle());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->setLabelText(text);
    dialog->show();
}

void installQtPromptService() {
    static QtPromptService service;
    setDefaultPromptService(&service);
}

}  // namespace kestiva::platform
