// The prompt service: conveniences and titles, the scripted service tests use,
// the warning fallback, and the Qt dialogs (their parent and place: over the
// window that raised them, without a window manager's help).

#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using namespace kestiva::platform;
using kestiva::test::PromptRequest;
using kestiva::test::ScriptedPrompts;

namespace {

// Runs action on the next modal dialog once it is shown.
void onNextDialog(std::function<void(QWidget *)> action) {
    // Polls every 5 ms instead of acting directly, because the prompt call that follows blocks
    // inside the dialog's own event loop. A timer started before that call keeps firing inside the
    // nested loop and so can reach the dialog. The timer has no parent and stays alive until a
    // visible modal widget turns up.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // Both tests are needed: a dialog can already be the active modal widget before it is
        // shown, and acting on it then would read its state before the service has set it up.
        if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog->isVisible()) {
            // Stopping first makes the action run exactly once. deleteLater defers the deletion to
            // the event loop, so the lambda, which the timer's connection owns, stays valid while
            // action runs and possibly closes the dialog.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

}  // namespace

// Each private slot is a QtTest test function, run in declaration order. Each name ending in _data
// supplies the rows for the test of the same name, which then runs once per row.
class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. Each test can therefore assume no installed service, no
    // default service and the title "Kestiva", which several tests check before they start.
    void cleanup() {
        setPromptService(nullptr);
        setDefaultPromptService(nullptr);
        setApplicationTitle(QStringLiteral("Kestiva"));
    }

    void untitledBoxesCarryTheApplicationTitle();
    void scriptedAnswersInOrderAndRecordsRequests();
    void scriptedServiceRestoresThePreviousOne();
    // Drives a separate probe executable, because a box with no script is expected to fail the
    // test that raised it.
    void scriptedFailsTheTestOnUnscriptedBox_data();
    void scriptedFailsTheTestOnUnscriptedBox();
    void fallbackAnswersCancelAndWarns_data();
    void fallbackAnswersCancelAndWarns();
    void qtMessageBox_data();
    void qtMessageBox();
    void qtInputBox();
    void qtInputBoxCancelled();
    void qtBoxesBelongToTheWindowThatRaisedThem();
    void qtBoxesStandOverTheWindowAtWork();
    void qtBoxesNeverOverAnUnseenActiveWindow();
    void scriptedOpensDocumentsAsAnswered();
    void qtOpenDocumentHandsTheFileToTheDesktop();
    void qtBusyNotice();
    void qtBoxesGoWithTheirWindow();
};

// A box given no title is recorded with the application title current at the moment it is raised:
// "one" gets "Kestiva", and "three", raised after setApplicationTitle, gets "KX4 Configurator
// 1.0". An explicit title such as "Com Port Error" or "Password" always wins.
void TestPrompts::untitledBoxesCarryTheApplicationTitle() {
    QCOMPARE(applicationTitle(), QStringLiteral("Kestiva"));
    ScriptedPrompts prompts;
    // Each expect call returns the script itself, so expectations chain. They are consumed first
    // in, first out.
    prompts.expectMessage(Answer::Ok).expectMessage(Answer::Ok).expectInput("x").expectInput("y");
    messageBox("one");
    messageBox("two", Buttons::Ok, Icon::None, "Com Port Error");
    setApplicationTitle("KX4 Configurator 1.0");
    inputBox("three");
    inputBox("four", "Password");
    QCOMPARE(prompts.requests.size(), 4);
    QCOMPARE(prompts.requests[0].title, QStringLiteral("Kestiva"));
    QCOMPARE(prompts.requests[1].title, QStringLiteral("Com Port Error"));
    QCOMPARE(prompts.requests[2].title, QStringLiteral("KX4 Configurator 1.0"));
    QCOMPARE(prompts.requests[3].title, QStringLiteral("Password"));
}

