/*
 * Tests the rtl numeric runtime. StrToFloat parses text into Extended using the process-wide
 * decimal separator; its results are checked against MPFR, exactly for short texts and against a
 * model of its own rounding steps for long ones. The tests also check its power-of-ten tables,
 * StoreSingle's narrowing to float with its overflow failure, and Less failing on NaN. They also
 * cover FloatToStrFixed0's rounding and the reports Log10 makes. SeparatorGuard sets the shared
 * separator for a test and restores it when the scope ends.
 */
#include "Mpfr.h"
#include "TestSupport.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"
#include "rtl/Numeric.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using rtl::Extended;

namespace {

// StrToFloat reads the separator as shared state, so each test that depends on it sets it here.
// The destructor restores it even when an ASSERT leaves the test early.
class SeparatorGuard {
public:
  explicit SeparatorGuard(char separator) : saved_(rtl::DecimalSeparator()) {
    rtl::SetDecimalSeparator(separator);
  }
  ~SeparatorGuard() { rtl::SetDecimalSeparator(saved_); }

private:
  char saved_;
};

// Returns the message of the failure StrToFloat raises for text.
std::string ConversionMessage(const std::string &text) {
  return FailureMessage([&text] { rtl::StrToFloat(text); });
}

} // namespace

// The accepted cases show several rules. Surrounding spaces are skipped. A bare "." reads as zero.
// An "e" with no digits, with or without a sign, leaves the mantissa unscaled. Leading zeros are
// ordinary digits.
TEST(StrToFloat, AcceptedTexts) {
  SeparatorGuard dot('.');
  const struct {
    const char *text;
    Extended value;
  } cases[] = {
      {"20", 20},   {" 20 ", 20},      {"   -100", -100}, {"+5", 5},
      {".", 0},     {"-.", 0},         {"1e", 1},         {"1E+", 1},
      {"1e-", 1},   {"-12.5", -12.5L}, {"0.1", 0.1L},     {"2400.", 2400},
      {".5", 0.5L}, {"1.5E3", 1500},   {"25e-1", 2.5L},   {"3.4e38", 3.4e38L},
      {"007", 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rtl::StrToFloat(c.text), c.value);
  }
  // A leading zero in the exponent is a digit like any other.
  EXPECT_EQ(rtl::StrToFloat("1e0500"), rtl::StrToFloat("1e500"));
  // The sign is kept on a zero result, so "-." and "-0" give negative zero.
  EXPECT_TRUE(std::signbit(rtl::StrToFloat("-.")));
  EXPECT_TRUE(std::signbit(rtl::StrToFloat("-0")));
}

// Every failure quotes the whole text, blanks included. Tabs are not skipped as blanks. Exponents
// beyond the extended range, such as 1e5000 and 1e4933, count as bad text, not overflow.
TEST(StrToFloat, RejectedTextsQuoteTheWholeText) {
  SeparatorGuard dot('.');
  const char *rejected[] = {
      "",       "-",  "+",    "1-2",  "1.2.3", "2,5", "1 000", "1e5000",
      " ",      "\t", "\t5",  "5\t",  "- 5",   "+-5", "INF",   "0x10",
      "1e4933", "e5", "1e5e", "1..2", "5 e3",  "١",   "1e+-3", "--1",
  };
  for (const std::string text : rejected) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ConversionMessage(text),
              "'" + text + "' is not a valid floating point value");
  }
}

TEST(StrToFloat, ExponentDigitsAreReadWhileBelow500) {
  // 1e-4999 is read whole and scales to a tiny finite value; 1e4999 is
  // read whole too, but lies beyond the extended range, so it is bad text.
  // In 1e49999 reading stops at 4999 and the last digit is left over.
  EXPECT_TRUE(std::isfinite(rtl::StrToFloat("1e-4999")));
  EXPECT_EQ(ConversionMessage("1e4999"),
            "'1e4999' is not a valid floating point value");
  EXPECT_EQ(ConversionMessage("1e49999"),
            "'1e49999' is not a valid floating point value");
  // 1e-4990 lies below the smallest extended value and quietly becomes zero.
  EXPECT_EQ(rtl::StrToFloat("1e-4990"), 0); // too small becomes zero
  // Reading the exponent gives 5, 50, 500; at 500 it stops and the final 0 is left over, so the
  // text is bad. By contrast, 1e-4999 reads 499 and then the last 9.
  EXPECT_EQ(ConversionMessage("1e-5000"),
            "'1e-5000' is not a valid floating point value");
}

TEST(StrToFloat, UsesTheLocaleSeparator) {
  SeparatorGuard comma(',');
  // With ',' as the separator, a text with '.' is bad.
  EXPECT_EQ(rtl::StrToFloat("2,5"), 2.5L);
  EXPECT_EQ(rtl::StrToFloat(",5"), 0.5L);
  EXPECT_EQ(ConversionMessage("2.5"),
            "'2.5' is not a valid floating point value");
}

