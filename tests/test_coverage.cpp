// Coverage maps against the path they stand for: the incremental radial
// profile against a scan of the whole profile, maps over a smooth earth and
// over DEMs this suite writes with GDAL against path::ComputePath.

#include "DemFiles.h"
#include "base/Constants.h"
#include "base/Error.h"
#include "coverage/Coverage.h"
#include "coverage/output/GeoTiff.h"
#include "coverage/MapGrid.h"
#include "coverage/output/Merge.h"
#include "coverage/P1812Radial.h"
#include "coverage/Radial.h"
#include "coverage/Sites.h"
#include "path/Model.h"
#include "path/Path.h"
#include "propagation/DeltaBullington.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <vector>

namespace {

// The worst clearance ratio of a profile by path's definition, sample by
// sample.
double WorstRatio(const std::vector<double> &dM, const std::vector<double> &h,
                  double txTop, double rxTop, double wavelength, double k) {
  const double total = dM.back();
  double worst = HUGE_VAL;
  for (std::size_t i = 1; i + 1 < dM.size(); ++i) {
    const double d1 = dM[i], d2 = total - d1;
    const double los = txTop + (rxTop - txTop) * d1 / total;
    const double bulge = d1 * d2 / (2 * (k * base::kEarthRadiusM));
    worst = std::min(worst, (los - (h[i] + bulge)) /
                                std::sqrt(wavelength * d1 * d2 / total));
  }
  return worst;
}

// Every receiver point of random profiles, against the scan of the whole
// profile to it: rough and smooth ground, both models, antennas low and
// high, the receiver anywhere in the step after the last sample.
TEST(RadialProfile, EqualsScanOfWholeProfile) {
  struct Case {
    const char *ground;
    double roughness, slope, txHeight, rxHeight;
    propagation::DiffractionModel model;
  };
  const Case cases[] = {
      {"rough hills", 40, 0.002, 30, 2,
       propagation::DiffractionModel::DeltaBullington},
      {"rough hills, plain model", 40, 0.002, 30, 2,
       propagation::DiffractionModel::Bullington},
      {"gentle, high masts", 3, -0.001, 150, 40,
       propagation::DiffractionModel::DeltaBullington},
      {"flat sea", 0, 0, 20, 2, propagation::DiffractionModel::DeltaBullington},
      {"valley floor, low masts", 15, 0.0, 0.5, 1,
       propagation::DiffractionModel::DeltaBullington},
  };
  std::mt19937_64 random(7);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ground);
    coverage::SiteRadials link;
    link.stepM = 30;
    link.groundTxM = 120;
    link.txTopM = link.groundTxM + c.txHeight;
    link.rxHeightM = c.rxHeight;
    link.kFactor = 4.0 / 3;
    link.frequencyGHz = 0.868;
    link.wavelengthM = base::kSpeedOfLight / 868e6;
    link.settings.model = c.model;
    // Fed every sample; fed all but the last one or four, the rest given
    // as a tail; fed none, all of them given.
    coverage::RadialProfile radial, lagOne, lagFour, none;
    for (coverage::RadialProfile *r : {&radial, &lagOne, &lagFour, &none})
      r->Reset(link);

    std::normal_distribution<double> bump(0, 1);
    std::uniform_real_distribution<double> fraction(0.001, 1);
    std::vector<double> dM{0}, h{link.groundTxM};
    double level = link.groundTxM, trend = 0;
    for (int i = 1; i <= 1500; ++i) {
      trend = 0.9 * trend + 0.1 * bump(random);
      level += c.roughness * 0.2 * trend + c.slope * link.stepM;
      const double ground = c.roughness > 0 ? level : link.groundTxM;
      radial.Add(ground);
      dM.push_back(i * link.stepM);
      h.push_back(ground);
      if (i > 1)
        lagOne.Add(h[std::size_t(i) - 1]);
      if (i > 4)
        lagFour.Add(h[std::size_t(i) - 4]);
      if (i % 7 != 0 && i > 20)
        continue;
      // The receiver in the step after sample i.
      const double total = (i + fraction(random)) * link.stepM;
      const double groundRx = ground + c.roughness * bump(random);
      const coverage::Obstruction f = radial.Evaluate(total, groundRx);
      const coverage::Obstruction one =
          lagOne.Evaluate(total, groundRx, &h.back(), 1);
      const coverage::Obstruction four =
          i >= 4 ? lagFour.Evaluate(total, groundRx, &h.back() - 3, 4) : f;
      const coverage::Obstruction all =
          i <= 20 ? none.Evaluate(total, groundRx, &h[1], h.size() - 1) : f;

      std::vector<double> km(dM.size() + 1), heights(h);
      for (std::size_t j = 0; j < dM.size(); ++j)
        km[j] = dM[j] / 1000;
      km.back() = total / 1000;
      heights.push_back(groundRx);
      const double rxTop = groundRx + c.rxHeight;
      const propagation::DiffractionParts scan = propagation::DiffractionLoss(
          km.data(), heights.data(), km.size(), link.txTopM, rxTop,
          link.frequencyGHz, link.wavelengthM, link.kFactor, link.settings);
      std::vector<double> metres(dM);
      metres.push_back(total);
      ASSERT_NEAR(f.diffractionDb, scan.totalDb, 1e-9) << "sample " << i;
      for (const coverage::Obstruction *tailed : {&one, &four, &all}) {
        ASSERT_EQ(tailed->diffractionDb, f.diffractionDb) << "sample " << i;
        ASSERT_EQ(tailed->worstClearanceRatio, f.worstClearanceRatio);
      }
      ASSERT_NEAR(f.worstClearanceRatio,
                  WorstRatio(metres, heights, link.txTopM, rxTop,
                             link.wavelengthM, link.kFactor),
                  1e-9)
          << "sample " << i;
    }
  }
}

