/*
 * Sets up what the fast and exact runs share and keeps their results. The constructor picks this
 * shard's sites and sizes the disc mask. NewWorker gives a thread its tools. Geometry finds, for
 * one site, each cell's distance, azimuth and nearest radial, then groups the cells by radial. Put
 * keeps each cell's best level, and NoGroundNote reports disc cells left without a value. Geometry
 * reads workers_ by thread index, so the workers must exist before it runs, and NoGroundNote only
 * sees the inDisc_ marks Geometry has already set.
 */
#include "Run.h"

#include "P1812Radial.h"
#include "Parallel.h"
#include "Sites.h"
#include "base/Constants.h"
#include "base/HugePages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace coverage {

namespace {

// Rows a thread takes at once in the cells' geometry.
constexpr int kRowsAtOnce = 16;

// Radials so that no cell centre within the radius is more than
// kRadialOffsetSteps of a step from the nearest.
std::size_t Radials(double radiusM, double stepM) {
  // A cell is at most pi/n off its nearest radial, so at distance r it lies up to r sin(pi/n) from
  // it; keeping that under kRadialOffsetSteps steps gives n = ceil(pi / asin(0.25 step / r)). At a
  // 30 m step and 5 km, asin(0.0015) is about 0.0015 and n is 2095. The min keeps asin's argument
  // at most 1 for a radius shorter than a quarter step.
  const double n =
      std::ceil(base::kPi /
                std::asin(std::min(1.0, kRadialOffsetSteps * stepM / radiusM)));
  // Never fewer than 8 radials, even where the formula gives 2 for a tiny radius.
  return std::max<std::size_t>(8, static_cast<std::size_t>(n));
}

// The radial nearest an azimuth, of `radials` evenly spaced from north.
std::int32_t NearestRadial(double azimuthDeg, double perDegree,
                           std::size_t radials) {
  // Rounds to the nearest radial index. With 8 radials (perDegree 1/45), 350 degrees gives
  // floor(7.78 + 0.5) = 8, and 8 mod 8 is 0, north again. The double modulo maps negative indices
  // into 0..n-1, so -1 becomes 7.
  const double a = std::floor(azimuthDeg * perDegree + 0.5);
  const auto n = static_cast<long long>(radials);
  return static_cast<std::int32_t>((static_cast<long long>(a) % n + n) % n);
}

} // namespace

Run::Run(const Request &q, path::Terrain &terrain, const MapGrid &grid,
         Map &map, const Progress &progress)
    : q_(q), terrain_(terrain), grid_(grid), map_(map), progress_(progress),
      threads_(q.threads ? q.threads
                         : std::max(1u, std::thread::hardware_concurrency())) {
  for (std::size_t i = 0; i < q.sites.size(); ++i)
    if (InShard(i, q.shard))
      mine_.push_back(i);
  // One flag per map cell, set by Geometry for cells inside any of this shard's sites' radius.
  inDisc_.assign(map.grid.Cells(), false);
}

std::unique_ptr<Run::Worker> Run::NewWorker(const path::TerrainWindow *window,
                                            bool exactTerrain) const {
  auto w = std::make_unique<Worker>(grid_, window);
  w->radial.model = w->nearby.model = q_.model;
  if (exactTerrain)
    w->terrain = std::make_unique<path::Terrain>(q_.dems);
  w->p1812 = q_.p1812;
  // Each worker's P.1812 settings point at its own reopened clutter and zone rasters in place of
  // the request's shared ones, and the worker owns them.
  if (q_.p1812.clutter) {
    w->clutter = q_.p1812.clutter->Reopened();
    w->p1812.clutter = w->clutter.get();
  }
  if (q_.p1812.zoneMap) {
    w->zones = q_.p1812.zoneMap->Reopened();
    w->p1812.zoneMap = w->zones.get();
  }
  return w;
}

void Run::Put(std::size_t cell, std::size_t site, double receivedDbm,
              const CellLoss &loss) {
  // A non-finite level changes nothing: the cell's server count, best level and figures stay as
  // they were.
  if (!std::isfinite(receivedDbm))
    return;
  // Compared as stored, so that merging partial maps picks the same site.
  const float level = static_cast<float>(receivedDbm);
  if (!map_.servers.empty()) {
    // The server count counts every site at or above its own sensitivity in the cell, not only the
    // best, with kNoData read as 0.
    float &count = map_.servers[cell];
    count =
        (count == kNoData ? 0.0f : count) +
        (receivedDbm >= q_.sites[site].budget.rxSensitivityDbm ? 1.0f : 0.0f);
  }
  float &best = map_.receivedDbm[cell];
  // A strict comparison on the stored float, so a tie keeps the site already there.
  if (best != kNoData && !(level > best))
    return;
  best = level;
  map_.clearanceRatio[cell] = static_cast<float>(loss.worstClearanceRatio);
  // The level at half the locations is the level with the median loss in
  // place of the loss: whatever gain the level has toward the cell (a
  // pattern's), it has too.
  if (!map_.locationsCoveredPercent.empty())
    map_.locationsCoveredPercent[cell] =
        static_cast<float>(LocationsCoveredPercent(
            receivedDbm + loss.pathLossDb - loss.medianLossDb,
            q_.sites[site].budget.rxSensitivityDbm, loss.locationSigmaDb));
  // The best server is stored as the site's index plus one.
  if (!map_.bestServer.empty())
    map_.bestServer[cell] = static_cast<float>(site + 1);
}

