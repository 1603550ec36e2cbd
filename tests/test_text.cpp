// The command line's number texts against the standard library's: its own
// writers round through extended precision, which must give the same texts;
// its JSON reals are to_chars's shortest digits, laid out as %g would.

#include "cli/common/Fields.h"
#include "cli/common/Text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

// to_chars, with the one rule of ours on top: a zero has no sign.
std::string Reference(double value, std::chars_format format, int precision) {
  char text[400];
  const auto written =
      std::to_chars(text, text + sizeof text, value, format, precision);
  std::string result(text, written.ptr);
  if (result.size() > 1 && result[0] == '-' &&
      result.find_first_not_of("0.", 1) == std::string::npos)
    result.erase(0, 1);
  return result;
}

} // namespace

TEST(NumberTexts, Fixed2RoundsAsToChars) {
  std::mt19937_64 random(11);
  std::vector<double> values = {0.125, 0.375, 2.675,  1.005, -0.005, 0.005,
                                -0.0,  0.0,   5e-324, 1e300, -1e300};
  // Both sides of the magnitude where the exact product leaves a long long.
  for (double edge : {0x1p62 / 100, 0x1p63 / 100}) {
    edge = std::nextafter(std::nextafter(edge, 0.0), 0.0);
    for (int step = 0; step < 5; ++step, edge = std::nextafter(edge, 1e300))
      values.push_back(edge);
  }
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
    // Exact halves and near-halves of a hundredth, whole and in between.
    const auto k = static_cast<long long>(random() % 2000000000) - 1000000000;
    values.push_back(static_cast<double>(k) / 8);
    values.push_back(static_cast<double>(k) * 0.005);
    values.push_back(std::ldexp(static_cast<double>(random() >> 11),
                                static_cast<int>(random() % 100) - 70));
  }
  for (const double value : values) {
    if (!std::isfinite(value))
      continue;
    cli::NumberBuffer buffer;
    ASSERT_EQ(cli::Fixed2(value, buffer),
              Reference(value, std::chars_format::fixed, 2))
        << value;
  }
}

TEST(NumberTexts, General9RoundsAsToChars) {
  std::vector<float> values;
  // Every 1009th single, and the neighbours of each power of ten, where the
  // decimal exponent of the digits changes.
  for (std::uint64_t bits = 0; bits < (1ULL << 32); bits += 1009) {
    const auto pattern = static_cast<std::uint32_t>(bits);
    float value = 0;
    std::memcpy(&value, &pattern, sizeof value);
    values.push_back(value);
  }
  for (int exponent = -12; exponent <= 12; ++exponent) {
    float power = std::pow(10.0f, static_cast<float>(exponent));
    for (int step = 0; step < 4; ++step) {
      values.push_back(power);
      values.push_back(-power);
      power = std::nextafter(power, 0.0f);
    }
    // 999999999.5 and its like: rounding carries into a tenth digit.
    values.push_back(
        static_cast<float>(std::pow(10.0, exponent) * 0.9999999995));
  }
  for (const float value : values) {
    if (!std::isfinite(value))
      continue;
    cli::NumberBuffer buffer;
    ASSERT_EQ(
        cli::General9(value, buffer),
        Reference(static_cast<double>(value), std::chars_format::general, 9))
        << value;
  }
}

// Each of the layouts a JSON real takes, and the shortest digits where a
// 17-digit printer and a shortest one part.
TEST(NumberTexts, JsonRealLayouts) {
  const struct {
    double value;
    const char *text, *layout;
  } cases[] = {
      {0.0, "0.0", "zero"},
      {-0.0, "-0.0", "zero keeps its sign"},
      {100, "100.0", "whole: .0 after"},
      {1e14, "100000000000000.0", "whole: 15 digits before the point"},
      {1e15, "1e+15", "16 digits: exponent, one digit"},
      {1.5e16, "1.5e+16", "beyond: exponent, more digits"},
      {123.456, "123.456", "point inside the digits"},
      {-5.5, "-5.5", "negative"},
      {0.0001, "0.0001", "three zeros after the point"},
      {1.25e-5, "1.25e-05", "more zeros: exponent of two digits"},
      {1e300, "1e+300", "exponent of three digits"},
      {5e-324, "5e-324", "least subnormal"},
      {0.1 + 0.2, "0.30000000000000004", "17 digits where needed"},
      {472.84521940596437, "472.8452194059644", "shortest, not 17 digits"},
  };
  for (const auto &c : cases) {
    char text[32];
    char *end = cli::JsonRealText(text, c.value);
    ASSERT_NE(end, nullptr) << c.layout;
    EXPECT_EQ(std::string(text, end), c.text) << c.layout;
  }
}

TEST(NumberTexts, JsonRealReadsBack) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value))
      continue;
    char text[32];
    char *end = cli::JsonRealText(text, value);
    ASSERT_NE(end, nullptr) << value;
    double back = 0;
    const auto read = std::from_chars(text, end, back);
    ASSERT_TRUE(read.ec == std::errc() && read.ptr == end)
        << std::string(text, end);
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0)
        << std::string(text, end);
  }
}