// The optional second argument of expectMessage and expectInput is a fragment the prompt text must
// contain, as the probe's "prompt text differs" row shows. Here "disable Nan Detect" is part of
// the NaN question, so the answer Yes is given.
void TestPrompts::scriptedAnswersInOrderAndRecordsRequests() {
    ScriptedPrompts prompts;
    prompts.expectMessage(Answer::Yes, "disable Nan Detect")
        .expectInput("12.5", "Hi Flow")
        .expectInputCancel()
        .expectMessage(Answer::Cancel);
    // remaining counts the expectations not yet consumed: four here, none once every box has been
    // raised.
    QCOMPARE(prompts.remaining(), 4);

    QCOMPARE(messageBox("Invalid value detected (NaN), Index = 12     Do you want to disable "
                        "Nan Detect ?",
                        Buttons::YesNo, Icon::Question),
             Answer::Yes);
    // Arguments are text, title, default text and masked. An empty title means the application
    // title. The scripted "12.5" replaces the default "10".
    const InputAnswer value = inputBox("Enter Hi Flow Alarm", QString(), "10");
    QCOMPARE(value.text, QStringLiteral("12.5"));
    QVERIFY(!value.cancelled);
    // masked is true, so the request is recorded with masked set, as the later check on
    // requests[2] expects.
    const InputAnswer password = inputBox("Enter Password:", QString(), QString(), true);
    // expectInputCancel yields cancelled with empty text, the same shape the fallback and the Qt
    // dialog give on cancel.
    QVERIFY(password.cancelled);
    QVERIFY(password.text.isEmpty());
    QCOMPARE(messageBox("Overwrite?", Buttons::OkCancel, Icon::Exclamation), Answer::Cancel);
    QCOMPARE(prompts.remaining(), 0);

    QCOMPARE(prompts.requests.size(), 4);
    const PromptRequest &nan = prompts.requests[0];
    QCOMPARE(nan.kind, PromptRequest::Kind::Message);
    QCOMPARE(nan.buttons, Buttons::YesNo);
    QCOMPARE(nan.icon, Icon::Question);
    const PromptRequest &alarm = prompts.requests[1];
    QCOMPARE(alarm.kind, PromptRequest::Kind::Input);
    QCOMPARE(alarm.text, QStringLiteral("Enter Hi Flow Alarm"));
    QCOMPARE(alarm.defaultText, QStringLiteral("10"));
    QVERIFY(!alarm.masked);
    QVERIFY(prompts.requests[2].masked);
    QCOMPARE(prompts.requests[3].icon, Icon::Exclamation);
    // texts() lists the recorded prompt texts in order, so its last entry is the fourth box.
    QCOMPARE(prompts.texts().last(), QStringLiteral("Overwrite?"));

    // clear drops pending expectations as well as recorded requests: the Ok just queued leaves
    // remaining at 0.
    prompts.expectMessage(Answer::Ok);
    prompts.clear();
    QCOMPARE(prompts.remaining(), 0);
    QVERIFY(prompts.requests.isEmpty());
}

// Each ScriptedPrompts installs itself on construction and puts back the service it replaced on
// destruction, giving stack order. other is created after inner has ended, so it replaces outer.
// The guard installs outer for its block and then puts other back. At the closing brace, other is
// destroyed first and restores outer, and outer then restores nullptr.
void TestPrompts::scriptedServiceRestoresThePreviousOne() {
    QCOMPARE(installedPromptService(), nullptr);
    {
        ScriptedPrompts outer;
        QCOMPARE(&prompts(), &outer);
        {
            ScriptedPrompts inner;
            QCOMPARE(&prompts(), &inner);
            inner.expectMessage(Answer::Ok);
            messageBox("inner");
            QCOMPARE(inner.requests.size(), 1);
        }
        QCOMPARE(&prompts(), &outer);
        // The inner script took the box, so the outer one saw nothing.
        QVERIFY(outer.requests.isEmpty());
        ScriptedPrompts other;
        {
            kestiva::test::PromptServiceGuard guard(outer);
            QCOMPARE(&prompts(), &outer);
        }
        QCOMPARE(&prompts(), &other);
    }
    QCOMPARE(installedPromptService(), nullptr);
}

