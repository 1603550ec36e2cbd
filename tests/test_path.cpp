// The terrain path over DEMs this suite writes with GDAL. Paths run along the
// equator, where the geodesic is the equator itself and its length is
// a * dlon (a = 6378137 m), so every expected figure below is worked by hand
// from the formulas.

#include "DemFiles.h"
#include "TestSupport.h"
#include "base/Constants.h"
#include "base/Error.h"
#include "path/Kml.h"
#include "path/Path.h"
#include "propagation/Diffraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kMetresPerDegreeOnEquator = 6378137 * base::kPi / 180;

// Geographic, 0.0005 degree pixels with centres on whole multiples of the
// pixel, lon 0 to 0.3 and lat -0.05 to 0.05: the knife edge at lon 0.1 falls
// on a column of centres.
const DemGrid kEquatorGrid = {4326, -0.00025, 0.05025, 0.0005, 600, 200};

path::Request EquatorRequest(double fromLon, double toLon, double txM,
                             double rxM) {
  path::Request q;
  q.from = {0, fromLon};
  q.to = {0, toLon};
  q.txHeightM = txM;
  q.rxHeightM = rxM;
  q.budget = {20, -100, 2400, 0, 0, 0};
  return q;
}

class PathTest : public ::testing::Test {
protected:
  TempDir dir;
};

