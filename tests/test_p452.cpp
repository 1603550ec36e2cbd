// Delta-Bullington diffraction against the ITU-R P.452 validation data in
// ../shared/data/p452 (its README says what each file holds), and the two
// behaviours that hold on any path.

#include "base/Constants.h"
#include "propagation/DeltaBullington.h"
#include "propagation/Diffraction.h"

#include "ValidationTable.h"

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

const fs::path kData = LINKBUDGET_P452_DATA;

// The wavelength the published figures were made with: 0.2998/f for P.452-17
// and -18, 0.3/f for the older WP 3M examples.
double Wavelength(double constant, double frequencyGHz) {
  return constant / frequencyGHz;
}

using validation::Number;
using validation::Split;
using validation::Table;

struct Profile {
  std::vector<double> d, h, cover;
};

// A validation profile: distance (km), terrain height (m) and, in -18, the
// ground cover's height (m).
Profile ReadProfile(const fs::path &file, bool withCover) {
  const Table t(file);
  Profile p;
  for (std::size_t i = 0; i < t.Size(); ++i) {
    p.d.push_back(t.Value(i, 0));
    p.h.push_back(t.Value(i, 1));
    p.cover.push_back(withCover ? t.Value(i, 2) : 0);
  }
  return p;
}

// The worst difference seen per term, reported once per data set.
class Worst {
public:
  void See(const std::string &term, double error) {
    double &w = worst_[term];
    w = std::max(w, std::abs(error));
  }
  void Print(const char *set, std::size_t rows) const {
    std::printf("%s: %zu rows; worst |error|:", set, rows);
    for (const auto &[term, error] : worst_)
      std::printf(" %s %.2g", term.c_str(), error);
    std::printf("\n");
  }

private:
  std::map<std::string, double> worst_;
};

class P452Validation : public ::testing::Test {
protected:
  // The data is kept with the tests: a missing folder is a broken checkout,
  // never a reason to pass.
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(kData))
        << "no P.452 validation data at " << kData;
  }
};

std::vector<fs::path> ResultFiles(const std::string &edition) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(kData / edition / "results"))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

fs::path ProfileOf(const fs::path &result, const std::string &edition) {
  std::string name = result.filename().string();
  name.replace(0, std::string("test_result").size(), "test_profile");
  return kData / edition / "profiles" / name;
}

propagation::DiffractionSettings Settings(const Table &t, std::size_t row) {
  propagation::DiffractionSettings s;
  s.seaFraction = t.Value(row, "omega");
  s.polarization = t.Value(row, "pol (1-h/2-v)") == 1
                       ? propagation::Polarization::Horizontal
                       : propagation::Polarization::Vertical;
  return s;
}

// P.452-17: terminal clutter taller than an antenna cuts the path at dk from
// that end and puts the antenna at the clutter's height; the published hts,
// hrs and dtot are those of the cut path. The effective radius is
// 6371 * 157 / (157 - Delta-N).
TEST_F(P452Validation, Edition17) {
  Worst worst;
  std::size_t rows = 0;
  for (const fs::path &file : ResultFiles("p452-17")) {
    SCOPED_TRACE(file.filename().string());
    const Table t(file);
    const Profile p = ReadProfile(ProfileOf(file, "p452-17"), false);
    for (std::size_t r = 0; r < t.Size(); ++r, ++rows) {
      SCOPED_TRACE("row " + std::to_string(r + 2));
      double htg = t.Value(r, "htg (m)"), hrg = t.Value(r, "hrg (m)");
      std::size_t first = 0, last = p.d.size() - 1;
      if (t.Value(r, "ha_t (m)") > htg) {
        const double dk = t.Value(r, "dk_t (km)");
        while (first < last && p.d[first] < dk)
          ++first;
        htg = t.Value(r, "ha_t (m)");
      }
      if (t.Value(r, "ha_r (m)") > hrg) {
        const double dk = t.Value(r, "dk_r (km)");
        while (last > first && p.d[last] > p.d.back() - dk)
          --last;
        hrg = t.Value(r, "ha_r (m)");
      }
      const std::size_t n = last - first + 1;
      const double *d = p.d.data() + first, *h = p.h.data() + first;
      const double hts = h[0] + htg, hrs = h[n - 1] + hrg;
      const double f = t.Value(r, "f (GHz)");
      const double k = 157 / (157 - t.Value(r, "DN (N-units/km)"));
      const propagation::DiffractionParts parts = propagation::DiffractionLoss(
          d, h, n, hts, hrs, f, Wavelength(base::kSpeedOfLightItu / 1e9, f), k,
          Settings(t, r));
      const struct {
        const char *term;
        double ours, published;
      } terms[] = {
          {"ae", base::kEarthRadiusKm * k, t.Value(r, "ae")},
          {"dtot", d[n - 1] - d[0], t.Value(r, "dtot")},
          {"hts", hts, t.Value(r, "hts")},
          {"hrs", hrs, t.Value(r, "hrs")},
          {"hstd", parts.hstdM, t.Value(r, "hstd")},
          {"hsrd", parts.hsrdM, t.Value(r, "hsrd")},
          {"Ldsph", parts.sphericalDb, t.Value(r, "Ldsph")},
          {"Ld50", parts.totalDb, t.Value(r, "Ld50")},
      };
      for (const auto &c : terms) {
        EXPECT_NEAR(c.ours, c.published, 0.01) << c.term;
        worst.See(c.term, c.ours - c.published);
      }
    }
  }
  worst.Print("P.452-17", rows);
}

