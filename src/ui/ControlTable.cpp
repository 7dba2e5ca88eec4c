/*
 * Keeps a window's control specs in the order they were added, with an index from id to position.
 * Add appends each spec and, for an id of zero or more, records its position, growing the index
 * with -1 for skipped ids.
 */
#include "ui/ControlTable.h"

namespace kestiva::ui {

ControlTable::ControlTable(std::vector<ControlSpec> specs) {
    for (ControlSpec &s : specs) {
        add(std::move(s));
    }
}

const ControlSpec &ControlTable::spec(int ctl) const {
    static const ControlSpec none;
    const int at = ctl >= 0 && ctl < int(byId_.size()) ? byId_[size_t(ctl)] : -1;
    return at >= 0 ? specs_[size_t(at)] : none;
}

void ControlTable::add(ControlSpec spec) {
    const int ctl = spec.ctl;
    specs_.push_back(std::move(spec));
    if (ctl < 0) {
        return;
    }
    if (ctl >= int(byId_.size())) {
        byId_.resize(size_t(ctl) + 1, -1);
    }
    // A repeated id now finds the later spec; the earlier one stays listed in specs_.
    byId_[size_t(ctl)] = int(specs_.size()) - 1;
}

ControlSpec &ControlTable::add(int ctl, const QString &name, ControlKind kind, int frame,
                               const QString &text, TwipsRect place) {
    ControlSpec s;
    s.ctl = ctl;
    s.name = name;
    s.kind = kind;
    s.frame = frame;
    s.text = text;
    s.place = place;
    add(std::move(s));
    return specs_.back();
}

}  // namespace kestiva::ui
