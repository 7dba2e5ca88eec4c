#pragma once
// A window's controls as data, without widgets: for each its id (the window's
// enum), its name (the widget's object name, by which other windows and the
// suites find it), its kind, the frame that holds it, its design text, its
// design font, its face, whether the design hides it, and its place in twips
// within the window. ui::ControlBuilder makes the widgets from a table; the
// window's core and its suites read the same table by id.

#include <QString>
#include <vector>

namespace kestiva::ui {

// A place in twips within the window (not within the frame that holds it).
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class ControlKind {
    Frame,         // a borderless frame; its text, when it has one, is a title across its top
    Box,           // a text box whose click sets it (what is typed is never sent)
    ValueBox,      // a read-only box whose click sets it
    InfoBox,       // a read-only, shaded box without click action
    List,          // a drop-down list; its design text shows until an entry is selected
    Label,         // a caption
    WaitMessage,   // the blinking wait message (multi-line, centred)
    Button,        // a check box drawn as a push button (ui::PushCheckButton)
    Command,       // an ordinary push button
    CloseCommand,  // a push button that closes the window: its click is never held
    CheckBox,      // a check box
    Line,          // a vertical divider
};

// A control's design font: a family of the design (ui/DesignFont.h maps it to
// an installed one) at a size, or, with no family, the window's font at its
// own size (or at `points` when given).
struct ControlFont {
    QString family;
    double points = 0;
    bool bold = false;
};

struct ControlSpec {
    int ctl = -1;  // -1: a caption the window's core never names
    QString name;
    ControlKind kind = ControlKind::Box;
    int frame = -1;  // the frame that holds it; -1: the window itself
    QString text;    // design text, caption or frame title
    bool hidden = false;
    int face = 0;  // the window's own look of it (an enum of the window's; 0: none)
    TwipsRect place;
    ControlFont font;  // for a frame: its title's
};

// The table of a window: its controls in the order they are made (a frame
// before what it holds), found by id.
class ControlTable {
public:
    ControlTable() = default;
    explicit ControlTable(std::vector<ControlSpec> specs);

    const std::vector<ControlSpec> &specs() const { return specs_; }
    // The control of an id; an empty spec (ctl -1) for an id the table lacks.
    const ControlSpec &spec(int ctl) const;
    // One more than the highest id.
    int controlCount() const { return int(byId_.size()); }

    // Building a table in its order (a frame before what it holds). The
    // second form returns the control added, for what its spec sets beyond
    // these (valid until the next add).
    void add(ControlSpec spec);
    ControlSpec &add(int ctl, const QString &name, ControlKind kind, int frame, const QString &text,
                     TwipsRect place);
    TwipsRect placeOf(int ctl) const { return spec(ctl).place; }

private:
    std::vector<ControlSpec> specs_;
    std::vector<int> byId_;  // id -> its place in specs_, -1 for none
};

}  // namespace kestiva::ui