// Each row names a function in the probe program, whether the probe should exit non-zero, and a
// fragment its output must contain. Where a function appears twice, the second row looks for the
// answer the box still reported after failing. For example, an unscripted message reports No, an
// unscripted input reports cancelled, and an unscripted file choice reports Exit.
void TestPrompts::scriptedFailsTheTestOnUnscriptedBox_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("output");
    QTest::newRow("message without answer")
        << "unexpectedMessage" << true
        << "ScriptedPrompts: unexpected message box \"Reset the total?\"";
    QTest::newRow("message refused") << "unexpectedMessage" << true << "returned No";
    QTest::newRow("input without answer")
        << "unexpectedInput" << true << "ScriptedPrompts: unexpected input box \"Enter Password:\"";
    QTest::newRow("input cancelled") << "unexpectedInput" << true << "returned cancelled";
    QTest::newRow("input scripted, message asked")
        << "wrongKind" << true << "the script expected an input box next";
    QTest::newRow("wrong kind refused") << "wrongKind" << true << "returned Cancel";
    QTest::newRow("answer not a button")
        << "answerNotAButton" << true << "scripted answer Yes is not a button";
    QTest::newRow("prompt text differs")
        << "textMismatch" << true << "does not contain the expected \"Hi Flow Alarm\"";
    QTest::newRow("file choice without answer")
        << "unexpectedFileChoice" << true
        << "ScriptedPrompts: unexpected file choice (default \"/home/u/config.txt\")";
    QTest::newRow("file choice left") << "unexpectedFileChoice" << true << "returned Exit";
    QTest::newRow("print-out without answer")
        << "unexpectedPrint" << true
        << "ScriptedPrompts: unexpected print-out of 1 lines and 0 pictures";
    QTest::newRow("print-out not printed") << "unexpectedPrint" << true << "returned NoPrinter";
    QTest::newRow("file scripted, print-out asked")
        << "printAskedFileScripted" << true << "the script expected a file choice next";
    QTest::newRow("print-out scripted, file asked")
        << "fileAskedPrintScripted" << true << "the script expected a print-out next";
    QTest::newRow("wrong kind left") << "fileAskedPrintScripted" << true << "returned Exit";
    QTest::newRow("document without answer")
        << "unexpectedOpenDocument" << true
        << "ScriptedPrompts: unexpected document to open \"/tmp/A17_SEN-Q_Cert.pdf\"";
    QTest::newRow("document not opened")
        << "unexpectedOpenDocument" << true << "returned not opened";
    QTest::newRow("message scripted, document asked")
        << "openDocumentInsteadOfMessage" << true << "the script expected a message box next";
    QTest::newRow("document scripted, message asked")
        << "messageInsteadOfOpenDocument" << true << "the script expected a document to open next";
    QTest::newRow("document path differs")
        << "documentPathDiffers" << true << "does not contain the expected \"_Zero_Check_Cert_\"";
    // This is the only passing row: the probe must exit with 0 and print QtTest's PASS line for
    // its test class.
    QTest::newRow("script matches") << "scriptMatches" << false << "PASS   : ScriptedPromptsProbe";
}

// A child process lets the failure be observed from outside through the exit code and output,
// instead of failing this test. KESTIVA_PROMPTS_PROBE is a compile-time path to the probe.
void TestPrompts::scriptedFailsTheTestOnUnscriptedBox() {
    QFETCH(QString, function);
    QFETCH(bool, fails);
    QFETCH(QString, output);
    QProcess probe;
    // Merging the channels lets a single search cover both the test log and any warnings written
    // to the error stream.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(KESTIVA_PROMPTS_PROBE), {function});
    QVERIFY(probe.waitForFinished(30000));
    const QString text = QString::fromUtf8(probe.readAll());
    // NormalExit ensures a crash is never mistaken for the expected test failure.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2((probe.exitCode() != 0) == fails, qPrintable(text));
    QVERIFY2(text.contains(output), qPrintable(text));
}

// Without a service, a box answers as its escape button. That is Ok when Ok is the only button, No
// for YesNo, and Cancel wherever a Cancel button exists.
void TestPrompts::fallbackAnswersCancelAndWarns_data() {
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Ok") << Buttons::Ok << Answer::Ok;
    QTest::newRow("OkCancel") << Buttons::OkCancel << Answer::Cancel;
    QTest::newRow("YesNo") << Buttons::YesNo << Answer::No;
    QTest::newRow("YesNoCancel") << Buttons::YesNoCancel << Answer::Cancel;
}

