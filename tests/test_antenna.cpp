// Antenna patterns: the reader on patterns written here (and its errors,
// each named by file and line), the gain toward a direction by both
// methods with electrical and mechanical tilt, and the figures measured
// from the cuts, also on a published sample.
//
// The synthetic pattern: horizontal A_H(a) = min(12 (a/60)^2, 25) (a
// signed, so 3 dB at +-30 and 25 dB behind); vertical, with electrical
// downtilt E, A_V(v) = min(12 ((v - E)/10)^2, 20) ahead (v from -90 to 90,
// positive down) and 25 + |180 - |v||/10 behind, so that the back half
// has a shape a wrong reading would show.

#include "antenna/Gain.h"
#include "antenna/Measure.h"
#include "antenna/Pattern.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using antenna::Gain;
using antenna::Method;

// The angle of a cut's degree, signed: -179 to 180.
double Signed(int degree) { return degree > 180 ? degree - 360 : degree; }

double SyntheticH(double a) { return std::min(12 * (a / 60) * (a / 60), 25.0); }

double SyntheticV(double v, double tilt) {
  if (std::abs(v) <= 90)
    return std::min(12 * ((v - tilt) / 10) * ((v - tilt) / 10), 20.0);
  return 25 + (180 - std::abs(v)) / 10;
}

// An MSI file as lines: 5 header lines, "HORIZONTAL 360" on line 6, its
// degree k on line 7 + k, "VERTICAL 360" on line 367, its degree k on line
// 368 + k.
std::vector<std::string> MsiLines(double tilt = 0,
                                  const std::string &gain = "20 dBi") {
  std::vector<std::string> lines = {"NAME synthetic", "MAKE test",
                                    "FREQUENCY 1800", "GAIN " + gain,
                                    "POLARIZATION +45"};
  lines.emplace_back("HORIZONTAL 360");
  for (int k = 0; k < 360; ++k)
    lines.push_back(std::to_string(k) + " " +
                    std::to_string(SyntheticH(Signed(k))));
  lines.emplace_back("VERTICAL 360");
  for (int k = 0; k < 360; ++k)
    lines.push_back(std::to_string(k) + " " +
                    std::to_string(SyntheticV(Signed(k), tilt)));
  return lines;
}

std::string Join(const std::vector<std::string> &lines,
                 const char *end = "\n") {
  std::string text;
  for (const std::string &line : lines)
    text += line + end;
  return text;
}

antenna::Pattern Synthetic(double tilt = 0) {
  return antenna::ParsePattern(Join(MsiLines(tilt)), "synthetic.msi");
}

// std::to_string's six decimals.
constexpr double kWritten = 1e-6;

TEST(AntennaPattern, ReadsTheHeaderAndBothCuts) {
  const antenna::Pattern p = Synthetic();
  EXPECT_EQ(p.name, "synthetic");
  EXPECT_EQ(p.make, "test");
  EXPECT_EQ(p.polarization, "+45");
  EXPECT_EQ(p.frequencyMhz, 1800);
  EXPECT_EQ(p.gainDbi, 20);
  for (int k = 0; k < 360; ++k) {
    EXPECT_NEAR(p.horizontal[k], SyntheticH(Signed(k)), kWritten) << k;
    EXPECT_NEAR(p.vertical[k], SyntheticV(Signed(k), 0), kWritten) << k;
  }
}

