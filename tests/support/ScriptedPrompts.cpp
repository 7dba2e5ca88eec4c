/*
 * Each prompt-service call first appends a PromptRequest, then takes the next Step from a
 * first-in, first-out script through takeStep. A missing or mismatched step records a test failure
 * with QTest::qFail and returns a refusal-style answer, so the code under test goes on. The expect
 * methods only append Steps and return the object for chaining. The constructor installs this
 * service and remembers the previous one. The destructor restores the previous service only if
 * this one is still installed. PromptServiceGuard saves and restores in the same way for any
 * service, but restores unconditionally.
 */
#include "support/ScriptedPrompts.h"

#include <QTest>

namespace kestiva::test {

namespace {

// Names used only in failure messages; a value outside the enum yields "?".
const char *buttonsName(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return "Ok";
        case Buttons::OkCancel:
            return "OkCancel";
        case Buttons::YesNo:
            return "YesNo";
        case Buttons::YesNoCancel:
            return "YesNoCancel";
    }
    return "?";
}

const char *answerName(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return "Ok";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
    }
    return "?";
}

// Whether the scripted answer is one of the buttons the box offers; a Yes answer on an OkCancel
// box does not fit.
bool answerFits(Answer answer, Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return answer == Answer::Ok;
        case Buttons::OkCancel:
            return answer == Answer::Ok || answer == Answer::Cancel;
        case Buttons::YesNo:
            return answer == Answer::Yes || answer == Answer::No;
        case Buttons::YesNoCancel:
            return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    }
    return false;
}

// What a user who backs out of the box would answer.
Answer refusal(Buttons buttons) {
    // An Ok-only box has no other button, so backing out gives Ok; a YesNo box gives No, and boxes
    // with Cancel give Cancel.
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            break;
    }
    return Answer::Cancel;
}

QString kindName(PromptRequest::Kind kind) {
    switch (kind) {
        case PromptRequest::Kind::Message:
            return QStringLiteral("a message box");
        case PromptRequest::Kind::Input:
            return QStringLiteral("an input box");
        case PromptRequest::Kind::File:
            return QStringLiteral("a file choice");
        case PromptRequest::Kind::Print:
            return QStringLiteral("a print-out");
        case PromptRequest::Kind::OpenDocument:
            return QStringLiteral("a document to open");
    }
    return QStringLiteral("?");
}

void fail(const QString &message) {
    const QByteArray text = ("ScriptedPrompts: " + message).toUtf8();
    // qFail marks the current test as failed but does not return from the caller, so each caller
    // returns a fallback itself. The reported file and line are those of this helper, not of the
    // prompt.
    QTest::qFail(text.constData(), __FILE__, __LINE__);
}

}  // namespace