// Short texts are exact integers scaled once by an exact power of ten, so
// they must come out correctly rounded.
TEST(StrToFloat, ShortTextsAreCorrectlyRounded) {
  SeparatorGuard dot('.');
  // A fixed seed makes any failing text repeat from run to run.
  std::mt19937_64 random(20261214);
  Mpfr expected(64);
  for (int n = 0; n < 20000; ++n) {
    // Up to 19 digits stays below 2^64, so the mantissa is an exact integer in a 64-bit
    // significand.
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string mantissa;
    for (int d = 0; d < digits; ++d)
      mantissa += static_cast<char>('0' + random() % 10);
    const int point = static_cast<int>(random() % (digits + 1));
    const int fraction = digits - point;
    // The scale is the random draw minus 27, within plus or minus 27, where 10^27 is still exact
    // in 64 bits. For example, mantissa 123 with the point after 1 has 2 fraction digits; a draw
    // of 30 gives exponent 5 and the text 1.23e5, with scale 3.
    const int exponent = static_cast<int>(random() % 55) - 27 + fraction;
    const int scale = exponent - fraction;
    if (scale < -27 || scale > 27)
      continue;
    const std::string text = mantissa.substr(0, point) + "." +
                             mantissa.substr(point) + "e" +
                             std::to_string(exponent);
    SCOPED_TRACE(text);
    // MPFR at 64 bits with round-to-nearest gives the correctly rounded value, which then converts
    // to long double.
    mpfr_strtofr(expected, text.c_str(), nullptr, 10, MPFR_RNDN);
    EXPECT_EQ(rtl::StrToFloat(text), mpfr_get_ld(expected, MPFR_RNDN));
  }
}

namespace {

// The conversion's algorithm in 64-bit MPFR arithmetic: the digits
// accumulated with a rounding after every operation, then up to three
// roundings by correctly rounded powers of ten.
Extended ModelConversion(const std::string &integerDigits,
                         const std::string &fractionDigits, long exponent) {
  Mpfr value(64), power(64);
  mpfr_set_ui(value, 0, MPFR_RNDN);
  // value = value*10 + digit, rounded after every step, as a digit-by-digit loop in 64-bit
  // arithmetic would be.
  for (const char c : integerDigits + fractionDigits) {
    mpfr_mul_ui(value, value, 10, MPFR_RNDN);
    mpfr_add_ui(value, value, static_cast<unsigned long>(c - '0'), MPFR_RNDN);
  }
  const long scale = exponent - static_cast<long>(fractionDigits.size());
  const unsigned long magnitude = static_cast<unsigned long>(std::labs(scale));
  // The magnitude splits to match the three tables. For 1000 the parts are 1000%32 = 8, then
  // 32*(31%16) = 480, then 512*1 = 512, which sum to 1000. They are applied in that order, each
  // with its own rounding.
  for (const unsigned long e : {magnitude % 32, 32 * ((magnitude / 32) % 16),
                                512 * (magnitude / 512)}) {
    if (e == 0)
      continue;
    mpfr_set_ui(power, 10, MPFR_RNDN);
    // Each power is correctly rounded to 64 bits, as the tables must be.
    mpfr_pow_ui(power, power, e, MPFR_RNDN);
    if (scale < 0)
      mpfr_div(value, value, power, MPFR_RNDN);
    else
      mpfr_mul(value, value, power, MPFR_RNDN);
  }
  return mpfr_get_ld(value, MPFR_RNDN);
}

} // namespace

// Exact equality with the model means StrToFloat must round at the same steps and in the same
// order. The leading 1 keeps every value nonzero, and exponents from -4000 to 3999 reach the big
// table.
TEST(StrToFloat, LongTextsAndLargeScalesFollowTheModel) {
  SeparatorGuard dot('.');
  std::mt19937_64 random(42);
  for (int n = 0; n < 20000; ++n) {
    const auto randomDigits = [&](int count) {
      std::string s;
      for (int d = 0; d < count; ++d)
        s += static_cast<char>('0' + random() % 10);
      return s;
    };
    const std::string integer =
        "1" + randomDigits(static_cast<int>(random() % 45));
    const std::string fraction = randomDigits(static_cast<int>(random() % 45));
    const long exponent = static_cast<long>(random() % 8000) - 4000;
    const std::string text =
        integer + "." + fraction + "e" + std::to_string(exponent);
    SCOPED_TRACE(text);
    EXPECT_EQ(rtl::StrToFloat(text),
              ModelConversion(integer, fraction, exponent));
  }
}

