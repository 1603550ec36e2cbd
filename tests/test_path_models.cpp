// The path worked out with P.1812 and the ITM: the models get the samples
// the path walks, and their answers reach the result and its budget.

#include "DemFiles.h"

#include "base/Error.h"
#include "path/Clutter.h"
#include "path/Path.h"
#include "path/Zones.h"
#include "propagation/Itm.h"
#include "propagation/NormalDistribution.h"
#include "propagation/P1812.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using propagation::RadioZone;

// A ridge across a 10 km path at 50 N: obstructed, inland, too short for
// troposcatter or ducting to count at 50 % of the time.
class PathModels : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteDem(*dir_ / "dem.tif", "GTiff", {4326, 9.99, 50.02, 0.0005, 320, 80},
             [](double lon, double) {
               // The ridge is a Gaussian centred on longitude 10.07, the path's midpoint: 220 m at
               // its crest, and at 10.074 (x = 1) it is 100 + 120·e⁻¹ ≈ 144 m, falling back to the
               // 100 m plain within a few hundred metres either side.
               const double x = (lon - 10.07) / 0.004;
               return 100 + 120 * std::exp(-x * x);
             });
    // Every cell of the zone raster holds 1, which the first test expects to be read as sea. The
    // clutter raster holds 10, the code that test looks up in the built-in table.
    WriteDem(
        *dir_ / "sea.tif", "GTiff", {4326, 9.99, 50.02, 0.001, 160, 40},
        [](double, double) { return 1.0; }, GDT_Byte);
    // WorldCover's tree cover everywhere.
    WriteDem(
        *dir_ / "trees.tif", "GTiff", {4326, 9.99, 50.02, 0.001, 160, 40},
        [](double, double) { return 10.0; }, GDT_Byte);
  }
  // The rasters are written once in SetUpTestSuite and shared by every test through dir_. Nulling
  // the pointer after deleting it keeps a later suite from seeing a dangling directory.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The baseline request runs 0.14° east along 50 N, about 0.14 × 111.3 × cos 50° ≈ 10 km.
  // keepProfile must stay true, because P1812On and the ITM test rebuild the models' input from
  // r.profile.
  static path::Request Request(path::Model model) {
    path::Request q;
    q.from = {50.0, 10.0};
    q.to = {50.0, 10.14};
    q.txHeightM = 20;
    q.rxHeightM = 10;
    q.budget = {30, -90, 900, 0, 10, 3};
    q.keepProfile = true;
    q.model = model;
    return q;
  }

  // A fresh Terrain over dem.tif is opened on each call, so no test depends on what another test
  // left behind.
  static path::Result Compute(const path::Request &q) {
    path::Terrain terrain({*dir_ / "dem.tif"});
    return path::ComputePath(q, terrain);
  }

  // The model's request built here from the result's own samples.
  static propagation::P1812Request
  P1812On(const path::Request &q, const path::Result &r, RadioZone zone) {
    // This mirrors what the path is expected to hand P.1812: metres become kilometres, ground
    // heights are copied, every sample gets zero clutter and the same zone, and 900 MHz becomes
    // 0.9 GHz.
    propagation::P1812Request p;
    for (const path::Sample &s : r.profile) {
      p.distanceKm.push_back(s.distanceM / 1000);
      p.heightM.push_back(s.groundM);
    }
    p.clutterM.assign(p.distanceKm.size(), 0);
    p.zone.assign(p.distanceKm.size(), zone);
    p.frequencyGHz = q.budget.frequencyMHz / 1000;
    p.timePercent = q.p1812.timePercent;
    p.locationPercent = q.p1812.locationPercent;
    const GeographicLib::GeodesicLine line =
        GeographicLib::Geodesic::WGS84().InverseLine(q.from.lat, q.from.lon,
                                                     q.to.lat, q.to.lon);
    double lon;
    // The centre latitude is taken at half the geodesic's length and the longitude is discarded.
    // Because both ends lie on 50 N, this geodesic midpoint sits a little north of 50 N rather
    // than exactly on it.
    line.Position(line.Distance() / 2, p.centreLatitudeDeg, lon);
    p.txHeightM = q.txHeightM;
    p.rxHeightM = q.rxHeightM;
    return p;
  }

  static TempDir *dir_;
};

TempDir *PathModels::dir_ = nullptr;

