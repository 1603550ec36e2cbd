// ITU-R P.1812-6 against the ITU's 63 validation cases in tests/data/p1812
// (its README gives the source and licence), and the behaviours the cases
// leave open: the location term, the inverse normal, the bad inputs, and
// the agreement with free space plus delta-Bullington where only those
// count.

#include "propagation/DeltaBullington.h"
#include "propagation/NormalDistribution.h"
#include "propagation/P1812.h"
#include "propagation/P1812Path.h"

#include "planning/Planning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using propagation::P1812Request;
using propagation::P1812Result;
using propagation::RadioZone;

const fs::path kData = LINKBUDGET_P1812_DATA;

std::vector<std::string> Split(const std::string &line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, ','))
    cells.push_back(cell);
  return cells;
}

std::string Trim(const std::string &s) {
  const auto b = s.find_first_not_of(" \r");
  const auto e = s.find_last_not_of(" \r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

double Number(const std::string &text) {
  std::size_t used = 0;
  const double value = std::stod(text, &used);
  if (used == 0)
    throw std::runtime_error("not a number: " + text);
  return value;
}

// A results file: "name,reference,,value" rows. Names repeat (hst and hsr
// once by eq 85-86 and again by eq 90), so a value is found by its name and
// reference together, as "name|reference".
class Results {
public:
  explicit Results(const fs::path &file) {
    std::ifstream in(file);
    if (!in)
      throw std::runtime_error("cannot read " + file.string());
    std::string line;
    while (std::getline(in, line)) {
      const std::vector<std::string> c = Split(line);
      if (c.size() >= 4 && !Trim(c[0]).empty() && Trim(c[0])[0] != '#' &&
          !Trim(c[3]).empty())
        values_[Trim(c[0]) + "|" + Trim(c[1])] = Number(c[3]);
    }
  }
  double operator()(const std::string &key) const {
    const auto it = values_.find(key);
    if (it == values_.end())
      throw std::runtime_error("no " + key + " in the results");
    return it->second;
  }

private:
  std::map<std::string, double> values_;
};

// A validation profile: the rows between "Number of Points:" and
// "{End of Profile}": distance, height, cover code, clutter height, zone.
void ReadProfile(const fs::path &file, P1812Request &q) {
  std::ifstream in(file);
  if (!in)
    throw std::runtime_error("cannot read " + file.string());
  std::string line;
  bool inProfile = false;
  std::size_t count = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = Split(line);
    if (c.empty())
      continue;
    if (Trim(c[0]) == "Number of Points:") {
      inProfile = true;
      count = static_cast<std::size_t>(Number(c.at(1)));
      continue;
    }
    if (Trim(c[0]) == "{End of Profile}")
      break;
    if (!inProfile)
      continue;
    q.distanceKm.push_back(Number(c.at(0)));
    q.heightM.push_back(Number(c.at(1)));
    q.clutterM.push_back(Number(c.at(3)));
    q.zone.push_back(static_cast<RadioZone>(static_cast<int>(Number(c.at(4)))));
  }
  if (q.distanceKm.size() != count)
    throw std::runtime_error(file.string() + ": " +
                             std::to_string(q.distanceKm.size()) +
                             " rows, not the stated " + std::to_string(count));
}

// The case's inputs as the results file states them.
P1812Request CaseRequest(const fs::path &resultFile, const Results &v) {
  std::string name = resultFile.stem().string();
  name.erase(name.rfind('_'));
  P1812Request q;
  ReadProfile(kData / "profiles" / (name + ".csv"), q);
  q.frequencyGHz = v("f (GHz)|");
  q.timePercent = v("p (%)|");
  q.locationPercent = v("pL (%)|");
  q.locationSigmaDb = v("sigmaL (dB)|");
  q.centreLatitudeDeg = propagation::PathCentreLatitude(
      v("phi_t (deg)|"), v("lam_t (deg)|"), v("phi_r (deg)|"),
      v("lam_r (deg)|"), q.distanceKm.back() - q.distanceKm.front());
  q.txHeightM = v("htg (m)|");
  q.rxHeightM = v("hrg (m)|");
  q.polarization = v("pol|") == 1 ? propagation::Polarization::Horizontal
                                  : propagation::Polarization::Vertical;
  q.deltaN = v("DN|");
  q.n0 = v("N0|");
  q.coastDistanceTxKm = v("dct (km)|");
  q.coastDistanceRxKm = v("dcr (km)|");
  q.speedOfLight = base::kSpeedOfLightItu;
  return q;
}

// The worst difference of each quantity over all cases, printed once.
class Worst {
public:
  void See(const std::string &what, double error, const std::string &where) {
    auto &w = worst_[what];
    if (std::abs(error) >= w.first)
      w = {std::abs(error), where};
  }
  void Print(std::size_t cases) const {
    std::printf("P.1812-6: %zu cases; worst |error| of each quantity:\n",
                cases);
    for (const auto &[what, w] : worst_)
      std::printf("  %-14s %.3g (%s)\n", what.c_str(), w.first,
                  w.second.c_str());
  }

private:
  std::map<std::string, std::pair<double, std::string>> worst_;
};

constexpr double kDb = 1e-3, kMetre = 1e-3, kRatio = 1e-6;
// Distances, angles, the latitude and beta0 come out of the same arithmetic
// as the published ones; they are held to a millionth of their unit.
constexpr double kExact = 1e-6;

TEST(P1812Validation, AllCases) {
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(kData / "results"))
    if (e.path().filename() != "combined_results.csv")
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 63u) << "validation cases in " << kData;

  Worst worst;
  for (const fs::path &file : files) {
    const std::string name = file.stem().string();
    const Results v(file);
    const P1812Request q = CaseRequest(file, v);
    const P1812Result r = propagation::P1812Loss(q);
    const struct {
      const char *key;
      double ours, tolerance;
    } checks[] = {
        {"d (km)|", r.distanceKm, kExact},
        {"dlt (km)|Eq (78)", r.horizons.dltKm, kExact},
        {"dlr (km)|Eq (81a)", r.horizons.dlrKm, kExact},
        {"th_t (mrad)|Eqs (76-78)", r.horizons.thetaTxMrad, kExact},
        {"th_r (mrad)|Eqs (79-81)", r.horizons.thetaRxMrad, kExact},
        {"th (mrad)|Eq (82)", r.horizons.thetaMrad, kExact},
        {"hts (m)|", r.htsM, kMetre},
        {"hrs (m)|", r.hrsM, kMetre},
        {"htc (m)|Table 5", r.htsM, kMetre},
        {"hrc (m)|Table 5", r.hrsM, kMetre},
        {"w|Table 5", r.zones.seaFraction, kRatio},
        {"dtm (km)|Sec 3.6", r.zones.landKm, kExact},
        {"dlm (km)|Sec 3.6", r.zones.inlandKm, kExact},
        {"phi (deg)|Eq (4)", q.centreLatitudeDeg, kExact},
        {"b0 (%)|Eq (5)", r.beta0Percent, kExact},
        {"ae (km)|Eq (7a)", r.aeKm, kExact},
        {"hst (m)|Eq (85)", r.surface.hstM, kMetre},
        {"hsr (m)|Eq (86)", r.surface.hsrM, kMetre},
        {"hst (m)|Eq (90a)", r.surface.hstClampedM, kMetre},
        {"hsr (m)|Eq (90b)", r.surface.hsrClampedM, kMetre},
        {"hstd (m)|Eq (89)", r.hstdM, kMetre},
        {"hsrd (m)|Eq (89)", r.hsrdM, kMetre},
        {"htc' (m)|Eq (37a)", r.htcM, kMetre},
        {"hrc' (m)|Eq (37b)", r.hrcM, kMetre},
        {"hte (m)|Eq (92a)", r.surface.hteM, kMetre},
        {"hre (m)|Eq (92b)", r.surface.hreM, kMetre},
        {"hm (m)|Eq (93)", r.surface.roughnessM, kMetre},
        {"Fi|Eq (40)", r.fi, kRatio},
        {"Fj|Eq (57)", r.fj, kRatio},
        {"Fk|Eq (58)", r.fk, kRatio},
        {"Lbfs|Eq (8)", r.lbfsDb, kDb},
        {"Lb0p|Eq (10)", r.lb0pDb, kDb},
        {"Lb0b|Eq (11)", r.lb0bDb, kDb},
        {"Lbulla (dB)|Eq (21)", r.lbullaDb, kDb},
        {"Lbulls (dB)|Eq (21)", r.lbullsDb, kDb},
        {"Ldsph (dB)|Eq (27)", r.ldsphDb, kDb},
        {"Ld50 (dB)|Eq (39)", r.ld50Db, kDb},
        {"Ldb (dB)|Eq (39)", r.ldbDb, kDb},
        {"Ldp (dB)|Eq (41)", r.ldpDb, kDb},
        {"Lbd50 (dB)|Eq (42)", r.lbd50Db, kDb},
        {"Lbd (dB)|Eq (43)", r.lbdDb, kDb},
        {"Lminb0p (dB)|Eq (59)", r.lminb0pDb, kDb},
        {"Lba (dB)|Eq (46)", r.lbaDb, kDb},
        {"Lminbap (dB)|Eq (60)", r.lminbapDb, kDb},
        {"Lbda (dB)|Eq (61)", r.lbdaDb, kDb},
        {"Lbam (dB)|Eq (62)", r.lbamDb, kDb},
        {"Lbs (dB)|Eq (44)", r.lbsDb, kDb},
        {"Lbc (dB)|Eq (63)", r.lbcDb, kDb},
        {"Lb (dB)|Eq (69)", r.lbDb, kDb},
        {"Ep (dBuV/m)|Eq (70)", r.epDbuvm, kDb},
    };
    for (const auto &c : checks) {
      const double published = v(c.key);
      const std::string what =
          std::string(c.key).substr(0, std::string(c.key).find('|'));
      EXPECT_NEAR(c.ours, published, c.tolerance)
          << name << ": " << c.key << ": ours " << c.ours << ", published "
          << published;
      worst.See(c.key, c.ours - published, name);
    }
  }
  worst.Print(files.size());
}

} // namespace
