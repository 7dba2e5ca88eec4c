#include "ui/ControlView.h"

namespace kestiva::ui {

namespace {

quint64 choicesTaken = 0;

}  // namespace

quint64 listChoicesTaken() {
    return choicesTaken;
}

quint64 countListChoiceTaken() {
    return ++choicesTaken;
}

}  // namespace kestiva::ui
