// Runs ScriptedPrompts into the situations where it must fail the running
// test; test_prompts starts it once per case and reads its verdict.

#include "platform/PrintDocument.h"
#include "platform/Prompts.h"
#include "support/ScriptedPrompts.h"

#include <QTest>

using namespace kestiva::platform;

class ScriptedPromptsProbe : public QObject {
    Q_OBJECT

private slots:
    // No answer is scripted before a Yes/No question; the log line shows whether No came back
    // after the failure.
    void unexpectedMessage() {
        kestiva::test::ScriptedPrompts prompts;
        const Answer answer = messageBox("Reset the total?", Buttons::YesNo, Icon::Question);
        qInfo("returned %s", answer == Answer::No ? "No" : "other");
    }
    // Nothing is scripted for this input either; the log line tells a cancelled answer with empty
    // text from any other answer.
    void unexpectedInput() {
        kestiva::test::ScriptedPrompts prompts;
        const InputAnswer answer = inputBox("Enter Password:", QString(), QString(), true);
        qInfo("returned %s", answer.cancelled && answer.text.isEmpty() ? "cancelled" : "text");
    }
    // An input answer is scripted, but a message box is asked for, so the next scripted kind does
    // not match the request.
    void wrongKind() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectInput("5");
        const Answer answer = messageBox("No response detected", Buttons::OkCancel);
        qInfo("returned %s", answer == Answer::Cancel ? "Cancel" : "other");
    }
    // Yes is scripted for a box that offers only Ok, so the scripted answer is not one of its
    // buttons.
    void answerNotAButton() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectMessage(Answer::Yes);
        messageBox("Invalid Port !", Buttons::Ok);
    }
    // The second argument must appear in the prompt: "Enter Hi Flow Alarm" would match, but "Enter
    // Lo Flow Alarm" does not contain "Hi Flow Alarm".
    void textMismatch() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectInput("12", "Hi Flow Alarm");
        inputBox("Enter Lo Flow Alarm");
    }
    void unexpectedFileChoice() {
        kestiva::test::ScriptedPrompts prompts;
        const FileChoice choice = prompts.chooseFile("/home/u/config.txt");
        qInfo("returned %s", choice.kind == FileChoice::Kind::Exit ? "Exit" : "other");
    }
    void unexpectedPrint() {
        kestiva::test::ScriptedPrompts prompts;
        const PrintOutcome outcome = prompts.print(PrintDocument().addLine("Kfact"));
        qInfo("returned %s", outcome == PrintOutcome::NoPrinter ? "NoPrinter" : "other");
    }
    // A file choice is scripted, but printing is what gets asked for.
    void printAskedFileScripted() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectFile("/home/u/config.txt");
        prompts.print(PrintDocument());
    }
    // The reverse of the case above: a print outcome is scripted, and a file choice is asked for.
    void fileAskedPrintScripted() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectPrint(PrintOutcome::Printed);
        const FileChoice choice = prompts.chooseFile("/home/u/config.txt");
        qInfo("returned %s", choice.kind == FileChoice::Kind::Exit ? "Exit" : "other");
    }
    void unexpectedOpenDocument() {
        kestiva::test::ScriptedPrompts prompts;
        qInfo("returned %s", openDocument("/tmp/A17_SEN-Q_Cert.pdf") ? "opened" : "not opened");
    }
    void openDocumentInsteadOfMessage() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectMessage(Answer::Ok);
        openDocument("/tmp/A17_SEN-Q_Cert.pdf");
    }
    void messageInsteadOfOpenDocument() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectOpenDocument(true);
        messageBox("Certificate saved as:");
    }
    // The scripted path text "_Zero_Check_Cert_" is not part of the path that is opened.
    void documentPathDiffers() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectOpenDocument(true, "_Zero_Check_Cert_");
        openDocument("/tmp/A17_SEN-Q_Cert.pdf");
    }
    // The one passing case: each scripted answer is used in the order it was added, mixing free
    // functions with calls on the object.
    void scriptMatches() {
        kestiva::test::ScriptedPrompts prompts;
        prompts.expectInput("12", "Hi Flow").expectMessage(Answer::Ok, "done");
        prompts.expectFile("/srv/a.txt").expectFileExit().expectFileWindow();
        prompts.expectPrint(PrintOutcome::Failed);
        QCOMPARE(inputBox("Enter Hi Flow Alarm").text, QStringLiteral("12"));
        QCOMPARE(messageBox("All done"), Answer::Ok);
        const FileChoice chosen = prompts.chooseFile("/home/u/a.txt");
        QCOMPARE(chosen.kind, FileChoice::Kind::Chosen);
        QCOMPARE(chosen.path, QStringLiteral("/srv/a.txt"));
        // expectFileExit yields Exit, and expectFileWindow yields NotHandled, for the third and
        // fourth file requests.
        QCOMPARE(prompts.chooseFile("/home/u/b.txt").kind, FileChoice::Kind::Exit);
        QCOMPARE(prompts.chooseFile("/home/u/c.txt").kind, FileChoice::Kind::NotHandled);
        QCOMPARE(prompts.print(PrintDocument().addLine("Kfact", 17)), PrintOutcome::Failed);
        // Scripted after the others are used up; ".pdf" matches because it is part of
        // "/tmp/c.pdf".
        prompts.expectOpenDocument(false, ".pdf");
        QVERIFY(!openDocument("/tmp/c.pdf"));
        QCOMPARE(prompts.remaining(), 0);
        // Requests are kept in order: input, message, then three file choices, so index 4 is the
        // last file request, holding its starting path.
        QCOMPARE(prompts.requests[4].text, QStringLiteral("/home/u/c.txt"));
        QCOMPARE(prompts.documents().size(), 1);
        // addLine's 17 becomes 17 leading spaces in the printed line's text.
        QCOMPARE(prompts.documents()[0].lineTexts(),
                 QStringList{QString(17, QLatin1Char(' ')) + QStringLiteral("Kfact")});
    }
};

QTEST_GUILESS_MAIN(ScriptedPromptsProbe)
#include "scripted_prompts_probe.moc"
