#pragma once
// Work that must be finished before the program ends: the exit sequence runs
// these hooks first (after the link's gate has closed, so a hook sends
// nothing to the meter), and so does the application's aboutToQuit, whatever
// ended the program. Each hook runs once per run.

#include <functional>

namespace kestiva::shared {

// Registers a hook; a key registers once (later calls with the same key are
// ignored). Hooks run in the order they were registered.
void addExitHook(const char *key, std::function<void()> hook);

// Runs every registered hook, the first time it is called in the run; later
// calls (and calls from inside a hook) do nothing.
void runExitHooks();

// Whether runExitHooks() has run in this run.
bool exitHooksRan();

// Lets runExitHooks() run again (tests; resetProgramState() calls it). The
// hooks stay registered.
void resetExitHooks();

}  // namespace kestiva::shared
