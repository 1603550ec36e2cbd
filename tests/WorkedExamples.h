#pragma once

// The worked examples every layer must agree on: the six field texts, the
// engine's targets and grid distances, and the labels the window shows.
// The counts are how many logarithms the stepwise walk takes (0: the case
// does not pin it).

#include <array>
#include <cstddef>

struct WorkedExample {
  const char *name;
  std::array<const char *, 6> texts; // plain numbers, exact in single
  float freeSpaceTarget, actualTarget;
  float freeSpace, actual;
  const char *label9, *label10;
  std::size_t freeSpaceWalk, actualWalk;
};

inline constexpr WorkedExample kWorkedExamples[] = {
    {"2400 MHz",
     {"20", "-100", "2400", "-20", "0", "0"},
     3.99778867f,
     2.99778867f,
     9949.05078125f,
     994.904114f,
     "9949",
     "995",
     99494,
     9941},
    {"gains 3",
     {"20", "-100", "2400", "-20", "3", "3"},
     4.29778862f,
     3.29778862f,
     19850.9199f,
     1985.16235f,
     "19851",
     "1985",
     0,
     0},
    {"433 MHz",
     {"20", "-100", "433", "-20", "0", "0"},
     4.7415123f,
     3.74151206f,
     55144.6211f,
     5514.52881f,
     "55145",
     "5515",
     0,
     0},
    {"915 MHz",
     {"10", "-90", "915", "-15", "2", "2"},
     3.61657906f,
     2.86657906f,
     4135.98389f,
     735.567444f,
     "4136",
     "736",
     0,
     0},
    // The target lies below the grid: the first point, 1 m.
    {"negative margin",
     {"-50", "-40", "2400", "0", "0", "0"},
     -2.50221157f,
     -2.50221157f,
     1,
     1,
     "1",
     "1",
     1,
     1},
    // No grid point reaches the target: the walk ends at the cap.
    {"cap",
     {"100", "-200", "100", "0", "0", "0"},
     14.3780003f,
     14.3780003f,
     100000,
     100000,
     "100000",
     "100000",
     990554,
     990554},
    // A positive environment figure lengthens the estimated distance.
    {"environment gain",
     {"20", "-100", "2400", "20", "0", "0"},
     3.99778867f,
     4.99778843f,
     9949.05078125f,
     99489.8516f,
     "9949",
     "99490",
     0,
     0},
};
