// Directional antennas on a map over a smooth earth: the attenuation put in
// chosen cells against the pattern's toward each cell, the ring where a
// downtilted beam meets the ground against the geometry, and the wedges of
// a three-sector site against where their patterns cross.
//
// The pattern is made here: 17 dBi; horizontal A_H(a) = min(12 (a/65)^2,
// 25), a 65 degree sector with 25 dB behind; vertical, with an electrical
// downtilt E, A_V(v) = min(12 ((v - E)/7)^2, 20) ahead (v positive down)
// and 25 behind.

#include "TestSupport.h"
#include "antenna/Gain.h"
#include "base/Constants.h"
#include "coverage/Coverage.h"
#include "coverage/MapGrid.h"
#include "coverage/P1812Radial.h"
#include "coverage/Sites.h"
#include "path/Antenna.h"
#include "path/Path.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr double kPeakDbi = 17;
constexpr double kTxHeightM = 40, kRxHeightM = 2;
constexpr double kDegree = base::kPi / 180;

std::shared_ptr<const antenna::Pattern> Sector(double electricalTiltDeg) {
  auto p = std::make_shared<antenna::Pattern>();
  p->gainDbi = kPeakDbi;
  for (int k = 0; k < 360; ++k) {
    const double a = k > 180 ? k - 360 : k;
    p->horizontal[std::size_t(k)] = std::min(12 * (a / 65) * (a / 65), 25.0);
    const double v = a - electricalTiltDeg;
    p->vertical[std::size_t(k)] =
        std::abs(a) <= 90 ? std::min(12 * (v / 7) * (v / 7), 20.0) : 25.0;
  }
  return p;
}

// A mast on a smooth earth at a cell's centre (the grid's lattice is whole
// multiples of the cell), with or without an antenna.
coverage::Request Mast(double resolutionArcsec, double radiusKm,
                       double txHeightM = kTxHeightM) {
  coverage::Request q;
  coverage::Site site;
  site.id = "mast";
  site.position = {45.0 + resolutionArcsec / 2 / 3600,
                   7.0 + resolutionArcsec / 2 / 3600};
  site.txHeightM = txHeightM;
  site.budget = {30, -150, 868, 0, kPeakDbi, 0};
  q.sites = {site};
  q.radiusKm = radiusKm;
  q.resolution = resolutionArcsec;
  q.rxHeightM = kRxHeightM;
  return q;
}

struct Cell {
  int column, row;
  double lat, lon, distanceM, azimuthDeg;
};

// The cell holding the point at the distance and azimuth from the site,
// and its centre seen from the site.
Cell CellToward(const coverage::Grid &grid, const path::Site &site,
                double azimuthDeg, double distanceM) {
  const GeographicLib::Geodesic &g = GeographicLib::Geodesic::WGS84();
  double lat, lon;
  g.Direct(site.lat, site.lon, azimuthDeg, distanceM, lat, lon);
  const auto &gt = grid.geoTransform;
  Cell c{};
  c.column = int(std::floor((lon - gt[0]) / gt[1]));
  c.row = int(std::floor((lat - gt[3]) / gt[5]));
  c.lat = gt[3] + (c.row + 0.5) * gt[5];
  c.lon = gt[0] + (c.column + 0.5) * gt[1];
  double back;
  g.Inverse(site.lat, site.lon, c.lat, c.lon, c.distanceM, c.azimuthDeg, back);
  return c;
}

float At(const std::vector<float> &band, const coverage::Grid &grid,
         const Cell &c) {
  return band[std::size_t(c.row) * std::size_t(grid.width) +
              std::size_t(c.column)];
}

// The line of sight from the mast's top to the receiver's over a sphere of
// k = 4/3, above the horizontal at the mast: the other top at (R + h2)
// (sin t, cos t) against the mast's at (0, R + h1).
double ElevationAtMastDeg(double distanceM, double txHeightM) {
  const double r = 4.0 / 3 * base::kEarthRadiusM, t = distanceM / r;
  return std::atan2((r + kRxHeightM) * std::cos(t) - (r + txHeightM),
                    (r + kRxHeightM) * std::sin(t)) /
         kDegree;
}

