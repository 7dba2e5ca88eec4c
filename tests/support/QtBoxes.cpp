/*
 * Polls Qt's active modal widget every 5 ms. A message box or input box is first only noted as
 * being placed; on the next tick it is recorded with its text, its parent and whether it is
 * centred, then answered with Return. The guard member installs service_ before the constructor
 * body runs. The destructor clears the default prompt service, and then the guard's own destructor
 * restores the previous one.
 */
#include "support/QtBoxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

namespace kestiva::test {

QtBoxes::QtBoxes() : guard_(service_) {
    platform::installQtPromptService();
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &QtBoxes::look);
    poll_.start();
}

QtBoxes::~QtBoxes() {
    poll_.stop();
    platform::setDefaultPromptService(nullptr);
}

QStringList QtBoxes::texts() const {
    QStringList list;
    for (const Box &box : boxes) {
        list << box.text;
    }
    return list;
}

void QtBoxes::look() {
    QWidget *modal = QApplication::activeModalWidget();
    auto *message = qobject_cast<QMessageBox *>(modal);
    auto *input = qobject_cast<QInputDialog *>(modal);
    // When there is no modal widget, both casts are null, so the check returns before
    // modal->isVisible() can dereference null.
    if ((message == nullptr && input == nullptr) || !modal->isVisible()) {
        return;
    }
    // Recording waits one extra tick, so the box has been placed before its geometry is read.
    if (placing_ != modal) {
        placing_ = modal;  // its placement runs as soon as it shows: look again next time
        return;
    }
    placing_ = nullptr;
    Box box;
    box.text = message != nullptr ? message->text() : input->labelText();
    box.input = input != nullptr;
    box.window = modal->parentWidget();
    const QScreen *screen = modal->screen();
    const QRect over = box.window != nullptr
                           ? box.window->frameGeometry()
                           : (screen != nullptr ? screen->availableGeometry() : QRect());
    // A box whose centre sits 3 px right of and 1 px below the centre of the area it covers has a
    // distance of 4 and counts as centred; a distance of 5 does not.
    box.centred = (modal->frameGeometry().center() - over.center()).manhattanLength() <= 4;
    boxes << box;
    if (input != nullptr) {
        // With nothing queued, the input box is answered with an empty text.
        input->setTextValue(typed_.isEmpty() ? QString() : typed_.takeFirst());
    }
    QTest::keyClick(modal, Qt::Key_Return);
}

}  // namespace kestiva::test
