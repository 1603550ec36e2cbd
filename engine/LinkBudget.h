#pragma once

#include <cstddef>

// The calculation's working record: nine singles, in this order.
struct TWorkingValues {
  float TxPower;              // dBm
  float RxSensitivity;        // dBm
  float Frequency;            // MHz
  float PowerMargin;          // dB
  float FreeSpaceLogDistance; // log10 of metres, the free-space target
  float ActualLogDistance;    // log10 of metres, the estimated actual target
  float TxAntennaGain;        // dB
  float RxAntennaGain;        // dB
  float EnvironmentLoss;      // dB
};

extern TWorkingValues WorkingValues;

// Fills PowerMargin and the two log-distance targets from the six inputs.
// May report a log10 error (zero or negative frequency) and may raise
// EOverflow.
void ComputeLinkBudget();

// What one search cost: the logarithms it evaluated, and whether its
// estimate missed so far that it fell back to bisection.
struct SearchCost {
  std::size_t logarithms = 0;
  bool bisected = false;
};

// The first grid distance (1, 1.1, ... up to the cap 100000) whose single
// log10 comes within 1e-5 of the target or lies above it. Raises EInvalidOp
// for a NaN target. Fills *cost when given.
float SearchDistance(float target, SearchCost *cost = nullptr);

// The same search from a given grid index instead of its own estimate: the
// answer never depends on the guess, only the cost does.
float SearchDistanceFromGuess(float target, std::size_t guess,
                              SearchCost *cost = nullptr);

// The grid the search walks: 1, single(1 + 0.1), ... ; index GridSize() is
// the cap 100000.
std::size_t GridSize();
float GridValue(std::size_t index);

// The search exactly as the grid is defined: one log10 per grid value tried.
// Slow; kept as the reference for tests and benchmarks. Counts evaluations
// into *evaluations when given.
float SearchDistanceByWalking(float target, std::size_t *evaluations = nullptr);
