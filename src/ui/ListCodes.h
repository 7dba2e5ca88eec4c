#pragma once
// The list rule, in one place: a list shows only what the meter holds or a
// choice of the user's that went to it. A core that has read a list's code
// shows it with showListCode (ControlView::showListCode for a window's list
// by id), and with nothing else; the call applies the three parts of the rule
// and says whether the list took the code:
// - a held choice: while the user's choice in the list is still held behind
//   work under way (ui/UserActionGate.h), the list keeps showing it and the
//   code is remembered behind it: the list shows the code should that choice
//   be dropped, and the choice goes to the meter in its turn;
// - a choice taken since the read went out: a held choice goes to the meter
//   as soon as the exchange under way has returned, so a read of the list's
//   code that went out before then comes back older than that choice; the
//   list, and the code the window stores, keep the choice;
// - a code outside the list's entries: the list shows no entry, or keeps
//   what it shows, as the window has it (OutsideCode).
// A read that gave no code (no reply, a value without a number: the reader
// rule is shared::listCode) is no code: the list keeps what it shows and the
// code stored stays.

#include <QtGlobal>
#include <optional>

namespace kestiva::ui {

// A point in the run's sequence of the user's list choices, each counted as
// its handler starts (by the window kit's lists). Taken right before a read
// of a list's code goes out (now()), it marks that read: the core hands it
// back with the code read, and a choice taken after it is newer than that
// code.
class ChoiceMark {
public:
    // Before the run's first choice.
    ChoiceMark() = default;
    // The choices taken so far.
    static ChoiceMark now();
    // One more choice taken (the window kit's lists, as a choice's handler
    // starts): its mark.
    static ChoiceMark countChoice();

    // This mark lies after other (a choice marked so was taken after a read
    // marked other went out).
    bool isAfter(const ChoiceMark &other) const { return count_ > other.count_; }

private:
    explicit ChoiceMark(quint64 count) : count_(count) {}
    quint64 count_ = 0;
};

// One list as the rule sees it. The window kit's lists implement it
// (ControlView by id, ui::ComboCodeList for a list of its own), a test's
// view with plain values.
class CodeList {
public:
    virtual ~CodeList() = default;
    virtual int entryCount() const = 0;
    // The selection shown (-1: none).
    virtual int shownIndex() const = 0;
    // The window's own selection (-1: none); it raises no handler.
    virtual void selectQuietly(int index) = 0;
    // The user's choice in the list is still held behind work under way.
    virtual bool choiceHeld() const { return false; }
    // While a choice is held: what the window's own selection would show
    // now (-1: none); the list shows it should that choice be dropped.
    virtual void keepBehindHeldChoice(int /*index*/) {}
    // The user's last choice in the list taken (and not put back) lies after
    // read.
    virtual bool choiceTakenSince(const ChoiceMark & /*read*/) const { return false; }
};

// What a code outside the list's entries does to it.
enum class OutsideCode {
    NoEntry,   // the list shows no entry
    KeepList,  // the list keeps what it shows
};

// What the list did with a code read.
enum class ListCodeShown {
    NotTaken,  // no code, or a choice taken since the read: list and stored code keep theirs
    BehindHeldChoice,  // the list keeps the user's held choice; the code is behind it
    Outside,           // a code outside the entries (OutsideCode says what the list shows)
    AsShown,           // the list showed it already
    Selected,          // the list's selection changed to it
};

// The code is the meter's, newer than any choice in the list: the window may
// store it (every result but NotTaken).
inline bool listTookCode(ListCodeShown shown) {
    return shown != ListCodeShown::NotTaken;
}
// The list shows the code now (AsShown or Selected).
inline bool listShowsCode(ListCodeShown shown) {
    return shown == ListCodeShown::AsShown || shown == ListCodeShown::Selected;
}

// Shows the code a read marked read gave (none: no reply, or no number) in
// list, by the rule above.
ListCodeShown showListCode(CodeList &list, const ChoiceMark &read, std::optional<int> code,
                           OutsideCode outside);

}  // namespace kestiva::ui
