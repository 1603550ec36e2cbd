// Writes the partial maps of a network's shards without computing them, so
// that merging them can be timed at grid sizes whose computation would take
// hours: each partial holds the discs of its sites (index modulo the shard
// count), levels falling with distance, nodata elsewhere, as a computed one
// does.
//   usage: coverage_partials FOLDER WIDTH HEIGHT SHARDS SITES RADIUS_CELLS
// writes FOLDER/part-K.tif for K = 0 .. SHARDS-1 (WriteGeoTiff, as the
// coverage subcommand writes them).

#include "coverage/output/GeoTiff.h"
#include "coverage/Map.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ogr_spatialref.h>
#include <random>
#include <string>

namespace {

int Count(const char *text) {
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 1000000) {
    std::fprintf(stderr, "coverage_partials: not a count: %s\n", text);
    std::exit(2);
  }
  return int(value);
}

std::string Wgs84() {
  OGRSpatialReference crs;
  crs.importFromEPSG(4326);
  char *wkt = nullptr;
  crs.exportToWkt(&wkt);
  std::string text = wkt;
  CPLFree(wkt);
  return text;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: coverage_partials FOLDER WIDTH HEIGHT SHARDS "
                         "SITES RADIUS_CELLS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int width = Count(argv[2]), height = Count(argv[3]);
  const int shards = Count(argv[4]), sites = Count(argv[5]);
  const int radius = Count(argv[6]);
  constexpr float kSensitivity = -110.0f;
  try {
    for (int k = 0; k < shards; ++k) {
      coverage::Map map;
      map.grid.crsWkt = Wgs84();
      map.grid.width = width;
      map.grid.height = height;
      map.grid.geoTransform = {7.0, 1.0 / 3600, 0, 47.0, 0, -1.0 / 3600};
      for (std::vector<float> *band : {&map.receivedDbm, &map.clearanceRatio,
                                       &map.bestServer, &map.servers})
        band->assign(map.grid.Cells(), coverage::kNoData);
      map.sensitivityDbm = kSensitivity;
      map.fadeMarginDb = 10;
      map.metadata = {
          {"fade_margin_db", "10"},
          {"sensitivity_dbm", "-110"},
          {"shard", std::to_string(k) + "/" + std::to_string(shards)},
          {"sites", std::to_string(sites)}};
      for (int site = k; site < sites; site += shards) {
        // Each site where it is whatever the shard count.
        std::mt19937 place(unsigned(site) + 1);
        const int cx = int(place() % unsigned(width));
        const int cy = int(place() % unsigned(height));
        for (int y = std::max(0, cy - radius);
             y < std::min(height, cy + radius + 1); ++y)
          for (int x = std::max(0, cx - radius);
               x < std::min(width, cx + radius + 1); ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d > radius)
              continue;
            const std::size_t i =
                std::size_t(y) * std::size_t(width) + std::size_t(x);
            // Rough ground: the level wanders a few dB about its trend.
            const float level =
                float(-40 - 35 * std::log10(1 + d) -
                      6 * std::sin(0.37 * x) * std::cos(0.23 * y));
            const bool empty = map.receivedDbm[i] == coverage::kNoData;
            map.servers[i] = (empty ? 0.0f : map.servers[i]) +
                             (level >= kSensitivity ? 1.0f : 0.0f);
            if (!empty && level <= map.receivedDbm[i])
              continue;
            map.receivedDbm[i] = level;
            map.clearanceRatio[i] = float(std::cos(0.05 * d));
            map.bestServer[i] = float(site + 1);
          }
      }
      coverage::WriteGeoTiff(map,
                             folder + "/part-" + std::to_string(k) + ".tif");
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "coverage_partials: %s\n", error.what());
    return 1;
  }
  return 0;
}