// A mast on a smooth earth: 30 m high, its horizon to a 2 m receiver at
// 4.12 (sqrt 30 + sqrt 2) = 28.4 km, so the map holds clear paths, grazing
// ones and ones beyond the horizon. The site sits on the centre of a
// column of cells, which mirrors the map east to west.
coverage::Request SmoothEarth() {
  coverage::Request q;
  coverage::Site site;
  site.id = "mast";
  site.position = {45.0 + 7.0 / 3600, 7.0 + 15.0 / 3600};
  site.txHeightM = 30;
  site.budget = {30, -100, 868, 0, 2, 2};
  q.sites = {site};
  q.radiusKm = 40;
  q.resolution = 30;
  return q;
}

struct Column {
  int column, row;
};

// The cell a point falls in.
Column CellOf(const coverage::Grid &grid, double x, double y) {
  return {static_cast<int>(
              std::floor((x - grid.geoTransform[0]) / grid.geoTransform[1])),
          static_cast<int>(
              std::floor((y - grid.geoTransform[3]) / grid.geoTransform[5]))};
}

// path::ComputePath from the site to a cell's centre, by the map's step.
path::Result PathToCell(const coverage::Request &q, const coverage::Grid &grid,
                        int column, int row, path::Terrain &terrain,
                        double stepM) {
  path::Request p;
  const coverage::Site &site = q.sites.front();
  p.from = site.position;
  p.to = {grid.geoTransform[3] + (row + 0.5) * grid.geoTransform[5],
          grid.geoTransform[0] + (column + 0.5) * grid.geoTransform[1]};
  p.txHeightM = site.txHeightM;
  p.rxHeightM = q.rxHeightM;
  p.kFactor = q.kFactor;
  p.budget = site.budget;
  p.diffraction = q.diffraction;
  p.stepM = stepM;
  return path::ComputePath(p, terrain);
}

float At(const std::vector<float> &band, const coverage::Grid &grid, int column,
         int row) {
  return band[std::size_t(row) * std::size_t(grid.width) + std::size_t(column)];
}

// Every cell against path to its centre, by both models; the map mirrors
// east to west; the cells of a run of path's on the way out along a row.
TEST(SmoothEarthMap, IsPathInEveryCell) {
  for (const propagation::DiffractionModel model :
       {propagation::DiffractionModel::DeltaBullington,
        propagation::DiffractionModel::Bullington}) {
    coverage::Request q = SmoothEarth();
    q.diffraction.model = model;
    const coverage::Map fast = coverage::Compute(q);
    q.exact = true;
    const coverage::Map exact = coverage::Compute(q);
    const coverage::Grid &grid = fast.grid;
    ASSERT_EQ(fast.receivedDbm.size(), exact.receivedDbm.size());
    std::size_t cells = 0, beyond = 0;
    double worst = 0, worstRatio = 0;
    for (std::size_t i = 0; i < grid.Cells(); ++i) {
      ASSERT_EQ(fast.receivedDbm[i] == coverage::kNoData,
                exact.receivedDbm[i] == coverage::kNoData)
          << "cell " << i;
      if (fast.receivedDbm[i] == coverage::kNoData)
        continue;
      ++cells;
      beyond += fast.clearanceRatio[i] < 0;
      worst = std::max(
          worst, double(std::abs(fast.receivedDbm[i] - exact.receivedDbm[i])));
      worstRatio = std::max(
          worstRatio,
          double(std::abs(fast.clearanceRatio[i] - exact.clearanceRatio[i])));
    }
    EXPECT_LE(worst, 0.001);
    EXPECT_LE(worstRatio, 1e-4);
    EXPECT_GT(beyond, cells / 4) << "the map should reach past the horizon";
    EXPECT_GT(cells, 8000u); // a 40 km disc of 30" cells

    const Column site =
        CellOf(grid, q.sites[0].position.lon, q.sites[0].position.lat);
    for (int row = 0; row < grid.height; ++row)
      for (int d = 1; site.column - d >= 0 && site.column + d < grid.width; ++d)
        ASSERT_NEAR(At(fast.receivedDbm, grid, site.column - d, row),
                    At(fast.receivedDbm, grid, site.column + d, row), 0.01)
            << "row " << row << ", " << d << " cells from the site";
  }
}

// The map is path's to the cell centre, with the grid's cell as the step.
TEST(SmoothEarthMap, SampledCellsArePath) {
  const coverage::Request q = SmoothEarth();
  const coverage::Map map = coverage::Compute(q);
  path::Terrain terrain;
  const coverage::MapGrid grid(q, terrain);
  const double step = grid.StepMetres(q.sites[0].position);
  std::mt19937 random(3);
  int checked = 0;
  while (checked < 200) {
    const int column = int(random() % unsigned(map.grid.width));
    const int row = int(random() % unsigned(map.grid.height));
    const float level = At(map.receivedDbm, map.grid, column, row);
    if (level == coverage::kNoData)
      continue;
    ++checked;
    const path::Result r = PathToCell(q, map.grid, column, row, terrain, step);
    ASSERT_NEAR(level, r.receivedDbm, 0.001) << column << "," << row;
    ASSERT_NEAR(At(map.clearanceRatio, map.grid, column, row),
                r.worstClearanceRatio, 1e-4);
  }
}

