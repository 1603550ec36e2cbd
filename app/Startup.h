#pragma once

#include <QWidget>
#include <functional>

namespace vcl {
class TApplication;
}

// Creates the main window, shows it and runs the message loop. A failure
// while creating the window is shown by the default exception display and
// the window never appears. Returns the exit code: 0, or 1 when start-up
// failed.
int RunStartup(vcl::TApplication &app,
               const std::function<QWidget *()> &createMainWindow);
