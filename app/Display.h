#pragma once

#include <string>

// What start-up finds before Qt picks a platform.
struct DisplaysFound {
  std::string requested;      // QT_QPA_PLATFORM, when the user names a platform
  bool x = false;             // an X server (or Xwayland) answers on DISPLAY
  bool wayland = false;       // a Wayland compositor's socket exists
  bool waylandPlugin = false; // Qt's Wayland platform is installed
};

// The Qt platform to run on, or, when none can show the window, one line
// for the user. X comes first: the window opens at a fixed place on the
// screen, which only X lets a program choose.
struct DisplayChoice {
  std::string platform;
  std::string problem;
};

DisplayChoice ChooseDisplay(const DisplaysFound &found);

// Looks at the environment, and asks the X server when there is no
// request.
DisplaysFound FindDisplays();
