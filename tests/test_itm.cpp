// The Irregular Terrain Model against NTIA's data in tests/data/itm (its
// README says what each file holds and where it comes from): the published
// point-to-point and area cases and the reference driver's reports to their
// printed digits, and the generated set to 0.001 dB with the same warnings,
// mode and errors. Every failure names the case and the quantity.

#include "propagation/Itm.h"

#include "ValidationTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace itm = propagation::itm;

const fs::path kData = LINKBUDGET_ITM_DATA;

// How far our losses may be from the reference's. The reference itself is
// stable to 1e-4 dB (its data's README), and every warning, mode, error and
// intermediate value here matches it to 1e-9; the losses of the generated
// set differ by up to 0.0008 dB (worst printed by the generated-set tests),
// so they are held to 0.001 dB, and the reports' printed figures to half a
// unit of their last digit.
constexpr double kLossTolDb = 0.001;

using validation::Number;
using validation::Split;
using validation::Table;

// PFL lines: intervals, spacing, then the heights.
struct Profile {
  double spacingM;
  std::vector<double> heights;
};

std::vector<Profile> ReadProfiles(const fs::path &file) {
  std::ifstream in(file);
  if (!in)
    throw std::runtime_error("cannot read " + file.string());
  std::vector<Profile> profiles;
  std::string line;
  while (std::getline(in, line)) {
    const auto cells = Split(line, ',');
    if (cells.size() < 3)
      continue;
    Profile p{Number(cells[1]), {}};
    for (std::size_t i = 2; i < cells.size(); ++i)
      p.heights.push_back(Number(cells[i]));
    EXPECT_EQ(p.heights.size(), static_cast<std::size_t>(Number(cells[0])) + 1)
        << file << ": a profile's count";
    profiles.push_back(std::move(p));
  }
  return profiles;
}

// The inputs both modes share, from a row of the CSV files; the mode of
// variability is the algorithm's code.
itm::Link LinkFromRow(const Table &t, std::size_t row) {
  itm::Link link;
  link.txHeightM = t.Value(row, "h_tx__meter");
  link.rxHeightM = t.Value(row, "h_rx__meter");
  link.climate = static_cast<itm::Climate>(t.Int(row, "climate"));
  link.n0 = t.Value(row, "N_0");
  link.frequencyMHz = t.Value(row, "f__mhz");
  link.polarization = static_cast<propagation::Polarization>(t.Int(row, "pol"));
  link.permittivity = t.Value(row, "epsilon");
  link.conductivityS = t.Value(row, "sigma");
  link.variability = itm::VariabilityFromCode(t.Int(row, "mdvar"));
  link.variability.timePercent = t.Value(row, "time");
  link.variability.locationPercent = t.Value(row, "location");
  link.variability.situationPercent = t.Value(row, "situation");
  return link;
}

itm::Result RunPointToPoint(const itm::Link &link, const Profile &p) {
  itm::PointToPointRequest request;
  request.link = link;
  request.heightsM = p.heights.data();
  request.count = p.heights.size();
  request.spacingM = p.spacingM;
  return itm::PointToPoint(request);
}

itm::AreaRequest AreaFromRow(const Table &t, std::size_t row) {
  itm::AreaRequest request;
  request.link = LinkFromRow(t, row);
  request.distanceKm = t.Value(row, "d__km");
  request.deltaHM = t.Value(row, "delta_h__meter");
  return request;
}

// NTIA's 5 point-to-point cases, to their printed 0.01 dB.
TEST(Itm, NtiaPointToPointCases) {
  const Table cases(kData / "p2p.csv");
  const auto profiles = ReadProfiles(kData / "pfls.csv");
  ASSERT_EQ(cases.Size(), 5U);
  ASSERT_EQ(profiles.size(), 5U);
  for (std::size_t i = 0; i < cases.Size(); ++i) {
    const itm::Result r = RunPointToPoint(LinkFromRow(cases, i), profiles[i]);
    EXPECT_NEAR(r.lossDb, cases.Value(i, "A__db"), 0.005)
        << "p2p.csv case " << i + 1 << ": loss";
  }
}