TEST_F(PathModels, P1812IsTheMethodOnThePathsSamples) {
  path::Request q = Request(path::Model::P1812);
  q.p1812.timePercent = 10;
  q.p1812.locationPercent = 70;
  // One zone for the path and no clutter, then the zone and the clutter
  // read from rasters.
  const path::ClutterTable table = path::ClutterTable::Builtin("worldcover");
  // In the raster pass the request's own zone is Inland, while the expectation stays Sea from the
  // raster. Passing the test therefore shows that the zone map overrides the single zone.
  for (const bool fromRaster : {false, true}) {
    SCOPED_TRACE(fromRaster ? "rasters" : "zone for the path");
    path::ZoneMap zones(*dir_ / "sea.tif");
    path::ClutterMap trees(*dir_ / "trees.tif", table);
    q.p1812.zone = fromRaster ? RadioZone::Inland : RadioZone::Sea;
    q.p1812.zoneMap = fromRaster ? &zones : nullptr;
    q.p1812.clutter = fromRaster ? &trees : nullptr;
    const path::Result r = Compute(q);
    propagation::P1812Request expected = P1812On(q, r, RadioZone::Sea);
    // Only the raster pass expects clutter, and every sample takes the height the table gives for
    // code 10.
    if (fromRaster)
      expected.clutterM.assign(expected.clutterM.size(),
                               table.Find(10).heightM);
    const propagation::P1812Result p = propagation::P1812Loss(expected);
    EXPECT_EQ(r.model, path::Model::P1812);
    // Exact equality holds because the path and this test feed P1812Loss identical inputs, so any
    // extra rounding or reordering on the path's side would show up here.
    EXPECT_EQ(r.figures.basicLossDb, p.lbDb);
    EXPECT_EQ(r.figures.fieldStrengthDbuvm, p.epDbuvm);
    EXPECT_EQ(r.figures.ductingDb, p.lbaDb);
    EXPECT_EQ(r.figures.locationVariabilityDb, p.llocDb);
    EXPECT_EQ(r.pathLossDb, p.lbDb);
    // The received power is compared with ReceivedDbm computed from the budget and the model's
    // basic loss, so the budget gains and losses are applied to P.1812's loss and not to a
    // free-space figure.
    EXPECT_DOUBLE_EQ(r.receivedDbm, path::ReceivedDbm(q.budget, p.lbDb));
    // 40 dBm EIRP is 22.15 dB below 1 kW ERP.
    EXPECT_NEAR(r.figures.fieldStrengthEirpDbuvm, p.epDbuvm - 22.15, 1e-9);
    EXPECT_EQ(r.figures.dominant, path::Mechanism::Diffraction);
  }
}

TEST_F(PathModels, P1812AtTheMedianIsFreeSpacePlusDeltaBullington) {
  // The same effective radius as P.1812's median (157 / (157 - 45)).
  path::Request q = Request(path::Model::P1812);
  // 157 / 112 ≈ 1.40, so the plain diffraction model runs on the same effective Earth radius as
  // P.1812's median.
  q.kFactor = 157.0 / 112;
  const path::Result model = Compute(q);
  q.model = path::Model::Diffraction;
  const path::Result today = Compute(q);
  // Without real obstruction, both losses would reduce to free space and the comparison would show
  // nothing about the Bullington part.
  ASSERT_GT(today.diffractionDb, 10);
  // P.1812's free space takes 92.4 where ours takes 92.44 (eq 8): the
  // two part by those 0.04 dB, and nothing else of note.
  EXPECT_NEAR(model.pathLossDb, today.pathLossDb - 0.04, 0.01);
  // The basic loss is held within 0.05 dB of the diffraction model's total path loss, a looser
  // bound than the path-loss check above.
  EXPECT_NEAR(model.figures.basicLossDb, today.pathLossDb, 0.05);
}

TEST_F(PathModels, NinetyPercentOfLocationsAddsTheDeviateTimesSigma) {
  path::Request q = Request(path::Model::P1812);
  const path::Result median = Compute(q);
  q.p1812.locationPercent = 90;
  const path::Result ninety = Compute(q);
  // Sigma must be positive, or the expected shift would be zero and the test would pass trivially.
  const double sigma = ninety.figures.p1812->sigmaLDb;
  ASSERT_GT(sigma, 0);
  // The Recommendation's approximation leaves Q^-1(0.5) a few 1e-10 off 0.
  EXPECT_NEAR(ninety.figures.basicLossDb - median.figures.basicLossDb,
              -propagation::InverseComplementaryNormal(0.9) * sigma, 1e-6);
}

