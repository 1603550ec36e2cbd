// A coverage map from a request: the checks, the terrain, the map's grid,
// the run (Run.h), and the notes the map carries.

#include "Coverage.h"

#include "MapGrid.h"
#include "P1812Radial.h"
#include "Run.h"
#include "RunMetadata.h"
#include "Validate.h"
#include "base/HugePages.h"
#include "path/Terrain.h"

#include <string>
#include <utility>
#include <vector>

namespace coverage {

namespace {

Map Blank(const Request &q, const MapGrid &grid) {
  Map map;
  map.grid = grid.grid();
  const std::size_t cells = map.grid.Cells();
  std::vector<std::vector<float> *> bands = {&map.receivedDbm,
                                             &map.clearanceRatio};
  if (q.serverBands)
    bands.insert(bands.end(), {&map.bestServer, &map.servers});
  if (q.model == path::Model::P1812)
    bands.push_back(&map.locationsCoveredPercent);
  for (std::vector<float> *band : bands) {
    base::ReserveHuge(*band, cells);
    band->assign(cells, kNoData);
  }
  map.sensitivityDbm = LowestSensitivity(q.sites);
  map.fadeMarginDb = q.fadeMarginDb;
  map.metadata = RunMetadata(q, grid);
  return map;
}

} // namespace

bool AlongRadials(const Request &q) {
  switch (q.model) {
  case path::Model::Diffraction:
    return true;
  case path::Model::P1812:
    return P1812Radial::Radial(q.p1812);
  case path::Model::Itm:
    // Along the radials (coverage/ItmRadial.h) the ITM strays from path's
    // cells beyond the map's bounds on rough ground: over an integrated
    // random walk at 1", 60 % within 1 dB and 84 % within 3 dB of them,
    // where P.1812 keeps 99 %; the radials' sideways offsets move its
    // terrain irregularity and horizons too much. Until the radial samples
    // follow each path closer, every cell is path's own.
  case path::Model::ItmArea: // no terrain: Validate refuses it
    return false;
  }
  return false;
}

Map Compute(const Request &q, const Progress &progress) {
  Validate(q);
  path::Terrain terrain(q.dems);
  CheckSitesOnTerrain(q, terrain);
  const MapGrid grid(q, terrain);
  Map map = Blank(q, grid);
  Run run(q, terrain, grid, map, progress);
  if (q.exact || !AlongRadials(q))
    run.Exact();
  else
    run.Fast();
  if (!(q.shard.partial || q.shard.count > 1))
    ClearUnserved(map);
  for (std::string &note : terrain.VoidNotes())
    map.notes.push_back(std::move(note));
  if (!terrain.Smooth())
    if (std::string note = run.NoGroundNote(); !note.empty())
      map.notes.push_back(std::move(note));
  if (progress)
    progress(1);
  return map;
}

} // namespace coverage