void Run::Geometry(SiteCells &c, std::size_t ordinal) {
  const Site &site = q_.sites[c.index];
  const double radiusM = q_.radiusKm * 1000;
  c.window = grid_.Around(site.position, radiusM);
  c.stepM = grid_.StepMetres(site.position);
  c.radials = Radials(radiusM, c.stepM);
  const std::size_t cells = c.window.Cells();
  const std::size_t columns = std::size_t(c.window.Columns());
  base::ReserveHuge(c.place, cells);
  base::ReserveHuge(c.radial, cells);
  c.place.resize(cells);
  c.radial.resize(cells);
  const int rows = c.window.Rows();
  // Rows are handed out in blocks of 16. Each thread writes Polar's results for its block into its
  // own scratch vectors, then copies them at offset, the block's first cell in the window's
  // row-major arrays.
  const std::size_t blocks =
      std::size_t((rows + kRowsAtOnce - 1) / kRowsAtOnce);
  ParallelFor(
      blocks, threads_,
      [&](std::size_t block, unsigned thread) {
        Worker &w = *workers_[thread];
        const int row0 = c.window.row0 + int(block) * kRowsAtOnce;
        const int row1 = std::min(row0 + kRowsAtOnce, c.window.row1);
        const std::size_t offset = std::size_t(row0 - c.window.row0) * columns;
        w.azimuth.resize(std::size_t(row1 - row0) * columns);
        w.distance.resize(w.azimuth.size());
        w.locator.Polar(site.position, c.window, row0, row1, radiusM,
                        w.distance.data(), w.azimuth.data());
        const double perDegree = double(c.radials) / 360;
        for (std::size_t k = 0; k < w.azimuth.size(); ++k) {
          const double d = w.distance[k];
          c.place[offset + k] = {static_cast<float>(d),
                                 static_cast<float>(w.azimuth[k])};
          // Cells beyond the radius get radial -1, so they are left out of order and inDisc_.
          c.radial[offset + k] =
              d <= radiusM ? NearestRadial(w.azimuth[k], perDegree, c.radials)
                           : -1;
        }
      },
      [&](std::size_t done) {
        // Geometry is the first tenth of a site's progress.
        Report(ordinal, 0, 0.1, double(done) / double(blocks));
      });
  // The cells of each radial, in the grid's order.
  c.first.assign(c.radials + 1, 0);
  // A counting sort. With cells on radials 0, 1, 0, the counts make first [0, 2, 3], and order
  // becomes cells 0 and 2, then cell 1, each radial's cells kept in grid order.
  for (const std::int32_t j : c.radial)
    if (j >= 0)
      ++c.first[std::size_t(j) + 1];
  for (std::size_t j = 0; j < c.radials; ++j)
    c.first[j + 1] += c.first[j];
  base::ReserveHuge(c.order, c.first.back());
  c.order.resize(c.first.back());
  std::vector<std::size_t> fill(c.first.begin(), c.first.end() - 1);
  for (std::size_t k = 0; k < cells; ++k)
    if (c.radial[k] >= 0) {
      c.order[fill[std::size_t(c.radial[k])]++] = static_cast<std::uint32_t>(k);
      inDisc_[MapCell(c.window, k)] = true;
    }
}

std::string Run::NoGroundNote() const {
  std::size_t disc = 0, empty = 0;
  for (std::size_t cell = 0; cell < inDisc_.size(); ++cell)
    if (inDisc_[cell]) {
      ++disc;
      empty += map_.receivedDbm[cell] == kNoData;
    }
  // The site's own cell has no path; a few cells more are a void's.
  if (disc == 0 || double(empty) < 0.001 * double(disc))
    return "";
  char share[16];
  std::snprintf(share, sizeof share, "%.1f",
                100.0 * double(empty) / double(disc));
  return std::to_string(empty) + " cells within the radius (" + share +
         " %) have no value: no DEM covers them, or a void cuts their path";
}

} // namespace coverage