TEST_F(PathModels, ItmIsPointToPointOnThePathsEqualSteps) {
  path::Request q = Request(path::Model::Itm);
  // With about 10 km to cover, 70 m steps do not divide the path exactly, so the checks below
  // require a spacing under 70 m.
  q.stepM = 70; // does not divide the path: the step shrinks to one that does
  q.n0 = 320;
  const path::Result r = Compute(q);
  std::vector<double> heights;
  for (const path::Sample &s : r.profile)
    heights.push_back(s.groundM);
  // The spacing is the length over the number of gaps. The check on the next-to-last sample
  // confirms that the final step is as long as the others, not a short remainder.
  const double spacing = r.distanceM / static_cast<double>(heights.size() - 1);
  EXPECT_LT(spacing, 70);
  EXPECT_NEAR(r.profile[heights.size() - 2].distanceM, r.distanceM - spacing,
              1e-6);
  propagation::itm::PointToPointRequest p;
  p.link.txHeightM = q.txHeightM;
  p.link.rxHeightM = q.rxHeightM;
  // N0 is set to 320 both here and in the request, so the expected ITM call sees the same
  // refractivity as the path's own call.
  p.link.n0 = 320;
  p.link.frequencyMHz = q.budget.frequencyMHz;
  // The ITM reads the heights through a raw pointer, so the heights vector must outlive the
  // PointToPoint call, as it does here.
  p.heightsM = heights.data();
  p.count = heights.size();
  p.spacingM = spacing;
  const propagation::itm::Result itm = propagation::itm::PointToPoint(p);
  EXPECT_EQ(r.model, path::Model::Itm);
  EXPECT_EQ(r.figures.basicLossDb, itm.lossDb);
  EXPECT_EQ(r.figures.itmWarnings, itm.warnings);
  EXPECT_EQ(r.figures.propagationMode, itm.mode);
  EXPECT_EQ(r.pathLossDb, itm.lossDb);
}

TEST_F(PathModels, AGivenProfilesZonesAndClutterReachP1812) {
  path::Request q = Request(path::Model::P1812);
  const path::Result walked = Compute(q);
  path::GivenProfile given;
  for (const path::Sample &s : walked.profile) {
    given.distanceM.push_back(s.distanceM);
    given.groundM.push_back(s.groundM);
    // Sea for the first 3 km and coastal land after it, with 15 m of clutter at each sample: one
    // entry per sample, as the profile checks require.
    q.p1812.zones.push_back(s.distanceM < 3000 ? RadioZone::Sea
                                               : RadioZone::CoastalLand);
    q.p1812.clutterM.push_back(15);
  }
  // true says both sites are known; the BadProfiles test shows that false makes P.1812 ask for
  // them.
  const path::Result r = path::ComputePathAlong(q, given, true);
  // The expectation keeps the walked geometry but takes the given zones and clutter. EXPECT_NE
  // then shows those zones and clutter changed the answer compared with the walked path's
  // defaults.
  propagation::P1812Request p = P1812On(q, walked, RadioZone::Inland);
  p.zone = q.p1812.zones;
  p.clutterM = q.p1812.clutterM;
  EXPECT_EQ(r.figures.basicLossDb, propagation::P1812Loss(p).lbDb);
  EXPECT_NE(r.figures.basicLossDb, walked.figures.basicLossDb);
}

// Each model down to its own least frequency, below the 100 MHz today's
// diffraction starts at, and up to its greatest.
TEST_F(PathModels, EachModelOverItsOwnFrequencies) {
  const struct {
    path::Model model;
    double frequencyMHz;
  } cases[] = {{path::Model::P1812, 30},
               {path::Model::P1812, 6000},
               {path::Model::Itm, 20},
               {path::Model::Itm, 20'000}};
  // 30 and 6000 MHz are P.1812's bounds, and 20 and 20000 MHz are the ITM's, matching the ranges
  // in BadInput's messages. Each bound must be accepted with a loss no more than 1 dB under free
  // space.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(path::Name(c.model)) + " at " +
                 std::to_string(c.frequencyMHz));
    path::Request q = Request(c.model);
    q.budget.frequencyMHz = c.frequencyMHz;
    const path::Result r = Compute(q);
    EXPECT_GT(r.figures.basicLossDb, r.freeSpaceLossDb - 1);
    EXPECT_EQ(r.pathLossDb, r.figures.basicLossDb);
  }
}

