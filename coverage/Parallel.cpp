/*
 * Workers claim item indices from one atomic counter; the first exception is kept under a lock and
 * rethrown only after every started thread has joined.
 */
#include "Parallel.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace coverage {

void ParallelFor(
    std::size_t count, unsigned threads,
    const std::function<void(std::size_t item, unsigned thread)> &work,
    const std::function<void(std::size_t done)> &progress) {
  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&](unsigned thread) {
    try {
      // Checking failed before each claim means no new item starts after a failure; items already
      // running still finish.
      for (std::size_t item; !failed && (item = next++) < count;) {
        work(item, thread);
        const std::size_t finished = ++done;
        if (thread == 0 && progress)
          progress(finished);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure)
        failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> others;
  try {
    for (unsigned t = 1; t < threads && t < count; ++t)
      others.emplace_back(run, t);
  } catch (...) {
    // If starting a thread throws, the flag stops those already started, so the joins here return.
    failed = true;
    for (std::thread &t : others)
      t.join();
    throw;
  }
  run(0);
  for (std::thread &t : others)
    t.join();
  if (failure)
    std::rethrow_exception(failure);
}

} // namespace coverage
