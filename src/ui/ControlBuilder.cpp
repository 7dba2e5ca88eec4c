/*
 * Creates a window's widgets from a control table. build walks the specs in table order and has
 * Maker make a widget of each kind. It then parents the widget to its frame or the window, places
 * it in twips relative to that parent, and records it by control id. Maker connects each clickable
 * or choosable control to the Wiring's clicked or chosen callback with its control id, so the
 * window handles its controls through those two callbacks. A child's frame is looked up among the
 * widgets already built, so a frame later in the table leaves its children on the window.
 */
#include "ui/ControlBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "ui/ControlAccess.h"
#include "ui/DesignFont.h"
#include "ui/PushCheckButton.h"
#include "ui/TopLevelWindow.h"
#include "ui/UserActionGate.h"

namespace kestiva::ui {

namespace {

// A frame's title: 60 twips in from its sides, at its top, a title line high.
constexpr int kTitleInsetTwips = 60;
constexpr int kTitleHeightTwips = 255;

// With a family, the whole font is replaced from designFont. Without one, only size and boldness
// change on the control's current font, and with neither the font is left untouched.
void applyFont(QWidget *control, const ControlFont &font) {
    if (!font.family.isEmpty()) {
        control->setFont(designFont(font.family, font.points, font.bold));
        return;
    }
    if (font.points > 0 || font.bold) {
        QFont f = control->font();
        if (font.points > 0) {
            f.setPointSizeF(font.points);
        }
        if (font.bold) {
            f.setBold(true);
        }
        control->setFont(f);
    }
}

class Maker {
public:
    Maker(QWidget *window, const ControlBuilder::Wiring &wiring)
        : window_(window),
          wiring_(wiring),
          boxClicks_(new ClickOnRelease(
              [clicked = wiring.clicked](QWidget *box) {
                  if (clicked) {
                      clicked(box->property(kControlIdProperty).toInt());
                  }
              },
              window)) {}

    QWidget *make(const ControlSpec &spec, QWidget *parent) {
        switch (spec.kind) {
            case ControlKind::Frame:
                return frame(spec, parent);
            case ControlKind::Box:
            case ControlKind::ValueBox:
            case ControlKind::InfoBox:
                return box(spec, parent);
            case ControlKind::List:
                return list(spec, parent);
            case ControlKind::Label: {
                auto *label = new QLabel(spec.text, parent);
                label->setTextFormat(Qt::PlainText);
                return label;
            }
            case ControlKind::WaitMessage: {
                auto *message = new QLabel(spec.text, parent);
                message->setAlignment(Qt::AlignCenter);
                message->setWordWrap(true);
                return message;
            }
            case ControlKind::Button: {
                auto *button = new PushCheckButton(spec.text, parent);
                // PushCheckButton's activated goes straight to the click, without
                // connectUserAction.
                QObject::connect(button, &PushCheckButton::activated, window_, clickOf(spec.ctl));
                return button;
            }
            case ControlKind::Command:
            case ControlKind::CloseCommand: {
                auto *button = new QPushButton(spec.text, parent);
                if (spec.kind == ControlKind::CloseCommand) {
                    // A CloseCommand runs its click at once through a plain connection, whereas a
                    // Command goes through the user-action gate.
                    QObject::connect(button, &QPushButton::clicked, window_, clickOf(spec.ctl));
                } else {
                    connectUserAction(button, &QPushButton::clicked, window_, clickOf(spec.ctl));
                }
                return button;
            }
            case ControlKind::CheckBox: {
                auto *check = new QCheckBox(spec.text, parent);
                connectUserAction(check, &QCheckBox::clicked, window_, clickOf(spec.ctl));
                return check;
            }
            case ControlKind::Line: {
                auto *line = new QFrame(parent);
                line->setFrameShape(QFrame::VLine);
                return line;
            }
        }
        // A kind not handled above still yields an empty plain widget, so build always has
        // something to place.
        return new QWidget(parent);
    }

private:
    // What a control's click runs (it outlives the build).
    std::function<void()> clickOf(int ctl) const {
        // Copies clicked by value: wiring_ is a reference that need not outlive build, while this
        // function object does.
        return [clicked = wiring_.clicked, ctl] {
            if (clicked) {
                clicked(ctl);
            }
        };
    }