// The table sizes give 10^0 to 10^31, then multiples of 32 up to 480, then multiples of 512 up to
// 4608.
TEST(StrToFloat, PowersOfTenTablesAreCorrectlyRounded) {
  Mpfr power(64);
  const auto expectPower = [&](Extended held, unsigned long e) {
    mpfr_set_ui(power, 10, MPFR_RNDN);
    mpfr_pow_ui(power, power, e, MPFR_RNDN);
    EXPECT_EQ(held, mpfr_get_ld(power, MPFR_RNDN)) << "10^" << e;
  };
  for (unsigned long k = 0; k < 32; ++k)
    expectPower(rtl::kPow10Units[k], k);
  for (unsigned long k = 0; k < 16; ++k)
    expectPower(rtl::kPow10Thirtytwos[k], 32 * k);
  for (unsigned long k = 0; k < 10; ++k)
    expectPower(rtl::kPow10Big[k], 512 * k);
}

TEST(StoreSingle, RoundsOnceAndFailsOnlyOnFiniteOverflow) {
  // FLT_MAX is 2^128 - 2^104, so this edge is the midpoint up to 2^128. A tie rounds to even,
  // which is upward past FLT_MAX, so the edge overflows while the value just below it gives
  // FLT_MAX.
  const Extended overflowEdge = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  EXPECT_EQ(rtl::StoreSingle(std::nextafter(overflowEdge, 0.0L)), FLT_MAX);
  EXPECT_THROW(rtl::StoreSingle(overflowEdge), rtl::EOverflow);
  EXPECT_THROW(rtl::StoreSingle(-overflowEdge), rtl::EOverflow);
  EXPECT_THROW(rtl::StoreSingle(1e500L), rtl::EOverflow);
  // Infinity and NaN pass through; only finite values that round beyond FLT_MAX fail.
  EXPECT_EQ(rtl::StoreSingle(HUGE_VALL), HUGE_VALF);
  EXPECT_TRUE(std::isnan(rtl::StoreSingle(NAN)));
  // Ties go to even; tiny values go subnormal or zero without complaint.
  EXPECT_EQ(rtl::StoreSingle(1 + std::ldexp(1.0L, -24)), 1.0f);
  EXPECT_EQ(rtl::StoreSingle(1 + 3 * std::ldexp(1.0L, -24)),
            1 + std::ldexp(1.0f, -22));
  // 2^-150 is half the smallest subnormal, so it ties to zero; a hair more gives 2^-149.
  EXPECT_EQ(rtl::StoreSingle(std::ldexp(1.0L, -150)), 0.0f);
  EXPECT_EQ(rtl::StoreSingle(std::ldexp(1.0L, -150) * 1.0000001L),
            std::ldexp(1.0f, -149));
  EXPECT_EQ(rtl::StoreSingle(rtl::StrToFloat("1e-46")), 0.0f);
  EXPECT_THROW(rtl::StoreSingle(rtl::StrToFloat("3.5e38")), rtl::EOverflow);
  EXPECT_EQ(FailureMessage([] { rtl::StoreSingle(3.5e38L); }),
            "Floating point overflow");
}

// Any comparison with NaN on either side fails with EInvalidOp instead of returning false.
TEST(Less, FailsOnNaN) {
  EXPECT_TRUE(rtl::Less(1, 2));
  EXPECT_FALSE(rtl::Less(2, 2));
  EXPECT_THROW(rtl::Less(NAN, 1), rtl::EInvalidOp);
  EXPECT_THROW(rtl::Less(1, NAN), rtl::EInvalidOp);
  EXPECT_EQ(FailureMessage([] { rtl::Less(NAN, 0); }),
            "Invalid floating point operation");
}

// Halves round upward, so 2.5 gives 3 and 9.5 gives 10. 1.49999988f, just below 1.5, gives 1.
TEST(FloatToStrFixed0, NearestWholeNumberHalvesUp) {
  const struct {
    float value;
    const char *text;
  } cases[] = {
      {1, "1"},
      {2.5f, "3"},
      {9.5f, "10"},
      {37.5f, "38"},
      {994.904114f, "995"},
      {1234.5f, "1235"},
      {9949.05078125f, "9949"},
      {99999.8984375f, "100000"},
      {100000, "100000"},
      {1.49999988f, "1"},
      {0, "0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rtl::FloatToStrFixed0(c.value), c.text) << c.value;
  EXPECT_EQ(rtl::IntToStr(0), "0");
}

TEST(Log10, ReportsZeroAndNegativeArgumentsBeforeReturning) {
  Log10Reports reports;
  // Zero of either sign returns -infinity with a SING report. A negative argument returns NaN with
  // a DOMAIN report. Reports are kept in call order, and normal arguments add none.
  EXPECT_EQ(rtl::Log10(0.0), -HUGE_VALL);
  EXPECT_EQ(rtl::Log10(-0.0), -HUGE_VALL);
  EXPECT_TRUE(std::isnan(rtl::Log10(-5.0)));
  EXPECT_EQ(static_cast<float>(rtl::Log10(1000.0)), 3.0f);
  EXPECT_EQ(rtl::Log10(1.0), 0);
  EXPECT_EQ(reports.messages,
            (std::vector<std::string>{"log10: SING error", "log10: SING error",
                                      "log10: DOMAIN error"}));
}
