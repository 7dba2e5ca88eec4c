#pragma once
// Drives the program's own file window from a test: runs the code that shows
// it and waits on it (SelectFilename, or a button that calls it) and, once
// the window waits, acts on it. The prompt service must let the choice
// through to the window (ScriptedPrompts::expectFileWindow); boxes that
// follow the choice are scripted after that.
//
//     test::ScriptedPrompts prompts;
//     const QString path = test::selectWithFileWindow(prompts, "/data/a.txt",
//         [](filewindow::FileSelectWindow &w) { w.Check_Ok->press(); });

#include <QString>
#include <functional>

#include "filewindow/FileSelectWindow.h"
#include "support/ScriptedPrompts.h"

namespace kestiva::test {

// Runs open, and runs during on the window as soon as the event loop turns
// inside open's wait. Should during fail to leave the window, it is hidden
// after 5 s and the result is false. *wasVisible (when given) tells whether
// the window was visible when during ran.
bool driveFileWindow(const std::function<void()> &open,
                     const std::function<void(filewindow::FileSelectWindow &)> &during,
                     bool *wasVisible = nullptr);

// SelectFilename(defaultPath) driven so, with prompts scripted to let the
// choice through: its result, or "<timed out>".
QString selectWithFileWindow(ScriptedPrompts &prompts, const QString &defaultPath,
                             const std::function<void(filewindow::FileSelectWindow &)> &during,
                             bool *wasVisible = nullptr);

}  // namespace kestiva::test