// Each bad request, and the words its message must hold; every one is the
// request's fault.
TEST_F(PathModels, BadInput) {
  using Change = std::function<void(path::Request &)>;
  const struct {
    path::Model model;
    Change change;
    const char *message;
  } cases[] = {
      {path::Model::P1812, [](auto &q) { q.budget.frequencyMHz = 10'000; },
       "frequency 10000 MHz is outside P.1812's 30..6000 MHz; model "
       "diffraction reaches 50000 MHz"},
      {path::Model::Itm, [](auto &q) { q.budget.frequencyMHz = 25'000; },
       "outside ITM's 20..20000 MHz; model diffraction reaches 50000 MHz"},
      {path::Model::Itm, [](auto &q) { q.budget.frequencyMHz = 15; },
       "outside ITM's 20..20000 MHz"},
      {path::Model::P1812, [](auto &q) { q.p1812.timePercent = 0.5; },
       "time percentage 0.5 % is outside 1..50 %"},
      {path::Model::P1812, [](auto &q) { q.p1812.timePercent = 51; },
       "time percentage 51 % is outside 1..50 %"},
      {path::Model::P1812, [](auto &q) { q.p1812.locationPercent = 99.5; },
       "location percentage 99.5 % is outside 1..99 %"},
      {path::Model::P1812, [](auto &q) { q.p1812.locationSigmaDb = -1; },
       "location sigma -1 dB is negative"},
      {path::Model::P1812, [](auto &q) { q.p1812.deltaN = 200; },
       "Delta-N 200 N-units/km is outside 0..150"},
      {path::Model::P1812, [](auto &q) { q.n0 = 100; },
       "N0 100 N-units is outside 200..500"},
      {path::Model::P1812, [](auto &q) { q.p1812.coastDistanceTxKm = -1; },
       "the transmitter's distance to the coast -1 km is negative"},
      {path::Model::P1812, [](auto &q) { q.txHeightM = 0; }, "P.1812: "},
      {path::Model::Itm, [](auto &q) { q.itm.variability.timePercent = 100; },
       "ITM: "},
      {path::Model::Itm, [](auto &q) { q.n0 = 100; }, "ITM: "},
      {path::Model::Itm, [](auto &q) { q.itm.conductivityS = 0; }, "ITM: "},
  };
  // Each case changes one field of a valid request, so the error can only come from that field.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    path::Request q = Request(c.model);
    c.change(q);
    // A Terrain with no rasters is enough, since every case must fail on the request itself.
    path::Terrain smooth;
    try {
      path::ComputePath(q, smooth);
      ADD_FAILURE() << "no error";
    } catch (const base::Error &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what();
      // Checking the cause, not only the text, keeps a terrain or file failure from passing as a
      // rejected request.
      EXPECT_EQ(e.cause(), base::Error::Cause::Request);
    }
  }
}

// What a given profile lacks for a model.
TEST(PathModelsAlong, BadProfiles) {
  // Steps of 100, 200 and 100 m are unequal, which the ITM refuses. The two empty fields give no
  // zones or clutter of their own.
  const path::GivenProfile uneven{{0, 100, 300, 400}, {0, 0, 0, 0}, {}, {}};
  const struct {
    path::Model model;
    std::vector<RadioZone> zones;
    bool sitesKnown;
    const char *message;
  } cases[] = {
      {path::Model::Itm, {}, true, "the ITM needs samples at equal steps"},
      {path::Model::P1812, {}, false, "give both sites"},
      {path::Model::P1812,
       {RadioZone::Sea},
       true,
       "zones must be one per sample"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    path::Request q;
    q.from = {50, 10};
    // 0.0056° of longitude at 50 N is about 400 m, the same as the profile's last distance.
    q.to = {50, 10.0056};
    q.budget.frequencyMHz = 900;
    q.model = c.model;
    // One zone for four samples breaks the one-per-sample rule in the third case. The other cases
    // pass an empty list and fail for their own reasons first.
    q.p1812.zones = c.zones;
    try {
      path::ComputePathAlong(q, uneven, c.sitesKnown);
      ADD_FAILURE() << "no error";
    } catch (const base::Error &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what();
    }
  }
}

} // namespace
