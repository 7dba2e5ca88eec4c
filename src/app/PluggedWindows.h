#pragma once

namespace kestiva::app {

// Registers the windows that the main window routes to.
void registerWindows();

}  // namespace kestiva::app
