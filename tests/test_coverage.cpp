// Coverage maps against the path they stand for: the incremental radial
// profile against a scan of the whole profile, maps over a smooth earth and
// over DEMs this suite writes with GDAL against path::ComputePath.

#include "DemFiles.h"
#include "coverage/Coverage.h"
#include "coverage/MapGrid.h"
#include "coverage/Radial.h"
#include "path/DeltaBullington.h"
#include "path/Error.h"
#include "path/Path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

constexpr double kSpeedOfLight = 299792458;

// The worst clearance ratio of a profile by path's definition, sample by
// sample.
double WorstRatio(const std::vector<double> &dM, const std::vector<double> &h,
                  double txTop, double rxTop, double wavelength, double k) {
  const double total = dM.back();
  double worst = HUGE_VAL;
  for (std::size_t i = 1; i + 1 < dM.size(); ++i) {
    const double d1 = dM[i], d2 = total - d1;
    const double los = txTop + (rxTop - txTop) * d1 / total;
    const double bulge = d1 * d2 / (2 * (k * 6371000));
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
    path::DiffractionModel model;
  };
  const Case cases[] = {
      {"rough hills", 40, 0.002, 30, 2,
       path::DiffractionModel::DeltaBullington},
      {"rough hills, plain model", 40, 0.002, 30, 2,
       path::DiffractionModel::Bullington},
      {"gentle, high masts", 3, -0.001, 150, 40,
       path::DiffractionModel::DeltaBullington},
      {"flat sea", 0, 0, 20, 2, path::DiffractionModel::DeltaBullington},
      {"valley floor, masts at 0 m", 15, 0.0, 0, 0,
       path::DiffractionModel::DeltaBullington},
  };
  std::mt19937_64 random(7);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ground);
    coverage::Link link;
    link.stepM = 30;
    link.groundTxM = 120;
    link.txTopM = link.groundTxM + c.txHeight;
    link.rxHeightM = c.rxHeight;
    link.kFactor = 4.0 / 3;
    link.frequencyGHz = 0.868;
    link.wavelengthM = kSpeedOfLight / 868e6;
    link.settings.model = c.model;
    coverage::RadialProfile radial;
    radial.Reset(link);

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
      if (i % 7 != 0)
        continue;
      // The receiver in the step after sample i.
      const double total = (i + fraction(random)) * link.stepM;
      const double groundRx = ground + c.roughness * bump(random);
      const coverage::Figures f = radial.Evaluate(total, groundRx);

      std::vector<double> km(dM.size() + 1), heights(h);
      for (std::size_t j = 0; j < dM.size(); ++j)
        km[j] = dM[j] / 1000;
      km.back() = total / 1000;
      heights.push_back(groundRx);
      const double rxTop = groundRx + c.rxHeight;
      const path::DiffractionParts scan = path::DiffractionLoss(
          km.data(), heights.data(), km.size(), link.txTopM, rxTop,
          link.frequencyGHz, link.wavelengthM, link.kFactor, link.settings);
      std::vector<double> metres(dM);
      metres.push_back(total);
      ASSERT_NEAR(f.diffractionDb, scan.totalDb, 1e-9) << "sample " << i;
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
  for (const path::DiffractionModel model :
       {path::DiffractionModel::DeltaBullington,
        path::DiffractionModel::Bullington}) {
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

} // namespace