// cleanup guarantees nothing is installed here. Each ignoreMessage is registered before its call,
// so the warning naming the prompt text is expected rather than printed as unexplained output.
void TestPrompts::fallbackAnswersCancelAndWarns() {
    QFETCH(Buttons, buttons);
    QFETCH(Answer, answer);
    QCOMPARE(installedPromptService(), nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No prompt service.*Save the log"));
    QCOMPARE(messageBox("Save the log?", buttons), answer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No prompt service.*Enter Password"));
    // Even with the default "x", the fallback input comes back cancelled with empty text; the
    // default is never returned.
    const InputAnswer input = inputBox("Enter Password:", QString(), "x", true);
    QVERIFY(input.cancelled);
    QVERIFY(input.text.isEmpty());
}

// Escape gives Cancel where Cancel exists and No for YesNo. The icon mapping sends Exclamation to
// Warning, Question to Question, Critical to Critical, Information to Information and None to
// NoIcon.
void TestPrompts::qtMessageBox_data() {
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("click");  // NoButton: press Escape
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::newRow("Ok") << Buttons::Ok << QMessageBox::Ok << Answer::Ok << Icon::None
                        << QMessageBox::NoIcon;
    QTest::newRow("OkCancel cancel") << Buttons::OkCancel << QMessageBox::Cancel << Answer::Cancel
                                     << Icon::Exclamation << QMessageBox::Warning;
    QTest::newRow("OkCancel escape") << Buttons::OkCancel << QMessageBox::NoButton << Answer::Cancel
                                     << Icon::Critical << QMessageBox::Critical;
    QTest::newRow("YesNo yes") << Buttons::YesNo << QMessageBox::Yes << Answer::Yes
                               << Icon::Question << QMessageBox::Question;
    QTest::newRow("YesNo no") << Buttons::YesNo << QMessageBox::No << Answer::No
                              << Icon::Information << QMessageBox::Information;
    QTest::newRow("YesNo escape") << Buttons::YesNo << QMessageBox::NoButton << Answer::No
                                  << Icon::Exclamation << QMessageBox::Warning;
    QTest::newRow("YesNoCancel no") << Buttons::YesNoCancel << QMessageBox::No << Answer::No
                                    << Icon::Question << QMessageBox::Question;
    QTest::newRow("YesNoCancel escape")
        << Buttons::YesNoCancel << QMessageBox::NoButton << Answer::Cancel << Icon::Critical
        << QMessageBox::Critical;
}

// Checks the real QMessageBox the Qt service builds: its title, text, icon and standard buttons,
// and the answer a click or Escape produces.
void TestPrompts::qtMessageBox() {
    QFETCH(Buttons, buttons);
    QFETCH(QMessageBox::StandardButton, click);
    QFETCH(Answer, answer);
    QFETCH(Icon, icon);
    QFETCH(QMessageBox::Icon, qtIcon);
    installQtPromptService();
    // Confirms that installQtPromptService put the Qt service in force, so the box below is a real
    // dialog.
    QVERIFY(dynamic_cast<QtPromptService *>(&prompts()) != nullptr);

    QString title;
    QString text;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shownButtons;
    // The lambda captures locals by reference. This holds because the message call below blocks
    // until the dialog closes, and the action runs inside that call. Any other modal dialog is
    // closed so the test cannot hang.
    onNextDialog([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box == nullptr) {
            dialog->close();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        shownIcon = box->icon();
        shownButtons = box->standardButtons();
        if (click == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (QAbstractButton *button = box->button(click)) {
            button->click();
        } else {
            // Reached only when the expected button is missing. The row then fails on its
            // button-set comparison rather than waiting forever.
            box->done(-1);
        }
    });
    // The title is empty, so the box shows "Kestiva", the title cleanup leaves in place.
    QCOMPARE(prompts().message("Invalid Port !", QString(), buttons, icon), answer);
    QCOMPARE(title, QStringLiteral("Kestiva"));
    QCOMPARE(text, QStringLiteral("Invalid Port !"));
    QCOMPARE(shownIcon, qtIcon);
    // Builds the button set each Buttons value should show, starting from Ok for Buttons::Ok.
    QMessageBox::StandardButtons expected = QMessageBox::Ok;
    if (buttons == Buttons::OkCancel) {
        expected = QMessageBox::Ok | QMessageBox::Cancel;
    } else if (buttons == Buttons::YesNo) {
        expected = QMessageBox::Yes | QMessageBox::No;
    } else if (buttons == Buttons::YesNoCancel) {
        expected = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    QCOMPARE(shownButtons, expected);
}

// A masked input uses password echo and shows its default text. The text set in the dialog, not
// the default, comes back on accept.
void TestPrompts::qtInputBox() {
    installQtPromptService();
    QString title;
    QString label;
    QString shownText;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    onNextDialog([&](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (input == nullptr) {
            dialog->close();
            return;
        }
        title = input->windowTitle();
        label = input->labelText();
        shownText = input->textValue();
        echo = input->textEchoMode();
        input->setTextValue("s3cret");
        input->accept();
    });
    setApplicationTitle("KX4 Configurator");
    const InputAnswer answer = inputBox("Enter Password:", QString(), "old", true);
    QVERIFY(!answer.cancelled);
    QCOMPARE(answer.text, QStringLiteral("s3cret"));
    QCOMPARE(title, QStringLiteral("KX4 Configurator"));
    QCOMPARE(label, QStringLiteral("Enter Password:"));
    QCOMPARE(shownText, QStringLiteral("old"));
    QCOMPARE(echo, QLineEdit::Password);
}

// Rejecting discards what was typed: the answer is cancelled with empty text. The explicit title
// "Alarm" replaces the application title, and masked false gives normal echo.
void TestPrompts::qtInputBoxCancelled() {
    installQtPromptService();
    QLineEdit::EchoMode echo = QLineEdit::Password;
    QString title;
    onNextDialog([&](QWidget *dialog) {
        if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
            echo = input->textEchoMode();
            title = input->windowTitle();
            input->setTextValue("typed then cancelled");
            input->reject();
        } else {
            dialog->close();
        }
    });
    const InputAnswer answer = prompts().input("Enter Hi Flow Alarm", "Alarm", "10", false);
    QVERIFY(answer.cancelled);
    QVERIFY(answer.text.isEmpty());
    QCOMPARE(echo, QLineEdit::Normal);
    QCOMPARE(title, QStringLiteral("Alarm"));
}

// Without a window manager, clicks do not change the active window, so the service follows the
// window last pressed, by mouse or key. The box must be parented to that window and centred over
// it, within 4 pixels.
void TestPrompts::qtBoxesBelongToTheWindowThatRaisedThem() {
    installQtPromptService();
    QWidget main;
    main.setGeometry(0, 0, 900, 700);
    QWidget configure;
    configure.setGeometry(500, 300, 400, 300);
    main.show();
    configure.show();
    QVERIFY(QTest::qWaitForWindowExposed(&configure));
    // Keeping main active shows that a press alone decides which window raised the box, not
    // activation.
    main.activateWindow();  // the main window stays active, as without a window manager

    // Holds the box's parent and the centre of its frame, read just before the box is closed.
    struct Shown {
        QWidget *parent = nullptr;
        QPoint centre;
    };
    // Waits 20 ms on a timer tied to the dialog, so the reading is dropped if the dialog is
    // deleted. By then both Qt's placement and the service's placement are done. An input is
    // rejected; a message box gets Escape.
    auto record = [](Shown *shown, bool input) {
        onNextDialog([shown, input](QWidget *dialog) {
            // After the box's own placement and ours.
            QTimer::singleShot(20, dialog, [shown, input, dialog] {
                shown->parent = dialog->parentWidget();
                shown->centre = dialog->frameGeometry().center();
                if (input) {
                    static_cast<QDialog *>(dialog)->reject();
                } else {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                }
            });
        });
    };
    // Allows centres to differ by up to 4 pixels summed over x and y, for example 2 across and 2
    // down.
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; };

    // A click in the configuration window, then its handler's box.
    QTest::mouseClick(&configure, Qt::LeftButton, {}, QPoint(10, 10));
    // configure becomes the raising window from the click alone, although main is still the active
    // window.
    QCOMPARE(QtPromptService::raisingWindow(), &configure);
    Shown box;
    record(&box, false);
    prompts().message("High Flow Limit set", QString(), Buttons::Ok, Icon::Information);
    QCOMPARE(box.parent, &configure);
    QVERIFY2(near(box.centre, configure.frameGeometry().center()),
             qPrintable(QStringLiteral("centre %1,%2").arg(box.centre.x()).arg(box.centre.y())));
    Shown input;
    record(&input, true);
    prompts().input("Enter Hi Flow Alarm", QString(), "10", false);
    QCOMPARE(input.parent, &configure);
    QVERIFY(near(input.centre, configure.frameGeometry().center()));

    // A key press in the main window: its boxes are its own.
    QTest::keyClick(&main, Qt::Key_Tab);
    Shown mainBox;
    record(&mainBox, false);
    prompts().message("Invalid Port !", QString(), Buttons::Ok, Icon::Exclamation);
    QCOMPARE(mainBox.parent, &main);
    QVERIFY(near(mainBox.centre, main.frameGeometry().center()));

    // The window pressed last has gone (a dialog whose check raises its box
    // after it has hidden, a window whose close raises one): the box stands
    // over the window pressed before it, whichever the system names active.
    QTest::mouseClick(&configure, Qt::LeftButton, {}, QPoint(10, 10));
    // configure was pressed last but is now hidden. Even when named active, it is passed over in
    // favour of main, the window pressed before it.
    configure.hide();
    QApplication::setActiveWindow(&configure);  // as the system may still name it
    QCOMPARE(QtPromptService::raisingWindow(), &main);
    // None of those pressed is shown: the active window's box.
    QWidget other;
    other.setGeometry(0, 0, 200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    main.hide();
    QApplication::setActiveWindow(&other);
    QCOMPARE(QtPromptService::raisingWindow(), &other);
}

// While scopes name the windows whose work runs, a box belongs to the
// innermost one whose window still exists and is shown (a widget names its
// window); a hidden, deleted or unnamed one is passed over, a scope ended out
// of order leaves the others in force, and without any the window pressed
// last takes the box, as before.
void TestPrompts::qtBoxesStandOverTheWindowAtWork() {
    // pressed stands for the fallback that applies once every scope has ended. It is checked at
    // the start and again after the last scope.
    installQtPromptService();
    QWidget a;
    a.setGeometry(0, 0, 500, 400);
    auto *field = new QLineEdit(&a);
    QWidget b;
    b.setGeometry(520, 0, 300, 200);
    QWidget pressed;
    pressed.setGeometry(0, 450, 300, 200);
    a.show();
    b.show();
    pressed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pressed));
    QTest::mouseClick(&pressed, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(QtPromptService::raisingWindow(), &pressed);
    {
        // A scope takes precedence over the window pressed last.
        const PromptOwnerScope outer(&b);
        QCOMPARE(QtPromptService::raisingWindow(), &b);
        {
            // field is a child of a, so a scope naming it resolves to a, the window of that
            // widget.
            const PromptOwnerScope inner(field);
            QCOMPARE(QtPromptService::raisingWindow(), &a);
            QWidget *parent = nullptr;
            QPoint centre;
            onNextDialog([&parent, &centre](QWidget *dialog) {
                QTimer::singleShot(20, dialog, [&parent, &centre, dialog] {
                    parent = dialog->parentWidget();
                    centre = dialog->frameGeometry().center();
                    QTest::keyClick(dialog, Qt::Key_Escape);
                });
            });
            prompts().message("Save failed", QString(), Buttons::Ok, Icon::Exclamation);
            QCOMPARE(parent, &a);
            QVERIFY((centre - a.frameGeometry().center()).manhattanLength() <= 4);

            a.hide();  // closed while its work runs on: the next scope out
            QCOMPARE(QtPromptService::raisingWindow(), &b);
            a.show();
            a.showMinimized();  // a box over it could not be seen
            QCOMPARE(QtPromptService::raisingWindow(), &b);
            a.showNormal();
            QObject core;
            // A null scope and a scope on a plain QObject are the innermost ones but are passed
            // over, so the field scope's window a still takes the box.
            const PromptOwnerScope none(nullptr);
            const PromptOwnerScope notAWindow(&core);
            QCOMPARE(QtPromptService::raisingWindow(), &a);
        }
        // A scope can outlive its widget. Once gone is deleted, the next scope out, b, takes over;
        // the deleted widget is never returned.
        auto *gone = new QWidget;
        gone->show();
        auto first = std::make_unique<PromptOwnerScope>(gone);
        QCOMPARE(QtPromptService::raisingWindow(), gone);
        delete gone;
        QCOMPARE(QtPromptService::raisingWindow(), &b);
        // second is opened inside first, and first ends before it. second's outer is then outer,
        // so first has been unlinked from the chain and is no longer in force.
        auto second = std::make_unique<PromptOwnerScope>(&a);
        first.reset();  // ended before the scope inside it
        QCOMPARE(QtPromptService::raisingWindow(), &a);
        QCOMPARE(PromptOwnerScope::innermost()->outer(), &outer);
        second.reset();
        QCOMPARE(QtPromptService::raisingWindow(), &b);
    }
    // With every scope ended, the window pressed last applies again.
    QCOMPARE(PromptOwnerScope::innermost(), nullptr);
    QCOMPARE(QtPromptService::raisingWindow(), &pressed);
}

// The system may still name as the active window one that has just hidden
// or gone to the task bar: a box never stands over it (without another
// window, it stands on the screen's centre).
void TestPrompts::qtBoxesNeverOverAnUnseenActiveWindow() {
    // A minimized window still named active yields nullptr, and so does a hidden one. The decision
    // therefore rests on whether the window can be seen, not on what the system names active.
    installQtPromptService();
    QWidget w;
    w.setGeometry(0, 0, 300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QCOMPARE(QtPromptService::raisingWindow(), &w);
    w.showMinimized();  // still the active one
    QCOMPARE(QApplication::activeWindow(), &w);
    QCOMPARE(QtPromptService::raisingWindow(), nullptr);
    w.showNormal();
    w.hide();
    QApplication::setActiveWindow(&w);  // as the system may still name it
    QCOMPARE(QApplication::activeWindow(), &w);
    QCOMPARE(QtPromptService::raisingWindow(), nullptr);
}

// expectOpenDocument takes the value to return and an optional path fragment to match. Each
// document request is recorded with its path in text, interleaved with the boxes in call order.
void TestPrompts::scriptedOpensDocumentsAsAnswered() {
    ScriptedPrompts prompts;
    prompts.expectOpenDocument(true, "_SEN-Q_Cert_")
        .expectMessage(Answer::Ok)
        .expectOpenDocument(false);
    QVERIFY(openDocument("/logs/A17_SEN-Q_Cert_2025-01-05_09_07_03.pdf"));
    messageBox("Certificate saved as:");
    QVERIFY(!openDocument("/tmp/filled.fods"));
    QCOMPARE(prompts.remaining(), 0);
    QCOMPARE(prompts.requests.size(), 3);
    QCOMPARE(prompts.requests[0].kind, PromptRequest::Kind::OpenDocument);
    QCOMPARE(prompts.requests[0].text,
             QStringLiteral("/logs/A17_SEN-Q_Cert_2025-01-05_09_07_03.pdf"));
    QCOMPARE(prompts.requests[2].kind, PromptRequest::Kind::OpenDocument);
    QCOMPARE(prompts.requests[2].text, QStringLiteral("/tmp/filled.fods"));

    // Without a service of its own the program opens nothing, and says so.
    setPromptService(nullptr);
    // The dot is escaped because the pattern is a regular expression. Without a service,
    // openDocument returns false and warns with the path.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No prompt service.*c\\.pdf"));
    QVERIFY(!openDocument("/tmp/c.pdf"));
    // Puts the scripted service back, so it is again the installed one when it is destroyed at the
    // end of the scope.
    setPromptService(&prompts);
}

// Receives what the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in order of arrival.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this method by its name, "open", so it must remain a slot taking a
    // QUrl.
    void open(const QUrl &url) { urls << url; }
};

// The Qt service must hand the path to the desktop as a file URL. The catcher receives it instead
// of a real viewer, so nothing is launched.
void TestPrompts::qtOpenDocumentHandsTheFileToTheDesktop() {
    installQtPromptService();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const bool opened = openDocument("/logs/my certs/A17_SEN-Q_Cert.pdf");
    // The handler is removed before the checks, so a failing check cannot leave it in place for
    // later tests.
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY(opened);
    // The comparison expects QUrl::fromLocalFile of the exact path, space included, not a raw
    // string.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile("/logs/my certs/A17_SEN-Q_Cert.pdf")});
}

// The busy notice: an application-modal progress dialog that only moves
// (no range, no cancel button), titled like the boxes, showing the text;
// a new text changes it, an empty text takes it away; a scripted service
// records the notices, a notice scope shows and then takes away its own.
void TestPrompts::qtBusyNotice() {
    // The notice is read straight after construction, with no event processing, so showing it must
    // happen synchronously.
    installQtPromptService();
    setApplicationTitle("KX4 Configurator");
    QPointer<QProgressDialog> shown;
    {
        const BusyNotice notice("Saving the data log workbook /logs/a.xlsx ...");
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        shown = dialog;
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("KX4 Configurator"));
        QCOMPARE(dialog->labelText(),
                 QStringLiteral("Saving the data log workbook /logs/a.xlsx ..."));
        // A maximum of 0, with the minimum also 0, makes QProgressDialog show a busy indicator
        // instead of a percentage.
        QCOMPARE(dialog->maximum(), 0);
        QVERIFY(dialog->findChildren<QPushButton *>().isEmpty());
        // A second notice while one is open replaces the text in the same dialog instead of
        // stacking a new one.
        prompts().busyNotice("Saving the data log workbook /logs/b.xlsx ...");
        QCOMPARE(qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()), dialog);
        QCOMPARE(dialog->labelText(),
                 QStringLiteral("Saving the data log workbook /logs/b.xlsx ..."));
    }
    // QPointer is null only once the dialog has been destroyed, so ending the scope deletes the
    // dialog rather than just hiding it.
    QVERIFY(shown.isNull());
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // The scripted service lists each notice text in busyNotices, and the scope's end adds an
    // empty string. Notices never enter requests, so they need no expectation.
    ScriptedPrompts scripted;
    { const BusyNotice notice("working"); }
    QCOMPARE(scripted.busyNotices, (QStringList{"working", QString()}));
    QVERIFY(scripted.requests.isEmpty());
}