// J(v) at the points the knife-edge curve is known by, and its cut-off.
TEST(KnifeEdge, KnownPoints) {
  const struct {
    double v, db;
  } cases[] = {
      {0, 6.0329},    // 6.9 + 20 log10(sqrt(1.01) - 0.1)
      {1, 13.9257},   // 6.9 + 20 log10(sqrt(1.81) + 0.9)
      {-0.7, 0.5361}, // 6.9 + 20 log10(sqrt(1.64) - 0.8)
      {-0.78, 0},     // at and below -0.78 the edge costs nothing
      {-3, 0},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(propagation::KnifeEdgeLossDb(c.v), c.db, 5e-4) << "v = " << c.v;
}

// D = 0.18 deg * 111319.4908 m = 20037.508 m at 2400 MHz
// (lambda = 0.12491352 m), k = 4/3, R = 6371 km:
//   bulge at D/2 = (D/2)^2 / (2kR) = 5.9081 m
//   r1 at D/2 = sqrt(lambda D / 4) = 25.0148 m
// Knife edge of height H at D/2, masts 10 m over 0 m ground:
//   v = (H + 5.9081 - 10) * sqrt(0.002 D / (lambda d1 d2)) [km]
//     = (H - 4.0919) * 0.0565351
//   L = J(v) + (1 - exp(-J(v)/6)) (10 + 0.02 * 20.0375)
//   H = 4.0919: v = 0, J = 6.0329, L = 12.628
//   H = 21.7800: v = 1, J = 13.9257, L = 23.305
TEST_F(PathTest, TableOfPaths) {
  const std::string plane = dir / "plane.tif";
  WriteDem(plane, "GTiff", kEquatorGrid, [](double, double) { return 100; });
  const auto ridge = [this](const std::string &name, double height) {
    const std::string file = dir / name;
    WriteDem(file, "GTiff", kEquatorGrid, [height](double x, double) {
      return std::abs(x - 0.1) < 1e-9 ? height : 0.0;
    });
    return file;
  };
  const std::string grazing = ridge("grazing.tif", 4.0918);
  const std::string v1 = ridge("v1.tif", 21.779972280);
  const double D = 0.18 * kMetresPerDegreeOnEquator;

  const struct {
    const char *why;
    std::vector<std::string> dems;
    double fromLon, toLon, txM, rxM, stepM;
    double distanceM, diffractionDb;
    path::Clearance clearance;
  } cases[] = {
      // Masts 30 m over a 100 m plane: 24.09 m clear at mid-path, ratio
      // 0.963; v at mid-path -24.09 * 0.05654 = -1.36 < -0.78: no loss.
      {"line of sight over a plane",
       {plane},
       0.01,
       0.19,
       30,
       30,
       0,
       D,
       0,
       path::Clearance::Clear},
      // 0.1 mm under the grazing height: v = -6e-6, clear by a hair.
      {"grazing knife edge",
       {grazing},
       0.01,
       0.19,
       10,
       10,
       D / 200,
       D,
       12.628,
       path::Clearance::Marginal},
      {"knife edge, v = 1",
       {v1},
       0.01,
       0.19,
       10,
       10,
       D / 200,
       D,
       23.305,
       path::Clearance::Obstructed},
      // Smooth earth, masts 10 m: radio horizon 2 sqrt(2kR 10) = 26069 m.
      // At 20 km mid-path clearance 10 - 5.89 = 4.11 m < 0.6 r1 (15 m).
      {"smooth earth inside the horizon",
       {},
       0,
       20000 / kMetresPerDegreeOnEquator,
       10,
       10,
       0,
       20000,
       NAN,
       path::Clearance::Marginal},
      {"smooth earth beyond the horizon",
       {},
       0,
       30000 / kMetresPerDegreeOnEquator,
       10,
       10,
       0,
       30000,
       NAN,
       path::Clearance::Obstructed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    path::Terrain terrain(c.dems);
    path::Request q = EquatorRequest(c.fromLon, c.toLon, c.txM, c.rxM);
    q.stepM = c.stepM;
    q.keepProfile = true;
    // The knife edges' figures are Bullington's own.
    q.diffraction.model = propagation::DiffractionModel::Bullington;
    const path::Result r = path::ComputePath(q, terrain);
    EXPECT_NEAR(r.distanceM, c.distanceM, 1e-3);
    EXPECT_NEAR(r.azimuthDeg, 90, 1e-9);
    EXPECT_NEAR(r.backAzimuthDeg, 270, 1e-9);
    // Smooth earth: no hand figure, but the earth reaches into the zone.
    if (std::isnan(c.diffractionDb)) {
      EXPECT_GT(r.diffractionDb, 0);
    } else {
      EXPECT_NEAR(r.diffractionDb, c.diffractionDb, 0.01);
    }
    EXPECT_EQ(path::Name(r.clearance), path::Name(c.clearance));
    // Free space: 32.44 + 20 log10(2400) + 20 log10(D km), plus diffraction.
    const double fsl =
        32.44 + 20 * std::log10(2400.0) + 20 * std::log10(c.distanceM / 1000);
    EXPECT_NEAR(r.freeSpaceLossDb, fsl, 1e-6);
    EXPECT_NEAR(r.pathLossDb, fsl + r.diffractionDb, 1e-9);
    EXPECT_NEAR(r.marginDb, 20 + 100 - r.pathLossDb, 1e-9);
    ASSERT_GE(r.profile.size(), 3u);
    EXPECT_EQ(r.profile.front().distanceM, 0);
    EXPECT_EQ(r.profile.back().distanceM, r.distanceM);
  }
}

// The mid-path sample of the 20037.5 m path: figures from the comment above.
TEST_F(PathTest, MidPathBulgeAndFresnelRadius) {
  path::Terrain smooth;
  path::Request q = EquatorRequest(0.01, 0.19, 10, 10);
  const double D = 0.18 * kMetresPerDegreeOnEquator;
  q.stepM = D / 200;
  q.keepProfile = true;
  const path::Result r = path::ComputePath(q, smooth);
  ASSERT_EQ(r.profile.size(), 201u);
  const path::Sample &mid = r.profile[100];
  EXPECT_NEAR(mid.distanceM, D / 2, 1e-6);
  EXPECT_NEAR(mid.lon, 0.1, 1e-9);
  EXPECT_NEAR(mid.bulgeM, 5.90814, 1e-4);
  EXPECT_NEAR(mid.fresnelM, 25.01477, 1e-4);
  EXPECT_NEAR(mid.losM, 10, 1e-9);
  EXPECT_NEAR(mid.clearanceM, 10 - 5.90814, 1e-4);
  // The bulge peaks mid-path, so the worst ratio is nearest it of the
  // samples where clearance shrinks faster than r1: it is never above the
  // mid-path ratio 4.0919 / 25.0148 = 0.1636.
  EXPECT_LE(r.worstClearanceRatio, 0.16358 + 1e-5);
  EXPECT_EQ(r.clearance, path::Clearance::Marginal);
}

// Raising the masts by the raise printed for them clears the path; 1 cm
// less does not. Both masts alike, or either alone.
TEST_F(PathTest, RaisesAreTheLeastThatClear) {
  path::Terrain smooth;
  const struct {
    const char *masts;
    double path::Result::*raise;
    double tx, rx; // how much of the raise each mast takes
  } masts[] = {
      {"both", &path::Result::raiseBothM, 1, 1},
      {"TX alone", &path::Result::raiseTxM, 1, 0},
      {"RX alone", &path::Result::raiseRxM, 0, 1},
  };
  const struct {
    double km, txM, rxM;
  } paths[] = {
      {20, 10, 10},
      {28, 10, 10},
      {40, 10, 10},
      {30, 40, 5}, // uneven masts: each end's raise is its own
  };
  for (const auto &p : paths)
    for (const auto &m : masts) {
      SCOPED_TRACE(std::to_string(p.km) + " km, " + m.masts);
      path::Request q = EquatorRequest(
          0, p.km * 1000 / kMetresPerDegreeOnEquator, p.txM, p.rxM);
      const path::Result before = path::ComputePath(q, smooth);
      ASSERT_NE(before.clearance, path::Clearance::Clear);
      const double raise = before.*m.raise;
      ASSERT_GT(raise, 0);
      q.txHeightM += m.tx * raise;
      q.rxHeightM += m.rx * raise;
      const path::Result raised = path::ComputePath(q, smooth);
      EXPECT_EQ(raised.clearance, path::Clearance::Clear);
      EXPECT_EQ(raised.*m.raise, 0);
      EXPECT_TRUE(raised.obstacles.empty());
      q.txHeightM -= m.tx * 0.01;
      q.rxHeightM -= m.rx * 0.01;
      EXPECT_EQ(path::ComputePath(q, smooth).clearance,
                path::Clearance::Marginal);
    }
}

// The elevation angle at each antenna. On a plane it is atan(rise / run).
// Over a sphere of radius R = k * 6371 km, in each antenna's horizontal
// frame, the other top is at (R + h2) (sin t, cos t) - (0, R + h1) with
// t = d / R; about (h2 - h1) / d - d / (2R) radians, and the two angles
// add up to -t exactly. Figures from that geometry, worked apart:
//   k 4/3, tops 30 m and 10 m, d 0.18 deg of the equator (20037.508 m):
//     -0.1247640 and -0.0103873 deg
//   k 1, tops 300 m and 50 m, d 0.9 deg (100187.542 m):
//     -0.5934683 and -0.3075400 deg
TEST(Elevation, PlaneAndSmoothEarth) {
  EXPECT_NEAR(path::ElevationDeg(100, 120, 1000, INFINITY), 1.1457628, 1e-6);
  EXPECT_NEAR(path::ElevationDeg(120, 100, 1000, INFINITY), -1.1457628, 1e-6);
  const struct {
    double k, txM, rxM, lonDeg, txDeg, rxDeg;
  } cases[] = {
      {4.0 / 3, 30, 10, 0.18, -0.1247640, -0.0103873},
      {1, 300, 50, 0.9, -0.5934683, -0.3075400},
  };
  path::Terrain smooth;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.k);
    path::Request q = EquatorRequest(0, c.lonDeg, c.txM, c.rxM);
    q.kFactor = c.k;
    const path::Result r = path::ComputePath(q, smooth);
    EXPECT_NEAR(r.txElevationDeg, c.txDeg, 1e-6);
    EXPECT_NEAR(r.rxElevationDeg, c.rxDeg, 1e-6);
    EXPECT_NEAR(r.txElevationDeg + r.rxElevationDeg,
                -r.distanceM / (c.k * base::kEarthRadiusM) * 180 / base::kPi,
                1e-9);
  }
}

