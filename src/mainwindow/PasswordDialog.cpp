#include "mainwindow/PasswordDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include "mainwindow/Routing.h"
#include "platform/Prompts.h"
#include "shared/MeterAccess.h"
#include "shared/SharedState.h"
#include "ui/ControlTable.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::mainwindow {

using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

// The dialog's design, in twips.
constexpr int kDialogWidthTwips = 5160;
constexpr int kDialogHeightTwips = 2250;
constexpr ui::TwipsRect kLabelPlace{360, 540, 1335, 255};
constexpr ui::TwipsRect kBoxPlace{1800, 480, 3000, 375};
constexpr ui::TwipsRect kOkPlace{3585, 1320, 1215, 495};

void place(QWidget *control, const ui::TwipsRect &twips) {
    ui::setTwipsGeometry(control, twips.left, twips.top, twips.width, twips.height);
}

QPointer<PasswordDialog> &currentDialog() {
    static QPointer<PasswordDialog> dialog;
    return dialog;
}

void enableMainWindow() {
    if (QWidget *main = windows().loaded(WindowNames::Main)) {
        main->setEnabled(true);
    }
}

}  // namespace

PasswordDialog::PasswordDialog() : ui::TopLevelWindow(ui::WindowNames::PasswordEntry) {
    // Fixed dialog border, no minimise or maximise box, not in the task bar,
    // above every other window.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Password Entry"));
    Label_Password_Entry = new QLabel(QStringLiteral("Enter Password"), this);
    Text_Password = new QLineEdit(this);
    Text_Password->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*", whatever the style would draw.
    Text_Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    Check_Enter = new ui::PushCheckButton(QStringLiteral("OK"), this);
    // The design's places: the label at the left, the box to its right, "OK"
    // below the box at its right.
    setFixedSizeTwips(kDialogWidthTwips, kDialogHeightTwips);
    place(Label_Password_Entry, kLabelPlace);
    place(Text_Password, kBoxPlace);
    place(Check_Enter, kOkPlace);
    ui::fitTexts(this);
    ui::connectUserAction(Text_Password, &QLineEdit::returnPressed, this,
                          [this] { CheckPassword(); });
    connect(Check_Enter, &ui::PushCheckButton::activated, this, &PasswordDialog::CheckPassword);
}

PasswordDialog *PasswordDialog::current() {
    return currentDialog().data();
}

void PasswordDialog::Start_Dialog(int callerFormIndex, int nextFormIndex) {
    if (shared::passwordStillAccepted()) {
        OpenNextForm(nextFormIndex);  // the dialog is not shown
        return;
    }
    PasswordDialog *dialog = currentDialog();
    if (dialog == nullptr) {
        dialog = new PasswordDialog;
        currentDialog() = dialog;
    }
    dialog->caller_ = callerFormIndex;
    dialog->next_ = nextFormIndex;
    QWidget *main = windows().loaded(WindowNames::Main);
    if (callerFormIndex == kMainWindowCaller && main != nullptr) {
        main->setEnabled(false);
    }
    if (main != nullptr) {
        dialog->centreOn(main);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void PasswordDialog::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    Text_Password->setFocus();
}

void PasswordDialog::CheckPassword() {
    if (checking_ || unloading()) {
        return;  // a second Enter while the meter is being asked
    }
    // The close rule (ui/WindowLife.h): a close during the meter's answer
    // hides and releases the dialog at once; it is deleted once this returns.
    const ui::WindowLife::Handler running(life());
    const ui::WindowLife::StillOpen open = life().stillOpen();
    checking_ = true;
    const auto checked = qScopeGuard([this] { checking_ = false; });
    Text_Password->setReadOnly(true);
    Check_Enter->setEnabled(false);
    const int caller = caller_;
    const int next = next_;
    const bool accepted = shared::SendPassword(Text_Password->text(), [&open] { return !open; });
    if (!open) {
        // Closed with its close box while the meter was being asked: the
        // close routes nothing and has already enabled the main window.
        return;
    }
    hide();
    if (accepted) {
        shared::notePasswordAccepted();
        if (caller == kMainWindowCaller) {
            enableMainWindow();
        }
        unload();
        OpenNextForm(next);
    } else {
        platform::messageBox(QStringLiteral("Wrong password"));
        if (caller == kMainWindowCaller) {
            enableMainWindow();
        }
        unload();
    }
}

void PasswordDialog::aboutToUnload() {
    enableMainWindow();  // whatever the caller code
    if (currentDialog() == this) {
        currentDialog() = nullptr;
    }
}

}  // namespace kestiva::mainwindow
