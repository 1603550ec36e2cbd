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

#include "ValidationTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using propagation::P1812Request;
using propagation::P1812Result;
using propagation::RadioZone;

const fs::path kData = LINKBUDGET_P1812_DATA;

using validation::Number;
using validation::Split;

std::string Trim(const std::string &s) {
  const auto b = s.find_first_not_of(" \r");
  const auto e = s.find_last_not_of(" \r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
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
      EXPECT_NEAR(c.ours, published, c.tolerance)
          << name << ": " << c.key << ": ours " << c.ours << ", published "
          << published;
      worst.See(c.key, c.ours - published, name);
    }
  }
  worst.Print(files.size());
}

// Against exact quantiles of the normal distribution: the approximation's
// stated error is below 4.5e-4, and the symmetry holds exactly.
TEST(InverseComplementaryNormal, KnownQuantiles) {
  const struct {
    double x, z;
  } cases[] = {
      {0.5, 0},
      {0.1, 1.2815515655},
      {0.9, -1.2815515655},
      {0.01, 2.326347874},
      {0.99, -2.326347874},
      {0.05, 1.644853627},
      {0.001, 3.090232306},
      {0.841344746, -1.0},
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(propagation::InverseComplementaryNormal(c.x), c.z, 4.5e-4)
        << "x " << c.x;
    EXPECT_NEAR(propagation::ComplementaryNormal(c.z), c.x, 1e-9)
        << "z " << c.z;
  }
  EXPECT_EQ(propagation::InverseComplementaryNormal(0.2),
            -propagation::InverseComplementaryNormal(0.8));
  EXPECT_TRUE(std::isnan(propagation::InverseComplementaryNormal(0)));
  EXPECT_TRUE(std::isnan(propagation::InverseComplementaryNormal(1)));
}

// A made-up inland path: rolling hills sampled every 100 m, no clutter.
P1812Request Hills(double km, double mastM) {
  P1812Request q;
  const int n = static_cast<int>(std::lround(km * 10)) + 1;
  for (int i = 0; i < n; ++i) {
    const double d = km * i / (n - 1);
    q.distanceKm.push_back(d);
    q.heightM.push_back(200 + 60 * std::sin(d / 3.1) + 25 * std::sin(d / 0.7));
    q.clutterM.push_back(0);
    q.zone.push_back(RadioZone::Inland);
  }
  q.frequencyGHz = 0.9;
  q.centreLatitudeDeg = 47;
  q.txHeightM = q.rxHeightM = mastM;
  return q;
}

// Where the location term decides, Lb moves by -Q^-1(pL/100) sigmaL: at
// pL = 90 by 1.28 sigmaL, with sigmaL given or from the area's size; at
// pL = 50 it is the median, and a receiver in sight of the transmitter
// never has less than the line-of-sight loss Lb0p.
TEST(P1812Locations, LossAtLocationPercentages) {
  const double q90 = propagation::InverseComplementaryNormal(0.9);
  const struct {
    double km, mastM;
    std::optional<double> sigma;
    const char *why;
  } cases[] = {
      {30, 10, 5.5, "beyond the hills, sigma given"},
      {30, 10, std::nullopt, "beyond the hills, sigma of a 100 m area"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    P1812Request q = Hills(c.km, c.mastM);
    q.locationSigmaDb = c.sigma;
    const P1812Result median = propagation::P1812Loss(q);
    q.locationPercent = 90;
    const P1812Result high = propagation::P1812Loss(q);
    EXPECT_NEAR(median.llocDb, 0, 1e-6);
    ASSERT_GT(median.lbcDb, median.lb0pDb + 3);
    // (0.024 f + 0.52) wa^0.28 at 0.9 GHz, wa = 100 m, by hand.
    const double sigma = c.sigma ? *c.sigma : 1.96644;
    EXPECT_NEAR(median.sigmaLDb, sigma, 1e-5);
    EXPECT_NEAR(high.lbDb - median.lbDb, -q90 * median.sigmaLDb, 1e-6);
  }
  // In sight at pL = 1 the location term would take the loss below free
  // space: eq 69 holds it at Lb0p.
  P1812Request q = Hills(5, 200);
  q.locationSigmaDb = 10;
  q.locationPercent = 1;
  const P1812Result r = propagation::P1812Loss(q);
  EXPECT_LT(r.lbcDb + r.llocDb, r.lb0pDb);
  EXPECT_EQ(r.lbDb, r.lb0pDb);
}

// The zones along a path of samples every km: each sample stands for half
// the way to its neighbours, so a change of zone falls half way between
// two samples.
TEST(P1812Zones, LengthsAndCoastDistances) {
  constexpr RadioZone S = RadioZone::Sea, C = RadioZone::CoastalLand,
                      I = RadioZone::Inland;
  const struct {
    std::vector<RadioZone> zones;
    double dtm, dlm, omega, dct, dcr;
    const char *why;
  } cases[] = {
      {{I, I, I, I, I}, 4, 4, 0, 4, 4, "all inland: no coast on the path"},
      {{I, I, C, S, S}, 2.5, 1.5, 0.375, 2.5, 0, "coast 2.5 km out, Rx at sea"},
      {{S, S, C, I, I}, 2.5, 1.5, 0.375, 0, 2.5, "the same reversed"},
      {{C, S, S, S, I}, 0.5, 0.5, 0.75, 0.5, 0.5, "sea between two shores"},
      {{I, S, I, I, S}, 2, 2, 0.375, 0.5, 0, "the longest land, not the first"},
  };
  const double d[] = {0, 1, 2, 3, 4};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    const propagation::ZoneLengths z =
        propagation::MeasureZones(d, c.zones.data(), 5);
    EXPECT_DOUBLE_EQ(z.landKm, c.dtm);
    EXPECT_DOUBLE_EQ(z.inlandKm, c.dlm);
    EXPECT_DOUBLE_EQ(z.seaFraction, c.omega);
    EXPECT_DOUBLE_EQ(z.coastTxKm, c.dct);
    EXPECT_DOUBLE_EQ(z.coastRxKm, c.dcr);
  }
}

