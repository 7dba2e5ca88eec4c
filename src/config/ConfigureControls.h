#pragma once
// The controls of the user configuration window (Form_Configure) as a control
// table (ui/ControlTable.h), ids from config/ConfigView.h: the headed frames
// with their rows of caption and field, the process variables in three
// columns, the alarm lines, the push-button column, the hidden frames beyond
// the right edge, the wait message and the progress line, in twips.

#include "ui/ControlTable.h"

namespace kestiva::config {

// The faces of the window's controls (a ControlSpec's face).
namespace ConfigFace {
enum : int {
    Plain,
    Shaded,  // a box (or the access level) that only shows a value
    Alarm,   // an alarm line: red until it shows "No alarms"
};
}  // namespace ConfigFace

const ui::ControlTable &configureControls();

}  // namespace kestiva::config