// A box whose window is deleted while it is open goes with it and answers as
// its escape button; the busy notice, which goes when its work ends, is never
// a box's window.
void TestPrompts::qtBoxesGoWithTheirWindow() {
    // Each box's action checks that the box is parented to window and then deletes window, which
    // takes the child dialog with it. The call returns the escape answer: No for YesNo, Ok for Ok
    // alone, and cancelled with empty text for input.
    installQtPromptService();
    auto *window = new QWidget;
    window->setGeometry(100, 100, 400, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // window is captured by reference, so the action sees the widget that raise has just created,
    // and raise sees the nullptr left after the deletion.
    const auto deleteWindowAtNextBox = [&window] {
        onNextDialog([&window](QWidget *dialog) {
            QCOMPARE(dialog->parentWidget(), window);
            delete window;
            window = nullptr;
        });
    };
    const auto raise = [&] {
        // Reuses a still-living window, otherwise creates a new one. The click makes it the
        // raising window for the next box.
        window = window != nullptr ? window : new QWidget;
        window->setGeometry(100, 100, 400, 300);
        window->show();
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
        deleteWindowAtNextBox();
    };
    raise();
    QCOMPARE(prompts().message("Overwrite?", QString(), Buttons::YesNo, Icon::Question),
             Answer::No);
    raise();
    QCOMPARE(prompts().message("Saved", QString(), Buttons::Ok, Icon::Information), Answer::Ok);
    raise();
    const InputAnswer typed = prompts().input("Enter Value", QString(), "5", false);
    QVERIFY(typed.cancelled);
    QVERIFY(typed.text.isEmpty());

    // A press in the notice leaves the box's window as it was.
    auto *main = new QWidget;
    main->show();
    QTest::mouseClick(main, Qt::LeftButton, {}, QPoint(10, 10));
    prompts().busyNotice(QStringLiteral("Saving the data log workbook /tmp/log.xlsx ..."));
    QWidget *notice = QApplication::activeModalWidget();
    QVERIFY(qobject_cast<QProgressDialog *>(notice) != nullptr);
    QTest::mouseClick(notice, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(QtPromptService::raisingWindow(), main);
    // An empty text removes the notice before main is deleted.
    prompts().busyNotice(QString());
    delete main;
}

// QTEST_MAIN creates the QApplication that widget tests need and runs the slots. The moc include
// is required because the Q_OBJECT classes are declared in this source file.
QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