// A cell's attenuation is the pattern's toward the cell: the map with the
// antenna against the omni map of its peak gain, and the map's level
// against path's with the antenna. Ahead, at the beam's edges, aside,
// behind, across north (boresight 350), and within a step of the mast.
TEST(SectorMap, CellsTakeThePatternTowardThem) {
  const struct {
    const char *why;
    double boresight, tilt, azimuth, distanceM;
  } cases[] = {
      {"ahead", 70, 3, 70, 1500},
      {"one edge", 70, 3, 102.5, 2500},
      {"other edge", 70, 3, 37.5, 900},
      {"aside", 70, 3, 160, 1200},
      {"behind", 70, 3, 250, 2000},
      {"slanting behind", 70, 3, 215, 600},
      {"far, near the horizon", 70, 3, 81, 5800},
      {"across north", 350, 0, 8, 1800},
      {"across north, back", 350, 0, 3, 1800},
      {"within a step", 70, 3, 75, 50},
  };
  const std::shared_ptr<const antenna::Pattern> pattern = Sector(2);
  const coverage::Request omni = Mast(3, 6);
  const coverage::Map omniMap = coverage::Compute(omni);
  path::Terrain smooth;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    coverage::Request q = omni;
    const auto sector = std::make_shared<const path::Antenna>(
        pattern, "sector", c.boresight, c.tilt);
    q.sites[0].antenna = sector;
    const coverage::Map map = coverage::Compute(q);
    const Cell cell =
        CellToward(map.grid, q.sites[0].position, c.azimuth, c.distanceM);
    const double elevation = ElevationAtMastDeg(cell.distanceM, kTxHeightM);
    const double expected =
        antenna::Gain(*pattern, c.tilt)
            .AttenuationDb(cell.azimuthDeg - c.boresight, elevation);
    EXPECT_NEAR(At(omniMap.receivedDbm, map.grid, cell) -
                    At(map.receivedDbm, map.grid, cell),
                expected, 2e-5)
        << "at " << cell.azimuthDeg << " deg, " << cell.distanceM << " m";

    path::Request p;
    p.from = q.sites[0].position;
    p.to = {cell.lat, cell.lon};
    p.txHeightM = kTxHeightM;
    p.rxHeightM = kRxHeightM;
    p.budget = q.sites[0].budget;
    p.txAntenna = sector.get();
    // The map's step, or path's one sample halfway within it.
    const double step = coverage::MapGrid(q, smooth).StepMetres(p.from);
    p.stepM = cell.distanceM > step ? step : cell.distanceM / 2;
    const path::Result r = path::ComputePath(p, smooth);
    EXPECT_NEAR(r.txPointing.attenuationDb, expected, 1e-9);
    EXPECT_NEAR(At(map.receivedDbm, map.grid, cell), r.receivedDbm, 0.001);
  }
}

// Along the boresight (north) the antenna's gain over an omni's is
// greatest where the line of sight dips by the whole downtilt below the
// horizontal, mechanical and electrical alike: at the distance the
// curved-earth geometry gives, within a cell.
TEST(SectorMap, DowntiltMovesTheStrongestRingToTheGeometrysDistance) {
  const struct {
    double mechanical, electrical;
  } cases[] = {{4, 0}, {8, 0}, {0, 6}, {3, 3}, {6, 2}};
  constexpr double kMastM = 100;
  const coverage::Request omni = Mast(1, 3, kMastM);
  const coverage::Map omniMap = coverage::Compute(omni);
  const coverage::Grid &grid = omniMap.grid;
  const Cell site = CellToward(grid, omni.sites[0].position, 0, 0);
  double lastRing = HUGE_VAL;
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mechanical << " mechanical, "
                                      << c.electrical << " electrical");
    coverage::Request q = omni;
    q.sites[0].antenna = std::make_shared<const path::Antenna>(
        Sector(c.electrical), "sector", 0, c.mechanical);
    const coverage::Map map = coverage::Compute(q);
    // The cell north of the mast where the antenna gains the most.
    double best = -HUGE_VAL, bestDistance = 0;
    for (int row = site.row - 1; row >= 0; --row) {
      const std::size_t i =
          std::size_t(row) * std::size_t(grid.width) + std::size_t(site.column);
      if (map.receivedDbm[i] == coverage::kNoData)
        break;
      const double gain = double(map.receivedDbm[i]) - omniMap.receivedDbm[i];
      if (gain > best) {
        best = gain;
        const Cell cell{site.column, row, 0, 0, 0, 0};
        double azimuth, back;
        GeographicLib::Geodesic::WGS84().Inverse(
            omni.sites[0].position.lat, omni.sites[0].position.lon,
            grid.geoTransform[3] + (cell.row + 0.5) * grid.geoTransform[5],
            grid.geoTransform[0] + (cell.column + 0.5) * grid.geoTransform[1],
            bestDistance, azimuth, back);
      }
    }
    // Where the line of sight dips by the tilt: it dips the more the
    // nearer the cell.
    const double tilt = c.mechanical + c.electrical;
    double nearM = 10, farM = 3000;
    for (int k = 0; k < 60; ++k) {
      const double mid = (nearM + farM) / 2;
      (ElevationAtMastDeg(mid, kMastM) < -tilt ? nearM : farM) = mid;
    }
    const double cellM = std::abs(grid.geoTransform[5]) * kDegree * 6367000;
    EXPECT_NEAR(bestDistance, nearM, cellM);
    EXPECT_NEAR(best, 0, 0.1) << "the beam's centre meets the ground";
    if (c.mechanical == 8) {
      EXPECT_LT(bestDistance, lastRing) << "more tilt, nearer";
    }
    lastRing = bestDistance;
  }
}