// A byte order mark, tabs, CRLF, lower-case keywords, the blocks' lines in any
// order, an unknown keyword and the 720-line form: all read as the same cuts.
TEST(AntennaPattern, LayoutsReadAlike) {
  const antenna::Pattern plain = Synthetic(3);
  std::vector<std::string> tabbed = MsiLines(3);
  for (std::string &line : tabbed)
    std::replace(line.begin(), line.end(), ' ', '\t');
  tabbed[0] = "name\tsynthetic";
  std::reverse(tabbed.begin() + 7, tabbed.begin() + 366);
  tabbed.insert(tabbed.begin() + 1, "VENDOR_CODE\tX-1");
  const antenna::Pattern crlf =
      antenna::ParsePattern("\xEF\xBB\xBF" + Join(tabbed, "\r\n"), "tabs.pln");
  EXPECT_EQ(crlf.name, "synthetic");
  ASSERT_EQ(crlf.other.size(), 1u);
  EXPECT_EQ(crlf.other[0].first, "VENDOR_CODE");
  EXPECT_EQ(crlf.other[0].second, "X-1");

  std::vector<std::string> values;
  for (int k = 0; k < 360; ++k)
    values.push_back(std::to_string(plain.horizontal[k]));
  for (int k = 0; k < 360; ++k)
    values.push_back(std::to_string(plain.vertical[k]));
  const antenna::Pattern text =
      antenna::ParsePattern("\n" + Join(values), "pattern.ant");
  EXPECT_FALSE(text.gainDbi);
  for (const antenna::Pattern *p : {&crlf, &text}) {
    EXPECT_EQ(p->horizontal, plain.horizontal);
    EXPECT_EQ(p->vertical, plain.vertical);
  }
}

TEST(AntennaPattern, GainUnits) {
  const struct {
    const char *gain;
    double dbi;
  } cases[] = {
      {"20 dBi", 20},     {"17.85 dBd", 20}, // dBi = dBd + 2.15
      {"17.85", 20},                         // a bare gain is dBd
      {"17.85\tDBD", 20},                    // any case, tab
      {"+20.00 dbi", 20},
  };
  for (const auto &c : cases) {
    const antenna::Pattern p =
        antenna::ParsePattern(Join(MsiLines(0, c.gain)), "g.msi");
    ASSERT_TRUE(p.gainDbi) << c.gain;
    EXPECT_NEAR(*p.gainDbi, c.dbi, 1e-12) << c.gain;
    EXPECT_NEAR(Gain(p).GainDbi(0, 0), c.dbi, 1e-12) << c.gain;
    EXPECT_NEAR(Gain(p).GainDbi(180, 0), c.dbi - 25, kWritten) << c.gain;
  }
}

