#pragma once
// What the verification windows share: the look of their buttons and
// boxes, the logged boxes' wiring, and the browse.

#include <QString>
#include <array>

#include "verify/ProcedureCore.h"

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace kestiva::ui {
class PushCheckButton;
}

namespace kestiva::verify {

// The look of the windows' buttons: dark blue for the procedures, orange for
// the log, the certificate and the browse; white "Segoe UI" text.
enum class ButtonColour { Procedure, Tool };
ui::PushCheckButton *makeButton(const QString &caption, const QString &name, ButtonColour colour,
                                QWidget *parent);
// A text box with its name; centred and read-only for the results.
enum class BoxKind { Entry, Result, ReadOnly };
QLineEdit *makeBox(const QString &name, BoxKind kind, QWidget *parent);
// A frame without border with a bold heading label.
QFrame *makeFrame(const QString &name, const QString &headingName, const QString &heading,
                  QWidget *parent, QLabel **headingLabel);
// The windows' background: red, green and blue 250.
void setWindowBackground(QWidget *window);

// A window's boxes by ProcedureView::Box. Typing into the three logged
// boxes goes to the core.
using ProcedureBoxes = std::array<QLineEdit *, ProcedureView::kBoxCount>;
void connectLoggedBoxes(const ProcedureBoxes &boxes, ProcedureCore &core);
QLineEdit *boxOf(const ProcedureBoxes &boxes, ProcedureView::Box box);

// Browse File: the file window on VerifyLogFilename, its result to the core,
// as one of the window's handlers.
void browseLogFile(ProcedureCore &core);

// Sets a box's text when it differs (so typing is not disturbed).
void showText(QLineEdit *box, const QString &text);
// Shows and enables, or hides and disables.
void showControl(QWidget *control, bool shown);

}  // namespace kestiva::verify
