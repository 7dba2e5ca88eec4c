#pragma once
// A started main window for tests of the windows it routes to: the start-up
// runs against the fixture's meter (the port window's OK pressed once the
// search is done), then the main timer runs on its own or is switched off so
// the test drives the loop tick by tick.

#include <memory>

#include "mainwindow/MainWindow.h"

namespace kestiva::test {

class MeterFixture;

enum class MainTimer { Running, Off };

// Null when the start-up did not finish (the port window was closed). The
// window's program end only counts (*programEnds, when given).
std::unique_ptr<mainwindow::MainWindow> startMainWindow(MeterFixture &fixture, MainTimer timer,
                                                        int *programEnds = nullptr);

}  // namespace kestiva::test
