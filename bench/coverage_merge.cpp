// What "coverage merge" does without the command line around it: merges
// the partial maps and writes the merged GeoTIFF, and reports the seconds
// of each step on standard error.
//   usage: coverage_merge OUTPUT.tif PART.tif...

#include "coverage/output/GeoTiff.h"
#include "coverage/output/Merge.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: coverage_merge OUTPUT.tif PART.tif...\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  const auto processor = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
  try {
    const std::vector<std::string> parts(argv + 2, argv + argc);
    const Clock::time_point start = Clock::now();
    const double startCpu = processor();
    const coverage::Map map = coverage::MergePartials(parts);
    const double merged = seconds(start), mergedCpu = processor() - startCpu;
    const Clock::time_point written = Clock::now();
    const double writtenCpu = processor();
    coverage::WriteGeoTiff(map, argv[1]);
    std::fprintf(stderr,
                 "merge %.2f s (%.2f s of processor), write %.2f s (%.2f s "
                 "of processor)\n",
                 merged, mergedCpu, seconds(written), processor() - writtenCpu);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "coverage_merge: %s\n", error.what());
    return 1;
  }
  return 0;
}