constexpr double kArcsec = 1.0 / 3600;

// Fractal ground: value noise over octaves of 2 to 64 pixels, amplitude
// growing as the wavelength^0.8, as hills and valleys do.
double Fractal(double x, double y, double pixel) {
  const auto lattice = [](long i, long j, int octave) {
    std::uint64_t h = std::uint64_t(i) * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t(j) * 0xC2B2AE3D27D4EB4Full ^
                      std::uint64_t(octave) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h % 20001) / 10000 - 1;
  };
  double z = 300;
  for (int octave = 1; octave <= 6; ++octave) {
    const double c = std::ldexp(1.0, octave) * pixel;
    const double fx = x / c, fy = y / c;
    const long i = long(std::floor(fx)), j = long(std::floor(fy));
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(fx - double(i)), ty = smooth(fy - double(j));
    const double top =
        lattice(i, j, octave) * (1 - tx) + lattice(i + 1, j, octave) * tx;
    const double bottom = lattice(i, j + 1, octave) * (1 - tx) +
                          lattice(i + 1, j + 1, octave) * tx;
    z += 3.8 * std::pow(std::ldexp(1.0, octave), 0.8) *
         (top * (1 - ty) + bottom * ty);
  }
  return z;
}

class CoverageDemTest : public ::testing::Test {
protected:
  TempDir dir;
};

// A ridge 150 m high runs north to south 3.3 km east of the mast: every
// cell in its shadow loses what path says, and a good deal.
TEST_F(CoverageDemTest, ShadowOfARidgeIsPath) {
  const std::string dem = dir / "ridge.tif";
  const DemGrid grid = {4326, -0.08, 0.08, 0.0005, 320, 320};
  WriteDem(dem, "GTiff", grid, [](double x, double) {
    const double across = (x - 0.03) / 0.0008;
    return 100 + 150 * std::exp(-across * across);
  });
  coverage::Request q;
  q.sites = {{"mast", {0.0001, 0.0002}, 20, {30, -100, 868, 0, 2, 2}}};
  q.dems = {dem};
  q.radiusKm = 8;
  const coverage::Map map = coverage::Compute(q);
  path::Terrain terrain(q.dems);
  const double step =
      coverage::MapGrid(q, terrain).StepMetres(q.sites[0].position);
  int checked = 0;
  double worst = 0, leastLoss = HUGE_VAL;
  for (int row = 0; row < map.grid.height; row += 7)
    for (int column = 0; column < map.grid.width; column += 3) {
      const double lon =
          map.grid.geoTransform[0] + (column + 0.5) * map.grid.geoTransform[1];
      const float level = At(map.receivedDbm, map.grid, column, row);
      if (lon < 0.04 || level == coverage::kNoData)
        continue;
      const path::Result r =
          PathToCell(q, map.grid, column, row, terrain, step);
      ++checked;
      worst = std::max(worst, std::abs(level - r.receivedDbm));
      leastLoss = std::min(leastLoss, r.diffractionDb);
    }
  EXPECT_GT(checked, 300);
  EXPECT_GT(leastLoss, 10) << "every cell checked is in the shadow";
  // The radial crosses the crest a little away from the path; both sample
  // the same ridge, within a few centimetres of height.
  EXPECT_LE(worst, 0.3);
  std::printf("ridge shadow, %d cells: at most %.3f dB from path\n", checked,
              worst);
}

