// The fast distance search against the stepwise walk it replaces.

#include "calculate/Calculate.h"
#include "engine/LinkBudget.h"

#include <benchmark/benchmark.h>

namespace {

const float kTargets[] = {0.0f, 3.99778867f, 14.3780003f};
const char *const kNames[] = {"below 1e-5 (1 m)", "first example (9949 m)",
                              "past the cap (100000 m)"};

void BM_SearchDistance(benchmark::State &state) {
  const float target = kTargets[state.range(0)];
  for (auto _ : state)
    benchmark::DoNotOptimize(SearchDistance(target));
  SearchCost cost;
  SearchDistance(target, &cost);
  state.counters["logarithms"] = static_cast<double>(cost.logarithms);
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_SearchDistance)->DenseRange(0, 2);

void BM_SearchDistanceByWalking(benchmark::State &state) {
  const float target = kTargets[state.range(0)];
  for (auto _ : state)
    benchmark::DoNotOptimize(SearchDistanceByWalking(target));
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_SearchDistanceByWalking)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// Six text conversions, the budget with one log10, two searches and two
// number texts: the whole of a press of Calculate without the window.
const struct {
  const char *name;
  FieldTexts texts;
} kCalculations[] = {
    {"first example (9949 m, 995 m)", {"20", "-100", "2400", "-20", "0", "0"}},
    {"at the cap (100000 m twice)", {"100", "-200", "100", "0", "0", "0"}},
};

void BM_Calculate(benchmark::State &state) {
  const auto &calculation = kCalculations[state.range(0)];
  for (auto _ : state)
    benchmark::DoNotOptimize(Calculate(calculation.texts, Language::Chinese));
  state.SetLabel(calculation.name);
}
BENCHMARK(BM_Calculate)->DenseRange(0, 1);

} // namespace

BENCHMARK_MAIN();
