#pragma once

// One Compute's run, private to coverage/: the sites of this shard, the
// threads and their tools, each site's cells and radials, the progress
// reported, and the map each cell's best level goes into. The fast way
// (FastRun.cpp: radial profiles over the terrain in memory) and the exact
// way (ExactRun.cpp: path::ComputePath to every cell) share all of it.

#include "Coverage.h"
#include "MapGrid.h"
#include "ModelRadial.h"
#include "Radial.h"
#include "RadialGround.h"
#include "path/Clutter.h"
#include "path/Terrain.h"
#include "path/TerrainWindow.h"
#include "path/Zones.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coverage {

// How far a cell centre may lie from the radial that decides it, in
// steps, and how many samples before a cell are taken on the path's own
// line rather than the radial's (there the path is most sensitive to the
// ground). Over rough fractal ground at 5 km, against the exact map: half a
// step and no such samples left 91 % of the cells within 1 dB and 97 %
// within 3 dB; a quarter, 96 % and 99.3 %; a quarter and 4 samples, 99 %
// and 99.9 %, for twice the time of the first.
constexpr double kRadialOffsetSteps = 0.25;
constexpr std::size_t kTailSamples = 4;

// Where a cell lies from the site: its distance (m: millimetres at 300 km)
// and geodesic azimuth (degrees, for a directional antenna's gain), side by
// side, so that a radial's cells, read out of the grid's order, find both
// in one cache line.
struct CellPlace {
  float distanceM, azimuthDeg;
};

// One site's cells: the window around it, each cell's place and its
// radial (-1 beyond the radius), the cells of each radial.
struct SiteCells {
  std::size_t index = 0; // in the request
  CellWindow window;
  double stepM = 0;
  std::size_t radials = 0;
  std::vector<CellPlace> place;
  std::vector<std::int32_t> radial;
  std::vector<std::size_t> first;   // radial j's cells: order[first[j]..
  std::vector<std::uint32_t> order; // first[j + 1])
};

class Run {
public:
  Run(const Request &q, path::Terrain &terrain, const MapGrid &grid, Map &map,
      const Progress &progress);

  // Defined in FastRun.cpp.
  void Fast();
  // Defined in ExactRun.cpp.
  void Exact();
  // How much of the discs has no value, when it is more than a stray
  // cell; empty otherwise.
  std::string NoGroundNote() const;

private:
  struct Worker;
  void Geometry(SiteCells &cells, std::size_t ordinal);
  void NearCell(Worker &w, const SiteCells &c, const SiteRadials &link,
                int column, int row, std::size_t cell);
  void Radial(Worker &w, const SiteCells &c, const SiteRadials &link,
              std::size_t j);
  void ExactCell(Worker &w, const SiteCells &c, int column, int row,
                 std::size_t cell);
  // A thread's tools: the fast way's ground over the window, the exact
  // way's terrain when asked for; the model's rasters its own.
  std::unique_ptr<Worker> NewWorker(const path::TerrainWindow *window,
                                    bool exactTerrain) const;
  // A site's level in a cell, over the loss it was worked out from (with
  // its gain toward the cell); the best level and its figures are kept.
  void Put(std::size_t cell, std::size_t site, double receivedDbm,
           const CellLoss &loss);
  // The level the fast run puts in a cell: the site's budget over the
  // loss, with its antenna's gain toward the cell (its azimuth, and the
  // line of sight path::LineOfSight gives over the curved earth, whose
  // angle is path's elevation) in place of the tx gain. Every model's
  // loss takes it, so the gain is the same whatever the model.
  static double Level(const Site &site, const SiteRadials &link, double lossDb,
                      double distanceM, double azimuthDeg, double groundM);
  // Reports the share done: the site's ordinal, where its phase starts
  // within it and how much of the site it is, and the phase's part done.
  void Report(std::size_t ordinal, double start, double weight,
              double part) const {
    if (progress_)
      progress_((double(ordinal) + start + weight * part) /
                double(mine_.size()));
  }
  std::size_t MapCell(const CellWindow &w, std::size_t k) const {
    const std::size_t columns = std::size_t(w.Columns());
    return (std::size_t(w.row0) + k / columns) * std::size_t(map_.grid.width) +
           std::size_t(w.column0) + k % columns;
  }

  const Request &q_;
  path::Terrain &terrain_;
  const MapGrid &grid_;
  Map &map_;
  const Progress &progress_;
  unsigned threads_;
  std::vector<std::size_t> mine_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<path::TerrainWindow> window_;
  // Cells within some site's radius, for NoGroundNote.
  std::vector<bool> inDisc_;
};

// Each thread's own tools.
struct Run::Worker {
  Worker(const MapGrid &grid, const path::TerrainWindow *window)
      : locator(grid), ground(grid, locator, window) {}
  MapGrid::Locator locator;
  RadialGround ground;                    // the fast way's
  std::unique_ptr<path::Terrain> terrain; // the exact way's
  ModelRadial radial, nearby;
  std::vector<double> distance, azimuth;
  std::vector<std::pair<double, std::uint32_t>> cells;
  std::vector<double> tail;
  // The model's settings with this thread's own clutter and zone rasters.
  path::P1812Settings p1812;
  std::unique_ptr<path::ClutterMap> clutter;
  std::unique_ptr<path::ZoneMap> zones;
};

} // namespace coverage