// Two ridges across a 100 m plane, masts 30 m: ridge A at lon 0.07, 60 m
// high, mid-path; ridge B at lon 0.17, 55 m, near the receiver. With
// lambda = 0.12491352 m, R = 8494.667 km, D = 20037.508 m:
//   A: d1 6679.169, bulge 5.2517, clearance 130 - 160 - 5.2517 = -35.2517,
//      r1 = sqrt(lambda d1 d2 / D) = 23.5842, ratio -1.4947
//   B: d1 17811.119, bulge 2.3341, clearance -27.3341, r1 15.7228,
//      ratio -1.7385
// B is the worst point, A the least clearance; between them and beyond the
// clearance keeps 0.6 of the zone, so they are two obstacles.
TEST_F(PathTest, ObstaclesOfTwoRidges) {
  const std::string ridges = dir / "ridges.tif";
  WriteDem(ridges, "GTiff", kEquatorGrid, [](double x, double) {
    const auto ridge = [x](double at, double height) {
      return height * std::exp(-std::pow((x - at) / 0.004, 2));
    };
    return 100 + ridge(0.07, 60) + ridge(0.17, 55);
  });
  path::Terrain terrain({ridges});
  path::Request q = EquatorRequest(0.01, 0.19, 30, 30);
  q.stepM = 0.001 * kMetresPerDegreeOnEquator; // a sample on each crest
  const path::Result r = path::ComputePath(q, terrain);
  EXPECT_EQ(r.clearance, path::Clearance::Obstructed);
  ASSERT_EQ(r.obstacles.size(), 2u);
  const struct {
    double distanceM, lon, groundM, clearanceM, ratio;
  } expected[] = {
      {6679.169, 0.07, 160, -35.2517, -1.4947},
      {17811.119, 0.17, 155, -27.3341, -1.7385},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const path::Obstacle &o = r.obstacles[i];
    EXPECT_NEAR(o.distanceM, expected[i].distanceM, 1e-3);
    EXPECT_NEAR(o.lat, 0, 1e-9);
    EXPECT_NEAR(o.lon, expected[i].lon, 1e-9);
    EXPECT_NEAR(o.groundM, expected[i].groundM, 1e-3);
    EXPECT_NEAR(o.clearanceM, expected[i].clearanceM, 1e-3);
    EXPECT_NEAR(o.clearanceRatio, expected[i].ratio, 1e-4);
    EXPECT_LT(o.startM, o.distanceM);
    EXPECT_GT(o.endM, o.distanceM);
  }
  EXPECT_LT(r.obstacles[0].endM, r.obstacles[1].startM);
  EXPECT_NEAR(r.worstDistanceM, expected[1].distanceM, 1e-3);
  EXPECT_NEAR(r.worstClearanceRatio, expected[1].ratio, 1e-4);
  EXPECT_NEAR(r.leastClearanceDistanceM, expected[0].distanceM, 1e-3);
  EXPECT_NEAR(r.leastClearanceM, expected[0].clearanceM, 1e-3);
  EXPECT_EQ(r.samples, 181u);
  EXPECT_NEAR(r.stepM, q.stepM, 1e-9);
}

