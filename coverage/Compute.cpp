#include "Coverage.h"

#include "MapGrid.h"
#include "Parallel.h"
#include "Radial.h"
#include "RunMetadata.h"
#include "Sites.h"
#include "Validate.h"
#include "base/Constants.h"
#include "base/Error.h"
#include "base/HugePages.h"
#include "path/Terrain.h"
#include "path/TerrainWindow.h"
#include "planning/Planning.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Math.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace coverage {

namespace {

// How far a cell centre may lie from the radial that decides it, in
// steps, and how many samples before a cell are taken on the path's own
// line rather than the radial's (there the path is most sensitive to the
// ground). Over rough fractal ground at 5 km, against the exact map: half a
// step and no such samples left 91 % of the cells within 1 dB and 97 %
// within 3 dB; a quarter, 96 % and 99.3 %; a quarter and 4 samples, 99 %
// and 99.9 %, for twice the time of the first.
constexpr double kRadialOffsetSteps = 0.25;
constexpr std::size_t kTailSamples = 4;
// Pixels of DEM a map reads into memory: 4 GB as Float32.
constexpr std::size_t kMaxWindowPixels = std::size_t(1) << 30;
// Radials a thread takes at once.
constexpr std::size_t kRadialsAtOnce = 8;
// Rows a thread takes at once in the cells' geometry.
constexpr int kRowsAtOnce = 16;
// Radial samples between exact positions on the geodesic, at most, and the
// span they keep under: over 1 km the straight line in latitude and
// longitude strays from the geodesic by centimetres (2 cm at 45 degrees of
// latitude, 7 cm at 70).
constexpr std::size_t kMaxSampleAnchorEvery = 64;
constexpr double kSampleAnchorSpanM = 1000;

Map Blank(const Request &q, const MapGrid &grid) {
  Map map;
  map.grid = grid.grid();
  const std::size_t cells = map.grid.Cells();
  std::vector<std::vector<float> *> bands = {&map.receivedDbm,
                                             &map.clearanceRatio};
  if (q.serverBands)
    bands.insert(bands.end(), {&map.bestServer, &map.servers});
  for (std::vector<float> *band : bands) {
    base::ReserveHuge(*band, cells);
    band->assign(cells, kNoData);
  }
  map.sensitivityDbm = LowestSensitivity(q.sites);
  map.fadeMarginDb = q.fadeMarginDb;
  map.metadata = RunMetadata(q, grid);
  return map;
}

// Radials so that no cell centre within the radius is more than
// kRadialOffsetSteps of a step from the nearest.
std::size_t Radials(double radiusM, double stepM) {
  const double n =
      std::ceil(base::kPi /
                std::asin(std::min(1.0, kRadialOffsetSteps * stepM / radiusM)));
  return std::max<std::size_t>(8, static_cast<std::size_t>(n));
}

SiteRadials SiteLink(const Request &q, const Site &site, double stepM,
                     double groundM) {
  SiteRadials link;
  link.stepM = stepM;
  link.groundTxM = groundM;
  link.txTopM = groundM + site.txHeightM;
  link.rxHeightM = q.rxHeightM;
  link.kFactor = q.kFactor;
  link.frequencyGHz = site.budget.frequencyMHz / 1000;
  link.wavelengthM = base::kSpeedOfLight / (site.budget.frequencyMHz * 1e6);
  link.settings = q.diffraction;
  return link;
}

// One site's cells: the window around it, each cell's distance and its
// radial (-1 beyond the radius), the cells of each radial.
struct SiteCells {
  std::size_t index = 0; // in the request
  CellWindow window;
  double stepM = 0;
  std::size_t radials = 0;
  std::vector<float> distance; // m: millimetres at 300 km
  std::vector<std::int32_t> radial;
  std::vector<std::size_t> first;   // radial j's cells: order[first[j]..
  std::vector<std::uint32_t> order; // first[j + 1])
};

class Run {
public:
  Run(const Request &q, path::Terrain &terrain, const MapGrid &grid, Map &map,
      const Progress &progress)
      : q_(q), terrain_(terrain), grid_(grid), map_(map), progress_(progress),
        threads_(q.threads
                     ? q.threads
                     : std::max(1u, std::thread::hardware_concurrency())) {
    for (std::size_t i = 0; i < q.sites.size(); ++i)
      if (InShard(i, q.shard))
        mine_.push_back(i);
    inDisc_.assign(map.grid.Cells(), false);
  }

