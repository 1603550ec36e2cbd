#pragma once

// The ground a fast run reads, one thread's: along a radial from a site, at
// a cell's centre, and on a path's last samples before a cell, from the
// terrain's pixels held in memory (a TerrainWindow), or 0 m over a smooth
// earth. Apart from the run because it is where the radial's geometry
// (the geodesic, its anchors, the rasters' pixels) lives.

#include "MapGrid.h"
#include "path/Path.h"
#include "path/TerrainWindow.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace coverage {

class RadialGround {
public:
  // Without a window, a smooth earth. The locator is the thread's own.
  RadialGround(const MapGrid &grid, MapGrid::Locator &locator,
               const path::TerrainWindow *window);

  // The height at a WGS84 point as TerrainWindow::Sampler gives it: NaN
  // where no raster has a value.
  double At(double lat, double lon);

  // Places samples 1..last of the radial from the site at azimuthDeg,
  // stepM apart.
  void Place(const path::Site &site, double azimuthDeg, double stepM,
             std::size_t last);
  // The ground under sample i of the radial Place placed.
  double Sample(std::size_t i);
  // The ground at a cell's centre.
  double Cell(int column, int row);
  // The ground under sample i of a path to the cell Cell last read, at
  // distanceM.
  double Tail(std::size_t i, double distanceM, int column, int row);

private:
  const MapGrid &grid_;
  MapGrid::Locator &locator_;
  const path::TerrainWindow *window_;
  std::unique_ptr<path::TerrainWindow::Sampler> sampler_;
  // The radial's exact positions every `every_` samples, and the first
  // raster's pixel there.
  std::size_t every_ = 1, last_ = 0;
  double stepM_ = 0;
  std::vector<double> lat_, lon_, column_, row_;
  // The first raster's pixel at the centre of the cell in hand.
  double cellColumn_ = 0, cellRow_ = 0;
};

} // namespace coverage
