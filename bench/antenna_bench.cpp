// The cost of one antenna lookup, as a map pays it for every cell: the
// attenuation toward a direction, untilted and with a mechanical downtilt
// (the rotation's trigonometry), by both methods.

#include "antenna/Gain.h"
#include "antenna/Pattern.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

antenna::Pattern Sector() {
  antenna::Pattern p;
  p.gainDbi = 17;
  for (std::size_t d = 0; d < 360; ++d) {
    const double a = d > 180 ? double(d) - 360 : double(d);
    p.horizontal[d] = std::fmin(12 * (a / 65) * (a / 65), 25);
    p.vertical[d] = std::fmin(12 * ((a - 3) / 7) * ((a - 3) / 7), 20);
  }
  return p;
}

void Lookup(benchmark::State &state, double tilt, antenna::Method method) {
  const antenna::Gain gain(Sector(), tilt, method);
  double azimuth = 0, elevation = -3, sum = 0;
  for (auto _ : state) {
    sum += gain.AttenuationDb(azimuth, elevation);
    // Directions spread round the antenna, as the cells of a map lie.
    azimuth += 7.31;
    if (azimuth > 360)
      azimuth -= 360;
    elevation = elevation < -20 ? 2 : elevation - 0.37;
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK_CAPTURE(Lookup, hpi_untilted, 0,
                  antenna::Method::HorizontalProjection);
BENCHMARK_CAPTURE(Lookup, hpi_tilted, 6, antenna::Method::HorizontalProjection);
BENCHMARK_CAPTURE(Lookup, sum_untilted, 0, antenna::Method::Sum);
BENCHMARK_CAPTURE(Lookup, sum_tilted, 6, antenna::Method::Sum);

} // namespace

BENCHMARK_MAIN();
