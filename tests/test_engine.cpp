#include "TestSupport.h"
#include "WorkedExamples.h"
#include "engine/LinkBudget.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The six inputs in field order: tx, rx, frequency, environment, gains.
using Inputs = std::array<float, 6>;

void Load(const Inputs &in) {
  WorkingValues = {};
  WorkingValues.TxPower = in[0];
  WorkingValues.RxSensitivity = in[1];
  WorkingValues.Frequency = in[2];
  WorkingValues.EnvironmentLoss = in[3];
  WorkingValues.TxAntennaGain = in[4];
  WorkingValues.RxAntennaGain = in[5];
}

} // namespace

TEST(ComputeLinkBudget,
     WorkedExamplesGiveMarginTargetsDistancesAndWalkLengths) {
  for (const WorkedExample &c : kWorkedExamples) {
    SCOPED_TRACE(c.name);
    Inputs in;
    for (std::size_t i = 0; i < in.size(); ++i)
      in[i] = std::strtof(c.texts[i], nullptr); // plain, exact numbers
    Load(in);
    ComputeLinkBudget();
    EXPECT_EQ(WorkingValues.PowerMargin, in[0] - in[1]);
    EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, c.freeSpaceTarget);
    EXPECT_EQ(WorkingValues.ActualLogDistance, c.actualTarget);
    EXPECT_EQ(SearchDistance(c.freeSpaceTarget), c.freeSpace);
    EXPECT_EQ(SearchDistance(c.actualTarget), c.actual);

    std::size_t evaluations = 0;
    EXPECT_EQ(SearchDistanceByWalking(c.freeSpaceTarget, &evaluations),
              c.freeSpace);
    if (c.freeSpaceWalk != 0) {
      EXPECT_EQ(evaluations, c.freeSpaceWalk);
    }
    EXPECT_EQ(SearchDistanceByWalking(c.actualTarget, &evaluations), c.actual);
    if (c.actualWalk != 0) {
      EXPECT_EQ(evaluations, c.actualWalk);
    }
  }
}

// A store that overflows fails before it writes: the field keeps what the
// step before left in it, and later steps do not run.
TEST(ComputeLinkBudget, OverflowStopsBeforeTheFailingWrite) {
  struct Fields {
    float powerMargin, freeSpace, actual;
  };
  const struct {
    const char *step;
    Inputs in;
    Fields before, after;
  } cases[] = {
      {"step 0: the margin of two extreme powers",
       {3e38f, -3e38f, 2400, 0, 0, 0},
       {5, 0, 0},
       {5, 0, 0}},
      {"step 5: the two gains, onto the step-4 value",
       {20, -100, 2400, -20, 3e38f, 3e38f},
       {0, 0, 0},
       {120, 19.9557743f, 0}},
      {"step 6: the environment figure, onto the step-5 budget",
       {20, -100, 2400, 1.8e38f, 1.7e38f, 0},
       {0, 0, 7},
       {120, 1.7e38f, 7}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.step);
    Load(c.in);
    WorkingValues.PowerMargin = c.before.powerMargin;
    WorkingValues.FreeSpaceLogDistance = c.before.freeSpace;
    WorkingValues.ActualLogDistance = c.before.actual;
    EXPECT_THROW(ComputeLinkBudget(), rtl::EOverflow);
    EXPECT_EQ(WorkingValues.PowerMargin, c.after.powerMargin);
    EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, c.after.freeSpace);
    EXPECT_EQ(WorkingValues.ActualLogDistance, c.after.actual);
  }
}

TEST(ComputeLinkBudget, ZeroFrequencyReportsSingAndRunsToTheCap) {
  for (const float zero : {0.0f, -0.0f, static_cast<float>(1e-46L)}) {
    Log10Reports reports;
    Load({20, -100, zero, -20, 0, 0});
    ComputeLinkBudget();
    EXPECT_EQ(reports.messages, std::vector<std::string>{"log10: SING error"});
    EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, HUGE_VALF);
    EXPECT_EQ(WorkingValues.ActualLogDistance, HUGE_VALF);
    EXPECT_EQ(SearchDistance(WorkingValues.FreeSpaceLogDistance), 100000);
  }
}

TEST(ComputeLinkBudget, NegativeFrequencyReportsDomainThenTheSearchFails) {
  Log10Reports reports;
  Load({20, -100, -5, -20, 0, 0});
  ComputeLinkBudget();
  EXPECT_EQ(reports.messages, std::vector<std::string>{"log10: DOMAIN error"});
  EXPECT_EQ(WorkingValues.PowerMargin, 120);
  EXPECT_TRUE(std::isnan(WorkingValues.FreeSpaceLogDistance));
  EXPECT_TRUE(std::isnan(WorkingValues.ActualLogDistance));
  EXPECT_THROW(SearchDistance(WorkingValues.FreeSpaceLogDistance),
               rtl::EInvalidOp);
  EXPECT_EQ(FailureMessage([] { SearchDistance(NAN); }),
            "Invalid floating point operation");
  EXPECT_THROW(SearchDistanceByWalking(NAN), rtl::EInvalidOp);
}

TEST(SearchDistance, EdgesOfTheGrid) {
  const struct {
    float target;
    float distance;
  } cases[] = {
      {0, 1},
      {-HUGE_VALF, 1},
      {9.99999975e-6f, 1},
      {1.00000007e-5f, 1.10000002f},
      {5.00000954f, 100000},
      {std::nextafter(5.00000954f, 0.0f), 99999.8984375f},
      {HUGE_VALF, 100000},
      {FLT_MAX, 100000},
      {-FLT_MAX, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SearchDistance(c.target), c.distance) << c.target;
    EXPECT_EQ(SearchDistanceByWalking(c.target), c.distance) << c.target;
  }
  std::size_t evaluations = 0;
  SearchDistanceByWalking(1.00000007e-5f, &evaluations);
  EXPECT_EQ(evaluations, 2u);
}