// Path with its defaults (no --step) from the site to a cell's centre is
// the exact map's cell: one step rule for both. A cell beside a void pixel
// has the height its valid pixels give in both; a cell on the void has
// none in either.
TEST_F(CoverageDemTest, ExactCellIsPathWithItsDefaults) {
  const std::string dem = dir / "ridge_void.tif";
  const DemGrid grid = {4326, -0.02, 0.02, kArcsec, 144, 144};
  // The void: the pixel 2 east, 1 north of the one the site is on.
  const double voidX = 0.0001 + 2 * kArcsec, voidY = 0.0002 + kArcsec;
  const auto onVoid = [&](double x, double y) {
    return std::abs(x - voidX) < kArcsec / 2 &&
           std::abs(y - voidY) < kArcsec / 2;
  };
  WriteDem(
      dem, "GTiff", grid,
      [&](double x, double y) {
        const double across = (x - 0.006) / 0.0008;
        return onVoid(x, y) ? -32768.0 : 100 + 150 * std::exp(-across * across);
      },
      GDT_Float32, -32768.0);
  coverage::Request q;
  q.sites = {{"mast",
              {0.0002 + kArcsec / 4, 0.0001 + kArcsec / 4},
              20,
              {30, -100, 868, 0, 2, 2}}};
  q.dems = {dem};
  q.radiusKm = 1.2;
  q.exact = true;
  const coverage::Map map = coverage::Compute(q);
  path::Terrain terrain(q.dems);
  const Column site =
      CellOf(map.grid, q.sites[0].position.lon, q.sites[0].position.lat);
  const Column hole = CellOf(map.grid, voidX, voidY);
  const struct {
    const char *why;
    Column cell;
  } cases[] = {
      {"in the ridge's shadow", {site.column + 30, site.row + 5}},
      {"before the ridge", {site.column + 12, site.row - 20}},
      {"west, clear", {site.column - 35, site.row + 9}},
      {"the next cell, within a step", {site.column + 1, site.row}},
      {"beside the void", {hole.column + 1, hole.row}},
      {"beside the void, north", {hole.column, hole.row - 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    const float level =
        At(map.receivedDbm, map.grid, c.cell.column, c.cell.row);
    ASSERT_NE(level, coverage::kNoData);
    const path::Result r =
        PathToCell(q, map.grid, c.cell.column, c.cell.row, terrain, 0);
    EXPECT_NEAR(level, r.receivedDbm, 1e-4);
    EXPECT_NEAR(At(map.clearanceRatio, map.grid, c.cell.column, c.cell.row),
                r.worstClearanceRatio, 1e-5);
  }
  EXPECT_EQ(At(map.receivedDbm, map.grid, hole.column, hole.row),
            coverage::kNoData);
  EXPECT_THROW(PathToCell(q, map.grid, hole.column, hole.row, terrain, 0),
               base::Error);
  // The fast map has a value in the same cells.
  q.exact = false;
  const coverage::Map fast = coverage::Compute(q);
  for (std::size_t i = 0; i < map.grid.Cells(); ++i)
    ASSERT_EQ(fast.receivedDbm[i] == coverage::kNoData,
              map.receivedDbm[i] == coverage::kNoData)
        << "cell " << i;
}

// Rough ground: the radial map against path for every cell, by the share
// of cells within 1 and 3 dB; and the same bytes from 1 thread and 2.
TEST_F(CoverageDemTest, RoughGroundIsCloseToPathAndThreadsAgree) {
  const std::string dem = dir / "rough.tif";
  const DemGrid grid = {4326, -0.04, 0.04, kArcsec, 288, 288};
  WriteDem(
      dem, "GTiff", grid,
      [](double x, double y) { return Fractal(x, y, kArcsec); }, GDT_Int16);
  coverage::Request q;
  q.sites = {{"mast", {0.00013, 0.00021}, 25, {30, -100, 868, 0, 2, 2}}};
  q.dems = {dem};
  q.radiusKm = 3.5;
  q.threads = 2;
  const coverage::Map fast = coverage::Compute(q);
  q.threads = 1;
  std::vector<double> shares;
  const coverage::Map single =
      coverage::Compute(q, [&](double share) { shares.push_back(share); });
  ASSERT_GT(shares.size(), 10u);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_GE(shares.front(), 0);
  EXPECT_EQ(shares.back(), 1);
  for (const auto &[a, b] :
       {std::pair(&fast.receivedDbm, &single.receivedDbm),
        std::pair(&fast.clearanceRatio, &single.clearanceRatio)})
    ASSERT_EQ(std::memcmp(a->data(), b->data(), a->size() * sizeof(float)), 0);
  q.exact = true;
  q.threads = 2;
  const coverage::Map exact = coverage::Compute(q);

  std::vector<double> error;
  for (std::size_t i = 0; i < fast.receivedDbm.size(); ++i) {
    ASSERT_EQ(fast.receivedDbm[i] == coverage::kNoData,
              exact.receivedDbm[i] == coverage::kNoData);
    if (fast.receivedDbm[i] != coverage::kNoData)
      error.push_back(std::abs(fast.receivedDbm[i] - exact.receivedDbm[i]));
  }
  ASSERT_GT(error.size(), 30000u);
  std::sort(error.begin(), error.end());
  const auto share = [&](double db) {
    return double(std::upper_bound(error.begin(), error.end(), db) -
                  error.begin()) /
           double(error.size());
  };
  const auto percentile = [&](double p) {
    return error[std::size_t(p / 100 * double(error.size() - 1))];
  };
  EXPECT_GE(share(1), 0.95);
  EXPECT_GE(share(3), 0.99);
  std::printf("radial against exact over %zu cells: %.2f %% within 1 dB, "
              "%.2f %% within 3 dB; 50/95/99 %%: %.3f, %.3f, %.3f dB, "
              "max %.2f dB\n",
              error.size(), 100 * share(1), 100 * share(3), percentile(50),
              percentile(95), percentile(99), error.back());
}

// Cells' errors of one map against another, sorted; both must have a value
// in the same cells.
std::vector<double> Errors(const coverage::Map &a, const coverage::Map &b) {
  std::vector<double> error;
  for (std::size_t i = 0; i < a.receivedDbm.size(); ++i) {
    EXPECT_EQ(a.receivedDbm[i] == coverage::kNoData,
              b.receivedDbm[i] == coverage::kNoData)
        << "cell " << i;
    if (a.receivedDbm[i] != coverage::kNoData &&
        b.receivedDbm[i] != coverage::kNoData)
      error.push_back(std::abs(a.receivedDbm[i] - b.receivedDbm[i]));
  }
  std::sort(error.begin(), error.end());
  return error;
}

// P.1812 along radials against path for every cell: cell for cell over a
// smooth earth, by the shares within 1 and 3 dB over rough ground; at the
// median and where troposcatter, ducting and the location term count;
// inland and at sea. Threads give the same bytes.
TEST_F(CoverageDemTest, P1812RadialIsPath) {
  const std::string dem = dir / "rough1812.tif";
  WriteDem(
      dem, "GTiff", {4326, -0.04, 0.04, kArcsec, 288, 288},
      [](double x, double y) { return Fractal(x, y, kArcsec); }, GDT_Int16);
  using propagation::RadioZone;
  const struct {
    const char *why;
    bool rough;
    double p, pL;
    RadioZone zone;
  } cases[] = {
      {"smooth, median", false, 50, 50, RadioZone::Inland},
      {"smooth, ducting at 1 %, 90 % of locations", false, 1, 90,
       RadioZone::Inland},
      {"smooth, at sea, 10 %", false, 10, 50, RadioZone::Sea},
      {"smooth, coastal, 5 %, 10 % of locations", false, 5, 10,
       RadioZone::CoastalLand},
      {"rough, median", true, 50, 50, RadioZone::Inland},
      {"rough, 1 %, 95 % of locations", true, 1, 95, RadioZone::Inland},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    coverage::Request q = SmoothEarth();
    if (c.rough) {
      q.sites[0].position = {0.00013, 0.00021};
      q.dems = {dem};
      q.radiusKm = 2.5;
      q.resolution = 0;
    }
    q.model = path::Model::P1812;
    q.p1812.timePercent = c.p;
    q.p1812.locationPercent = c.pL;
    q.p1812.zone = c.zone;
    q.threads = 2;
    const coverage::Map fast = coverage::Compute(q);
    q.threads = 1;
    const coverage::Map single = coverage::Compute(q);
    ASSERT_EQ(fast.receivedDbm, single.receivedDbm);
    ASSERT_EQ(fast.clearanceRatio, single.clearanceRatio);
    q.exact = true;
    q.threads = 2;
    const coverage::Map exact = coverage::Compute(q);
    const std::vector<double> error = Errors(fast, exact);
    ASSERT_GT(error.size(), 5000u);
    const auto share = [&](double db) {
      return double(std::upper_bound(error.begin(), error.end(), db) -
                    error.begin()) /
             double(error.size());
    };
    if (c.rough) {
      EXPECT_GE(share(1), 0.95);
      EXPECT_GE(share(3), 0.99);
    } else {
      EXPECT_LE(error.back(), 0.01);
    }
    std::printf("P.1812 %s, radial against exact over %zu cells: %.2f %% "
                "within 1 dB, %.2f %% within 3 dB, max %.3f dB\n",
                c.why, error.size(), 100 * share(1), 100 * share(3),
                error.back());
  }
}

// The share of locations: 50 where the median is the sensitivity, all or
// none without spread, the normal distribution's quantiles between.
TEST(LocationsCovered, FromMedianAndSigma) {
  const struct {
    const char *why;
    double median, sensitivity, sigma, percent;
  } cases[] = {
      {"median at the sensitivity", -90, -90, 5.5, 50},
      {"median at the sensitivity, no spread", -90, -90, 0, 50},
      {"above, no spread", -89, -90, 0, 100},
      {"below, no spread", -91, -90, 0, 0},
      {"one z(0.9) sigma above", -90 + 1.2815515655446004 * 5.5, -90, 5.5, 90},
      {"one z(0.9) sigma below", -90 - 1.2815515655446004 * 5.5, -90, 5.5, 10},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(
        coverage::LocationsCoveredPercent(c.median, c.sensitivity, c.sigma),
        c.percent, 1e-9)
        << c.why;
}

// A P.1812 network: the locations band goes with the best server through
// the shards' merge and the GeoTIFF; a cell covered at the asked share of
// locations has its level at that share at or above the sensitivity.
TEST_F(CoverageDemTest, P1812LocationsMergeAndAgreeWithTheLevel) {
  coverage::Request q;
  const path::Budget budget{30, -95, 600, 0, 2, 2};
  q.sites = {{"a", {45.00, 7.00}, 30, budget},
             {"b", {45.03, 7.04}, 20, budget},
             {"c", {44.98, 7.06}, 40, budget}};
  q.serverBands = true;
  q.radiusKm = 12;
  q.resolution = 15;
  q.model = path::Model::P1812;
  q.p1812.locationPercent = 90;
  const coverage::Map whole = coverage::Compute(q);
  ASSERT_EQ(whole.locationsCoveredPercent.size(), whole.grid.Cells());
  std::vector<std::string> parts;
  for (int k = 0; k < 2; ++k) {
    q.shard = {k, 2};
    parts.push_back(dir / ("p1812part" + std::to_string(k) + ".tif"));
    coverage::WriteGeoTiff(coverage::Compute(q), parts.back());
  }
  const coverage::Map merged = coverage::MergePartials(parts);
  EXPECT_EQ(merged.locationsCoveredPercent, whole.locationsCoveredPercent);
  EXPECT_EQ(merged.receivedDbm, whole.receivedDbm);
  const std::string file = dir / "p1812whole.tif";
  coverage::WriteGeoTiff(whole, file);
  EXPECT_EQ(coverage::ReadGeoTiff(file).locationsCoveredPercent,
            whole.locationsCoveredPercent);

  std::size_t covered = 0, not_covered = 0;
  for (std::size_t i = 0; i < whole.grid.Cells(); ++i) {
    const float share = whole.locationsCoveredPercent[i];
    ASSERT_EQ(share == coverage::kNoData,
              whole.receivedDbm[i] == coverage::kNoData);
    if (share == coverage::kNoData)
      continue;
    ASSERT_GE(share, 0);
    ASSERT_LE(share, 100);
    // The location term's quantile is the Recommendation's approximation.
    if (share >= 90.01) {
      ++covered;
      ASSERT_GE(whole.receivedDbm[i], -95 - 1e-3) << "cell " << i;
    } else if (share <= 89.99) {
      ++not_covered;
    }
  }
  EXPECT_GT(covered, 100u);
  EXPECT_GT(not_covered, 100u);
  const coverage::Map view = coverage::LocationsView(whole);
  EXPECT_EQ(view.sensitivityDbm, 90);
  EXPECT_EQ(view.receivedDbm, whole.locationsCoveredPercent);
}

// The grid is the first DEM's: its CRS and its lattice of pixels, a
// resolution resampling it from the same corner (arc-seconds on a
// geographic DEM, metres on a projected one). On level ground every cell
// is path's, through the DEM's CRS as well, and a hole in the DEM leaves
// its cells and the cells behind it without a value.
TEST_F(CoverageDemTest, GridIsTheDemsOwn) {
  // Around the mast at 45.0003 N 7.0004 E, (342402, 4984929) in UTM 32N.
  const DemGrid geographic = {4326, 6.975, 45.025, kArcsec, 180, 180};
  const DemGrid utm = {32632, 340300, 4987030, 30, 140, 140};
  const auto plane = [](double, double) { return 250.0; };
  const std::string hole = dir / "hole.tif";
  // Pixels 90 to 100 across, 30 to 40 down have no height: 1.3 km
  // north-east of the mast.
  WriteDem(
      hole, "GTiff", utm,
      [&](double x, double y) {
        const double i = (x - utm.originX) / 30, j = (utm.originY - y) / 30;
        return i > 90 && i < 100 && j > 30 && j < 40 ? -32768.0 : 250.0;
      },
      GDT_Int16, -32768.0);
  const struct {
    const char *why;
    DemGrid dem;
    double resolution, cell; // in the DEM's units
  } cases[] = {
      {"geographic, its pixel", geographic, 0, kArcsec},
      {"geographic, 2 arc-seconds", geographic, 2, 2 * kArcsec},
      {"projected, its pixel", utm, 0, 30},
      {"projected, 45 m", utm, 45, 45},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    const std::string dem = dir / "plane.tif";
    WriteDem(dem, "GTiff", c.dem, plane);
    coverage::Request q;
    // Near 45 N 7 E, in both DEMs.
    q.sites = {{"mast", {45.0003, 7.0004}, 15, {30, -100, 868, 0, 2, 2}}};
    q.dems = {dem};
    q.resolution = c.resolution;
    q.radiusKm = 1.5;
    const coverage::Map fast = coverage::Compute(q);
    const coverage::Grid &g = fast.grid;
    OGRSpatialReference crs, expected;
    crs.importFromWkt(g.crsWkt.c_str());
    expected.importFromEPSG(c.dem.epsg);
    EXPECT_TRUE(crs.IsSame(&expected));
    EXPECT_NEAR(g.geoTransform[1], c.cell, 1e-12 * c.cell);
    EXPECT_NEAR(g.geoTransform[5], -c.cell, 1e-12 * c.cell);
    const double across = (g.geoTransform[0] - c.dem.originX) / c.cell;
    const double down = (c.dem.originY - g.geoTransform[3]) / c.cell;
    EXPECT_NEAR(across, std::round(across), 1e-6);
    EXPECT_NEAR(down, std::round(down), 1e-6);
    q.exact = true;
    const coverage::Map exact = coverage::Compute(q);
    ASSERT_EQ(fast.receivedDbm.size(), exact.receivedDbm.size());
    double worst = 0;
    for (std::size_t i = 0; i < g.Cells(); ++i) {
      ASSERT_EQ(fast.receivedDbm[i] == coverage::kNoData,
                exact.receivedDbm[i] == coverage::kNoData);
      if (fast.receivedDbm[i] != coverage::kNoData)
        worst = std::max(worst, double(std::abs(fast.receivedDbm[i] -
                                                exact.receivedDbm[i])));
    }
    EXPECT_LE(worst, 0.01);
  }

  coverage::Request q;
  q.sites = {{"mast", {45.0003, 7.0004}, 15, {30, -100, 868, 0, 2, 2}}};
  q.dems = {hole};
  q.radiusKm = 1.9;
  const coverage::Map map = coverage::Compute(q);
  // The hole's middle, a cell beyond it from the site, and one as far the
  // other way.
  const auto level = [&](double i, double j) {
    const Column cell =
        CellOf(map.grid, utm.originX + i * 30, utm.originY - j * 30);
    return At(map.receivedDbm, map.grid, cell.column, cell.row);
  };
  const double siteI = (342401.708 - utm.originX) / 30;
  const double siteJ = (utm.originY - 4984928.719) / 30;
  EXPECT_EQ(level(95, 35), coverage::kNoData);
  const double di = 95 - siteI, dj = 35 - siteJ;
  EXPECT_EQ(level(siteI + 1.4 * di, siteJ + 1.4 * dj), coverage::kNoData);
  EXPECT_NE(level(siteI - di, siteJ - dj), coverage::kNoData);
  ASSERT_EQ(map.notes.size(), 1u);
  EXPECT_NE(map.notes[0].find("cells within the radius"), std::string::npos)
      << map.notes[0];

  // The same hole in an Int16 DEM that declares no nodata: -32768 is
  // SRTM's void all the same, and the run says so.
  const std::string undeclared = dir / "undeclared.tif";
  WriteDem(
      undeclared, "GTiff", utm,
      [&](double x, double y) {
        const double i = (x - utm.originX) / 30, j = (utm.originY - y) / 30;
        return i > 90 && i < 100 && j > 30 && j < 40 ? -32768.0 : 250.0;
      },
      GDT_Int16);
  q.dems = {undeclared};
  const coverage::Map same = coverage::Compute(q);
  EXPECT_EQ(same.receivedDbm, map.receivedDbm);
  ASSERT_EQ(same.notes.size(), 2u);
  EXPECT_EQ(same.notes[0], undeclared +
                               ": an Int16 DEM without a nodata value: "
                               "-32768 taken as a void (no height)");
}

// Three sites, shards of two: each shard computes its sites on the whole
// run's grid, and their merge is the whole run.
TEST_F(CoverageDemTest, ShardsMergeIntoTheWholeRun) {
  coverage::Request q;
  // Sensitive enough that all three reach the cells between them, not
  // the cells only one of them reaches from afar.
  const path::Budget budget{30, -68, 868, 0, 2, 2};
  q.sites = {{"a", {45.00, 7.00}, 30, budget},
             {"b", {45.02, 7.03}, 20, budget},
             {"c", {44.99, 7.05}, 40, budget}};
  q.serverBands = true;
  q.radiusKm = 4;
  q.resolution = 10;
  const coverage::Map whole = coverage::Compute(q);
  std::vector<std::string> parts;
  for (int k = 0; k < 2; ++k) {
    q.shard = {k, 2};
    const coverage::Map part = coverage::Compute(q);
    EXPECT_EQ(part.grid.geoTransform, whole.grid.geoTransform);
    EXPECT_EQ(part.grid.width, whole.grid.width);
    // Shard 0 has the first and the third site, shard 1 the second.
    for (const float server : part.bestServer) {
      if (server != coverage::kNoData) {
        ASSERT_EQ(int(server) % 2, k == 0 ? 1 : 0);
      }
    }
    parts.push_back(dir / ("part" + std::to_string(k) + ".tif"));
    coverage::WriteGeoTiff(part, parts.back());
  }
  const coverage::Map merged = coverage::MergePartials(parts);
  auto sorted = whole.metadata;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(merged.metadata, sorted);
  for (const auto &[a, b] :
       {std::pair(&merged.receivedDbm, &whole.receivedDbm),
        std::pair(&merged.clearanceRatio, &whole.clearanceRatio),
        std::pair(&merged.bestServer, &whole.bestServer),
        std::pair(&merged.servers, &whole.servers)})
    ASSERT_EQ(*a, *b);
  // Where all three reach, the count is 3 and the best is the strongest.
  const auto most =
      std::max_element(whole.servers.begin(), whole.servers.end());
  EXPECT_EQ(*most, 3.0f);
  // No best server where no site reaches its sensitivity.
  std::size_t unserved = 0;
  for (std::size_t i = 0; i < whole.servers.size(); ++i) {
    unserved += whole.servers[i] == 0;
    ASSERT_EQ(whole.bestServer[i] == coverage::kNoData,
              whole.servers[i] == 0 || whole.servers[i] == coverage::kNoData)
        << "cell " << i;
  }
  EXPECT_GT(unserved, 0u);
}

// Sites files: the table of bad ones, each naming its line.
TEST(SitesFile, BadFilesNameTheLine) {
  const struct {
    const char *why;
    std::string text, message;
  } cases[] = {
      {"no lon column", "id,lat\na,1\n",
       "sites.csv: line 1: the header has no column lon"},
      {"a name twice", "id,lat,lon,LAT\n",
       "line 1: the header names lat twice"},
      {"not a number", "id,lat,lon\na,1,2\nb,x,2\n",
       "line 3: lat 'x' is not a number"},
      {"infinite", "id,lat,lon\na,1,inf\n",
       "line 2: lon 'inf' is not a number"},
      {"bad figure", "id,lat,lon,tx_power\na,1,2,30dBm\n",
       "line 2: tx_power '30dBm' is not a number"},
      {"latitude out of range", "id,lat,lon\na,91,2\n",
       "line 2: lat 91 is outside -90..90"},
      {"duplicate id", "id,lat,lon\na,1,2\n\nb,1,3\n a ,2,2\n",
       "line 5: id a is already on line 2"},
      {"empty id", "id,lat,lon\n,1,2\n", "line 2: the id is empty"},
      {"separated by semicolons", "id;lat;lon\na;1;2\n",
       "line 1: the header has no column id: the file is separated by ';', "
       "not by commas"},
      {"a NUL in an id", std::string("id,lat,lon\na,1,2\na\0b,1,2\n", 25),
       std::string("line 3: the id 'a\0b' has a control character", 44)},
      {"a tab in an id", "id,lat,lon\n\"a\tb\",1,2\n",
       "line 2: the id 'a\tb' has a control character"},
      {"missing field", "id,lat,lon\na,1\n",
       "line 2: 2 fields, the header has 3"},
      {"open quote", "id,lat,lon\n\"a,1,2\n", "line 2: a quote is not closed"},
      {"no sites", "id,lat,lon\n", "sites.csv: no sites"},
      {"empty", "", "sites.csv: no header line"},
  };
  for (const auto &c : cases) {
    std::istringstream in(c.text);
    try {
      coverage::ReadSites(in, "sites.csv", {});
      ADD_FAILURE() << c.why << ": read";
    } catch (const base::Error &e) {
      EXPECT_NE(e.message().find(c.message), std::string::npos)
          << c.why << ": " << e.message();
    }
  }
}

// Columns in any order and case, quotes, CRLF, a byte order mark, other
// columns passed over, figures and an empty height the file leaves to the
// defaults.
TEST(SitesFile, ReadsWhatItNames) {
  std::istringstream in(
      "\xEF\xBB\xBFLon,note,ID,lat,TX-Height,rx_sensitivity\r\n"
      "7.5,\"a, b\",\"north \"\"ridge\"\"\",45.25,32,-104\r\n"
      "  \r\n"
      "-0.5,,valley,+10,12.5,-99\r\n"
      "8,,plain,46, ,-98\r\n");
  coverage::Site defaults;
  defaults.txHeightM = 15;
  defaults.budget = {20, -100, 868, -3, 2, 1};
  const coverage::SitesFile f = coverage::ReadSites(in, "sites.csv", defaults);
  ASSERT_EQ(f.sites.size(), 3u);
  EXPECT_EQ(f.sites[0].id, "north \"ridge\"");
  EXPECT_EQ(f.sites[0].position.lat, 45.25);
  EXPECT_EQ(f.sites[0].position.lon, 7.5);
  EXPECT_EQ(f.sites[0].txHeightM, 32);
  EXPECT_EQ(f.sites[0].budget.rxSensitivityDbm, -104);
  EXPECT_EQ(f.sites[0].budget.txPowerDbm, 20);
  EXPECT_EQ(f.sites[1].id, "valley");
  EXPECT_EQ(f.sites[1].position.lat, 10);
  EXPECT_EQ(f.sites[1].txHeightM, 12.5);
  EXPECT_EQ(f.sites[2].txHeightM, 15) << "an empty height is the default's";
  EXPECT_TRUE(f.txHeight);
  EXPECT_EQ(f.figures,
            (std::array<bool, 6>{false, true, false, false, false, false}));
}

// Requests the computation refuses before any work.
TEST_F(CoverageDemTest, BadRequests) {
  const std::string dem = dir / "small.tif";
  WriteDem(dem, "GTiff", {4326, 10, 10, 0.001, 100, 100},
           [](double, double) { return 50; });
  const coverage::Site site{"m", {0, 0}, 10, {20, -100, 868, 0, 0, 0}};
  const struct {
    const char *why;
    std::function<void(coverage::Request &)> change;
    const char *message;
  } cases[] = {
      {"no radius", [](coverage::Request &) {},
       "radius 0 km is not in (0, 300]"},
      {"radius over the maximum",
       [](coverage::Request &q) { q.radiusKm = 301; }, "radius 301 km"},
      {"shard without a sites file",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.shard = {0, 1, true};
       },
       "a shard needs a sites file"},
      {"more shards than sites",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.serverBands = true;
         q.shard = {0, 2};
       },
       "shard 0/2: more shards than the 1 sites"},
      {"a resolution that underflows",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.resolution = 4.9e-324;
       },
       "is not in 0.01 to 3600"},
      {"P.1812 with the receiver on the ground",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.model = path::Model::P1812;
         q.rxHeightM = 0;
       },
       "site m: receiver height 0 m is outside P.1812's"},
      {"P.1812's location percentage",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.model = path::Model::P1812;
         q.p1812.locationPercent = 99.5;
       },
       "site m: location percentage 99.5 % is outside 1..99 %"},
      {"a resolution beyond a degree",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.resolution = 1e300;
       },
       "resolution 1e+300 is not in 0.01 to 3600"},
      {"power and gain overflow",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.sites[0].budget.txPowerDbm = 1e308;
         q.sites[0].budget.txGainDb = 1e308;
       },
       "site m: received level is not a finite number as the map holds it "
       "(power, gains and environment loss sum to inf dB)"},
      {"a level beyond Float32",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.sites[0].budget.txPowerDbm = 1e308;
       },
       "site m: received level is not a finite number"},
      {"a sensitivity beyond Float32",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.sites[0].budget.rxSensitivityDbm = -1e308;
       },
       "site m: receive sensitivity -1e+308 dBm is beyond the map's levels"},
      {"shard K not below N",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.serverBands = true;
         q.shard = {2, 2};
       },
       "shard 2/2 is not K/N"},
      {"a site's height",
       [](coverage::Request &q) {
         q.radiusKm = 1;
         q.sites[0].txHeightM = -1;
       },
       "site m: transmitter height -1 m is outside 0..10000 m"},
      {"site outside the DEM",
       [&](coverage::Request &q) {
         q.radiusKm = 1;
         q.dems = {dem};
       },
       "site m: no DEM has a height at the site"},
      {"another shard's site outside the DEM",
       [&](coverage::Request &q) {
         q.radiusKm = 1;
         q.dems = {dem};
         q.serverBands = true;
         q.sites.insert(q.sites.begin(),
                        {"in", {9.95, 10.05}, 10, q.sites[0].budget});
         q.shard = {0, 2};
       },
       "site m: no DEM has a height at the site"},
      {"a DEM GDAL cannot open",
       [&](coverage::Request &q) {
         q.radiusKm = 1;
         q.dems = {dir / "missing.tif"};
       },
       "missing.tif"},
  };
  for (const auto &c : cases) {
    coverage::Request q;
    q.sites = {site};
    c.change(q);
    try {
      coverage::Compute(q);
      ADD_FAILURE() << c.why << ": computed";
    } catch (const base::Error &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.why << ": " << e.what();
    }
  }
}

} // namespace
