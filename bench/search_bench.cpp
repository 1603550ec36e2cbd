// The fast distance search against the stepwise walk it replaces.

#include "engine/LinkBudget.h"
#include "ui/Calculate.h"

#include <benchmark/benchmark.h>

namespace {

const float kTargets[] = {0.0f, 3.99778867f, 14.3780003f};
const char *const kNames[] = {"below 1e-5 (1 m)", "first example (9949 m)",
                              "past the cap (100000 m)"};

void BM_SearchDistance(benchmark::State &state) {
  const float target = kTargets[state.range(0)];
  for (auto _ : state)
    benchmark::DoNotOptimize(SearchDistance(target));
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

void BM_Calculate(benchmark::State &state) {
  const FieldTexts texts = {"20", "-100", "2400", "-20", "0", "0"};
  for (auto _ : state)
    benchmark::DoNotOptimize(Calculate(texts, false));
}
BENCHMARK(BM_Calculate);

} // namespace

BENCHMARK_MAIN();
