#pragma once

#include <cstddef>
#include <functional>

namespace coverage {

// Runs work(item, thread) for every item in [0, count) on `threads` threads
// (the calling thread is thread 0), handing the items out in order. After
// each item it finishes, the calling thread reports the items done so far.
// The first exception any work throws stops the others from starting new
// items and is rethrown once they have all stopped.
void ParallelFor(
    std::size_t count, unsigned threads,
    const std::function<void(std::size_t item, unsigned thread)> &work,
    const std::function<void(std::size_t done)> &progress);

} // namespace coverage