// NTIA's 5 area cases, to their printed 0.1 dB.
TEST(Itm, NtiaAreaCases) {
  const Table cases(kData / "area.csv");
  ASSERT_EQ(cases.Size(), 5U);
  for (std::size_t i = 0; i < cases.Size(); ++i) {
    itm::AreaRequest request = AreaFromRow(cases, i);
    request.txSiting =
        static_cast<itm::Siting>(cases.Int(i, "tx_siting_criteria"));
    request.rxSiting =
        static_cast<itm::Siting>(cases.Int(i, "rx_siting_criteria"));
    const itm::Result r = itm::Area(request);
    EXPECT_NEAR(r.lossDb, cases.Value(i, "A__db"), 0.05)
        << "area.csv case " << i + 1 << ": loss";
  }
}

// A figure as the driver prints it: the value and half a unit of its last
// printed digit.
struct Printed {
  double value;
  double halfUlp;
};

Printed ParsePrinted(const std::string &text) {
  const auto dot = text.find('.');
  const int decimals =
      dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  // A hair over half a unit: the printed figure is the value rounded.
  return {Number(text), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9)};
}

// key,value[,value...] lines of the driver's input files.
std::map<std::string, std::vector<std::string>>
ReadInputs(const fs::path &file) {
  std::ifstream in(file);
  if (!in)
    throw std::runtime_error("cannot read " + file.string());
  std::map<std::string, std::vector<std::string>> inputs;
  std::string line;
  while (std::getline(in, line)) {
    auto cells = Split(line, ',');
    if (cells.size() < 2)
      continue;
    const std::string key = cells.front();
    cells.erase(cells.begin());
    inputs[key] = cells;
  }
  return inputs;
}

// The driver's report: "name   value   (unit)" lines, and the table rows.
struct Report {
  std::map<std::string, std::string> values;
  std::vector<std::vector<std::string>> tableRows;
};

Report ReadReport(const fs::path &file) {
  std::ifstream in(file);
  if (!in)
    throw std::runtime_error("cannot read " + file.string());
  Report report;
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("Basic Transmission Loss Results", 0) == 0) {
      table = true;
      continue;
    }
    if (line.rfind("Intermediate Values", 0) == 0)
      table = false;
    // Names are separated from values by two spaces or more.
    const auto gap = line.find("  ");
    if (gap == std::string::npos)
      continue;
    std::istringstream rest(line.substr(gap));
    std::vector<std::string> words;
    for (std::string w; rest >> w;)
      words.push_back(w);
    if (words.empty())
      continue;
    if (table && std::isdigit(static_cast<unsigned char>(line[0])) != 0) {
      words.insert(words.begin(), line.substr(0, gap));
      report.tableRows.push_back(words);
    } else {
      report.values[line.substr(0, gap)] = words.front();
    }
  }
  return report;
}

itm::Link
LinkFromInputs(const std::map<std::string, std::vector<std::string>> &in) {
  const auto number = [&in](const char *key) {
    return Number(in.at(key).front());
  };
  itm::Link link;
  link.txHeightM = number("h_tx__meter");
  link.rxHeightM = number("h_rx__meter");
  link.climate = static_cast<itm::Climate>(static_cast<int>(number("climate")));
  link.n0 = number("N_0");
  link.frequencyMHz = number("f__mhz");
  link.polarization =
      static_cast<propagation::Polarization>(static_cast<int>(number("pol")));
  link.permittivity = number("epsilon");
  link.conductivityS = number("sigma");
  link.variability =
      itm::VariabilityFromCode(static_cast<int>(number("mdvar")));
  return link;
}