  void Fast();
  void Exact();
  // How much of the discs has no value, when it is more than a stray
  // cell; empty otherwise.
  std::string NoGroundNote() const;

private:
  struct Worker;
  void Geometry(SiteCells &cells, std::size_t ordinal);
  void PlaceSamples(Worker &w, const Site &site, double azimuthDeg,
                    double stepM, std::size_t last) const;
  double SampleGround(Worker &w, std::size_t i, std::size_t last) const;
  double CellGround(Worker &w, int column, int row) const;
  double TailGround(Worker &w, std::size_t i, double distanceM, int column,
                    int row) const;
  void NearCell(Worker &w, const SiteCells &c, const SiteRadials &link,
                int column, int row, std::size_t cell);
  void Radial(Worker &w, const SiteCells &c, const SiteRadials &link,
              std::size_t j);
  void ExactCell(Worker &w, const SiteCells &c, int column, int row,
                 std::size_t cell);
  void Put(std::size_t cell, std::size_t site, double receivedDbm,
           double clearanceRatio);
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

void Run::Put(std::size_t cell, std::size_t site, double receivedDbm,
              double clearanceRatio) {
  if (!std::isfinite(receivedDbm))
    return;
  // Compared as stored, so that merging partial maps picks the same site.
  const float level = static_cast<float>(receivedDbm);
  if (!map_.servers.empty()) {
    float &count = map_.servers[cell];
    count =
        (count == kNoData ? 0.0f : count) +
        (receivedDbm >= q_.sites[site].budget.rxSensitivityDbm ? 1.0f : 0.0f);
  }
  float &best = map_.receivedDbm[cell];
  if (best != kNoData && !(level > best))
    return;
  best = level;
  map_.clearanceRatio[cell] = static_cast<float>(clearanceRatio);
  if (!map_.bestServer.empty())
    map_.bestServer[cell] = static_cast<float>(site + 1);
}

// Each thread's own tools.
struct Run::Worker {
  explicit Worker(const MapGrid &grid, const path::TerrainWindow *window)
      : locator(grid) {
    if (window)
      sampler = std::make_unique<path::TerrainWindow::Sampler>(*window);
  }
  MapGrid::Locator locator;
  std::unique_ptr<path::TerrainWindow::Sampler> sampler;
  std::unique_ptr<path::Terrain> terrain; // the exact way's
  RadialProfile radial, nearby;
  std::vector<double> distance, azimuth;
  std::vector<std::pair<double, std::uint32_t>> cells;
  std::vector<double> tail;
  // The radial's exact positions every `every` samples, and the first
  // raster's pixel there.
  std::size_t every = 1, last = 0;
  double stepM = 0;
  std::vector<double> lat, lon, column, row;
  // The first raster's pixel at the centre of the cell in hand.
  double cellColumn = 0, cellRow = 0;
};

void Run::Geometry(SiteCells &c, std::size_t ordinal) {
  const Site &site = q_.sites[c.index];
  const double radiusM = q_.radiusKm * 1000;
  c.window = grid_.Around(site.position, radiusM);
  c.stepM = grid_.StepMetres(site.position);
  c.radials = Radials(radiusM, c.stepM);
  const std::size_t cells = c.window.Cells();
  const std::size_t columns = std::size_t(c.window.Columns());
  base::ReserveHuge(c.distance, cells);
  base::ReserveHuge(c.radial, cells);
  c.distance.resize(cells);
  c.radial.resize(cells);
  const int rows = c.window.Rows();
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
          c.distance[offset + k] = static_cast<float>(d);
          std::int32_t &j = c.radial[offset + k];
          j = -1;
          if (!(d <= radiusM))
            continue;
          const double a = std::floor(w.azimuth[k] * perDegree + 0.5);
          j = static_cast<std::int32_t>(
              (static_cast<long long>(a) % static_cast<long long>(c.radials) +
               static_cast<long long>(c.radials)) %
              static_cast<long long>(c.radials));
        }
      },
      [&](std::size_t done) {
        Report(ordinal, 0, 0.1, double(done) / double(blocks));
      });
  // The cells of each radial, in the grid's order.
  c.first.assign(c.radials + 1, 0);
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

