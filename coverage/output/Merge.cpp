/*
 * Merges the partial maps of one sharded multi-site run into a single Map, and checks a sites file
 * against a map's site metadata. MergePartials first opens every partial only to check it against
 * the first file (grid, bands, run metadata, shard K/N) and to check that the shards are complete,
 * all before any cell memory is asked for. It then reopens each file and reads it in blocks of
 * rows, folding each block into the merged bands. CheckSites compares the file's sites with the
 * map's site_N keys, and MapSites then takes each site's height and figures from the map's
 * metadata. Every refusal throws base::Error of cause Request, naming the file.
 */
#include "Merge.h"

#include "GeoTiff.h"
#include "coverage/RunMetadata.h"
#include "coverage/Sites.h"
#include "base/Error.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ogr_spatialref.h>
#include <sstream>

namespace coverage {

namespace {

using Metadata = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] void Refuse(const std::string &file, const std::string &why) {
  throw base::Error(file + ": " + why, base::Error::Cause::Request);
}

std::string Text(const Shard &shard) {
  return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

// A file without a site list is a single site's map, which no merge takes.
Shard ShardOf(const GeoTiffReader &part) {
  if (!part.Sites())
    Refuse(part.File(), "a map of one site, not a partial of several");
  const std::string *text = part.Find(kShardKey);
  if (!text)
    Refuse(part.File(), std::string("not a partial map (no ") + kShardKey +
                            " in its metadata)");
  Shard shard;
  if (!ParseShard(*text, shard))
    Refuse(part.File(), std::string(kShardKey) + " \"" + *text +
                            "\" is not K/N with 0 <= K < N");
  return shard;
}

std::string Transform(const std::array<double, 6> &gt) {
  std::ostringstream text;
  // Seventeen significant digits tell apart transforms that differ only in their last bits, just
  // as the exact comparison does.
  text.precision(17);
  for (std::size_t i = 0; i < gt.size(); ++i)
    text << (i ? ", " : "(") << gt[i];
  text << ")";
  return text.str();
}

// The CRS's name and code, as a user would recognise it.
std::string CrsName(const std::string &wkt) {
  OGRSpatialReference crs;
  // An empty WKT reads "none", and one OGR cannot parse reads "(unreadable)".
  if (wkt.empty() || crs.importFromWkt(wkt.c_str()) != OGRERR_NONE)
    return wkt.empty() ? "none" : "(unreadable)";
  std::string name = crs.GetName() ? crs.GetName() : "(unnamed)";
  const char *authority = crs.GetAuthorityName(nullptr);
  const char *code = crs.GetAuthorityCode(nullptr);
  if (authority && code)
    name += std::string(" (") + authority + ":" + code + ")";
  return name;
}

void CompareGrid(const GeoTiffReader &first, const GeoTiffReader &part) {
  const Grid &a = first.GetGrid(), &b = part.GetGrid();
  const std::string other = "another grid than " + first.File() + ": ";
  if (a.width != b.width || a.height != b.height)
    Refuse(part.File(), other + "size " + std::to_string(b.width) + "x" +
                            std::to_string(b.height) + ", not " +
                            std::to_string(a.width) + "x" +
                            std::to_string(a.height));
  // Compared exactly: any difference in any of the six coefficients refuses the part.
  if (a.geoTransform != b.geoTransform)
    Refuse(part.File(), other + "geotransform " + Transform(b.geoTransform) +
                            ", not " + Transform(a.geoTransform));
  if (a.crsWkt != b.crsWkt) {
    const std::string crsA = CrsName(a.crsWkt), crsB = CrsName(b.crsWkt);
    // Two WKTs can name the same CRS; the note then says the definitions differ even though the
    // names match.
    Refuse(part.File(), other + "CRS " + crsB + ", not " + crsA +
                            (crsA == crsB ? " (defined differently)" : ""));
  }
}

Metadata WithoutShard(const Metadata &metadata) {
  Metadata rest;
  for (const auto &item : metadata)
    if (item.first != kShardKey)
      rest.push_back(item);
  return rest;
}

// The first key, in the first file's order, where the runs differ, then
// the first the part has beyond them; each looked up by name, so that an
// extra key is named as such, not as the absence of the next.
void CompareRun(const GeoTiffReader &first, const GeoTiffReader &part) {
  // The shard key is dropped from both sides, since it is the one key that partials of the same
  // run must differ in.
  const Metadata a = WithoutShard(first.Metadata());
  const Metadata b = WithoutShard(part.Metadata());
  const std::string other = "another run than " + first.File() + ": ";
  for (const auto &[key, value] : a) {
    const std::string *found = part.Find(key);
    std::string why = other;
    if (!found)
      Refuse(part.File(),
             why.append("no ").append(key).append(" in its metadata"));
    if (*found != value)
      Refuse(part.File(), why.append(key)
                              .append(" \"")
                              .append(*found)
                              .append("\", not \"")
                              .append(value)
                              .append("\""));
  }
  // A second pass finds the keys that only the part has, which the first loop cannot see.
  for (const auto &item : b)
    if (!first.Find(item.first))
      Refuse(part.File(), other + item.first + " in its metadata");
}

// How many sites the run had: its metadata's site_1, site_2, ...
std::size_t SitesOf(const GeoTiffReader &part) {
  std::size_t sites = 0;
  // Counts site_1, site_2, ... up to the first missing number.
  while (part.Find("site_" + std::to_string(sites + 1)))
    ++sites;
  return sites;
}

// Every shard of the first file's count, each once; the partials' files
// in shard order is not required. N is bounded by the run's sites (a
// shard of none would be empty), so a number in a file cannot ask for
// memory: the shards given are kept, the missing ones only counted.
void CheckShards(const std::vector<std::string> &files,
                 const std::vector<Shard> &shards, std::size_t sites) {
  // N comes from the first file, and every other partial must give the same N.
  const int n = shards.front().count;
  if (std::size_t(n) > sites)
    Refuse(files.front(), "shard " + Text(shards.front()) +
                              ": more shards than the run's " +
                              std::to_string(sites) + " sites");
  std::map<int, std::size_t> given; // shard K: its file
  for (std::size_t i = 0; i < shards.size(); ++i) {
    if (shards[i].count != n)
      Refuse(files[i], "another run than " + files.front() + ": shard " +
                           Text(shards[i]) + " of " +
                           std::to_string(shards[i].count) + " shards, not " +
                           std::to_string(n));
    const auto [at, fresh] = given.emplace(shards[i].index, i);
    if (!fresh)
      Refuse(files[i], "shard " + Text(shards[i]) + " again (also " +
                           files[at->second] + ")");
  }
  // With N = 4 and shards 0 and 2 given, 2 are missing, reported as "shards 1/4, 3/4 are missing
  // from the partials given".
  const std::size_t missing = std::size_t(n) - given.size();
  if (missing == 0)
    return;
  constexpr std::size_t kNamed = 10;
  std::string list;
  std::size_t named = 0;
  // At most ten are named; with 15 missing, ten are listed and then " and 5 more".
  for (int k = 0; k < n && named < kNamed; ++k)
    if (!given.count(k))
      list += (named++ ? ", " : "") + Text({k, n});
  if (missing > kNamed)
    list += " and " + std::to_string(missing - kNamed) + " more";
  throw base::Error((missing == 1 ? "shard " + list + " is missing"
                                  : "shards " + list + " are missing") +
                        " from the partials given",
                    base::Error::Cause::Request);
}

// Folds one partial's rows (band after band, `cells` each) into the
// merged map's from cell `first` on; the locations covered go with the
// best level, as the clearance does.
void Fold(const float *part, Map &map, std::size_t first, std::size_t cells) {
  // A partial's block holds its bands one after another, each `cells` floats long: level,
  // clearance, best server, server count, then locations covered.
  const float *partLevel = part, *partClearance = part + cells;
  const float *partServer = part + 2 * cells, *partCount = part + 3 * cells;
  const float *partLocations = part + 4 * cells;
  float *level = map.receivedDbm.data() + first;
  float *clearance = map.clearanceRatio.data() + first;
  float *server = map.bestServer.data() + first;
  float *count = map.servers.data() + first;
  float *locations = map.locationsCoveredPercent.empty()
                         ? nullptr
                         : map.locationsCoveredPercent.data() + first;
  for (std::size_t i = 0; i < cells; ++i) {
    // A cell with no level in the partial adds nothing, not even to the server count.
    if (partLevel[i] == kNoData)
      continue;
    const bool empty = level[i] == kNoData;
    // Server counts add up across partials; the first partial to reach a cell replaces its
    // kNoData.
    count[i] = empty ? partCount[i] : count[i] + partCount[i];
    // The higher level wins and a tie goes to the lower server number, so the result does not
    // depend on the order of the files: -80 from server 3, already held, gives way to -80 from
    // server 1.
    if (empty || partLevel[i] > level[i] ||
        (partLevel[i] == level[i] && partServer[i] < server[i])) {
      level[i] = partLevel[i];
      clearance[i] = partClearance[i];
      server[i] = partServer[i];
      if (locations)
        locations[i] = partLocations[i];
    }
  }
}

} // namespace

Map MergePartials(const std::vector<std::string> &files) {
  if (files.empty())
    throw base::Error("no partial maps to merge", base::Error::Cause::Request);
  Map map;
  {
    // The first file's reader lives only in this block and is closed before the bands are
    // allocated.
    const GeoTiffReader first(files.front());
    std::vector<Shard> shards{ShardOf(first)};
    for (std::size_t i = 1; i < files.size(); ++i) {
      const GeoTiffReader part(files[i]);
      CompareGrid(first, part);
      // Every partial must have the locations band exactly when the first one does, since Fold
      // reads a fifth band only then.
      if (part.Locations() != first.Locations())
        Refuse(part.File(), "its bands are not those of " + first.File());
      shards.push_back(ShardOf(part));
      // ShardOf runs before CompareRun, so a file that is not a partial is named as such rather
      // than as another run.
      CompareRun(first, part);
    }
    CheckShards(files, shards, SitesOf(first));
    map.grid = first.GetGrid();
    // A grid no run could make, before any memory is asked for it.
    if (!(map.grid.width > 0 && map.grid.height > 0 &&
          map.grid.Cells() <= kMaxCells))
      Refuse(files.front(), "a grid of " + std::to_string(map.grid.width) +
                                "x" + std::to_string(map.grid.height) +
                                " cells; a run makes at most " +
                                std::to_string(kMaxCells));
    map.metadata = WithoutShard(first.Metadata());
    // The same run's partials: their metadata name the same model.
    if (first.Locations())
      map.locationsCoveredPercent.assign(map.grid.Cells(), kNoData);
  }
  LevelsFromMetadata(map, files.front());
  // All bands start at kNoData, which Fold treats as an empty cell for the first partial's values
  // to fill.
  for (std::vector<float> *band :
       {&map.receivedDbm, &map.clearanceRatio, &map.bestServer, &map.servers})
    band->assign(map.grid.Cells(), kNoData);

  const std::size_t width = std::size_t(map.grid.width);
  for (const std::string &file : files) {
    GeoTiffReader part(file);
    const int rows = part.RowsPerRead();
    // Holds one block: RowsPerRead rows of every band.
    std::vector<float> cells(width * std::size_t(rows) *
                             std::size_t(part.Bands()));
    for (int row = 0; row < map.grid.height; row += rows) {
      // The last block may be shorter: a height of 1000 read 256 rows at a time gives 256, 256,
      // 256 and 232.
      const int count = std::min(rows, map.grid.height - row);
      part.ReadRows(row, count, cells.data());
      // The block's first cell is row × width in the merged bands.
      Fold(cells.data(), map, std::size_t(row) * width,
           std::size_t(count) * width);
    }
  }
  ClearUnserved(map);
  return map;
}

void CheckSites(const Map &map, const SitesFile &file,
                const std::string &name) {
  const auto find = [&map](const std::string &key) -> const std::string * {
    for (const auto &[k, value] : map.metadata)
      if (k == key)
        return &value;
    return nullptr;
  };
  // Of SiteMetadata's keys: id, lat, lon, tx_height_m, the six figures,
  // then the antenna's where the file has its columns.
  std::vector<bool> given = {true, true, true, file.txHeight};
  given.insert(given.end(), file.figures.begin(), file.figures.end());
  // Runs one past the file's sites, so that a map naming a further site_N is refused.
  for (std::size_t i = 0; i <= file.sites.size(); ++i) {
    const std::string key = "site_" + std::to_string(i + 1);
    const std::string *id = find(key);
    if (i == file.sites.size()) {
      if (id)
        Refuse(name, "the map's " + key + " is '" + *id +
                         "', the file has no site " + std::to_string(i + 1));
      break;
    }
    if (!id)
      Refuse(name, "the file's site " + std::to_string(i + 1) + " is '" +
                       file.sites[i].id + "', the map has none");
    const MetadataItems items = SiteMetadata(i, file.sites[i]);
    for (std::size_t k = 0; k < items.size(); ++k) {
      const std::string *value = find(items[k].first);
      if ((k >= given.size() || given[k]) &&
          (!value || *value != items[k].second))
        Refuse(name, "not the map's sites: " + items[k].first + " '" +
                         items[k].second + "', the map's " +
                         (value ? "'" + *value + "'" : std::string("none")));
    }
    // Refused where the map names an antenna for the site while the file has the antenna column
    // but leaves this site without one.
    if (const std::string *antenna = find(key + "_antenna");
        antenna && file.antenna && !file.sites[i].antenna)
      Refuse(name, "not the map's sites: " + key +
                       " has no antenna, the map's '" + *antenna + "'");
  }
}

std::vector<Site> MapSites(const Map &map, const SitesFile &file,
                           const std::string &name) {
  CheckSites(map, file, name);
  // A copy of the file's sites whose height and figures are then taken from the map's metadata,
  // including those the file left out.
  std::vector<Site> sites = file.sites;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    Site &site = sites[i];
    path::Budget &b = site.budget;
    // In SiteMetadata's order after id, lat and lon.
    double *const values[] = {&site.txHeightM,      &b.txPowerDbm,
                              &b.rxSensitivityDbm,  &b.frequencyMHz,
                              &b.environmentLossDb, &b.txGainDb,
                              &b.rxGainDb};
    const MetadataItems items = SiteMetadata(i, site);
    for (std::size_t k = 0; k < std::size(values); ++k)
      for (const auto &[key, value] : map.metadata)
        if (key == items[k + 3].first)
          *values[k] = std::strtod(value.c_str(), nullptr);
  }
  return sites;
}

} // namespace coverage