// The same smooth hill as a geographic GeoTIFF and in UTM zone 31N gives the
// same ground under the path, within what resampling a curved surface costs.
TEST_F(PathTest, ProjectedDemMatchesGeographic) {
  const auto hill = [](double lonDeg, double latDeg) {
    const double dx = (lonDeg - 0.1) * kMetresPerDegreeOnEquator;
    const double dy = latDeg * kMetresPerDegreeOnEquator;
    return 300 * std::exp(-(dx * dx + dy * dy) / (2 * 3000.0 * 3000.0));
  };
  const std::string geographic = dir / "hill.tif";
  WriteDem(geographic, "GTiff", kEquatorGrid, hill);

  // UTM 31N (central meridian 3 E): lon 0..0.3 on the equator lies at
  // easting 166021..199416 m; 30 m pixels over 160 km x 12 km.
  OGRSpatialReference wgs84, utm;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.importFromEPSG(32631);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformation *back =
      OGRCreateCoordinateTransformation(&utm, &wgs84);
  ASSERT_NE(back, nullptr);
  const std::string projected = dir / "hill-utm.tif";
  WriteDem(projected, "GTiff", {32631, 160000, 6000, 30, 1500, 400},
           [&](double e, double n) {
             double x = e, y = n;
             back->Transform(1, &x, &y);
             return hill(x, y);
           });
  OGRCoordinateTransformation::DestroyCT(back);

  path::Request q = EquatorRequest(0.01, 0.19, 10, 10);
  q.stepM = 100;
  q.keepProfile = true;
  path::Terrain a({geographic}), b({projected});
  const path::Result ra = path::ComputePath(q, a);
  const path::Result rb = path::ComputePath(q, b);
  ASSERT_EQ(ra.profile.size(), rb.profile.size());
  double peak = 0;
  for (std::size_t i = 0; i < ra.profile.size(); ++i) {
    EXPECT_NEAR(ra.profile[i].groundM, rb.profile[i].groundM, 0.5)
        << "at " << ra.profile[i].distanceM << " m";
    peak = std::max(peak, rb.profile[i].groundM);
  }
  EXPECT_NEAR(peak, 300, 0.5); // a sample lands on the summit at lon 0.1
  EXPECT_EQ(ra.clearance, path::Clearance::Obstructed);
  EXPECT_NEAR(ra.diffractionDb, rb.diffractionDb, 0.1);
}

