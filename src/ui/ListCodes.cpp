/*
 * Keeps one count of the user's list choices for the whole run and applies the list rule to a code
 * read, in a fixed order: a missing code or a newer choice wins first, then a held choice, then an
 * outside code, then the selection.
 */
#include "ui/ListCodes.h"

namespace kestiva::ui {

namespace {

quint64 choicesTaken = 0;

}  // namespace

ChoiceMark ChoiceMark::now() {
    return ChoiceMark(choicesTaken);
}

ChoiceMark ChoiceMark::countChoice() {
    return ChoiceMark(++choicesTaken);
}

ListCodeShown showListCode(CodeList &list, const ChoiceMark &read, std::optional<int> code,
                           OutsideCode outside) {
    // Checked before the range, so a stale read leaves even a held choice alone.
    if (!code || list.choiceTakenSince(read)) {
        return ListCodeShown::NotTaken;
    }
    const bool inside = *code >= 0 && *code < list.entryCount();
    if (!inside && outside == OutsideCode::KeepList) {
        return ListCodeShown::Outside;
    }
    if (list.choiceHeld()) {
        list.keepBehindHeldChoice(inside ? *code : -1);
        return ListCodeShown::BehindHeldChoice;
    }
    if (!inside) {
        list.selectQuietly(-1);
        return ListCodeShown::Outside;
    }
    if (list.shownIndex() == *code) {
        return ListCodeShown::AsShown;
    }
    list.selectQuietly(*code);
    return ListCodeShown::Selected;
}

}  // namespace kestiva::ui