// Where the radial's samples lie: exact every few samples and at the last,
// straight between in latitude and longitude and in the first raster's pixels.
void Run::PlaceSamples(Worker &w, const Site &site, double azimuthDeg,
                       double stepM, std::size_t last) const {
  w.lat.clear();
  w.lon.clear();
  w.column.clear();
  w.row.clear();
  if (!window_)
    return;
  const GeographicLib::GeodesicLine line =
      GeographicLib::Geodesic::WGS84().Line(site.position.lat,
                                            site.position.lon, azimuthDeg);
  w.last = last;
  w.stepM = stepM;
  w.every = static_cast<std::size_t>(
      std::clamp(std::floor(kSampleAnchorSpanM / stepM), 1.0,
                 double(kMaxSampleAnchorEvery)));
  for (std::size_t i = 0;; i += w.every) {
    const std::size_t at = std::min(i, last);
    double lat, lon, column = NAN, row = NAN;
    line.Position(static_cast<double>(at) * stepM, lat, lon);
    lon = site.position.lon +
          GeographicLib::Math::AngDiff(site.position.lon, lon);
    if (!w.sampler->Pixel(0, lat, GeographicLib::Math::AngNormalize(lon),
                          column, row))
      column = row = NAN;
    w.lat.push_back(lat);
    w.lon.push_back(lon);
    w.column.push_back(column);
    w.row.push_back(row);
    if (at == last)
      break;
  }
}

// The ground under sample i of the radial PlaceSamples placed.
double Run::SampleGround(Worker &w, std::size_t i, std::size_t last) const {
  if (!window_)
    return 0;
  const std::size_t a = i / w.every;
  const std::size_t from = a * w.every;
  const std::size_t to = std::min(from + w.every, last);
  const double t = to == from ? 0 : double(i - from) / double(to - from);
  const std::size_t b = std::min(a + 1, w.lat.size() - 1);
  const auto along = [&](const std::vector<double> &v) {
    return v[a] + (v[b] - v[a]) * t;
  };
  const double h = window_->HeightAt(0, along(w.column), along(w.row));
  if (!std::isnan(h) || window_->Rasters() == 1)
    return h;
  const double lat = along(w.lat);
  const double lon = GeographicLib::Math::AngNormalize(along(w.lon));
  for (std::size_t r = std::isnan(w.column[a]) ? 0 : 1; r < window_->Rasters();
       ++r) {
    double column, row;
    if (!w.sampler->Pixel(r, lat, lon, column, row))
      continue;
    const double z = window_->HeightAt(r, column, row);
    if (!std::isnan(z))
      return z;
  }
  return NAN;
}

// The ground at a cell's centre: the first raster's pixel grid is the
// map's.
double Run::CellGround(Worker &w, int column, int row) const {
  if (!window_)
    return 0;
  double &c = w.cellColumn, &r = w.cellRow;
  window_->ToPixel(0, grid_.CellX(column), grid_.CellY(row), c, r);
  const double h = window_->HeightAt(0, c, r);
  if (!std::isnan(h) || window_->Rasters() == 1)
    return h;
  double lat, lon;
  if (!w.locator.LatLon(column, row, lat, lon))
    return NAN;
  return w.sampler->Height(lat, lon);
}

// The ground under sample i of a path to the cell CellGround last read,
// at distanceM: on the straight line in the first raster's pixels from the
// cell back along the radial's direction there, which near the cell is
// the path's own line within a small fraction of a pixel.
double Run::TailGround(Worker &w, std::size_t i, double distanceM, int column,
                       int row) const {
  if (!window_)
    return 0;
  const std::size_t a = std::min(i / w.every, w.lat.size() - 2);
  const double span =
      double((a + 1) * w.every <= w.last ? w.every : w.last - a * w.every) *
      w.stepM;
  const double back = double(i) * w.stepM - distanceM;
  const double h = window_->HeightAt(
      0, w.cellColumn + back * (w.column[a + 1] - w.column[a]) / span,
      w.cellRow + back * (w.row[a + 1] - w.row[a]) / span);
  if (!std::isnan(h) || window_->Rasters() == 1)
    return h;
  double lat, lon;
  if (!w.locator.LatLon(column, row, lat, lon))
    return NAN;
  return w.sampler->Height(lat + back * (w.lat[a + 1] - w.lat[a]) / span,
                           GeographicLib::Math::AngNormalize(
                               lon + back * (w.lon[a + 1] - w.lon[a]) / span));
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
  const double middle = window_ ? w.sampler->Height(midLat, midLon) : 0;
  const double ground = CellGround(w, column, row);
  if (std::isnan(middle) || std::isnan(ground))
    return;
  SiteRadials halfway = link;
  halfway.stepM = distance / 2;
  w.nearby.Reset(halfway);
  w.nearby.Add(middle);
  const Obstruction f = w.nearby.Evaluate(distance, ground);
  Put(cell, c.index,
      path::ReceivedDbm(site.budget, planning::FreeSpacePathLossDb(
                                         distance, site.budget.frequencyMHz) +
                                         f.diffractionDb),
      f.worstClearanceRatio);
}

