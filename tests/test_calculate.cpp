#include "engine/LinkBudget.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"
#include "ui/Calculate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class CalculateTest : public testing::Test {
protected:
  CalculateTest()
      : previous_(rtl::SetLog10ErrorHandler(
            [this](const std::string &m) { events.push_back(m); })) {
    WorkingValues = {};
  }
  ~CalculateTest() override { rtl::SetLog10ErrorHandler(previous_); }

  std::vector<std::string> events;

private:
  rtl::Log10ErrorHandler previous_;
};

std::string FailureOf(const FieldTexts &texts) {
  try {
    Calculate(texts, false);
  } catch (const rtl::Exception &e) {
    return e.what();
  }
  return "(no failure)";
}

} // namespace

TEST_F(CalculateTest, WorkedExamplesGiveTheLabelTexts) {
  const struct {
    FieldTexts texts;
    const char *label9;
    const char *label10;
  } cases[] = {
      {{"20", "-100", "2400", "-20", "0", "0"}, "9949", "995"},
      {{"20", "-100", "2400", "-20", "3", "3"}, "19851", "1985"},
      {{"20", "-100", "433", "-20", "0", "0"}, "55145", "5515"},
      {{"10", "-90", "915", "-15", "2", "2"}, "4136", "736"},
      {{"-50", "-40", "2400", "0", "0", "0"}, "1", "1"},
      {{"100", "-200", "100", "0", "0", "0"}, "100000", "100000"},
      {{" 20 ", "-100", "2400", "-20", "+0", "."}, "9949", "995"},
      {{"2e1", "-1e2", "2.4e3", "-2e1", "-.", "0"}, "9949", "995"},
  };
  for (const auto &c : cases) {
    const CalculateOutcome outcome = Calculate(c.texts, false);
    EXPECT_FALSE(outcome.emptyField);
    EXPECT_EQ(outcome.freeSpaceDistance, c.label9);
    EXPECT_EQ(outcome.actualDistance, c.label10);
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(CalculateTest, EmptyFieldComesFirstAndTouchesNothing) {
  WorkingValues.TxPower = 42;
  const FieldTexts withEmptyEdit6 = {"20", "-100", "2400", "-20", "0", ""};
  const FieldTexts allEmpty = {};
  const FieldTexts emptyAndBad = {"abc", "", "2400", "-20", "0", "0"};
  for (const FieldTexts &texts : {withEmptyEdit6, allEmpty, emptyAndBad}) {
    const CalculateOutcome chinese = Calculate(texts, false);
    EXPECT_TRUE(chinese.emptyField);
    EXPECT_EQ(chinese.errorText, "输入错误!");
    EXPECT_EQ(chinese.errorCaption, "Error");
    const CalculateOutcome english = Calculate(texts, true);
    EXPECT_TRUE(english.emptyField);
    EXPECT_EQ(english.errorText, "Input data out of range!");
    EXPECT_EQ(english.errorCaption, "Error");
  }
  // A text of blanks is not empty: it fails as bad text.
  EXPECT_EQ(FailureOf({" ", "-100", "2400", "-20", "0", "0"}),
            "' ' is not a valid floating point value");
  EXPECT_EQ(WorkingValues.TxPower, 42);
}

TEST_F(CalculateTest, BadTextStopsTheConversionInFieldOrder) {
  WorkingValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(FailureOf({"20", "-100", "2,5", "-20", "3", "3"}),
            "'2,5' is not a valid floating point value");
  EXPECT_EQ(WorkingValues.TxPower, 20);
  EXPECT_EQ(WorkingValues.RxSensitivity, -100);
  EXPECT_EQ(WorkingValues.Frequency, 3);
  EXPECT_EQ(WorkingValues.TxAntennaGain, 7);
  EXPECT_EQ(WorkingValues.RxAntennaGain, 8);
  EXPECT_EQ(WorkingValues.EnvironmentLoss, 9);
  EXPECT_EQ(WorkingValues.PowerMargin, 4);

  // Edit4 is converted last, after both gains.
  WorkingValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(FailureOf({"20", "-100", "2400", "1-2", "3", "3"}),
            "'1-2' is not a valid floating point value");
  EXPECT_EQ(WorkingValues.Frequency, 2400);
  EXPECT_EQ(WorkingValues.TxAntennaGain, 3);
  EXPECT_EQ(WorkingValues.RxAntennaGain, 3);
  EXPECT_EQ(WorkingValues.EnvironmentLoss, 9);
  EXPECT_EQ(WorkingValues.PowerMargin, 4);
}

TEST_F(CalculateTest, ValuesBeyondTheSingleRangeOverflowAtTheStore) {
  for (const char *text : {"1e500", "3.5e38", "1e39", "-3.5e38"}) {
    WorkingValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(FailureOf({"20", text, "2400", "-20", "0", "0"}),
              "Floating point overflow")
        << text;
    EXPECT_EQ(WorkingValues.TxPower, 20);
    EXPECT_EQ(WorkingValues.RxSensitivity, 2);
  }
  EXPECT_EQ(FailureOf({"20", "-100", "2400", "-20", "3e38", "3e38"}),
            "Floating point overflow");
  EXPECT_NO_THROW(Calculate({"3.4e38", "0", "2400", "0", "0", "0"}, false));
}

TEST_F(CalculateTest, Log10ReportsComeBeforeAnyResult) {
  const CalculateOutcome zero =
      Calculate({"20", "-100", "0", "-20", "0", "0"}, false);
  EXPECT_EQ(events, std::vector<std::string>{"log10: SING error"});
  EXPECT_EQ(zero.freeSpaceDistance, "100000");
  EXPECT_EQ(zero.actualDistance, "100000");

  events.clear();
  EXPECT_EQ(FailureOf({"20", "-100", "-5", "-20", "0", "0"}),
            "Invalid floating point operation");
  EXPECT_EQ(events, std::vector<std::string>{"log10: DOMAIN error"});
  EXPECT_EQ(WorkingValues.PowerMargin, 120);
}
