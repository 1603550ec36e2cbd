#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace vcl {
class TApplication;
}

// Names the program before its application object exists: docks and task
// bars find the menu entry's name and icon through the entry's file name
// (Wayland) and the window's class, the entry's StartupWMClass (X).
void NameTheProgram();

// Creates the main window, shows it and runs the message loop. A failure
// while creating the window is shown by the default exception display and
// the window never appears. Returns the exit code: 0, or 1 when start-up
// failed.
int RunStartup(
    vcl::TApplication &app,
    const std::function<std::unique_ptr<QWidget>()> &createMainWindow);
