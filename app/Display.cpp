#include "Display.h"

#include <QLibraryInfo>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <xcb/xcb.h>

DisplayChoice ChooseDisplay(const DisplaysFound &found) {
  if (!found.requested.empty())
    return {found.requested, {}};
  if (found.x)
    return {"xcb", {}};
  if (found.wayland && found.waylandPlugin)
    return {"wayland", {}};
  if (found.wayland)
    return {{},
            "only a Wayland display is reachable, and Qt's Wayland support "
            "(package qt6-wayland) is not installed"};
  return {{},
          "no display: neither an X server (DISPLAY) nor a Wayland "
          "compositor (WAYLAND_DISPLAY) is reachable"};
}

namespace {

std::string Environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

bool XServerAnswers() {
  if (Environment("DISPLAY").empty())
    return false;
  xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool IsSocket(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool WaylandSocketExists() {
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty())
    name = "wayland-0";
  if (name.front() == '/')
    return IsSocket(name);
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && IsSocket(runtime + '/' + name);
}

bool WaylandPluginInstalled() {
  const QString platforms =
      QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/";
  struct stat info {};
  return stat((platforms + "libqwayland-generic.so").toLocal8Bit().constData(),
              &info) == 0;
}

} // namespace

DisplaysFound FindDisplays() {
  DisplaysFound found;
  found.requested = Environment("QT_QPA_PLATFORM");
  if (!found.requested.empty())
    return found;
  found.x = XServerAnswers();
  if (found.x)
    return found;
  found.wayland = WaylandSocketExists();
  found.waylandPlugin = found.wayland && WaylandPluginInstalled();
  return found;
}