// Three sectors at one mast, 120 degrees apart: every cell's best server
// is the sector whose pattern gives it the most (where two give within
// 0.01 dB the cell lies on their border), each wedge is centred on its
// sector's azimuth and reaches to where its pattern crosses the next,
// 60 degrees either side.
TEST(SectorMap, ThreeSectorsServeTheirWedges) {
  const double azimuths[] = {20, 140, 260};
  const std::shared_ptr<const antenna::Pattern> pattern = Sector(0);
  coverage::Request q = Mast(3, 5, 30);
  const coverage::Site mast = q.sites[0];
  q.sites.clear();
  for (const double azimuth : azimuths) {
    coverage::Site s = mast;
    s.id = "sector " + std::to_string(int(azimuth));
    s.antenna =
        std::make_shared<const path::Antenna>(pattern, "sector", azimuth, 2);
    q.sites.push_back(s);
  }
  q.serverBands = true;
  const coverage::Map map = coverage::Compute(q);
  const antenna::Gain gain(*pattern, 2);
  const GeographicLib::Geodesic &g = GeographicLib::Geodesic::WGS84();
  const auto &gt = map.grid.geoTransform;
  double sumSin[3] = {}, sumCos[3] = {};
  std::size_t cells = 0, borders = 0;
  for (int row = 0; row < map.grid.height; ++row)
    for (int column = 0; column < map.grid.width; ++column) {
      const std::size_t i =
          std::size_t(row) * std::size_t(map.grid.width) + std::size_t(column);
      if (map.bestServer[i] == coverage::kNoData)
        continue;
      double distance, azimuth, back;
      g.Inverse(mast.position.lat, mast.position.lon,
                gt[3] + (row + 0.5) * gt[5], gt[0] + (column + 0.5) * gt[1],
                distance, azimuth, back);
      const double elevation = ElevationAtMastDeg(distance, 30);
      double att[3];
      for (std::size_t s = 0; s < 3; ++s)
        att[s] = gain.AttenuationDb(azimuth - azimuths[s], elevation);
      const std::size_t best = std::size_t(
          std::min_element(std::begin(att), std::end(att)) - std::begin(att));
      double second = HUGE_VAL;
      for (std::size_t s = 0; s < 3; ++s)
        if (s != best)
          second = std::min(second, att[s]);
      ++cells;
      if (second - att[best] < 0.01) {
        ++borders;
        continue;
      }
      ASSERT_EQ(map.bestServer[i], float(best + 1))
          << "cell " << column << "," << row << " at " << azimuth << " deg";
      const double off = std::remainder(azimuth - azimuths[best], 360.0);
      // Within 60 degrees of its sector, and a cell's width at most more.
      ASSERT_LE(std::abs(off), 60 + 100 / distance / kDegree);
      sumSin[best] += std::sin(azimuth * kDegree);
      sumCos[best] += std::cos(azimuth * kDegree);
    }
  EXPECT_GT(cells, 12000u); // a 5 km disc of 3" cells
  EXPECT_LT(borders, cells / 50);
  for (std::size_t s = 0; s < 3; ++s)
    EXPECT_NEAR(
        std::remainder(std::atan2(sumSin[s], sumCos[s]) / kDegree - azimuths[s],
                       360.0),
        0, 0.5)
        << "sector " << azimuths[s];
}

