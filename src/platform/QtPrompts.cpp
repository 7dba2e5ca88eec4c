#include "platform/QtPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScreen>
#include <QUrl>
#include <deque>

#include "platform/Clock.h"
#include "platform/Printing.h"

namespace kestiva::platform {

namespace {

QString titleOrDefault(const QString &title) {
    return title.isEmpty() ? applicationTitle() : title;
}

// Notes the top-level window of every mouse button and key press: the
// windows pressed last, the latest first, each once.
class PressedWindow : public QObject {
public:
    static constexpr int kKept = 8;
    std::deque<QPointer<QWidget>> windows;

    // The latest pressed window a box can stand over, if any.
    QWidget *latestShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget != nullptr) {
                QWidget *top = widget->window();
                // The program's own boxes and notice are never a box's window:
                // the notice goes when its work ends, with whatever it holds.
                if (qobject_cast<QMessageBox *>(top) == nullptr &&
                    qobject_cast<QInputDialog *>(top) == nullptr &&
                    qobject_cast<QProgressDialog *>(top) == nullptr) {
                    note(top);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void note(QWidget *top) {
        std::erase_if(windows,
                      [top](const QPointer<QWidget> &w) { return w.isNull() || w == top; });
        windows.push_front(top);
        if (windows.size() > size_t(kKept)) {
            windows.pop_back();
        }
    }
};

// A window a box can stand over: there, shown and not minimised.
bool canOwnBox(const QWidget *window) {
    return window != nullptr && window->isVisible() && !window->isMinimized();
}

PressedWindow &pressedWindow() {
    static auto *watch = new PressedWindow;
    return *watch;
}

QWidget *PressedWindow::latestShown() const {
    for (const QPointer<QWidget> &w : windows) {
        if (canOwnBox(w.data())) {
            return w.data();
        }
    }
    return nullptr;
}

// Once the dialog is shown and has its size: centred over window (on the
// screen without one), kept on the screen.
void centreWhenShown(QWidget *dialog, QPointer<QWidget> window) {
    ClockTimer::singleShot(0, dialog, [dialog, window] {
        const QScreen *screen = window != nullptr ? window->screen() : dialog->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
        const QRect over = window != nullptr ? window->frameGeometry() : available;
        if (over.isEmpty()) {
            return;
        }
        const QSize size = dialog->frameGeometry().size();
        QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
        if (!available.isEmpty()) {
            topLeft.setX(qBound(available.left(), topLeft.x(),
                                qMax(available.left(), available.right() + 1 - size.width())));
            topLeft.setY(qBound(available.top(), topLeft.y(),
                                qMax(available.top(), available.bottom() + 1 - size.height())));
        }
        dialog->move(topLeft);
    });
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
    QWidget *window = raisingWindow();
    // On the heap: should its window be deleted while it is open, the box goes
    // with it, and the answer is the escape button's.
    QPointer<QMessageBox> owned =
        new QMessageBox(toQt(icon), titleOrDefault(title), text, QMessageBox::NoButton, window);
    QMessageBox &box = *owned;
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
    centreWhenShown(&box, window);
    const int pressed = box.exec();
    const bool answered = !owned.isNull();
    delete owned.data();
    switch (answered ? pressed : int(escape)) {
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
    QWidget *window = raisingWindow();
    // On the heap, as a message box is: gone with its window, it reads as Cancel.
    QPointer<QInputDialog> owned = new QInputDialog(window);
    QInputDialog &dialog = *owned;
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOrDefault(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    centreWhenShown(&dialog, window);
    const bool accepted = dialog.exec() == QDialog::Accepted && !owned.isNull();
    const InputAnswer answer =
        accepted ? InputAnswer{owned->textValue(), false} : InputAnswer{QString(), true};
    delete owned.data();
    return answer;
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

QWidget *QtPromptService::raisingWindow() {
    for (const PromptOwnerScope *scope = PromptOwnerScope::innermost(); scope != nullptr;
         scope = scope->outer()) {
        if (auto *widget = qobject_cast<QWidget *>(scope->window()); widget != nullptr) {
            if (QWidget *top = widget->window(); canOwnBox(top)) {
                return top;
            }
        }
    }
    // The window pressed last, or when it has gone (a dialog that closed
    // before its box came), the one pressed before it.
    if (QWidget *pressed = pressedWindow().latestShown()) {
        return pressed;
    }
    // The system may still name a window that has just hidden (or gone to the
    // task bar) as the active one: a box over it could not be seen.
    QWidget *active = QApplication::activeWindow();
    return canOwnBox(active) ? active : nullptr;
}

void QtPromptService::busyNotice(const QString &text) {
    static QPointer<QProgressDialog> dialog;
    if (text.isEmpty()) {
        delete dialog.data();
        return;
    }
    if (dialog.isNull()) {
        // No cancel button, a bar that only moves: the work cannot be stopped.
        dialog = new QProgressDialog(text, QString(), 0, 0, raisingWindow());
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
    static bool watching = false;
    if (!watching && qApp != nullptr) {
        watching = true;
        qApp->installEventFilter(&pressedWindow());
    }
}

}  // namespace kestiva::platform