// The previous service is read before this one is installed, so it can be put back.
ScriptedPrompts::ScriptedPrompts() : previous_(platform::installedPromptService()) {
    platform::setPromptService(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    // If another service was installed after this one, it is left in place rather than
    // overwritten.
    if (platform::installedPromptService() == this) {
        platform::setPromptService(previous_);
    }
}

ScriptedPrompts &ScriptedPrompts::expectMessage(Answer answer, const QString &textContains) {
    // Aggregate order: kind, answer, text, cancel, contains.
    script_.append(Step{PromptRequest::Kind::Message, answer, QString(), false, textContains});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectInput(const QString &text, const QString &promptContains) {
    // For input steps only text and cancel are read; the answer field is not used.
    script_.append(Step{PromptRequest::Kind::Input, Answer::Ok, text, false, promptContains});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectInputCancel(const QString &promptContains) {
    script_.append(
        Step{PromptRequest::Kind::Input, Answer::Cancel, QString(), true, promptContains});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectFile(const QString &path) {
    Step step{PromptRequest::Kind::File, Answer::Ok, path, false, QString()};
    // fileKind and the later extra fields come after contains, so they are set after the aggregate
    // initialisation.
    step.fileKind = FileChoice::Kind::Chosen;
    script_.append(step);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectFileExit() {
    Step step{PromptRequest::Kind::File, Answer::Ok, QString(), false, QString()};
    step.fileKind = FileChoice::Kind::Exit;
    script_.append(step);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectFileWindow() {
    Step step{PromptRequest::Kind::File, Answer::Ok, QString(), false, QString()};
    step.fileKind = FileChoice::Kind::NotHandled;
    script_.append(step);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectPrint(PrintOutcome outcome) {
    Step step{PromptRequest::Kind::Print, Answer::Ok, QString(), false, QString()};
    step.printOutcome = outcome;
    script_.append(step);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectOpenDocument(bool opened, const QString &pathContains) {
    Step step{PromptRequest::Kind::OpenDocument, Answer::Ok, QString(), false, pathContains};
    step.opened = opened;
    script_.append(step);
    return *this;
}

int ScriptedPrompts::remaining() const {
    return static_cast<int>(script_.size());
}

void ScriptedPrompts::clear() {
    script_.clear();
    // Recorded requests and notices are dropped along with the script, so later checks see only
    // what follows.
    requests.clear();
    busyNotices.clear();
}

QStringList ScriptedPrompts::texts() const {
    QStringList all;
    for (const PromptRequest &request : requests) {
        all << request.text;
    }
    return all;
}

QList<PrintDocument> ScriptedPrompts::documents() const {
    QList<PrintDocument> all;
    for (const PromptRequest &request : requests) {
        if (request.kind == PromptRequest::Kind::Print) {
            all << request.document;
        }
    }
    return all;
}

bool ScriptedPrompts::takeStep(PromptRequest::Kind kind, const QString &asked, Step *step) {
    if (script_.isEmpty()) {
        fail(QStringLiteral("unexpected %1: no answer scripted").arg(asked));
        return false;
    }
    *step = script_.takeFirst();
    if (step->kind != kind) {
        fail(QStringLiteral("unexpected %1: the script expected %2 next")
                 .arg(asked, kindName(step->kind)));
        return false;
    }
    return true;
}

Answer ScriptedPrompts::message(const QString &text, const QString &title, Buttons buttons,
                                Icon icon) {
    PromptRequest request;
    request.kind = PromptRequest::Kind::Message;
    request.text = text;
    request.title = title;
    request.buttons = buttons;
    request.icon = icon;
    // The request is recorded before the script is consulted, so requests also holds unexpected
    // boxes.
    requests.append(request);

    const QString asked = QStringLiteral("message box \"%1\" (title \"%2\", buttons %3)")
                              .arg(text, title, QLatin1String(buttonsName(buttons)));
    Step step;
    if (!takeStep(PromptRequest::Kind::Message, asked, &step)) {
        return refusal(buttons);
    }
    // A text mismatch fails the test but still returns the scripted answer.
    if (!step.contains.isEmpty() && !text.contains(step.contains)) {
        fail(QStringLiteral("%1 does not contain the expected \"%2\"").arg(asked, step.contains));
    }
    // Example: expectMessage(Answer::Yes) met by an Ok-only box fails the test and returns Ok.
    if (!answerFits(step.answer, buttons)) {
        fail(QStringLiteral("scripted answer %1 is not a button of %2")
                 .arg(QLatin1String(answerName(step.answer)), asked));
        return refusal(buttons);
    }
    return step.answer;
}

InputAnswer ScriptedPrompts::input(const QString &prompt, const QString &title,
                                   const QString &defaultText, bool masked) {
    PromptRequest request;
    request.kind = PromptRequest::Kind::Input;
    request.text = prompt;
    request.title = title;
    request.defaultText = defaultText;
    request.masked = masked;
    requests.append(request);

    const QString asked = QStringLiteral("input box \"%1\" (title \"%2\")").arg(prompt, title);
    Step step;
    if (!takeStep(PromptRequest::Kind::Input, asked, &step)) {
        return InputAnswer{QString(), true};
    }
    if (!step.contains.isEmpty() && !prompt.contains(step.contains)) {
        fail(QStringLiteral("%1 does not contain the expected \"%2\"").arg(asked, step.contains));
    }
    // A cancelled input returns an empty text with the cancel flag set, the same as the failure
    // case.
    if (step.cancel) {
        return InputAnswer{QString(), true};
    }
    return InputAnswer{step.text, false};
}

FileChoice ScriptedPrompts::chooseFile(const QString &defaultPath) {
    PromptRequest request;
    request.kind = PromptRequest::Kind::File;
    request.text = defaultPath;
    requests.append(request);

    Step step;
    if (!takeStep(PromptRequest::Kind::File,
                  QStringLiteral("file choice (default \"%1\")").arg(defaultPath), &step)) {
        return FileChoice{FileChoice::Kind::Exit, QString()};
    }
    // Only a Chosen step passes on a path; Exit and NotHandled carry an empty one.
    return FileChoice{step.fileKind,
                      step.fileKind == FileChoice::Kind::Chosen ? step.text : QString()};
}

PrintOutcome ScriptedPrompts::print(const PrintDocument &document) {
    PromptRequest request;
    request.kind = PromptRequest::Kind::Print;
    request.document = document;
    requests.append(request);

    Step step;
    if (!takeStep(PromptRequest::Kind::Print,
                  QStringLiteral("print-out of %1 lines and %2 pictures")
                      .arg(document.lines().size())
                      .arg(document.pictures().size()),
                  &step)) {
        // With no step available, the print-out is reported as having no printer.
        return PrintOutcome::NoPrinter;
    }
    return step.printOutcome;
}

bool ScriptedPrompts::openDocument(const QString &path) {
    PromptRequest request;
    request.kind = PromptRequest::Kind::OpenDocument;
    request.text = path;
    requests.append(request);

    const QString asked = QStringLiteral("document to open \"%1\"").arg(path);
    Step step;
    if (!takeStep(PromptRequest::Kind::OpenDocument, asked, &step)) {
        return false;
    }
    if (!step.contains.isEmpty() && !path.contains(step.contains)) {
        fail(QStringLiteral("%1 does not contain the expected \"%2\"").arg(asked, step.contains));
    }
    // On a path mismatch the test fails, but the scripted opened value is still returned.
    return step.opened;
}

PromptServiceGuard::PromptServiceGuard(platform::PromptService &service)
    : previous_(platform::installedPromptService()) {
    platform::setPromptService(&service);
}

PromptServiceGuard::~PromptServiceGuard() {
    // Unlike ScriptedPrompts, this restores even if another service was installed in the meantime.
    platform::setPromptService(previous_);
}

}  // namespace kestiva::test
