#include "Temporaries.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace base::temporaries {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t waited;
// The signal the thread took, before it cleans: the run ends by it even
// when the work ends first.
std::atomic<int> caught{0};

// The registered paths. The mutex is never released once a signal's
// cleaning takes it: the process ends holding it. Recursive, so that a
// Hold may register.
std::recursive_mutex &Lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::map<unsigned, std::string> &Paths() {
  static std::map<unsigned, std::string> paths;
  return paths;
}

[[noreturn]] void CleanAndEnd(int signal) {
  // What the work says from here on is the cleaning's doing (a file
  // removed from under a writer that has not stopped yet), not a failure of
  // its own: its standard error goes nowhere.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  Lock().lock();
  for (const auto &entry : Paths()) {
    // A writer in another thread may still add a file while the folder is
    // emptied; a second pass takes it.
    for (int pass = 0; pass < 3; ++pass) {
      std::error_code ignored;
      std::filesystem::remove_all(entry.second, ignored);
      if (!std::filesystem::exists(entry.second, ignored))
        break;
    }
  }
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Not reached: the default action of each of the three ends the process.
  _exit(128 + signal);
}

// The target's name as it leads a temporary's: cut so that host, process
// and mkdtemp's six characters still fit a file name (255 bytes).
std::string Tag(const std::string &name) { return name.substr(0, 120); }

std::string HostName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
    return "host";
  std::string name = host;
  for (char &c : name)
    if (c == '/')
      c = '_';
  return name;
}

// At the run's normal end: a signal that came meanwhile (still pending, or
// taken by the thread, which may not have run since) ends it as it would
// have ended the work, not with the run's own status.
void EndBySignalTaken() {
  int signal = caught;
  sigset_t pending;
  if (signal == 0 && sigpending(&pending) == 0)
    for (const int s : kSignals)
      if (sigismember(&waited, s) == 1 && sigismember(&pending, s) == 1)
        signal = s;
  if (signal != 0)
    CleanAndEnd(signal);
}

} // namespace

void EndCleanlyOnSignals() {
  static std::once_flag started;
  std::call_once(started, [] {
    sigemptyset(&waited);
    for (const int signal : kSignals) {
      struct sigaction old {};
      if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
        sigaddset(&waited, signal);
    }
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);
    std::thread([] {
      int signal = 0;
      while (sigwait(&waited, &signal) != 0) {
      }
      caught = signal;
      CleanAndEnd(signal);
    }).detach();
    std::atexit(EndBySignalTaken);
  });
}

Registration::Registration(const std::string &path) {
  static unsigned next = 0;
  const std::lock_guard<std::recursive_mutex> guard(Lock());
  id_ = next++;
  Paths().emplace(id_, path);
}

Registration::~Registration() {
  const std::lock_guard<std::recursive_mutex> guard(Lock());
  Paths().erase(id_);
}

Hold::Hold() { Lock().lock(); }

Hold::~Hold() { Lock().unlock(); }

std::string OwnPrefix(const std::string &name) {
  static const std::string host = HostName();
  return "." + Tag(name) + "." + host + "." + std::to_string(getpid()) + ".";
}

void RemoveStale(const std::string &folder, const std::string &name) {
  static const std::string host = HostName();
  // ".NAME.HOST.PID.XXXXXX", where NAME and HOST may hold dots: the PID and
  // the six characters of mkdtemp are the last two parts.
  const std::string start = "." + Tag(name) + "." + host + ".";
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string found = entry.path().filename().string();
    if (found.size() < start.size() + 9 ||
        found.compare(0, start.size(), start) != 0)
      continue;
    const std::string rest = found.substr(start.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos || rest.size() - dot - 1 != 6 || dot == 0 ||
        rest.find_first_not_of("0123456789") != dot)
      continue;
    long pid = 0;
    if (std::from_chars(rest.data(), rest.data() + dot, pid).ec !=
            std::errc() ||
        pid <= 0 || pid == long(getpid()) || kill(pid_t(pid), 0) == 0 ||
        errno != ESRCH)
      continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

} // namespace base::temporaries
