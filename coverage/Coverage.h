#pragma once

// Coverage of an area from one or many sites. Every cell of a grid gets the
// received level at its centre, at rxHeightM above the ground, and the least
// ratio of clearance to the first Fresnel zone along the way: what
// path::ComputePath gives for the path from the site to the cell centre
// (free-space loss, the diffraction of the chosen model, the budget, with
// the grid's cell size as the sample step).
//
// The fast way follows radials: geodesics from each site, dense enough that
// no cell centre is more than a quarter of a cell from the nearest one,
// sampled at the cell size. A cell takes the radial nearest its centre: its
// profile is that radial's samples short of the cell, the last four of them
// taken instead on the line to the cell itself (where the path is most
// sensitive to the ground), then the cell centre at its own distance and
// ground height. These are path's samples (0, s, 2s, ..., then the end)
// displaced sideways by a quarter of a cell at most, and path's exactly
// over a smooth earth. Along a radial the figures are worked out
// incrementally (coverage/Radial.h), so a map costs what its cells do. The
// exact way runs path::ComputePath for every cell: slow, the reference for
// the fast one.

#include "Map.h"
#include "path/CellStep.h"
#include "path/Path.h"
#include "propagation/DeltaBullington.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coverage {

constexpr double kMaxRadiusKm = 300;
// Cells of a map's grid: four Float32 bands of this many take 4 GB.
constexpr std::size_t kMaxCells = 250'000'000;
// The grid's cell without a DEM, in arc-seconds (path steps by it there).
constexpr double kSmoothResolutionArcsec = path::kSmoothCellArcsec;
// A resolution the grid can be made of, arc-seconds or metres: up to a
// degree (or 3.6 km), down to where any radius already makes too many
// cells; beyond them a grid's corner or its count of cells is no number.
constexpr double kMinResolution = 0.01;
constexpr double kMaxResolution = 3600;
// Levels the map holds as Float32: a site whose power, gains and
// environment loss sum beyond this would give cells no finite level.
constexpr double kMaxLevelDbm = 1e30;

struct Site {
  std::string id;
  path::Site position;
  double txHeightM = 10; // above the ground
  path::Budget budget;
  // A directional antenna; none: omnidirectional, the budget's gain all
  // around. With one, its gain toward each cell stands in place of the
  // budget's tx gain (path/Antenna.h). Sectors share their pattern.
  std::shared_ptr<const path::Antenna> antenna = nullptr;
};

// Which sites a run computes: those whose index (from 0) is index modulo
// count.
struct Shard {
  int index = 0, count = 1;
  // A partial map for a merge, even as the one shard of one.
  bool partial = false;
};

struct Request {
  // Every site of the run: the grid covers them all, whatever the shard,
  // so that partial maps align.
  std::vector<Site> sites;
  // With a sites file: the best server's and the servers' bands, whatever
  // the number of sites.
  bool serverBands = false;
  Shard shard;
  double radiusKm = 0;
  double rxHeightM = 2;
  // The first DEM gives the grid's CRS and pixel lattice; none: a smooth
  // earth at 0 m on an EPSG:4326 grid.
  std::vector<std::string> dems;
  // The cell's size: arc-seconds on a geographic grid, metres on a
  // projected one; 0: the first DEM's pixel (kSmoothResolutionArcsec
  // without a DEM).
  double resolution = 0;
  double kFactor = 4.0 / 3;
  propagation::DiffractionSettings diffraction; // its polarisation is shared
  // The model every cell's loss comes from and its settings, as
  // path::Request takes them. The clutter and zone rasters the P.1812
  // settings point at serve one thread at a time: each thread opens its
  // own (path::ClutterMap::Reopened).
  path::Model model = path::Model::Diffraction;
  path::P1812Settings p1812;
  path::ItmSettings itm;
  std::optional<double> n0;
  double fadeMarginDb = 10;
  bool exact = false;
  // 0: one per core. The map is the same for any number.
  unsigned threads = 0;
};

// Called now and then from the calling thread with the share done, 0 to 1,
// never less than the last time; with 1 when the map is done.
using Progress = std::function<void(double fraction)>;

// Whether the fast way follows radials for the request's model: the
// diffraction always, P.1812 with one zone, a given Delta-N and N0 and no
// clutter (coverage/P1812Radial.h). Otherwise it runs path for every cell,
// as the exact way does.
bool AlongRadials(const Request &request);

// Checks the request alone; throws base::Error naming what is wrong (a site
// by its id): a figure that is not finite, or figures whose sum puts the
// received level beyond kMaxLevelDbm (Cause::Result, as path's figures
// that overflow), a radius, resolution or shard out of range (at most a
// shard a site).
void Validate(const Request &request);

// The map. Throws base::Error (Cause::Request) for a bad request, a grid of
// more than kMaxCells, a site outside every DEM (any site of the run,
// before any work, whatever the shard), and (Cause::Terrain) for a
// DEM that cannot be read.
Map Compute(const Request &request, const Progress &progress = nullptr);

} // namespace coverage
