/*
 * Tests Calculate, which reads six field texts into the shared global WorkingValues and returns
 * the label texts, or an empty-field outcome with a localized error. The fixture zeroes
 * WorkingValues before each test, and Log10Reports collects what log10 reports. The tests check
 * four things: the worked examples, what texts are accepted, that an empty field is caught before
 * any conversion, and where a bad text or an overflow stops the work and what it leaves written.
 */
#include "TestSupport.h"
#include "WorkedExamples.h"
#include "calculate/Calculate.h"
#include "engine/LinkBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class CalculateTest : public testing::Test {
protected:
  // WorkingValues is global state that Calculate writes. Zeroing it here keeps values from an
  // earlier test from showing through in fields a failure leaves unwritten.
  CalculateTest() { WorkingValues = {}; }
  // Holds the log10 reports raised during the test, read through messages.
  Log10Reports reports;
};

// Runs Calculate in Chinese and returns the message of the failure it raises, through
// FailureMessage.
std::string FailureOf(const FieldTexts &texts) {
  return FailureMessage([&texts] { Calculate(texts, Language::Chinese); });
}

} // namespace

TEST_F(CalculateTest, WorkedExamplesGiveTheLabelTexts) {
  for (const WorkedExample &c : kWorkedExamples) {
    SCOPED_TRACE(c.name);
    const CalculateOutcome outcome =
        Calculate({c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4],
                   c.texts[5]},
                  Language::Chinese);
    EXPECT_FALSE(outcome.emptyField);
    EXPECT_EQ(outcome.freeSpaceDistance, c.label9);
    EXPECT_EQ(outcome.actualDistance, c.label10);
    EXPECT_EQ(outcome.freeSpaceMetres, c.freeSpace);
    EXPECT_EQ(outcome.actualMetres, c.actual);
  }
  // No worked example reaches log10's error reporting.
  EXPECT_TRUE(reports.messages.empty());
}

// Both sets must give the same labels. Blanks around a number, a sign, a bare "." or "-." (zero)
// and exponent forms such as 2.4e3 for 2400 all read as the plain values.
TEST_F(CalculateTest, TextsAreReadAsTheFieldsHoldThem) {
  const FieldTexts blanksSignsAndBareSeparators = {" 20 ", "-100", "2400",
                                                   "-20",  "+0",   "."};
  const FieldTexts exponentsAndBareSign = {"2e1",  "-1e2", "2.4e3",
                                           "-2e1", "-.",   "0"};
  for (const FieldTexts &texts :
       {blanksSignsAndBareSeparators, exponentsAndBareSign}) {
    const CalculateOutcome outcome = Calculate(texts, Language::Chinese);
    EXPECT_EQ(outcome.freeSpaceDistance, "9949");
    EXPECT_EQ(outcome.actualDistance, "995");
  }
}

// emptyAndBad holds "abc" in the first field, yet it gives emptyField rather than a conversion
// failure, so the empty check runs before any text is read.
TEST_F(CalculateTest, EmptyFieldComesFirstAndTouchesNothing) {
  WorkingValues.TxPower = 42;
  const FieldTexts withEmptyEdit6 = {"20", "-100", "2400", "-20", "0", ""};
  const FieldTexts allEmpty = {};
  const FieldTexts emptyAndBad = {"abc", "", "2400", "-20", "0", "0"};
  for (const FieldTexts &texts : {withEmptyEdit6, allEmpty, emptyAndBad}) {
    const CalculateOutcome chinese = Calculate(texts, Language::Chinese);
    EXPECT_TRUE(chinese.emptyField);
    EXPECT_EQ(chinese.errorText, "输入错误!");
    EXPECT_EQ(chinese.errorCaption, "Error");
    const CalculateOutcome english = Calculate(texts, Language::English);
    EXPECT_TRUE(english.emptyField);
    EXPECT_EQ(english.errorText, "Input data out of range!");
    EXPECT_EQ(english.errorCaption, "Error");
  }
  // A text of blanks is not empty: it fails as bad text.
  EXPECT_EQ(FailureOf({" ", "-100", "2400", "-20", "0", "0"}),
            "' ' is not a valid floating point value");
  // Even the case failing on " " stops at the first field, so TxPower keeps 42 throughout.
  EXPECT_EQ(WorkingValues.TxPower, 42);
}

