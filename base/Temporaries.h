#pragma once

// What a run leaves behind when a signal ends it: nothing. Every temporary
// (a writer's hidden staging folder, a lock file) is registered here while
// it exists; on SIGINT, SIGTERM or SIGHUP a thread that waits for them
// removes every registered path, then ends the process by the same signal
// with its default action, so the exit status is 128 + the signal.
//
// A thread waiting in sigwait() rather than a handler: the cleaning may
// then call anything (remove a folder and whatever a driver put in it),
// which a handler could not (opendir and malloc are not async-signal-safe).
//
// Names carry the host and process that made them, so a later run can tell
// a temporary that SIGKILL left behind (its process is gone) from one that
// a live run is writing, on this host or another sharing the folder.

#include <string>

namespace base::temporaries {

// Blocks the three signals in the calling thread, and so in every thread
// it starts later, and starts the thread that waits for them. Call it
// first thing in a command, before any other thread starts. A signal that
// was ignored on entry (nohup) stays ignored. Calls after the first do
// nothing.
void EndCleanlyOnSignals();

// A path removed (a folder with everything in it) if a signal ends the run
// while this lives. Registering waits while a signal's cleaning runs, so
// nothing is made after it.
class Registration {
public:
  explicit Registration(const std::string &path);
  ~Registration();
  Registration(const Registration &) = delete;
  Registration &operator=(const Registration &) = delete;

private:
  unsigned id_;
};

// Holds back a signal's cleaning while it lives: a rename into place and
// the end of its registration happen as one step.
class Hold {
public:
  Hold();
  ~Hold();
  Hold(const Hold &) = delete;
  Hold &operator=(const Hold &) = delete;
};

// ".NAME.HOST.PID.": the start of the name of a temporary of this process
// made for NAME (its first 120 bytes, so that the whole fits a file name).
std::string OwnPrefix(const std::string &name);

// Removes, in the folder, the temporaries named for NAME that a process of
// this host made and that no live process owns. Failures are ignored: a
// stale temporary left is no worse than before.
void RemoveStale(const std::string &folder, const std::string &name);

} // namespace base::temporaries
