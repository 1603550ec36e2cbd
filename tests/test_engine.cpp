#include "engine/LinkBudget.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Inputs {
  float tx, rx, frequency, environment, txGain, rxGain;
};

void Load(const Inputs &in) {
  WorkingValues = {};
  WorkingValues.TxPower = in.tx;
  WorkingValues.RxSensitivity = in.rx;
  WorkingValues.Frequency = in.frequency;
  WorkingValues.EnvironmentLoss = in.environment;
  WorkingValues.TxAntennaGain = in.txGain;
  WorkingValues.RxAntennaGain = in.rxGain;
}

class Log10Reports {
public:
  Log10Reports()
      : previous_(rtl::SetLog10ErrorHandler(
            [this](const std::string &m) { messages.push_back(m); })) {}
  ~Log10Reports() { rtl::SetLog10ErrorHandler(previous_); }
  std::vector<std::string> messages;

private:
  rtl::Log10ErrorHandler previous_;
};

} // namespace

TEST(ComputeLinkBudget, WorkedExamplesGiveTheStatedTargetsAndDistances) {
  const struct {
    Inputs in;
    float freeSpaceTarget, actualTarget;
    float freeSpace, actual;
    std::size_t freeSpaceEvaluations, actualEvaluations;
  } cases[] = {
      {{20, -100, 2400, -20, 0, 0},
       3.99778867f,
       2.99778867f,
       9949.05078125f,
       994.904114f,
       99494,
       9941},
      {{20, -100, 2400, -20, 3, 3},
       4.29778862f,
       3.29778862f,
       19850.9199f,
       1985.16235f,
       0,
       0},
      {{20, -100, 433, -20, 0, 0},
       4.7415123f,
       3.74151206f,
       55144.6211f,
       5514.52881f,
       0,
       0},
      {{10, -90, 915, -15, 2, 2},
       3.61657906f,
       2.86657906f,
       4135.98389f,
       735.567444f,
       0,
       0},
      {{-50, -40, 2400, 0, 0, 0}, -2.50221157f, -2.50221157f, 1, 1, 1, 1},
      {{100, -200, 100, 0, 0, 0},
       14.3780003f,
       14.3780003f,
       100000,
       100000,
       990554,
       990554},
      {{20, -100, 2400, 20, 0, 0},
       3.99778867f,
       4.99778843f,
       9949.05078125f,
       99489.8516f,
       0,
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "frequency " << c.in.frequency
                                    << " environment " << c.in.environment);
    Load(c.in);
    ComputeLinkBudget();
    EXPECT_EQ(WorkingValues.PowerMargin, c.in.tx - c.in.rx);
    EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, c.freeSpaceTarget);
    EXPECT_EQ(WorkingValues.ActualLogDistance, c.actualTarget);
    EXPECT_EQ(SearchDistance(c.freeSpaceTarget), c.freeSpace);
    EXPECT_EQ(SearchDistance(c.actualTarget), c.actual);

    std::size_t evaluations = 0;
    EXPECT_EQ(SearchDistanceByWalking(c.freeSpaceTarget, &evaluations),
              c.freeSpace);
    if (c.freeSpaceEvaluations) {
      EXPECT_EQ(evaluations, c.freeSpaceEvaluations);
    }
    EXPECT_EQ(SearchDistanceByWalking(c.actualTarget, &evaluations), c.actual);
    if (c.actualEvaluations) {
      EXPECT_EQ(evaluations, c.actualEvaluations);
    }
  }
}

TEST(ComputeLinkBudget, EnvironmentLossIsAddedToTheFreeSpaceBudget) {
  // Step 6 sees the step-5 value; an overflow there keeps it in place.
  Load({20, -100, 2400, 1.8e38f, 1.7e38f, 0});
  WorkingValues.ActualLogDistance = 7;
  EXPECT_THROW(ComputeLinkBudget(), rtl::EOverflow);
  EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, 1.7e38f);
  EXPECT_EQ(WorkingValues.ActualLogDistance, 7);
}

TEST(ComputeLinkBudget, OverflowStopsBeforeTheFailingWrite) {
  // Step 0: the margin of two extreme powers.
  Load({3e38f, -3e38f, 2400, 0, 0, 0});
  WorkingValues.PowerMargin = 5;
  EXPECT_THROW(ComputeLinkBudget(), rtl::EOverflow);
  EXPECT_EQ(WorkingValues.PowerMargin, 5);
  EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, 0);

  // Step 5: the two gains; the field keeps its step-4 value.
  Load({20, -100, 2400, -20, 3e38f, 3e38f});
  EXPECT_THROW(ComputeLinkBudget(), rtl::EOverflow);
  EXPECT_EQ(WorkingValues.PowerMargin, 120);
  EXPECT_EQ(WorkingValues.FreeSpaceLogDistance, 19.9557743f);
  EXPECT_EQ(WorkingValues.ActualLogDistance, 0);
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
  try {
    SearchDistance(WorkingValues.FreeSpaceLogDistance);
    ADD_FAILURE() << "a NaN target must fail";
  } catch (const rtl::EInvalidOp &e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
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
