#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <vector>

namespace base {

// Room for n elements, backed by huge pages where the kernel grants them
// on request (transparent huge pages in "madvise" mode): a DEM window and
// a map's bands are reached all over, and on 4 KB pages nearly every far
// reach misses the TLB. Call before the storage is first written.
template <class T> void ReserveHuge(std::vector<T> &v, std::size_t n) {
  v.reserve(n);
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHuge = std::size_t(2) << 20;
  char *begin = reinterpret_cast<char *>(v.data());
  const std::size_t bytes = n * sizeof(T);
  const std::size_t skip =
      (kHuge - reinterpret_cast<std::uintptr_t>(begin) % kHuge) % kHuge;
  if (bytes > skip + kHuge)
    madvise(begin + skip, (bytes - skip) / kHuge * kHuge, MADV_HUGEPAGE);
#endif
}

} // namespace base
