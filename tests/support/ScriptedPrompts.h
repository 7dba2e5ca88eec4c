#pragma once
// A prompt service for tests: answers message and input boxes, file choices,
// print-outs and documents to open from a script given in advance (first in,
// first out) and records every one it was asked, print-outs with their
// document. One it has no answer for, or one that does not fit the next
// answer, fails the running test and is answered Cancel (No for Yes/No boxes,
// Exit for a file choice, NoPrinter for a print-out; a document is not opened).
//
//     kestiva::test::ScriptedPrompts prompts;          // installed until it goes
//     prompts.expectMessage(Answer::Yes, "disable Nan Detect");
//     prompts.expectInput("12.5");
//     ... run the code under test ...
//     QCOMPARE(prompts.remaining(), 0);
//     QCOMPARE(prompts.requests.at(0).title, "Kestiva");

#include "platform/PrintDocument.h"
#include "platform/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestiva::test {

using platform::Answer;
using platform::Buttons;
using platform::FileChoice;
using platform::Icon;
using platform::InputAnswer;
using platform::PrintDocument;
using platform::PrintOutcome;

struct PromptRequest {
    enum class Kind { Message, Input, File, Print, OpenDocument };
    Kind kind = Kind::Message;
    QString text;  // the message, the input prompt, the file choice's default path or the
                   // document's path
    QString title;
    Buttons buttons = Buttons::Ok;  // messages only
    Icon icon = Icon::None;         // messages only
    QString defaultText;            // input only
    bool masked = false;            // input only
    PrintDocument document;         // print-outs only
};

class ScriptedPrompts : public platform::PromptService {
public:
    // Installs itself as the prompt service; the destructor puts the previous one back.
    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    // The next box is a message box answered with answer. When textContains is
    // given, the box's text must contain it.
    ScriptedPrompts &expectMessage(Answer answer, const QString &textContains = QString());
    // The next box is an input box answered with text (OK pressed).
    ScriptedPrompts &expectInput(const QString &text, const QString &promptContains = QString());
    // The next box is an input box the user cancels.
    ScriptedPrompts &expectInputCancel(const QString &promptContains = QString());
    // The next file choice is answered with path, as if "OK" was pressed with it.
    ScriptedPrompts &expectFile(const QString &path);
    // The next file choice is left with "Exit".
    ScriptedPrompts &expectFileExit();
    // The next file choice is let through to the program's own file window.
    ScriptedPrompts &expectFileWindow();
    // The next print-out ends with outcome; its document is kept in requests.
    ScriptedPrompts &expectPrint(PrintOutcome outcome);
    // The next request is a document to open; opened is the answer (whether the
    // desktop took it). When pathContains is given, the path must contain it.
    ScriptedPrompts &expectOpenDocument(bool opened, const QString &pathContains = QString());

    int remaining() const;  // scripted answers not used yet
    void clear();           // forgets the script, the recorded requests and notices

    QList<PromptRequest> requests;  // every box asked, in order
    // Every busy notice, in order: its text when shown, an empty text when
    // taken away (notices are not scripted and not in requests).
    QStringList busyNotices;
    QStringList texts() const;               // the text of every box asked, in order
    QList<PrintDocument> documents() const;  // the document of every print-out, in order

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    InputAnswer input(const QString &prompt, const QString &title, const QString &defaultText,
                      bool masked) override;
    FileChoice chooseFile(const QString &defaultPath) override;
    PrintOutcome print(const PrintDocument &document) override;
    bool openDocument(const QString &path) override;
    void busyNotice(const QString &text) override { busyNotices.append(text); }

private:
    struct Step {
        PromptRequest::Kind kind;
        Answer answer = Answer::Ok;
        QString text;  // input text; the chosen path
        bool cancel = false;
        QString contains;
        FileChoice::Kind fileKind = FileChoice::Kind::Chosen;
        PrintOutcome printOutcome = PrintOutcome::Printed;
        bool opened = false;
    };
    // The next step when it is of kind; otherwise fails the test (asked names what was asked).
    bool takeStep(PromptRequest::Kind kind, const QString &asked, Step *step);
    QList<Step> script_;
    platform::PromptService *previous_;
};

// Installs any prompt service for a scope and restores the previous one.
class PromptServiceGuard {
public:
    explicit PromptServiceGuard(platform::PromptService &service);
    ~PromptServiceGuard();
    PromptServiceGuard(const PromptServiceGuard &) = delete;
    PromptServiceGuard &operator=(const PromptServiceGuard &) = delete;

private:
    platform::PromptService *previous_;
};

}  // namespace kestiva::test
