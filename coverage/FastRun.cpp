// The fast run: each site's cells taken radial by radial, nearest first,
// each cell's profile the radial's samples short of it (RadialProfile adds
// one sample at a time) and its last few on the path's own line, over the
// terrain's pixels read into memory once for all threads.

#include "Parallel.h"
#include "Run.h"
#include "Validate.h"
#include "base/Constants.h"
#include "base/Error.h"
#include "path/Path.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

namespace coverage {

namespace {

// Pixels of DEM a map reads into memory: 4 GB as Float32.
constexpr std::size_t kMaxWindowPixels = std::size_t(1) << 30;
// Radials a thread takes at once.
constexpr std::size_t kRadialsAtOnce = 8;

SiteRadials SiteLink(const Request &q, const Site &site, double stepM,
                     double groundM) {
  SiteRadials link;
  link.stepM = stepM;
  link.groundTxM = groundM;
  link.txTopM = groundM + site.txHeightM;
  link.rxHeightM = q.rxHeightM;
  link.kFactor = q.kFactor;
  link.frequencyGHz = site.budget.frequencyMHz / 1000;
  link.frequencyMHz = site.budget.frequencyMHz;
  link.wavelengthM = base::kSpeedOfLight / (site.budget.frequencyMHz * 1e6);
  link.settings = q.diffraction;
  link.site = site.position;
  link.p1812 = &q.p1812;
  link.n0 = q.n0;
  return link;
}

} // namespace

double Run::Level(const Site &site, const SiteRadials &link, double lossDb,
                  double distanceM, double azimuthDeg, double groundM) {
  if (!site.antenna)
    return path::ReceivedDbm(site.budget, lossDb);
  path::Budget b = site.budget;
  const path::SightVector sight =
      path::LineOfSight(link.txTopM, groundM + link.rxHeightM, distanceM,
                        link.kFactor * base::kEarthRadiusM);
  b.txGainDb = site.antenna->GainDbi(azimuthDeg, sight.along, sight.up);
  return path::ReceivedDbm(b, lossDb);
}

// A cell within one step of the site: no radial sample lies between, so
// its profile is path's for a path shorter than its step, one sample
// halfway along the geodesic to it.
void Run::NearCell(Worker &w, const SiteCells &c, const SiteRadials &link,
                   int column, int row, std::size_t cell) {
  const Site &site = q_.sites[c.index];
  double lat, lon, distance, azimuth, back;
  if (!w.locator.LatLon(column, row, lat, lon))
    return;
  const GeographicLib::Geodesic &geodesic = GeographicLib::Geodesic::WGS84();
  geodesic.Inverse(site.position.lat, site.position.lon, lat, lon, distance,
                   azimuth, back);
  if (!(distance > 0))
    return;
  double midLat, midLon;
  geodesic.Direct(site.position.lat, site.position.lon, azimuth, distance / 2,
                  midLat, midLon);
  const double middle = w.ground.At(midLat, midLon);
  const double ground = w.ground.Cell(column, row);
  if (std::isnan(middle) || std::isnan(ground))
    return;
  SiteRadials halfway = link;
  halfway.stepM = distance / 2;
  halfway.azimuthDeg = azimuth;
  w.nearby.Reset(halfway);
  w.nearby.Add(middle);
  const CellLoss loss = w.nearby.Evaluate(distance, ground);
  Put(cell, c.index,
      Level(site, link, loss.pathLossDb, distance, azimuth, ground), loss);
}

// Radial j's cells, nearest first, each over the samples short of it.
void Run::Radial(Worker &w, const SiteCells &c, const SiteRadials &link,
                 std::size_t j) {
  const Site &site = q_.sites[c.index];
  w.cells.clear();
  for (std::size_t k = c.first[j]; k < c.first[j + 1]; ++k)
    w.cells.emplace_back(c.place[c.order[k]].distanceM, c.order[k]);
  if (w.cells.empty())
    return;
  std::sort(w.cells.begin(), w.cells.end());
  const double step = c.stepM;
  const double farthest = w.cells.back().first;
  const std::size_t last =
      farthest > step ? static_cast<std::size_t>(std::ceil(farthest / step)) - 1
                      : 0;
  SiteRadials radial = link;
  radial.azimuthDeg = 360.0 * double(j) / double(c.radials);
  w.ground.Place(site.position, radial.azimuthDeg, step, last);
  w.radial.Reset(radial, last);
  bool broken = false;
  const std::size_t columns = std::size_t(c.window.Columns());
  for (const auto &[distance, k] : w.cells) {
    const int column = c.window.column0 + int(k % columns);
    const int row = c.window.row0 + int(k / columns);
    const std::size_t cell = MapCell(c.window, k);
    if (distance <= step) {
      NearCell(w, c, link, column, row, cell);
      continue;
    }
    // As path counts its interior samples.
    const std::size_t need =
        static_cast<std::size_t>(std::ceil(distance / step)) - 1;
    const std::size_t tail = std::min(kTailSamples, need - 1);
    const std::size_t prefix = need - tail;
    while (!broken && w.radial.Samples() < prefix) {
      const double h = w.ground.Sample(w.radial.Samples() + 1);
      broken = std::isnan(h);
      if (!broken)
        w.radial.Add(h);
    }
    // Path has no profile across a gap in the DEM.
    if (w.radial.Samples() < prefix)
      continue;
    const double ground = w.ground.Cell(column, row);
    if (std::isnan(ground))
      continue;
    w.tail.clear();
    for (std::size_t i = prefix + 1; i <= need; ++i)
      w.tail.push_back(w.ground.Tail(i, distance, column, row));
    if (std::any_of(w.tail.begin(), w.tail.end(),
                    [](double h) { return std::isnan(h); }))
      continue;
    const CellLoss loss =
        w.radial.Evaluate(distance, ground, w.tail.data(), w.tail.size());
    Put(cell, c.index,
        Level(site, link, loss.pathLossDb, distance,
              double(c.place[k].azimuthDeg), ground),
        loss);
  }
}

void Run::Fast() {
  if (!terrain_.Smooth()) {
    const double radiusM = q_.radiusKm * 1000;
    LatLonBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const std::size_t i : mine_) {
      const LatLonBox b = grid_.Box(q_.sites[i].position, radiusM);
      box = {std::min(box.south, b.south), std::min(box.west, b.west),
             std::max(box.north, b.north), std::max(box.east, b.east)};
    }
    window_ = std::make_unique<path::TerrainWindow>(
        terrain_, box.south, box.west, box.north, box.east, kMaxWindowPixels);
  }
  for (unsigned t = 0; t < threads_; ++t)
    workers_.push_back(NewWorker(window_.get(), false));
  for (std::size_t ordinal = 0; ordinal < mine_.size(); ++ordinal) {
    const Site &site = q_.sites[mine_[ordinal]];
    const double ground =
        workers_[0]->ground.At(site.position.lat, site.position.lon);
    if (std::isnan(ground))
      throw base::Error(SiteMessage(site, "no DEM has a height at the site"));
    SiteCells c;
    c.index = mine_[ordinal];
    Geometry(c, ordinal);
    const SiteRadials link = SiteLink(q_, site, c.stepM, ground);
    // Neighbouring radials read the same pixels: a thread takes a few.
    const std::size_t sectors =
        (c.radials + kRadialsAtOnce - 1) / kRadialsAtOnce;
    ParallelFor(
        sectors, threads_,
        [&](std::size_t sector, unsigned thread) {
          for (std::size_t j = sector * kRadialsAtOnce;
               j < std::min(c.radials, (sector + 1) * kRadialsAtOnce); ++j)
            Radial(*workers_[thread], c, link, j);
        },
        [&](std::size_t done) {
          Report(ordinal, 0.1, 0.9, double(done) / double(sectors));
        });
  }
}

} // namespace coverage
