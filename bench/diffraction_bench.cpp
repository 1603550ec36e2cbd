// Diffraction over a profile: delta-Bullington (two Bullington passes and
// the smooth-earth pass) beside plain Bullington (one pass), per sample;
// the whole of ITU-R P.1812 over the same profile (its path analysis,
// delta-Bullington at two radii, troposcatter, ducting, the blend); and the
// Irregular Terrain Model's point-to-point loss over the same heights (its
// horizon scan, two least-squares fits and the delta h resampling), beside
// the same model for every cell along a radial of as many samples, the
// way a coverage map takes them (coverage::ItmRadial).

#include "base/Constants.h"
#include "coverage/ItmRadial.h"
#include "propagation/DeltaBullington.h"
#include "propagation/Itm.h"
#include "propagation/P1812.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// A 50 km path over rolling hills, 2 GHz, k = 4/3. The masts decide the
// case: 10 m puts the hills in the way (Bullington's two slopes), 400 m
// keeps the path in sight (v at every sample as well).
struct Profile {
  std::vector<double> d, h;
  double mastM;
  Profile(std::size_t n, double mast) : d(n), h(n), mastM(mast) {
    for (std::size_t i = 0; i < n; ++i) {
      d[i] = 50.0 * static_cast<double>(i) / static_cast<double>(n - 1);
      h[i] = 200 + 60 * std::sin(d[i] / 3.1) + 25 * std::sin(d[i] / 0.7);
    }
  }
};

void Run(benchmark::State &state, propagation::DiffractionModel model) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Profile p(n, state.range(1) != 0 ? 400 : 10);
  propagation::DiffractionSettings settings;
  settings.model = model;
  const double f = 2;
  for (auto _ : state)
    benchmark::DoNotOptimize(propagation::DiffractionLoss(
        p.d.data(), p.h.data(), n, p.h.front() + p.mastM, p.h.back() + p.mastM,
        f, base::kSpeedOfLight / 1e9 / f, 4.0 / 3, settings));
  // Seconds per sample, printed with an SI prefix (n: nanoseconds).
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
  state.SetLabel(state.range(1) != 0 ? "in sight" : "obstructed");
}

void BM_DeltaBullington(benchmark::State &state) {
  Run(state, propagation::DiffractionModel::DeltaBullington);
}
void BM_Bullington(benchmark::State &state) {
  Run(state, propagation::DiffractionModel::Bullington);
}
// P.1812 at p = 10 %, pL = 90 %, the profile inland with 10 m of clutter
// along it.
void BM_P1812(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Profile p(n, state.range(1) != 0 ? 400 : 10);
  propagation::P1812Request q;
  q.distanceKm = p.d;
  q.heightM = p.h;
  q.clutterM.assign(n, 10);
  q.zone.assign(n, propagation::RadioZone::Inland);
  q.frequencyGHz = 2;
  q.timePercent = 10;
  q.locationPercent = 90;
  q.centreLatitudeDeg = 47;
  q.txHeightM = q.rxHeightM = p.mastM;
  for (auto _ : state)
    benchmark::DoNotOptimize(propagation::P1812Loss(q));
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
  state.SetLabel(state.range(1) != 0 ? "in sight" : "obstructed");
}

// ITM at 2 GHz with the same masts; the time holds the model's fixed cost
// (reference attenuation and variability) as well as the profile's.
void BM_Itm(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Profile p(n, state.range(1) != 0 ? 400 : 10);
  propagation::itm::PointToPointRequest request;
  request.link.txHeightM = p.mastM;
  request.link.rxHeightM = p.mastM;
  request.link.frequencyMHz = 2000;
  request.heightsM = p.h.data();
  request.count = n;
  request.spacingM = 50e3 / static_cast<double>(n - 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(propagation::itm::PointToPoint(request));
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
  state.SetLabel(state.range(1) != 0 ? "in sight" : "obstructed");
}

// One radial of n samples over the same ground: each sample added, and a
// cell between each sample and the next evaluated over the samples before
// it and a tail of four, as a map's fast run does. Per cell: the whole
// radial's time over its n cells.
void BM_ItmRadial(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Profile p(n, state.range(1) != 0 ? 400 : 10);
  const double step = 50e3 / static_cast<double>(n - 1);
  coverage::SiteRadials site;
  site.stepM = step;
  site.groundTxM = p.h[0];
  site.txTopM = p.h[0] + p.mastM;
  site.rxHeightM = p.mastM;
  propagation::itm::Link link;
  link.txHeightM = link.rxHeightM = p.mastM;
  link.frequencyMHz = 2000;
  site.itm = link;
  coverage::ItmRadial radial;
  constexpr std::size_t kTail = 4;
  for (auto _ : state) {
    radial.Reset(site, n);
    for (std::size_t cell = kTail + 2; cell < n; ++cell) {
      // A cell half a step past sample `cell - 1`: N = cell steps.
      while (radial.Samples() + kTail + 1 < cell)
        radial.Add(p.h[radial.Samples() + 1]);
      benchmark::DoNotOptimize(
          radial.Evaluate((static_cast<double>(cell) - 0.5) * step, p.h[cell],
                          &p.h[radial.Samples() + 1], kTail));
    }
  }
  state.counters["per_cell"] =
      benchmark::Counter(static_cast<double>(n - kTail - 2),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
  state.SetLabel(state.range(1) != 0 ? "in sight" : "obstructed");
}

BENCHMARK(BM_DeltaBullington)->ArgsProduct({{100, 1000, 10000}, {0, 1}});
BENCHMARK(BM_Bullington)->ArgsProduct({{100, 1000, 10000}, {0, 1}});
BENCHMARK(BM_P1812)->ArgsProduct({{1000}, {0, 1}});
BENCHMARK(BM_Itm)->ArgsProduct({{100, 1000, 10000}, {0, 1}});
BENCHMARK(BM_ItmRadial)->ArgsProduct({{1000, 10000}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
