#pragma once

// Partial maps of one run, each computed for one shard of its sites
// (metadata kShardKey "K/N"), combined into the map the whole run makes:
// in every cell the best received level, its clearance, its locations
// covered (a P.1812 map's) and its server, and the sum of the counts. Between
// equal levels the lower server wins, as in a whole run, where a later site
// replaces a level only when it is strictly greater; so the merge is
// associative and the merged map, written with WriteGeoTiff, has the whole
// run's bytes.
//
// The files are read one at a time, a band of rows at a time: memory is
// the merged map and one band of rows, whatever the number of partials.

#include "coverage/Map.h"
#include "coverage/Sites.h"

#include <string>
#include <vector>

namespace coverage {

// The merged map, its metadata the partials' without the shard.
//
// Throws base::Error (cause Request) naming the file and the first
// difference when a partial has another grid (size, geotransform, CRS) or
// comes from another run (a metadata key), when it is not a partial of
// several sites, or when a shard is given twice or missing (naming it);
// (cause Terrain) naming the file when it cannot be read.
Map MergePartials(const std::vector<std::string> &files);

// Checks that a sites file's sites are the map's: as many, and each with
// the map's id, position, and height and figures where the file gives
// them (its other values were the run's options). Throws base::Error
// (cause Request) naming the file and the first difference.
void CheckSites(const Map &map, const SitesFile &sites,
                const std::string &file);

// The sites as the run that made the map had them: the file's, checked by
// CheckSites, with the height and figures the file does not give taken
// from the map's metadata (they were the run's options), so that what is
// written of a site after a merge is what one whole run writes.
std::vector<Site> MapSites(const Map &map, const SitesFile &sites,
                           const std::string &name);

} // namespace coverage