// The driver's reports over pfl.txt and in area mode: the loss, the warnings,
// the mode and every intermediate value to its printed digits, and the two
// tables of loss by distance or reliability against confidence.
TEST(Itm, CommandExamples) {
  const fs::path dir = kData / "cmd_examples";
  const auto pfl = ReadProfiles(dir / "pfl.txt");
  ASSERT_EQ(pfl.size(), 1U);
  const char *const kRuns[] = {"p2ptls",  "p2pcr",  "p2pcr_tbl",
                               "areatls", "areacr", "areacr_tbl"};
  for (const std::string run : kRuns) {
    SCOPED_TRACE("cmd_examples/o_" + run + ".txt");
    const auto in = ReadInputs(dir / ("i_" + run + ".txt"));
    const Report out = ReadReport(dir / ("o_" + run + ".txt"));
    const bool area = run.rfind("area", 0) == 0;
    const bool cr = in.count("reliability") != 0;
    // One prediction for the given inputs; the table's cells vary distance,
    // reliability and confidence.
    const auto predict = [&](double distanceKm, double reliability,
                             double confidence) {
      itm::Link link = LinkFromInputs(in);
      if (cr) {
        itm::SetReliabilityConfidence(link.variability, reliability,
                                      confidence);
      } else {
        link.variability.timePercent = Number(in.at("time").front());
        link.variability.locationPercent = Number(in.at("location").front());
        link.variability.situationPercent = Number(in.at("situation").front());
      }
      if (!area)
        return RunPointToPoint(link, pfl.front());
      itm::AreaRequest request;
      request.link = link;
      request.distanceKm = distanceKm;
      request.deltaHM = Number(in.at("delta_h__meter").front());
      request.txSiting = static_cast<itm::Siting>(
          static_cast<int>(Number(in.at("tx_site_criteria").front())));
      request.rxSiting = static_cast<itm::Siting>(
          static_cast<int>(Number(in.at("rx_site_criteria").front())));
      return itm::Area(request);
    };
    const double d0 = area ? Number(in.at("d__km").front()) : 0;
    const double rel0 = cr ? Number(in.at("reliability").front()) : 50;
    const double conf0 = cr ? Number(in.at("confidence").front()) : 50;
    const itm::Result r = predict(d0, rel0, conf0);

    EXPECT_EQ(r.warnings,
              std::stoul(out.values.at("ITM Warning Flags"), nullptr, 16))
        << "warnings";
    if (out.values.count("Basic Transmission Loss") != 0) {
      const Printed loss =
          ParsePrinted(out.values.at("Basic Transmission Loss"));
      EXPECT_NEAR(r.lossDb, loss.value, loss.halfUlp) << "loss";
    }
    if (out.values.count("Mode of Propagation") != 0) {
      EXPECT_EQ(static_cast<int>(r.mode),
                std::stoi(out.values.at("Mode of Propagation")))
          << "mode of propagation";
    }
    // Intermediate values: only for the single-distance runs (the area
    // table's report has none).
    const struct {
      const char *name;
      double value;
    } kValues[] = {
        {"Free Space", r.freeSpaceDb},
        {"d__km", r.distanceKm},
        {"theta_hzn_tx", r.horizonAngleRad[0] * 1000},
        {"theta_hzn_rx", r.horizonAngleRad[1] * 1000},
        {"d_hzn_tx__meter", r.horizonDistanceM[0]},
        {"d_hzn_rx__meter", r.horizonDistanceM[1]},
        {"h_e_tx__meter", r.effectiveHeightM[0]},
        {"h_e_rx__meter", r.effectiveHeightM[1]},
        {"N_s", r.surfaceRefractivity},
        {"delta_h__meter", r.deltaHM},
        {"A_ref__db", r.referenceDb},
    };
    for (const auto &v : kValues) {
      const auto found = out.values.find(v.name);
      if (found == out.values.end() || (area && out.tableRows.size() > 0))
        continue;
      const Printed p = ParsePrinted(found->second);
      EXPECT_NEAR(v.value, p.value, p.halfUlp) << v.name;
    }

    // The tables: area runs list distance, free space, then one loss per
    // confidence; point-to-point runs list reliability, then one loss per
    // confidence.
    const auto confidences =
        cr ? in.at("confidence") : std::vector<std::string>{};
    for (const auto &row : out.tableRows) {
      const double first = Number(row.at(0));
      std::size_t column = area ? 2 : 1;
      if (area) {
        const Printed fs = ParsePrinted(row.at(1));
        EXPECT_NEAR(predict(first, rel0, conf0).freeSpaceDb, fs.value,
                    fs.halfUlp)
            << "free space at " << first << " km";
      }
      for (const auto &c : confidences) {
        const itm::Result cell = area ? predict(first, rel0, Number(c))
                                      : predict(d0, first, Number(c));
        const Printed p = ParsePrinted(row.at(column++));
        EXPECT_NEAR(cell.lossDb, p.value, p.halfUlp)
            << "table row " << row.at(0) << ", confidence " << c;
      }
    }
    if (run.find("tbl") != std::string::npos) {
      EXPECT_FALSE(out.tableRows.empty()) << "the report's table was read";
    }
  }
}