// P.452-18: the diffraction profile is terrain plus ground cover, except
// within 50 m of either end; the smooth-earth surface is the terrain's.
// The published ae carries Delta-N read from the ITU's map.
TEST_F(P452Validation, Edition18) {
  Worst worst;
  std::size_t rows = 0;
  for (const fs::path &file : ResultFiles("p452-18")) {
    SCOPED_TRACE(file.filename().string());
    const Table t(file);
    const Profile p = ReadProfile(ProfileOf(file, "p452-18"), true);
    const std::size_t n = p.d.size();
    std::vector<double> g(p.h);
    for (std::size_t i = 0; i < n; ++i)
      if (p.d[i] >= 0.05 && p.d[i] <= p.d.back() - 0.05)
        g[i] += p.cover[i];
    for (std::size_t r = 0; r < t.Size(); ++r, ++rows) {
      SCOPED_TRACE("row " + std::to_string(r + 2));
      const double hts = p.h[0] + t.Value(r, "htg (m)");
      const double hrs = p.h[n - 1] + t.Value(r, "hrg (m)");
      const double f = t.Value(r, "f (GHz)");
      const propagation::DiffractionParts parts = propagation::DiffractionLoss(
          p.d.data(), g.data(), p.h.data(), n, hts, hrs, f,
          Wavelength(base::kSpeedOfLightItu / 1e9, f),
          t.Value(r, "ae") / base::kEarthRadiusKm, Settings(t, r));
      const struct {
        const char *term;
        double ours, published;
      } terms[] = {
          {"hts", hts, t.Value(r, "hts")},
          {"hrs", hrs, t.Value(r, "hrs")},
          {"hstd", parts.hstdM, t.Value(r, "hstd")},
          {"hsrd", parts.hsrdM, t.Value(r, "hsrd")},
          {"Ldsph", parts.sphericalDb, t.Value(r, "Ldsph")},
          {"Ld50", parts.totalDb, t.Value(r, "Ld50")},
      };
      for (const auto &c : terms) {
        EXPECT_NEAR(c.ours, c.published, 0.01) << c.term;
        worst.See(c.term, c.ours - c.published);
      }
    }
  }
  worst.Print("P.452-18", rows);
}