// Returned as a vector, so one EXPECT_EQ compares all nine fields and prints them all on a
// mismatch.
std::vector<float> AllOf(const TWorkingValues &w) {
  return {w.TxPower,       w.RxSensitivity,        w.Frequency,
          w.PowerMargin,   w.FreeSpaceLogDistance, w.ActualLogDistance,
          w.TxAntennaGain, w.RxAntennaGain,        w.EnvironmentLoss};
}

// The fields convert in the order Edit1, Edit2, Edit3, Edit5, Edit6, Edit4;
// a bad text stops there, and every value not yet written keeps what it
// held (1 to 9 before each case).
TEST_F(CalculateTest, BadTextStopsTheConversionInFieldOrder) {
  const struct {
    FieldTexts texts;
    const char *message;
    TWorkingValues after;
  } cases[] = {
      {{"20", "-100", "2,5", "-20", "3", "3"},
       "'2,5' is not a valid floating point value",
       {20, -100, 3, 4, 5, 6, 7, 8, 9}},
      {{"20", "-100", "2400", "1-2", "3", "3"},
       "'1-2' is not a valid floating point value",
       {20, -100, 2400, 4, 5, 6, 3, 3, 9}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // Values 1 to 9 make any field left unwritten show its own position.
    WorkingValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(FailureOf(c.texts), c.message);
    // In the second case the first three fields and Edit5 and Edit6 are written, the last two as
    // the 3s in the seventh and eighth slots. Edit4 "1-2" then fails, so the fourth slot keeps 4.
    EXPECT_EQ(AllOf(WorkingValues), AllOf(c.after));
  }
}

// Each text converts to an extended value but lies beyond the single range, so storing it fails.
// TxPower is already 20 and RxSensitivity keeps 2.
TEST_F(CalculateTest, ValuesBeyondTheSingleRangeOverflowAtTheStore) {
  for (const char *text : {"1e500", "3.5e38", "1e39", "-3.5e38"}) {
    WorkingValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(FailureOf({"20", text, "2400", "-20", "0", "0"}),
              "Floating point overflow")
        << text;
    EXPECT_EQ(WorkingValues.TxPower, 20);
    EXPECT_EQ(WorkingValues.RxSensitivity, 2);
  }
  // 3e38 fits in a single, so this overflow comes from the calculation using the stored values,
  // not from the store.
  EXPECT_EQ(FailureOf({"20", "-100", "2400", "-20", "3e38", "3e38"}),
            "Floating point overflow");
  // 3.4e38 is below the overflow edge and stores; with the other fields zero the whole calculation
  // completes.
  EXPECT_NO_THROW(
      Calculate({"3.4e38", "0", "2400", "0", "0", "0"}, Language::Chinese));
}

// A zero frequency makes log10 report SING and both labels come out as the "100000" cap. A
// negative frequency reports DOMAIN, then fails.
TEST_F(CalculateTest, Log10ReportThenTheCapForZeroOrAFailureForNegative) {
  const CalculateOutcome zero =
      Calculate({"20", "-100", "0", "-20", "0", "0"}, Language::Chinese);
  EXPECT_EQ(reports.messages, std::vector<std::string>{"log10: SING error"});
  EXPECT_EQ(zero.freeSpaceDistance, "100000");
  EXPECT_EQ(zero.actualDistance, "100000");

  reports.messages.clear();
  EXPECT_EQ(FailureOf({"20", "-100", "-5", "-20", "0", "0"}),
            "Invalid floating point operation");
  EXPECT_EQ(reports.messages, std::vector<std::string>{"log10: DOMAIN error"});
  // PowerMargin keeps the 120 the calculation wrote before log10 failed; nothing is rolled back.
  EXPECT_EQ(WorkingValues.PowerMargin, 120);
}
