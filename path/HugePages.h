#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <vector>

namespace path {

// Room for n elements, backed by huge pages where the kernel grants them
// on request (transparent huge pages in "madvise" mode): a DEM window and
// a map's bands are reached all over, and on 4 KB pages nearly every far
// reach misses the TLB. Call before the storage is first written.
template <class T> void ReserveHuge(std::vector<T> &v, std::size_t n) {
  v.reserve(n);
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (begin + n * sizeof(T)) & ~(kHuge - 1);
  if (end > first)
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#endif
}

} // namespace path
