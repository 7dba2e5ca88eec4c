/*
 * Applies the shared list rule of ui/ListCodes.h to a list of the view. showListCode wraps the id
 * in a ViewList adapter that forwards each CodeList question and quiet selection to the view's own
 * methods for that id, then hands it to ui::showListCode.
 */
#include "ui/ControlView.h"

namespace kestiva::ui {

namespace {

// A list of the view, by its id.
class ViewList : public CodeList {
public:
    ViewList(ControlView &view, int ctl) : view_(view), ctl_(ctl) {}

    int entryCount() const override { return view_.listCount(ctl_); }
    int shownIndex() const override { return view_.listIndex(ctl_); }
    void selectQuietly(int index) override { view_.setListIndex(ctl_, index); }
    bool choiceHeld() const override { return view_.choiceHeld(ctl_); }
    void keepBehindHeldChoice(int index) override { view_.keepBehindHeldChoice(ctl_, index); }
    bool choiceTakenSince(const ChoiceMark &read) const override {
        return view_.choiceTakenSince(ctl_, read);
    }

private:
    ControlView &view_;
    int ctl_;
};

}  // namespace

ListCodeShown ControlView::showListCode(int ctl, const ChoiceMark &read, std::optional<int> code,
                                        OutsideCode outside) {
    // The adapter holds a reference to this view and lives only for this call.
    ViewList list(*this, ctl);
    return ui::showListCode(list, read, code, outside);
}

}  // namespace kestiva::ui
