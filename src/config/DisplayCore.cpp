/*
 * Holds the display-line window's tables and its core's logic. displayLines gives the five lists
 * with their parameters 52 to 56, from which displayControls lays out the window and load and
 * listChosen build their meter requests. The load reads each parameter in turn and hands its code
 * to the view, and a user's choice sends the list's index as the new value. Both run under the
 * close rule's handler guard and stop touching the view once the window is no longer open.
 */
#include "config/DisplayCore.h"

#include "link/Link.h"
#include "shared/ParamReaders.h"

namespace kestiva::config {

namespace {

// The lists read their parameter in three digits ("R 052") and set it in
// plain ones ("S 52 1").
constexpr link::Digits kReadDigits = link::Digits::Three;
constexpr link::Digits kSetDigits = link::Digits::Plain;

}  // namespace

// Built once on first call; the lists' ids 0 to 4 also serve as indices into the control names in
// displayControls.
const std::vector<DisplayLine> &displayLines() {
    static const std::vector<DisplayLine> lines = {
        {DisplayCtl::Combo_dsp1l1, QStringLiteral("Display 1 Line 1"), 52},
        {DisplayCtl::Combo_dsp1l2, QStringLiteral("Display 1 Line 2"), 53},
        {DisplayCtl::Combo_dsp2l1, QStringLiteral("Display 2 Line 1"), 54},
        {DisplayCtl::Combo_dsp2l2, QStringLiteral("Display 2 Line 2"), 55},
        {DisplayCtl::Combo_dsp_alt, QString(), 56},
    };
    return lines;
}

const QStringList &displayListEntries(int list) {
    static const QStringList lineEntries = {"Flow", "Total", "Elapsed Time", "Temperature",
                                            "Alarm"};
    static const QStringList alternate = {"Alternate = Off", "Alternate = On"};
    static const QStringList none;
    // Lists 0 to 3 share the five line entries and list 4 (the alternate) has its own two; any
    // other id, such as Frame8 (5) or -1, gets the empty list.
    if (list == DisplayCtl::Combo_dsp_alt) {
        return alternate;
    }
    return list >= 0 && list < DisplayCtl::Combo_dsp_alt ? lineEntries : none;
}

const ui::ControlTable &displayControls() {
    using K = ui::ControlKind;
    static const ui::ControlTable table = [] {
        ui::ControlTable t;
        const int frame = DisplayCtl::Frame8;
        t.add(frame, QStringLiteral("Frame8"), K::Frame, -1, QString(), {120, 120, 3975, 2415});
        t.add(-1, QStringLiteral("Label24"), K::Label, frame, QStringLiteral("Display"),
              {240, 120, 2000, 315})
            .font = {QStringLiteral("Segoe UI"), 9.75, true};
        // A list a row, 360 twips apart, its caption to its left.
        const char *const names[] = {"Combo_dsp1l1", "Combo_dsp1l2", "Combo_dsp2l1", "Combo_dsp2l2",
                                     "Combo_dsp_alt"};
        // Rows fall at 480, 840, 1200, 1560 and 1920 twips, and each caption sits 30 twips lower
        // than its list.
        int top = 480;
        for (const DisplayLine &line : displayLines()) {
            if (!line.label.isEmpty()) {
                t.add(-1, QString(), K::Label, frame, line.label, {240, top + 30, 1440, 255})
                    .font = {QStringLiteral("Segoe UI"), 8.25, false};
            }
            t.add(line.list, QString::fromLatin1(names[line.list]), K::List, frame, QString(),
                  {1680, top, 2295, 315});
            top += 360;
        }
        return t;
    }();
    return table;
}

DisplayCore::DisplayCore(ui::ControlView &view, QObject *parent) : QObject(parent), view_(view) {}

void DisplayCore::load() {
    const ui::WindowLife::Handler running(life_);
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    loading_ = true;
    for (const DisplayLine &line : displayLines()) {
        const ui::ChoiceMark read = ui::ChoiceMark::now();
        QString reply;
        const bool ok = link::MeterTransaction(link::readRequest(line.prm, kReadDigits), reply);
        // The transaction can outlast the window: once the window has closed, the load stops
        // before touching the view again.
        if (!open) {
            return;
        }
        // The value's first character alone; a read that gives none leaves
        // the list as it was.
        view_.showListCode(line.list, read, shared::listCode(ok, reply, line.prm));
    }
    loading_ = false;
    loadEnded_ = true;
}

void DisplayCore::listChosen(int list, int index) {
    if (closed() || index < 0) {
        return;
    }
    if (loading_) {
        view_.putBackChoice(list);  // the load's choices send nothing, the user's neither
        return;
    }
    const ui::WindowLife::Handler running(life_);
    for (const DisplayLine &line : displayLines()) {
        if (line.list != list) {
            continue;
        }
        const ui::WindowLife::StillOpen open = life_.stillOpen();
        view_.enableControl(list, false);
        QString reply;
        // The set's reply is not read, and the list is enabled again only if the window is still
        // open after the send.
        link::SendSetCommand(link::setRequest(line.prm, kSetDigits, QString::number(index)), reply);
        if (open) {
            view_.enableControl(list, true);
        }
        return;
    }
}

}  // namespace kestiva::config