// Every model's cells take the pattern's gain, along the radials and cell
// by cell: the level is the omni map's less the pattern's attenuation
// toward the cell, and P.1812's locations band is worked out from the omni
// median level less that attenuation too (the level at half the locations
// has the gain the level has), at 90 % locations where the two differ and
// a sensitivity 4 dB above that level, where the band is steep.
TEST(SectorMap, EveryModelTakesThePattern) {
  const struct {
    const char *why;
    path::Model model;
    bool exact;
  } cases[] = {
      {"diffraction", path::Model::Diffraction, false},
      {"P.1812 along the radials", path::Model::P1812, false},
      {"P.1812 cell by cell", path::Model::P1812, true},
      {"ITM (cell by cell whichever way)", path::Model::Itm, false},
  };
  const struct {
    double azimuth, distanceM;
  } spots[] = {{70, 1500}, {130, 1200}, {250, 2000}};
  constexpr double kBoresight = 70, kTilt = 3, kSigmaDb = 5.5;
  const auto sector = std::make_shared<const path::Antenna>(Sector(2), "sector",
                                                            kBoresight, kTilt);
  const antenna::Gain gain(sector->Pattern(), kTilt);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    coverage::Request omni = Mast(6, 2.5);
    omni.model = c.model;
    omni.exact = c.exact;
    omni.p1812.locationSigmaDb = kSigmaDb;
    const coverage::Map median = coverage::Compute(omni);
    omni.p1812.locationPercent = 90;
    const coverage::Map omniMap = coverage::Compute(omni);
    coverage::Request q = omni;
    q.sites[0].antenna = sector;
    const coverage::Map map = coverage::Compute(q);
    double attenuation = 0, halfLevel = 0;
    Cell aside{};
    for (const auto &spot : spots) {
      const Cell cell = CellToward(map.grid, q.sites[0].position, spot.azimuth,
                                   spot.distanceM);
      const double expected =
          gain.AttenuationDb(cell.azimuthDeg - kBoresight,
                             ElevationAtMastDeg(cell.distanceM, kTxHeightM));
      ASSERT_NE(At(map.receivedDbm, map.grid, cell), coverage::kNoData);
      EXPECT_NEAR(At(omniMap.receivedDbm, map.grid, cell) -
                      At(map.receivedDbm, map.grid, cell),
                  expected, 1e-4)
          << "at " << cell.azimuthDeg << " deg, " << cell.distanceM << " m";
      if (spot.azimuth == 130) {
        aside = cell;
        attenuation = expected;
        halfLevel = At(median.receivedDbm, map.grid, cell) - expected;
      }
    }
    if (c.model != path::Model::P1812)
      continue;
    ASSERT_GT(attenuation, 5) << "the band tells the gain apart";
    q.sites[0].budget.rxSensitivityDbm = halfLevel + 4;
    const coverage::Map band = coverage::Compute(q);
    ASSERT_FALSE(band.locationsCoveredPercent.empty());
    EXPECT_NEAR(
        At(band.locationsCoveredPercent, band.grid, aside),
        coverage::LocationsCoveredPercent(halfLevel, halfLevel + 4, kSigmaDb),
        0.01);
  }
}

// The sectors of a mast share one reading of their pattern, named relative
// to the sites file whichever way; each has its own pointing, and the
// pattern's peak as its gain.
TEST(SectorSites, SectorsShareTheirPattern) {
  TempDir dir;
  std::filesystem::create_directory(dir / "patterns");
  {
    std::ofstream text(dir / "patterns/flat.txt");
    for (int k = 0; k < 720; ++k)
      text << (k == 0 || k == 360 ? 0 : 3) << "\n";
  }
  {
    std::ofstream sites(dir / "sites.csv");
    sites << "id,lat,lon,antenna,azimuth,tilt\n"
             "a,45,7,patterns/flat.txt,0,\n"
             "b,45,7,./patterns/../patterns/flat.txt,120,4\n"
             "c,45,7,patterns/flat.txt,240,\n"
             "omni,45.1,7,,,\n";
  }
  coverage::Site defaults;
  const coverage::SitesFile f =
      coverage::ReadSites(dir / "sites.csv", defaults);
  ASSERT_EQ(f.sites.size(), 4u);
  ASSERT_TRUE(f.sites[0].antenna && f.sites[1].antenna && f.sites[2].antenna);
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_EQ(&f.sites[i].antenna->Pattern(), &f.sites[0].antenna->Pattern());
  EXPECT_EQ(f.sites[1].antenna->AzimuthDeg(), 120);
  EXPECT_EQ(f.sites[1].antenna->TiltDeg(), 4);
  EXPECT_EQ(f.sites[0].budget.txGainDb, 0) << "a text pattern's peak, 0 dBi";
  EXPECT_EQ(f.sites[3].antenna, nullptr) << "empty fields, no default: omni";
}

} // namespace
