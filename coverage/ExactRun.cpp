// The exact run: path::ComputePath from the site to every cell's centre,
// each thread with its own Terrain (GDAL's block cache and transformations
// serve one thread at a time); slow, and the reference the fast run is
// measured against.

#include "P1812Radial.h"
#include "Parallel.h"
#include "Run.h"
#include "Validate.h"
#include "base/Error.h"
#include "path/Path.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

namespace coverage {

// One cell the exact way: path::ComputePath to its centre.
void Run::ExactCell(Worker &w, const SiteCells &c, int column, int row,
                    std::size_t cell) {
  const Site &site = q_.sites[c.index];
  path::Site to;
  if (!w.locator.LatLon(column, row, to.lat, to.lon))
    return;
  path::Request p = SitePathRequest(q_, site, to);
  double distance;
  GeographicLib::Geodesic::WGS84().Inverse(p.from.lat, p.from.lon, p.to.lat,
                                           p.to.lon, distance);
  p.p1812 = w.p1812;
  // Within a step of the site, path's own rule for a short path: one
  // sample halfway (its minimum step of 1 m aside).
  p.stepM = distance > c.stepM ? c.stepM : distance >= 2 ? distance / 2 : 0;
  try {
    const path::Result r = path::ComputePath(p, *w.terrain);
    CellLoss loss;
    if (r.figures.p1812)
      loss = P1812Cell(*r.figures.p1812, r.worstClearanceRatio);
    loss.pathLossDb = r.pathLossDb;
    loss.worstClearanceRatio = r.worstClearanceRatio;
    Put(cell, c.index, r.receivedDbm, loss);
  } catch (const base::Error &) {
    // No path to this cell (the site's own point, a gap in the DEM).
  }
}

void Run::Exact() {
  for (unsigned t = 0; t < threads_; ++t)
    workers_.push_back(NewWorker(nullptr, true));
  for (std::size_t ordinal = 0; ordinal < mine_.size(); ++ordinal) {
    const Site &site = q_.sites[mine_[ordinal]];
    double ground;
    terrain_.Heights(&site.position.lat, &site.position.lon, 1, &ground);
    if (std::isnan(ground))
      throw base::Error(SiteMessage(site, "no DEM has a height at the site"));
    SiteCells c;
    c.index = mine_[ordinal];
    Geometry(c, ordinal);
    const std::size_t columns = std::size_t(c.window.Columns());
    const std::size_t rows = std::size_t(c.window.Rows());
    ParallelFor(
        rows, threads_,
        [&](std::size_t r, unsigned thread) {
          for (std::size_t k = r * columns; k < (r + 1) * columns; ++k)
            if (c.radial[k] >= 0)
              ExactCell(*workers_[thread], c,
                        c.window.column0 + int(k % columns),
                        c.window.row0 + int(r), MapCell(c.window, k));
        },
        [&](std::size_t done) {
          Report(ordinal, 0.1, 0.9, double(done) / double(rows));
        });
  }
}

} // namespace coverage
