/*
 * Counts live holds in one file-wide counter. The destructor that brings the counter to zero calls
 * the callback the gate set, so only the outermost end triggers it.
 */
#include "ui/UserActionHold.h"

namespace kestiva::ui {

namespace {

int holds = 0;
void (*outermostEnded)() = nullptr;

}  // namespace

UserActionHold::UserActionHold() {
    ++holds;
}

UserActionHold::~UserActionHold() {
    if (--holds == 0 && outermostEnded != nullptr) {
        outermostEnded();
    }
}

bool UserActionHold::active() {
    return holds > 0;
}

void UserActionHold::setOutermostEnded(void (*ended)()) {
    outermostEnded = ended;
}

}  // namespace kestiva::ui