// Radial j's cells, nearest first, each over the samples short of it.
void Run::Radial(Worker &w, const SiteCells &c, const SiteRadials &link,
                 std::size_t j) {
  const Site &site = q_.sites[c.index];
  w.cells.clear();
  for (std::size_t k = c.first[j]; k < c.first[j + 1]; ++k)
    w.cells.emplace_back(c.distance[c.order[k]], c.order[k]);
  if (w.cells.empty())
    return;
  std::sort(w.cells.begin(), w.cells.end());
  const double step = c.stepM;
  const double farthest = w.cells.back().first;
  const std::size_t last =
      farthest > step ? static_cast<std::size_t>(std::ceil(farthest / step)) - 1
                      : 0;
  PlaceSamples(w, site, 360.0 * double(j) / double(c.radials), step, last);
  w.radial.Reset(link, last);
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
      const double h = SampleGround(w, w.radial.Samples() + 1, last);
      broken = std::isnan(h);
      if (!broken)
        w.radial.Add(h);
    }
    // Path has no profile across a gap in the DEM.
    if (w.radial.Samples() < prefix)
      continue;
    const double ground = CellGround(w, column, row);
    if (std::isnan(ground))
      continue;
    w.tail.clear();
    for (std::size_t i = prefix + 1; i <= need; ++i)
      w.tail.push_back(TailGround(w, i, distance, column, row));
    if (std::any_of(w.tail.begin(), w.tail.end(),
                    [](double h) { return std::isnan(h); }))
      continue;
    const Obstruction f =
        w.radial.Evaluate(distance, ground, w.tail.data(), w.tail.size());
    Put(cell, c.index,
        path::ReceivedDbm(site.budget, planning::FreeSpacePathLossDb(
                                           distance, site.budget.frequencyMHz) +
                                           f.diffractionDb),
        f.worstClearanceRatio);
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
    workers_.push_back(std::make_unique<Worker>(grid_, window_.get()));
  for (std::size_t ordinal = 0; ordinal < mine_.size(); ++ordinal) {
    const Site &site = q_.sites[mine_[ordinal]];
    const double ground =
        window_
            ? workers_[0]->sampler->Height(site.position.lat, site.position.lon)
            : 0;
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

// One cell the exact way: path::ComputePath to its centre.
void Run::ExactCell(Worker &w, const SiteCells &c, int column, int row,
                    std::size_t cell) {
  const Site &site = q_.sites[c.index];
  path::Request p;
  p.from = site.position;
  if (!w.locator.LatLon(column, row, p.to.lat, p.to.lon))
    return;
  double distance;
  GeographicLib::Geodesic::WGS84().Inverse(p.from.lat, p.from.lon, p.to.lat,
                                           p.to.lon, distance);
  p.txHeightM = site.txHeightM;
  p.rxHeightM = q_.rxHeightM;
  p.kFactor = q_.kFactor;
  p.budget = site.budget;
  p.fadeMarginDb = q_.fadeMarginDb;
  p.diffraction = q_.diffraction;
  // Within a step of the site, path's own rule for a short path: one
  // sample halfway (its minimum step of 1 m aside).
  p.stepM = distance > c.stepM ? c.stepM : distance >= 2 ? distance / 2 : 0;
  try {
    const path::Result r = path::ComputePath(p, *w.terrain);
    Put(cell, c.index, r.receivedDbm, r.worstClearanceRatio);
  } catch (const base::Error &) {
    // No path to this cell (the site's own point, a gap in the DEM).
  }
}

void Run::Exact() {
  for (unsigned t = 0; t < threads_; ++t) {
    workers_.push_back(std::make_unique<Worker>(grid_, nullptr));
    workers_.back()->terrain = std::make_unique<path::Terrain>(q_.dems);
  }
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

} // namespace

Map Compute(const Request &q, const Progress &progress) {
  Validate(q);
  path::Terrain terrain(q.dems);
  CheckSitesOnTerrain(q, terrain);
  const MapGrid grid(q, terrain);
  Map map = Blank(q, grid);
  Run run(q, terrain, grid, map, progress);
  if (q.exact)
    run.Exact();
  else
    run.Fast();
  if (!(q.shard.partial || q.shard.count > 1))
    ClearUnserved(map);
  for (const std::string &file : terrain.VoidsAssumed())
    map.notes.push_back(file + ": an Int16 DEM without a nodata value: "
                               "-32768 taken as a void (no height)");
  if (!terrain.Smooth())
    if (std::string note = run.NoGroundNote(); !note.empty())
      map.notes.push_back(std::move(note));
  if (progress)
    progress(1);
  return map;
}

} // namespace coverage