// Intermediate values: to a relative 1e-9.
bool Close(double got, double want) {
  return std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want));
}

struct Worst {
  double errorDb = 0;
  std::string caseId;
  void Note(double error, const std::string &id) {
    if (error > errorDb) {
      errorDb = error;
      caseId = id;
    }
  }
};

// The intermediate values both generated sets give, compared by name.
void CompareIntermediates(const Table &t, std::size_t row, const itm::Result &r,
                          const std::string &id, bool withDeltaH) {
  const struct {
    const char *column;
    double value;
  } kValues[] = {
      {"theta_hzn_tx", r.horizonAngleRad[0]},
      {"theta_hzn_rx", r.horizonAngleRad[1]},
      {"d_hzn_tx__meter", r.horizonDistanceM[0]},
      {"d_hzn_rx__meter", r.horizonDistanceM[1]},
      {"h_e_tx__meter", r.effectiveHeightM[0]},
      {"h_e_rx__meter", r.effectiveHeightM[1]},
      {"N_s", r.surfaceRefractivity},
      {"A_fs__db", r.freeSpaceDb},
      {"delta_h__meter", r.deltaHM},
  };
  for (const auto &v : kValues) {
    if (!withDeltaH && std::string(v.column) == "delta_h__meter")
      continue;
    const double want = t.Value(row, v.column);
    EXPECT_TRUE(Close(v.value, want))
        << id << ": " << v.column << " " << v.value << ", reference " << want;
  }
  EXPECT_NEAR(r.referenceDb, t.Value(row, "A_ref__db"), kLossTolDb)
      << id << ": A_ref";
  EXPECT_EQ(static_cast<int>(r.mode), t.Int(row, "mode"))
      << id << ": mode of propagation";
}

// Runs one generated case: an error row must throw its code (the warnings
// of an error row are not compared: the reference documents warnings only
// for results); a result row must match.
template <typename Run>
void CheckGenerated(const Table &t, std::size_t row, const std::string &id,
                    bool withDeltaH, Worst &worst, Run run) {
  const int code = t.Int(row, "return_code");
  if (code >= 1000) {
    try {
      run();
      ADD_FAILURE() << id << ": no error, reference returned " << code;
    } catch (const itm::ItmError &e) {
      EXPECT_EQ(static_cast<int>(e.code()), code)
          << id << ": error code (" << e.what() << ")";
    }
    return;
  }
  itm::Result r;
  try {
    r = run();
  } catch (const itm::ItmError &e) {
    ADD_FAILURE() << id << ": unexpected error " << static_cast<int>(e.code())
                  << " " << e.what();
    return;
  }
  const double want = t.Value(row, "A__db");
  EXPECT_NEAR(r.lossDb, want, kLossTolDb) << id << ": loss";
  worst.Note(std::abs(r.lossDb - want), id);
  EXPECT_EQ(r.warnings, static_cast<unsigned>(t.Int(row, "warnings")))
      << id << ": warnings";
  EXPECT_EQ(code, r.warnings != 0 ? 1 : 0) << id << ": return code";
  CompareIntermediates(t, row, r, id, withDeltaH);
}