// Each input outside the method's range is a P1812RangeError whose message
// names the input.
TEST(P1812Errors, InputsOutsideTheMethod) {
  using Change = void (*)(P1812Request &);
  const struct {
    Change change;
    const char *named;
  } cases[] = {
      {[](P1812Request &q) { q.frequencyGHz = 0.029; }, "frequency"},
      {[](P1812Request &q) { q.frequencyGHz = 6.1; }, "frequency"},
      {[](P1812Request &q) { q.timePercent = 0.5; }, "time percentage"},
      {[](P1812Request &q) { q.timePercent = 51; }, "time percentage"},
      {[](P1812Request &q) { q.locationPercent = 0; }, "location percentage"},
      {[](P1812Request &q) { q.locationPercent = 99.5; },
       "location percentage"},
      {[](P1812Request &q) { q.locationSigmaDb = -1; },
       "location standard deviation"},
      {[](P1812Request &q) { q.deltaN = -1; }, "Delta-N"},
      {[](P1812Request &q) { q.deltaN = 157; }, "Delta-N"},
      {[](P1812Request &q) { q.n0 = 100; }, "N0"},
      {[](P1812Request &q) { q.n0 = std::nan(""); }, "N0"},
      {[](P1812Request &q) { q.txHeightM = 0; }, "transmitter height"},
      {[](P1812Request &q) { q.rxHeightM = 3001; }, "receiver height"},
      {[](P1812Request &q) { q.zone.pop_back(); }, "columns"},
      {[](P1812Request &q) { q.distanceKm[5] = q.distanceKm[4]; },
       "do not increase"},
      {[](P1812Request &q) {
         q.distanceKm.resize(2);
         q.heightM.resize(2);
         q.clutterM.resize(2);
         q.zone.resize(2);
       },
       "too short"},
      {[](P1812Request &q) {
         for (double &d : q.distanceKm)
           d /= 100;
       },
       "shorter than"},
  };
  for (const auto &c : cases) {
    P1812Request q = Hills(10, 10);
    c.change(q);
    try {
      propagation::P1812Loss(q);
      ADD_FAILURE() << "no error for " << c.named;
    } catch (const propagation::P1812RangeError &e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
          << e.what();
    }
  }
}

// At p = 50 %, pL = 50 % over land with no clutter, on paths short enough
// that troposcatter and ducting do not count, P.1812 is free space plus
// delta-Bullington, as path computes them (planning's free space,
// DiffractionLoss at k = 4/3, i.e. Delta-N = 157/4, exact c). They part by
// the free-space constant alone: eq 8's 92.4 against path's 92.44
// (32.44 with MHz), 0.04 dB; and by eq 8's slant distance, which on the
// 1 km path, its ends 44 m apart in height, adds 0.008 dB (0.0003 dB at
// 3 km, less beyond).
TEST(P1812Agreement, MedianEqualsFreeSpacePlusDeltaBullington) {
  const double kConstantDb = 92.4 - 92.44;
  double worst = 0;
  for (const double km : {1.0, 3.0, 7.0, 15.0, 25.0, 40.0}) {
    for (const double mast : {5.0, 30.0, 150.0}) {
      P1812Request q = Hills(km, mast);
      q.deltaN = 157.0 / 4;
      const P1812Result r = propagation::P1812Loss(q);
      const std::size_t n = q.distanceKm.size();
      const double hts = q.heightM[0] + mast, hrs = q.heightM[n - 1] + mast;
      const double f = q.frequencyGHz;
      propagation::DiffractionSettings s;
      const double ld = propagation::DiffractionLoss(
                            q.distanceKm.data(), q.heightM.data(), n, hts, hrs,
                            f, base::kSpeedOfLight / (f * 1e9), 4.0 / 3, s)
                            .totalDb;
      const double path =
          planning::FreeSpacePathLossDb(km * 1000, f * 1000) + ld;
      const double apart = r.lbDb - path - kConstantDb;
      EXPECT_NEAR(apart, 0, 0.01) << km << " km, " << mast << " m masts";
      worst = std::max(worst, std::abs(apart));
    }
  }
  std::printf("P.1812 at the median against free space + delta-Bullington: "
              "apart by %.3f dB (the free-space constant) and %.2g dB more\n",
              kConstantDb, worst);
}

} // namespace
