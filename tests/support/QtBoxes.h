#pragma once
// The program's own prompt service on Qt's dialogs for a test, answered as a
// user answers it: each message box and input box that opens is noted (its
// text, the window it stands over, whether it stands centred over that
// window) once it has been placed, then answered with Enter (a message
// box's default button) or, for an input box, with the next text queued by
// typeNext. Installed for its lifetime, together with the notice of the
// window the user pressed last.
//
//     test::QtBoxes boxes;
//     ... run the code that raises a box ...
//     QCOMPARE(boxes.boxes.value(0).window, mainWindow);

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "platform/QtPrompts.h"
#include "support/ScriptedPrompts.h"

namespace kestiva::test {

class QtBoxes : public QObject {
public:
    struct Box {
        QString text;
        QPointer<QWidget> window;  // its parent: the window it stands over (null: none)
        bool centred = false;      // centred over that window (without one, the screen)
        bool input = false;        // an input box
    };

    QtBoxes();
    ~QtBoxes() override;
    QtBoxes(const QtBoxes &) = delete;
    QtBoxes &operator=(const QtBoxes &) = delete;

    // The answer of the next input box (typed, then Enter).
    void typeNext(const QString &text) { typed_ << text; }

    QList<Box> boxes;  // in the order they opened
    QStringList texts() const;

private:
    void look();

    platform::QtPromptService service_;
    PromptServiceGuard guard_;
    QTimer poll_;
    QPointer<QWidget> placing_;  // seen once; noted and answered at the next look
    QStringList typed_;
};

}  // namespace kestiva::test
