#pragma once
// Makes a window's widgets from its control table (ui/ControlTable.h), in the
// table's order: each named by its control's name, placed in twips relative
// to the frame that holds it, with its design text and font, hidden as the
// design has it, and carrying its id (kControlIdProperty). What the user does
// with them is a user action of the window (ui/UserActionGate.h): a box's
// click (on the mouse button's release), a button's, a command's or a check
// box's click, a list choice (ui/ControlAccess.h, connectListChoice: a
// choice that goes nowhere is not left on the list); the click of a close
// command comes at once, never held. A selection made by code raises nothing.

#include <QColor>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/ControlTable.h"

class QWidget;

namespace kestiva::ui {

// The shade of the boxes that only show a value.
inline const QColor kShadedBackground(236, 245, 245);

class ControlBuilder {
public:
    // How a list shows its design text while no entry is selected: as Qt's
    // placeholder, or as the edit text of an editable list (a list without a
    // design text is then not editable).
    enum class ListDesignText { Placeholder, EditText };
    // What counts as the user's choice in a list: an entry activated, or any
    // change of the selection that code did not make quietly.
    enum class ListChoice { Activated, IndexChanged };

    struct Wiring {
        std::function<QStringList(int ctl)> entries;     // a list's entries in code order
        std::function<void(int ctl)> clicked;            // a box, button, command or check box
        std::function<void(int ctl, int index)> chosen;  // a list
        // The window's faces and colours of a control, once it is made.
        std::function<void(QWidget *control, const ControlSpec &spec)> dress;
        ListDesignText listDesignText = ListDesignText::Placeholder;
        ListChoice listChoice = ListChoice::Activated;
    };

    // The window's controls, by id (nullptr for an id the table lacks).
    static std::vector<QWidget *> build(QWidget *window, const ControlTable &table,
                                        const Wiring &wiring);
};

}  // namespace kestiva::ui
