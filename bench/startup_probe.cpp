// Start-up probe: starts a program and waits, without spinning, for the X
// server to map a top-level window with the given title.
//   usage: startup_probe TITLE PROGRAM [ARGUMENTS...]
// Prints "MS KIB": milliseconds from the start to the viewable window, and
// the program's resident memory one second later; then ends the program.
// Exits 1 when no such window is mapped within 20 s, or the program ends
// first. Run it with no window manager, so the window is a child of the
// root.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string Title(xcb_connection_t *c, xcb_window_t window) {
  for (const char *name : {"_NET_WM_NAME", "WM_NAME"}) {
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c,
        xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)),
                        name),
        nullptr);
    if (!atom)
      continue;
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         1024),
        nullptr);
    std::free(atom);
    if (!p)
      continue;
    std::string title(
        static_cast<const char *>(xcb_get_property_value(p)),
        static_cast<std::size_t>(xcb_get_property_value_length(p)));
    std::free(p);
    if (!title.empty())
      return title;
  }
  return "";
}

long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return -1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_probe TITLE PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string wanted = argv[1];
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "startup_probe: no X display\n");
    return 1;
  }
  const xcb_window_t root =
      xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  const Clock::time_point deadline = start + std::chrono::seconds(20);
  pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
  long ms = -1;
  while (ms < 0 && Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "startup_probe: %s ended before its window\n",
                   argv[2]);
      return 1;
    }
    // Wake for X events, and now and then to see whether the program died.
    poll(&fd, 1, 100);
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
        if (Title(c, map->window) == wanted)
          ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                   Clock::now() - start)
                   .count();
      }
      std::free(event);
    }
    if (xcb_connection_has_error(c))
      break;
  }
  long kib = -1;
  if (ms >= 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kib = ResidentKib(pid);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  xcb_disconnect(c);
  if (ms < 0) {
    std::fprintf(stderr, "startup_probe: no window '%s' within 20 s\n",
                 wanted.c_str());
    return 1;
  }
  std::printf("%ld %ld\n", ms, kib);
  return 0;
}