// An SRTM tile with a nodata hole, and GeoTIFFs behind it: the first raster
// with a value wins; a hole no raster fills, or a point off every raster,
// fails with the sample's distance and coordinates.
TEST_F(PathTest, SeveralDemsAndMissingValues) {
  // N00E000.hgt: 3 arc-second posts on whole multiples of 1/1200 degree.
  const std::string hgt = dir / "N00E000.hgt";
  const double post = 1.0 / 1200;
  WriteDem(
      hgt, "SRTMHGT", {4326, -post / 2, 1 + post / 2, post, 1201, 1201},
      [](double lon, double) {
        return lon > 0.3 && lon < 0.31 ? -32768.0 : 250.0;
      },
      GDT_Int16, -32768.0);
  const std::string under = dir / "under.tif";
  WriteDem(under, "GTiff", {4326, 0.2, 0.6, 0.001, 200, 200},
           [](double, double) { return 50; });

  path::Request q;
  q.from = {0.5, 0.1};
  q.to = {0.5, 0.35};
  q.budget = {20, -100, 2400, 0, 0, 0};
  q.keepProfile = true;

  path::Terrain both({hgt, under});
  const path::Result r = path::ComputePath(q, both);
  EXPECT_EQ(r.txGroundM, 250);
  EXPECT_EQ(r.rxGroundM, 250);
  bool filled = false;
  for (const path::Sample &s : r.profile) {
    if (s.lon > 0.3 - post && s.lon < 0.31 + post)
      filled = filled || s.groundM == 50;
    else
      EXPECT_EQ(s.groundM, 250) << "at " << s.distanceM << " m";
  }
  EXPECT_TRUE(filled) << "the GeoTIFF fills the hole";

  const auto message = [&q](std::vector<std::string> dems) {
    path::Terrain terrain(dems);
    try {
      path::ComputePath(q, terrain);
    } catch (const base::Error &e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  const std::string hole = message({hgt});
  EXPECT_NE(hole.find("no ground height at "), std::string::npos) << hole;
  EXPECT_NE(hole.find(" m from the transmitter (0.5"), std::string::npos)
      << hole;
  q.to = {0.5, 1.2}; // off the tile's east edge at 1.0004
  const std::string off = message({dir / "under.tif"});
  EXPECT_NE(off.find("no ground height at 0 m from the transmitter (0.5,0.1)"),
            std::string::npos)
      << off;
}

// Two tiles side by side, as a VRT mosaic and as two rasters. The mosaic
// interpolates across the seam between the tiles' outermost pixel centres;
// two rasters cannot, each holds its edge value up to its own edge.
TEST_F(PathTest, VrtMosaicInterpolatesAcrossTiles) {
  const std::string west = dir / "west.tif", east = dir / "east.tif";
  WriteDem(west, "GTiff", {4326, 0, 0.05, 0.001, 100, 100},
           [](double, double) { return 100; });
  WriteDem(east, "GTiff", {4326, 0.1, 0.05, 0.001, 100, 100},
           [](double, double) { return 200; });
  const std::string mosaic = dir / "mosaic.vrt";
  const char *tiles[] = {west.c_str(), east.c_str()};
  GDALDatasetH vrt =
      GDALBuildVRT(mosaic.c_str(), 2, nullptr, tiles, nullptr, nullptr);
  ASSERT_NE(vrt, nullptr) << CPLGetLastErrorMsg();
  GDALClose(vrt);

  path::Request q = EquatorRequest(0.05, 0.15, 10, 10);
  q.keepProfile = true;
  q.stepM = 10;
  path::Terrain joined({mosaic}), apart({west, east});
  const path::Result a = path::ComputePath(q, joined);
  const path::Result b = path::ComputePath(q, apart);
  ASSERT_EQ(a.profile.size(), b.profile.size());
  std::size_t between = 0;
  for (std::size_t i = 0; i < a.profile.size(); ++i) {
    const double lon = a.profile[i].lon;
    // The last centre of the west tile is at 0.0995, the first of the east
    // one at 0.1005; the ground rises linearly between them.
    const double expected = lon <= 0.0995 ? 100
                            : lon >= 0.1005
                                ? 200
                                : 100 + 100 * (lon - 0.0995) / 0.001;
    EXPECT_NEAR(a.profile[i].groundM, expected, 1e-6) << "lon " << lon;
    EXPECT_EQ(b.profile[i].groundM, lon < 0.1 ? 100 : 200) << "lon " << lon;
    between += lon > 0.0995 && lon < 0.1005;
  }
  EXPECT_GE(between, 10u); // 111 m of seam sampled every 10 m
}

TEST_F(PathTest, BadRequestsAndDems) {
  path::Terrain smooth;
  const struct {
    const char *why;
    std::function<void(path::Request &)> change;
    const char *message;
  } cases[] = {
      {"latitude", [](path::Request &q) { q.from.lat = 90.5; },
       "transmitter latitude 90.5 is outside -90..90"},
      {"longitude", [](path::Request &q) { q.to.lon = -181; },
       "receiver longitude -181 is outside -180..180"},
      {"same point", [](path::Request &q) { q.to = q.from; },
       "the transmitter and the receiver are the same point"},
      {"too long", [](path::Request &q) { q.to.lon = 9.1; },
       "the path is 1013 km long; at most 1000 km"},
      {"height", [](path::Request &q) { q.rxHeightM = -1; },
       "receiver height -1 m is outside 0..10000 m"},
      {"height past 10 km", [](path::Request &q) { q.txHeightM = 10000.5; },
       "transmitter height 10000.5 m is outside 0..10000 m"},
      {"k", [](path::Request &q) { q.kFactor = 0; },
       "k-factor 0 is outside 0.1..100"},
      {"k past 100", [](path::Request &q) { q.kFactor = 1e300; },
       "k-factor 1e+300 is outside 0.1..100"},
      {"small step", [](path::Request &q) { q.stepM = 0.5; },
       "step 0.5 m is below 1 m"},
      {"long step", [](path::Request &q) { q.stepM = 2e6; },
       "step 2000000 m is not below the path length"},
      {"below P.452's frequencies",
       [](path::Request &q) { q.budget.frequencyMHz = 99.9; },
       "frequency 99.9 MHz is outside 100..50000 MHz"},
      {"above them", [](path::Request &q) { q.budget.frequencyMHz = 50001; },
       "frequency 50001 MHz is outside 100..50000 MHz"},
      {"sea fraction", [](path::Request &q) { q.diffraction.seaFraction = 2; },
       "sea fraction 2 is outside 0..1"},
      // 11131.95 m / 1400 m is 7.95: samples at 0 to 7 steps and the end.
      {"step leaving 9 samples",
       [](path::Request &q) {
         q.stepM = 1400;
         q.minSamples = path::kMinSamples;
       },
       "step 1400 m leaves 9 samples along the 11131.95 m path; the largest "
       "step that leaves 10 is 1391.49 m"},
      {"a budget beyond a double",
       [](path::Request &q) {
         q.budget.txPowerDbm = q.budget.txGainDb = 1e308;
       },
       "received level is not a finite number (inf)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    path::Request q = EquatorRequest(0, 0.1, 10, 10);
    c.change(q);
    try {
      path::ComputePath(q, smooth);
      ADD_FAILURE() << "no failure";
    } catch (const base::Error &e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // Without the rule (a coverage cell near its site) the step stands.
  path::Request coarse = EquatorRequest(0, 0.1, 10, 10);
  coarse.stepM = 1400;
  EXPECT_NO_THROW(path::ComputePath(coarse, smooth));
  const std::string missing = dir / "missing.tif";
  try {
    path::Terrain terrain({missing});
    ADD_FAILURE() << "opened a missing file";
  } catch (const base::Error &e) {
    EXPECT_EQ(std::string(e.what()).rfind(missing + ": ", 0), 0u) << e.what();
  }
}

// A DEM path's own samples given back as a profile give the same figures;
// without the sites only the azimuths are unknown. Bad profiles are refused.
TEST_F(PathTest, GivenProfileIsTheDemPath) {
  const std::string hills = dir / "hills.tif";
  WriteDem(hills, "GTiff", kEquatorGrid,
           [](double x, double) { return 100 + 5 * std::sin(x * 90); });
  path::Terrain terrain({hills});
  path::Request q = EquatorRequest(0.01, 0.29, 10, 10);
  q.keepProfile = true;
  const path::Result dem = path::ComputePath(q, terrain);
  path::GivenProfile given;
  for (const path::Sample &s : dem.profile) {
    given.distanceM.push_back(s.distanceM);
    given.groundM.push_back(s.groundM);
    given.lat.push_back(s.lat);
    given.lon.push_back(s.lon);
  }
  ASSERT_GT(dem.diffraction.sphericalDb, 0);
  for (const bool sitesKnown : {true, false}) {
    SCOPED_TRACE(sitesKnown ? "with the sites" : "without them");
    const path::Result r = path::ComputePathAlong(q, given, sitesKnown);
    EXPECT_EQ(r.distanceM, dem.distanceM);
    EXPECT_EQ(r.diffractionDb, dem.diffractionDb);
    EXPECT_EQ(r.diffraction.sphericalDb, dem.diffraction.sphericalDb);
    EXPECT_EQ(r.worstClearanceM, dem.worstClearanceM);
    EXPECT_EQ(r.marginDb, dem.marginDb);
    EXPECT_EQ(r.raiseBothM, dem.raiseBothM);
    EXPECT_EQ(r.profile.size(), dem.profile.size());
    if (sitesKnown) {
      EXPECT_NEAR(r.azimuthDeg, dem.azimuthDeg, 1e-9);
      EXPECT_NEAR(r.backAzimuthDeg, dem.backAzimuthDeg, 1e-9);
    } else {
      EXPECT_TRUE(std::isnan(r.azimuthDeg) && std::isnan(r.backAzimuthDeg));
    }
  }

  const struct {
    const char *why;
    std::vector<double> distanceM, groundM;
    const char *message;
  } bad[] = {
      {"two samples", {0, 10}, {1, 1}, "a profile needs at least 3 samples"},
      {"not from 0", {1, 2, 3}, {1, 1, 1}, "a profile starts at 0 m"},
      {"a distance twice",
       {0, 5, 5},
       {1, 1, 1},
       "a profile's distances do not increase at sample 3"},
      {"no height",
       {0, 5, 10},
       {1, NAN, 1},
       "a profile's height is not a number at sample 2"},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.why);
    try {
      path::ComputePathAlong(q, {c.distanceM, c.groundM, {}, {}}, false);
      ADD_FAILURE() << "no failure";
    } catch (const base::Error &e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// The KML and the KMZ as GDAL reads them back: both sites at their mast
// heights, the path from one to the other, and the line of sight as high
// above sea level as the profile puts it above a smooth earth at 0 m.
TEST_F(PathTest, KmlReadsBack) {
  path::Terrain smooth;
  path::Request q = EquatorRequest(0.01, 0.19, 30, 20);
  q.keepProfile = true;
  const path::Result r = path::ComputePath(q, smooth);
  const struct {
    const char *file, *name;
    std::vector<std::string> sites;
    const char *path;
  } cases[] = {
      {"link.kml",
       "north link",
       {"north link transmitter", "north link receiver"},
       "north link"},
      // Without a name the sites are named by where they are.
      {"link.KMZ",
       "",
       {"transmitter 0,0.01", "receiver 0,0.19"},
       "0,0.01 to 0,0.19"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir / c.file;
    path::WriteKml(file, q, r, {c.name, "the results"});
    GDALDataset *kml = GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR);
    ASSERT_NE(kml, nullptr) << CPLGetLastErrorMsg();
    OGRLayer *sites = kml->GetLayerByName("sites");
    ASSERT_NE(sites, nullptr);
    std::vector<std::string> names;
    std::vector<double> altitudes;
    for (auto &feature : *sites) {
      names.push_back(feature->GetFieldAsString("Name"));
      EXPECT_STREQ(feature->GetFieldAsString("altitudeMode"),
                   "relativeToGround");
      const auto *point = feature->GetGeometryRef()->toPoint();
      altitudes.push_back(point->getZ());
      EXPECT_NEAR(point->getY(), 0, 1e-9);
    }
    EXPECT_EQ(names, c.sites);
    EXPECT_EQ(altitudes, (std::vector<double>{30, 20}));

    OGRLayer *line = kml->GetLayerByName("path");
    ASSERT_NE(line, nullptr);
    for (auto &feature : *line) {
      EXPECT_STREQ(feature->GetFieldAsString("Name"), c.path);
      EXPECT_STREQ(feature->GetFieldAsString("Description"), "the results");
      const auto *geometry = feature->GetGeometryRef()->toLineString();
      ASSERT_GE(geometry->getNumPoints(), 21);
      EXPECT_NEAR(geometry->getX(0), 0.01, 1e-9);
      EXPECT_NEAR(geometry->getX(geometry->getNumPoints() - 1), 0.19, 1e-9);
    }

    OGRLayer *sight = kml->GetLayerByName("line_of_sight");
    ASSERT_NE(sight, nullptr);
    int vertices = 0;
    for (auto &feature : *sight) {
      EXPECT_STREQ(feature->GetFieldAsString("altitudeMode"), "absolute");
      const auto *geometry = feature->GetGeometryRef()->toLineString();
      vertices = geometry->getNumPoints();
      for (int i = 0; i < vertices; ++i) {
        // Along the equator distance is proportional to longitude.
        const double d = r.distanceM * (geometry->getX(i) - 0.01) / 0.18;
        const auto after = std::lower_bound(
            r.profile.begin(), r.profile.end(), d,
            [](const path::Sample &s, double at) { return s.distanceM < at; });
        const auto before = after == r.profile.begin() ? after : after - 1;
        const double t = after == before
                             ? 0
                             : (d - before->distanceM) /
                                   (after->distanceM - before->distanceM);
        EXPECT_NEAR(geometry->getZ(i),
                    before->clearanceM +
                        t * (after->clearanceM - before->clearanceM),
                    1e-3)
            << "at " << d << " m";
      }
    }
    EXPECT_GE(vertices, 21);
    GDALClose(kml);
  }
}

// A name that is not .kml or .kmz is refused before anything is written:
// GDAL's KML driver made a folder of it.
TEST_F(PathTest, KmlNeedsItsExtension) {
  path::Terrain smooth;
  const path::Request q = EquatorRequest(0.01, 0.19, 30, 20);
  const path::Result r = path::ComputePath(q, smooth);
  for (const char *name : {"link", "link.txt", "link.kml.gz", "link.kmlx"}) {
    const std::string file = dir / name;
    try {
      path::WriteKml(file, q, r, {});
      ADD_FAILURE() << name << " was written";
    } catch (const base::Error &e) {
      EXPECT_EQ(e.cause(), base::Error::Cause::Request) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << name;
  }
}

} // namespace
