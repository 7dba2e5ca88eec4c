#pragma once
// The display-line settings window's logic without widgets (Form_Display):
// the five lists of what the meter's two displays show on their two lines
// and whether they alternate. The load reads the five settings; a user's
// choice in a list is sent at once (no read-back). Selections the core makes
// never send, nor does a choice during the load, which the list does not
// keep; a code a list lacks shows no entry. The core holds the
// window's close rule (ui/WindowLife.h).

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "ui/ControlTable.h"
#include "ui/ControlView.h"
#include "ui/WindowLife.h"

namespace kestiva::config {

// The window's controls, named as in its layout.
namespace DisplayCtl {
enum : int { Combo_dsp1l1, Combo_dsp1l2, Combo_dsp2l1, Combo_dsp2l2, Combo_dsp_alt, Frame8, Count };
}

// One list: its label (none for the alternate list) and its parameter, read
// as "R 052" and set as "S 52 " and the code.
struct DisplayLine {
    int list;
    QString label;
    int prm;
};
// The five lists in window order (the load reads them in this order).
const std::vector<DisplayLine> &displayLines();
// A list's entries; the index is the meter's code (DisplayLineCodes).
const QStringList &displayListEntries(int list);
// The window's controls as designed: a frame with its title, and the lists
// with their captions.
const ui::ControlTable &displayControls();

class DisplayCore : public QObject {
    Q_OBJECT
public:
    explicit DisplayCore(ui::ControlView &view, QObject *parent = nullptr);

    // Form_Load: "R 052" to "R 056", each list selecting the code in its
    // reply's sixth character (shared::listCode, by the list rule:
    // ui::ControlView::showListCode); a failed read or a character that is
    // no digit leaves the list as it was.
    void load();
    bool loading() const { return loading_; }
    bool loadEnded() const { return loadEnded_; }

    // A user's choice: the list is disabled while its set goes out. One made
    // while the load runs sends nothing, and the list shows again what it
    // showed before it.
    void listChosen(int list, int index);

    // The window's close rule. Its close: nothing more is touched or sent.
    ui::WindowLife &life() { return life_; }
    void close() { life_.close(); }
    bool closed() const { return !life_.isOpen(); }

private:
    ui::WindowLife life_;
    ui::ControlView &view_;
    bool loading_ = false;
    bool loadEnded_ = false;
};

}  // namespace kestiva::config
