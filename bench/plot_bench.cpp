// The plot module as the command line calls it: a path profile of 1,000 to
// 1,000,000 samples and a sweep of 100,000 points into PNG and SVG, each
// call starting Qt off screen as a run of the program does. The 1,000
// sample profile is what Qt and the file cost alone.

#include "base/Constants.h"
#include "cli/plot/Plot.h"
#include "cli/plot/ProfilePlot.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

template <class Function> Function *Entry(const char *symbol) {
  static void *module = dlopen(LINKBUDGET_PLOT_MODULE, RTLD_NOW);
  if (!module) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::exit(1);
  }
  return reinterpret_cast<Function *>(dlsym(module, symbol));
}

// Ridges, hills and one-sample spikes over 1,000 km, as a 1 m lidar DEM
// would give them, under a line of sight between 300 m masts.
cli::ProfilePlotData Profile(std::size_t n) {
  cli::ProfilePlotData data;
  data.title = "Path 1000.00 km: clearance obstructed";
  data.subtitle = "2400 MHz, k-factor 1.333";
  data.points.reserve(n);
  unsigned seed = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const double km =
        1000.0 * static_cast<double>(i) / static_cast<double>(n - 1);
    seed = seed * 1103515245 + 12345;
    const double noise = static_cast<double>(seed >> 16 & 0x7fff) / 32768.0;
    const double ground = 300 + 200 * std::sin(km / 37) +
                          60 * std::sin(km / 3.3) + 5 * noise +
                          (seed % 100000 == 0 ? 150 : 0);
    const double bulge =
        km * (1000 - km) * 1e6 / (2 * 4.0 / 3 * base::kEarthRadiusM);
    const double fresnel = std::sqrt(0.125 * km * (1000 - km)); // 2.4 GHz
    data.points.push_back({km, ground + bulge, 600, fresnel});
  }
  data.txGroundM = data.points.front().terrainM;
  data.txTopM = data.txGroundM + 300;
  data.rxGroundM = data.points.back().terrainM;
  data.rxTopM = data.rxGroundM + 300;
  data.worstKm = 500;
  data.worstTerrainM = data.points[n / 2].terrainM;
  data.worstLabel = "clearance -12.00 m, -0.100 of the first Fresnel zone";
  return data;
}

cli::PlotData Sweep(std::size_t n) {
  cli::PlotData data{"frequency (MHz)", "tx-power = 20 dBm", {{"", {}}}};
  for (std::size_t i = 0; i < n; ++i) {
    const double f = 100 + static_cast<double>(i) * 0.05;
    data.curves[0].points.push_back({f, 2e6 / f, 2e5 / f});
  }
  return data;
}

std::string File(const char *suffix) {
  return "/tmp/plot_bench_" + std::to_string(getpid()) + suffix;
}

void ProfilePlot(benchmark::State &state, const char *suffix) {
  auto *draw = Entry<cli::ProfilePlotFunction>(cli::kProfilePlotSymbol);
  const cli::ProfilePlotData data =
      Profile(static_cast<std::size_t>(state.range(0)));
  const std::string file = File(suffix);
  for (auto _ : state) {
    std::string error;
    draw(data, file, error);
    if (!error.empty())
      state.SkipWithError(error.c_str());
  }
  std::remove(file.c_str());
}

void SweepPlot(benchmark::State &state, const char *suffix) {
  auto *draw = Entry<cli::SweepPlotFunction>(cli::kSweepPlotSymbol);
  const cli::PlotData data = Sweep(static_cast<std::size_t>(state.range(0)));
  const std::string file = File(suffix);
  for (auto _ : state) {
    std::string error;
    draw(data, file, error);
    if (!error.empty())
      state.SkipWithError(error.c_str());
  }
  std::remove(file.c_str());
}

BENCHMARK_CAPTURE(ProfilePlot, png, ".png")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProfilePlot, svg, ".svg")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SweepPlot, png, ".png")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SweepPlot, svg, ".svg")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