TEST(Itm, GeneratedPointToPoint) {
  const Table cases(kData / "generated" / "p2p_cases.csv");
  const auto profiles = ReadProfiles(kData / "generated" / "p2p_profiles.csv");
  ASSERT_EQ(cases.Size(), 322U);
  Worst worst;
  for (std::size_t i = 0; i < cases.Size(); ++i) {
    const std::string id = "p2p case " + cases.Text(i, "case_id");
    const auto profile =
        static_cast<std::size_t>(cases.Int(i, "profile_id") - 1);
    CheckGenerated(cases, i, id, true, worst, [&] {
      return RunPointToPoint(LinkFromRow(cases, i), profiles.at(profile));
    });
  }
  std::printf("worst point-to-point loss error %.3g dB (%s)\n", worst.errorDb,
              worst.caseId.c_str());
  RecordProperty("worst_loss_error_db", std::to_string(worst.errorDb));
}

TEST(Itm, GeneratedArea) {
  const Table cases(kData / "generated" / "area_cases.csv");
  ASSERT_EQ(cases.Size(), 100U);
  Worst worst;
  for (std::size_t i = 0; i < cases.Size(); ++i) {
    const std::string id = "area case " + cases.Text(i, "case_id");
    CheckGenerated(cases, i, id, false, worst, [&] {
      itm::AreaRequest request = AreaFromRow(cases, i);
      request.txSiting =
          static_cast<itm::Siting>(cases.Int(i, "tx_siting_criteria"));
      request.rxSiting =
          static_cast<itm::Siting>(cases.Int(i, "rx_siting_criteria"));
      return itm::Area(request);
    });
  }
  std::printf("worst area loss error %.3g dB (%s)\n", worst.errorDb,
              worst.caseId.c_str());
  RecordProperty("worst_loss_error_db", std::to_string(worst.errorDb));
}

} // namespace

namespace {

// What only our interface can get wrong: a profile the algorithm cannot
// read, and reliability or confidence out of range (the reference's 1006 and
// 1007, which its own data cannot reach).
TEST(Itm, InputsBeyondTheReference) {
  const std::vector<double> three = {100, 120, 110};
  const auto profile = [](const double *heights, std::size_t count,
                          double spacing) {
    itm::PointToPointRequest request;
    request.heightsM = heights;
    request.count = count;
    request.spacingM = spacing;
    return itm::PointToPoint(request);
  };
  const struct {
    const char *what;
    std::function<void()> run;
    itm::ErrorCode code;
  } kCases[] = {
      {"two samples", [&] { profile(three.data(), 2, 100); },
       itm::ErrorCode::ProfileTooShort},
      {"no heights", [&] { profile(nullptr, 3, 100); },
       itm::ErrorCode::ProfileTooShort},
      {"zero spacing", [&] { profile(three.data(), 3, 0); },
       itm::ErrorCode::ProfileSpacing},
      {"reliability 100",
       [] {
         itm::Variability v;
         itm::SetReliabilityConfidence(v, 100, 50);
       },
       itm::ErrorCode::Reliability},
      {"confidence 0",
       [] {
         itm::Variability v;
         itm::SetReliabilityConfidence(v, 50, 0);
       },
       itm::ErrorCode::Confidence},
  };
  for (const auto &c : kCases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const itm::ItmError &e) {
      EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
    }
  }
  // The shortest profile the model takes gives a result.
  EXPECT_NO_THROW(profile(three.data(), 3, 100));
}

TEST(Itm, WarningTextsFollowTheBits) {
  EXPECT_TRUE(itm::WarningTexts(0).empty());
  const auto texts =
      itm::WarningTexts(itm::kTxHeight | itm::kSurfaceRefractivity);
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_NE(texts[0].find("transmitter height"), std::string::npos);
  EXPECT_NE(texts[1].find("N_s"), std::string::npos);
  // Every bit the reference defines has its own text.
  EXPECT_EQ(itm::WarningTexts(0x7fff).size(), 15U);
}

} // namespace