    QWidget *frame(const ControlSpec &spec, QWidget *parent) {
        auto *frame = new QFrame(parent);
        frame->setFrameShape(QFrame::NoFrame);
        // The frame itself has no border; only a frame with text gets a title label.
        if (!spec.text.isEmpty()) {
            auto *title = new QLabel(spec.text, frame);
            applyFont(title, spec.font);
            // Example: a frame 2000 twips wide gets its title at 60 twips in, 1880 wide and 255
            // high. The title takes the spec's font, which build does not give to frames.
            setTwipsGeometry(title, kTitleInsetTwips, 0, spec.place.width - 2 * kTitleInsetTwips,
                             kTitleHeightTwips);
        }
        return frame;
    }

    QWidget *box(const ControlSpec &spec, QWidget *parent) {
        auto *box = new QLineEdit(spec.text, parent);
        // ValueBox and InfoBox are read-only and take no focus; only a Box accepts typing.
        if (spec.kind != ControlKind::Box) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (spec.kind == ControlKind::InfoBox) {
            // An InfoBox is shaded and reports no clicks, while Box and ValueBox are watched for
            // clicks.
            setBackground(box, kShadedBackground);
        } else {
            // Set by a click; what is typed into a box is never sent.
            boxClicks_->watch(box);
        }
        box->setCursorPosition(0);
        return box;
    }

    QWidget *list(const ControlSpec &spec, QWidget *parent) {
        auto *list = new QComboBox(parent);
        const bool editText = wiring_.listDesignText == ControlBuilder::ListDesignText::EditText;
        {
            // None of the list's signals go out while it is filled and reset.
            const QSignalBlocker quiet(list);
            if (editText) {
                // In edit-text mode, the list is editable only when the spec has design text,
                // which then shows as its edit text. In the other mode, the design text becomes
                // the placeholder.
                list->setEditable(!spec.text.isEmpty());
                // NoInsert keeps typed text from being added as a new entry.
                list->setInsertPolicy(QComboBox::NoInsert);
            }
            if (wiring_.entries) {
                list->addItems(wiring_.entries(spec.ctl));
            }
            if (!editText) {
                list->setPlaceholderText(spec.text);
            }
            // The list starts with nothing selected, whatever addItems may have selected.
            list->setCurrentIndex(-1);
            if (editText && !spec.text.isEmpty()) {
                list->setEditText(spec.text);
            }
        }
        const auto chosen = [choose = wiring_.chosen, ctl = spec.ctl](int index) {
            if (choose) {
                choose(ctl, index);
            }
        };
        // activated fires only for the user's picks; currentIndexChanged also fires for unblocked
        // changes made by code.
        connectListChoice(list,
                          wiring_.listChoice == ControlBuilder::ListChoice::Activated
                              ? &QComboBox::activated
                              : &QComboBox::currentIndexChanged,
                          window_, chosen);
        return list;
    }

    QWidget *window_;
    const ControlBuilder::Wiring &wiring_;
    ClickOnRelease *boxClicks_;
};

}  // namespace

std::vector<QWidget *> ControlBuilder::build(QWidget *window, const ControlTable &table,
                                             const Wiring &wiring) {
    // Indexed by control id. Entries start null, so a frame id not yet built gives nullptr, and
    // the child then falls back to the window.
    std::vector<QWidget *> controls(size_t(table.controlCount()), nullptr);
    Maker maker(window, wiring);
    for (const ControlSpec &spec : table.specs()) {
        // at throws for a frame id of controlCount or more.
        QWidget *frame = spec.frame >= 0 ? controls.at(size_t(spec.frame)) : nullptr;
        QWidget *parent = frame != nullptr ? frame : window;
        // Example: a child at left 1500 inside a frame at left 1000 is placed 500 twips into the
        // frame.
        const TwipsRect origin = frame != nullptr ? table.placeOf(spec.frame) : TwipsRect{};
        QWidget *w = maker.make(spec, parent);
        // Frames skip this, since their font went to the title label.
        if (spec.kind != ControlKind::Frame) {
            applyFont(w, spec.font);
        }
        w->setObjectName(spec.name);
        setTwipsGeometry(w, spec.place.left - origin.left, spec.place.top - origin.top,
                         spec.place.width, spec.place.height);
        if (spec.hidden) {
            w->setVisible(false);
        }
        // A control with a negative id is built and placed, but it is neither recorded nor given
        // the id property.
        if (spec.ctl >= 0) {
            w->setProperty(kControlIdProperty, spec.ctl);
            controls[size_t(spec.ctl)] = w;
        }
        // dress runs last, after placement, visibility and id are set.
        if (wiring.dress) {
            wiring.dress(w, spec);
        }
    }
    return controls;
}

}  // namespace kestiva::ui