TEST(AntennaPattern, MalformedFilesNameFileAndLine) {
  using Edit = std::function<void(std::vector<std::string> &)>;
  const struct {
    const char *file;
    Edit edit;
    const char *message; // after "FILE:"
  } cases[] = {
      {"no-vertical.msi", [](auto &l) { l.resize(366); },
       "366: the file ends without a VERTICAL 360 block"},
      {"no-horizontal.msi",
       [](auto &l) { l.erase(l.begin() + 5, l.begin() + 366); },
       "366: the file ends without a HORIZONTAL 360 block"},
      {"359-lines.msi", [](auto &l) { l.erase(l.begin() + 365); },
       "366: the HORIZONTAL block ends after 359 of its 360 lines"},
      {"359-at-end.msi", [](auto &l) { l.pop_back(); },
       "726: the VERTICAL block ends after 359 of its 360 lines"},
      {"361-lines.msi", [](auto &l) { l.insert(l.begin() + 366, "12 1"); },
       "367: a data line outside a HORIZONTAL or VERTICAL block of 360 "
       "lines"},
      {"duplicate.msi", [](auto &l) { l[11] = "3 0.1"; },
       "12: angle 3 given twice (first on line 10)"},
      {"out-of-range.msi", [](auto &l) { l[375] = "360 1"; },
       "376: angle 360: a whole degree from 0 to 359"},
      {"negative-angle.msi", [](auto &l) { l[375] = "-1 1"; },
       "376: angle -1: a whole degree from 0 to 359"},
      {"fractional-angle.msi", [](auto &l) { l[375] = "7.5 1"; },
       "376: angle 7.5: a whole degree from 0 to 359"},
      {"negative.msi", [](auto &l) { l[100] = "94 -0.5"; },
       "101: negative attenuation -0.5: the values are dB below the peak"},
      {"bad-number.msi", [](auto &l) { l[100] = "94 1.2.3"; },
       "101: attenuation: '1.2.3' is not a number"},
      {"no-value.msi", [](auto &l) { l[100] = "94"; },
       "101: attenuation: '' is not a number"},
      {"three-fields.msi", [](auto &l) { l[100] = "94 1 2"; },
       "101: a block's line is an angle and an attenuation"},
      {"bad-gain.msi", [](auto &l) { l[3] = "GAIN high dBi"; },
       "4: GAIN: 'high' is not a number"},
      {"gain-unit.msi", [](auto &l) { l[3] = "GAIN 14 dB"; },
       "4: unknown GAIN unit 'dB': dBd or dBi"},
      {"frequency-unit.msi", [](auto &l) { l[2] = "FREQUENCY 1.8 kHz"; },
       "3: unknown FREQUENCY unit 'kHz': MHz or GHz"},
      {"half-degrees.msi", [](auto &l) { l[5] = "HORIZONTAL 720"; },
       "6: HORIZONTAL 720: only blocks of 360 whole degrees are read"},
      {"two-blocks.msi",
       [](auto &l) {
         const std::vector<std::string> again(l.begin() + 5, l.begin() + 366);
         l.insert(l.end(), again.begin(), again.end());
       },
       "728: a second HORIZONTAL block"},
      {"719-values.ant", [](auto &l) { l.assign(719, "1.5"); },
       "719: the file ends after 719 values: a text pattern has 720 (360 "
       "horizontal then 360 vertical)"},
      {"721-values.ant", [](auto &l) { l.assign(721, "1.5"); },
       "721: more than 720 values: a text pattern has 360 horizontal then "
       "360 vertical"},
      {"text-negative.ant",
       [](auto &l) {
         l.assign(720, "1");
         l[400] = "-2";
       },
       "401: negative attenuation -2: the values are dB below the peak"},
      {"empty.msi", [](auto &l) { l.assign(3, " "); },
       " empty file: no pattern"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> lines = MsiLines();
    c.edit(lines);
    try {
      antenna::ParsePattern(Join(lines), c.file);
      ADD_FAILURE() << c.file << ": read without an error";
    } catch (const antenna::PatternError &e) {
      EXPECT_EQ(e.what(), std::string(c.file) + ":" + c.message);
    }
  }
}

TEST(AntennaPattern, UnreadableFile) {
  EXPECT_THROW(antenna::ReadPattern("/nonexistent/x.msi"),
               antenna::PatternError);
}

// Toward directions off the boresight, untilted: both methods agree in the
// two planes of the cuts and part off them.
TEST(AntennaGain, DirectionsByBothMethods) {
  const antenna::Pattern p = Synthetic();
  const double h30 = 3, h31 = SyntheticH(31), h359 = SyntheticH(-1);
  const struct {
    const char *why;
    double azimuth, elevation, sum, hpi;
  } cases[] = {
      {"boresight", 0, 0, 0, 0},
      {"behind", 180, 0, 25, 25},
      {"behind, by -180", -180, 0, 25, 25},
      {"right beam edge", 30, 0, 3, 3},
      {"left beam edge", -30, 0, 3, 3},
      {"left beam edge as 330", 330, 0, 3, 3},
      {"beyond a turn", 390, 0, 3, 3},
      {"fractional azimuth", 30.5, 0, (h30 + h31) / 2, (h30 + h31) / 2},
      {"wrap from 359 to 0", 359.5, 0, h359 / 2, h359 / 2},
      {"wrap below 0", -0.5, 0, h359 / 2, h359 / 2},
      {"lower beam edge", 0, -5, 3, 3},
      {"upper beam edge", 0, 5, 3, 3},
      // Half a degree up: between the vertical cut's 359 (0.12) and 0.
      {"vertical wrap from 359 to 0", 0, 0.5, 0.06, 0.06},
      {"fractional elevation", 0, -5.5, (3 + 12 * 0.36) / 2,
       (3 + 12 * 0.36) / 2},
      // Off both planes HPI adds the vertical cut's front loss in the
      // part 1 - 30/180 and its back half's (25.5 at 175 against 25 at
      // 180) in the part 30/180.
      {"off both planes", 30, -5, 6, 3 + 5.0 / 6 * 3 + 1.0 / 6 * 0.5},
      // Behind and 30 degrees up: HPI reads the back half of the vertical
      // cut (28 at 210), the sum its front (20 at 330).
      {"behind, looking up", 180, 30, 45, 28},
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(Gain(p, 0, Method::Sum).AttenuationDb(c.azimuth, c.elevation),
                c.sum, kWritten)
        << c.why;
    EXPECT_NEAR(Gain(p).AttenuationDb(c.azimuth, c.elevation), c.hpi, kWritten)
        << c.why;
  }
}

TEST(AntennaGain, ElectricalTiltIsInTheVerticalCut) {
  const antenna::Pattern p = Synthetic(4);
  for (const Method method : {Method::Sum, Method::HorizontalProjection}) {
    const Gain gain(p, 0, method);
    EXPECT_NEAR(gain.AttenuationDb(0, -4), 0, kWritten);
    EXPECT_NEAR(gain.AttenuationDb(0, 0), 12 * 0.16, kWritten);
    EXPECT_NEAR(gain.AttenuationDb(0, -9), 3, kWritten);
  }
  EXPECT_EQ(antenna::Measure(p).beamTiltDeg, 4);
}

// A downtilt of 6 degrees on a beam already tilted 4 electrically.
TEST(AntennaGain, MechanicalTilt) {
  const antenna::Pattern p = Synthetic(4);
  for (const Method method : {Method::Sum, Method::HorizontalProjection}) {
    const Gain level(p, 0, method), tilted(p, 6, method);
    // The boresight goes down by the tilt.
    EXPECT_NEAR(tilted.AttenuationDb(0, -10), 0, 1e-9);
    EXPECT_NEAR(tilted.AttenuationDb(0, -4), level.AttenuationDb(0, 2), 1e-9);
    // On the horizon 90 degrees off the boresight, on either side: the
    // axis of the turn, so nothing changes.
    for (const double azimuth : {90.0, -90.0})
      EXPECT_NEAR(tilted.AttenuationDb(azimuth, 0),
                  level.AttenuationDb(azimuth, 0), 1e-9)
          << azimuth;
    // Behind, the pattern tilts up.
    for (const double elevation : {-20.0, 0.0, 15.0})
      EXPECT_NEAR(tilted.AttenuationDb(180, elevation + 6),
                  level.AttenuationDb(180, elevation), 1e-9)
          << elevation;
  }
}

TEST(AntennaMeasure, SyntheticFigures) {
  const antenna::Measured m = antenna::Measure(Synthetic());
  EXPECT_DOUBLE_EQ(m.peakGainDbi, 20);
  ASSERT_TRUE(m.hBeamwidthDeg && m.vBeamwidthDeg);
  EXPECT_NEAR(*m.hBeamwidthDeg, 60, kWritten);
  EXPECT_NEAR(*m.vBeamwidthDeg, 10, kWritten);
  EXPECT_NEAR(m.frontToBackDb, 25, kWritten);
  EXPECT_EQ(m.beamTiltDeg, 0);

  // An omni: no horizontal beam width; cuts above 0 dB lower the peak.
  antenna::Pattern omni = Synthetic();
  omni.horizontal.fill(1);
  const antenna::Measured o = antenna::Measure(omni);
  EXPECT_FALSE(o.hBeamwidthDeg);
  EXPECT_DOUBLE_EQ(o.peakGainDbi, 20);
  EXPECT_EQ(o.frontToBackDb, 0);
  for (double &a : omni.vertical)
    a += 1;
  EXPECT_DOUBLE_EQ(antenna::Measure(omni).peakGainDbi, 19);
}

// The published sample states a 59 by 7 degree beam, 19.09 dBi and a 5
// degree downtilt (tests/data/antennas/README.md).
TEST(AntennaMeasure, PublishedSample) {
  const antenna::Pattern p =
      antenna::ReadPattern(LINKBUDGET_ANTENNA_DATA "/simulated_05T.msi");
  EXPECT_EQ(p.name, "Pattern simulation with beam width 59/7");
  EXPECT_EQ(p.electricalTiltDeg, 5);
  const antenna::Measured m = antenna::Measure(p);
  EXPECT_NEAR(m.peakGainDbi, 19.09, 1e-12);
  ASSERT_TRUE(m.hBeamwidthDeg && m.vBeamwidthDeg);
  EXPECT_NEAR(*m.hBeamwidthDeg, 59, 1);
  EXPECT_NEAR(*m.vBeamwidthDeg, 7, 1);
  EXPECT_EQ(m.beamTiltDeg, 5);
}

} // namespace