// The older WP 3M examples: every term of the method, horizontal
// polarisation over land, ae = 8500 km.
TEST_F(P452Validation, WorkingPartyExamples) {
  const Table t(kData / "wp3m" / "cases.csv");
  Worst worst;
  for (std::size_t r = 0; r < t.Size(); ++r) {
    SCOPED_TRACE("cases.csv row " + std::to_string(r + 2));
    std::ifstream in(kData / "wp3m" / t.Text(r, "profile"));
    Profile p;
    for (double d, h; in >> d >> h;) {
      p.d.push_back(d);
      p.h.push_back(h);
    }
    ASSERT_GE(p.d.size(), 3u);
    const std::size_t n = p.d.size();
    const double f = t.Value(r, "f (GHz)");
    propagation::DiffractionSettings s;
    s.polarization = propagation::Polarization::Horizontal;
    const propagation::DiffractionParts parts = propagation::DiffractionLoss(
        p.d.data(), p.h.data(), n, p.h[0] + t.Value(r, "htg (m)"),
        p.h[n - 1] + t.Value(r, "hrg (m)"), f, Wavelength(0.3, f),
        8500.0 / base::kEarthRadiusKm, s);
    const struct {
      const char *term;
      double ours, published;
    } terms[] = {
        {"Lbulla", parts.bullingtonDb, t.Value(r, "Lbulla")},
        {"Lbulls", parts.smoothBullingtonDb, t.Value(r, "Lbulls")},
        {"Ldsph", parts.sphericalDb, t.Value(r, "Ldsph")},
        {"Ld", parts.totalDb, t.Value(r, "Ld")},
    };
    for (const auto &c : terms) {
      EXPECT_NEAR(c.ours, c.published, 0.01) << c.term;
      worst.See(c.term, c.ours - c.published);
    }
  }
  worst.Print("WP 3M", t.Size());
}

// A sample every km over a sea-level earth, 10 m masts, 2 GHz, k = 4/3.
struct SmoothPath {
  std::vector<double> d, h;
  explicit SmoothPath(double km, double groundM = 0) {
    for (int i = 0; i <= int(km); ++i) {
      d.push_back(i);
      h.push_back(groundM);
    }
  }
  propagation::DiffractionParts
  Loss(double mastM, propagation::DiffractionModel model) const {
    propagation::DiffractionSettings s;
    s.model = model;
    const double f = 2;
    return propagation::DiffractionLoss(
        d.data(), h.data(), d.size(), h.front() + mastM, h.back() + mastM, f,
        base::kSpeedOfLight / 1e9 / f, 4.0 / 3, s);
  }
};

// Beyond the horizon over a smooth earth the smooth path is the path itself
// (Lbulls = Lbulla), so the method's loss is the spherical-earth term, which
// exceeds Bullington's; plain Bullington is left as it was.
TEST(DeltaBullington, SmoothEarthBeyondTheHorizonTakesTheSphericalTerm) {
  const SmoothPath smooth(100);
  const propagation::DiffractionParts plain =
      smooth.Loss(10, propagation::DiffractionModel::Bullington);
  const propagation::DiffractionParts delta =
      smooth.Loss(10, propagation::DiffractionModel::DeltaBullington);
  EXPECT_EQ(plain.totalDb, plain.bullingtonDb);
  EXPECT_EQ(plain.sphericalDb, 0);
  EXPECT_EQ(delta.bullingtonDb, plain.bullingtonDb);
  EXPECT_EQ(delta.hstdM, 0);
  EXPECT_EQ(delta.hsrdM, 0);
  EXPECT_EQ(delta.smoothBullingtonDb, delta.bullingtonDb);
  EXPECT_GT(delta.sphericalDb, delta.bullingtonDb + 10);
  EXPECT_NEAR(delta.totalDb, delta.sphericalDb, 1e-9);
}

// Masts well above the ground on a short path: no knife edge, and the smooth
// earth clears the needed height, in either model.
TEST(DeltaBullington, AmpleClearanceCostsNothing) {
  const struct {
    double km, groundM, mastM;
    const char *why;
  } cases[] = {
      {5, 0, 60, "sea level"},
      {20, 800, 150, "a plateau: the smooth earth follows the ground"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    const SmoothPath smooth(c.km, c.groundM);
    for (const auto model : {propagation::DiffractionModel::Bullington,
                             propagation::DiffractionModel::DeltaBullington}) {
      const propagation::DiffractionParts parts = smooth.Loss(c.mastM, model);
      EXPECT_EQ(parts.totalDb, 0);
      EXPECT_EQ(parts.sphericalDb, 0);
    }
  }
}

} // namespace
