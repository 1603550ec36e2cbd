// The coverage map's files read back with GDAL and OGR: small maps made
// here by hand on a geographic and a projected grid, with the fields a
// computation would fill.

#include "coverage/GeoTiff.h"
#include "coverage/Map.h"
#include "coverage/Merge.h"
#include "path/Error.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <iterator>
#include <ogr_spatialref.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using coverage::kNoData;
using coverage::Map;

class TempDir {
public:
  TempDir() {
    char name[] = "/tmp/coverage_output_XXXXXX";
    if (!mkdtemp(name))
      throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string &file) const {
    return path_ + "/" + file;
  }
  const std::string &Path() const { return path_; }

private:
  std::string path_;
};

std::string Bytes(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The files in a folder, hidden ones too.
std::vector<std::string> Listing(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct GridSpec {
  const char *name;
  int epsg;
  double originX, originY, pixel;
};

void PrintTo(const GridSpec &spec, std::ostream *out) { *out << spec.name; }

// 3 arc-seconds over the Alps; 30 m in UTM 32N over the same place.
const GridSpec kGeographic{"geographic", 4326, 7.0, 46.6, 1.0 / 1200};
const GridSpec kProjected{"projected", 32632, 350000, 5165000, 30};

coverage::Grid MakeGrid(const GridSpec &spec, int width = 50, int height = 40) {
  OGRSpatialReference srs;
  srs.importFromEPSG(spec.epsg);
  char *wkt = nullptr;
  srs.exportToWkt(&wkt);
  coverage::Grid grid;
  grid.crsWkt = wkt;
  CPLFree(wkt);
  grid.geoTransform = {spec.originX, spec.pixel, 0,
                       spec.originY, 0,          -spec.pixel};
  grid.width = width;
  grid.height = height;
  return grid;
}

// A site of the hand-made maps: its level falls with the distance from its
// cell, in whole dB so that sites tie often; nodata beyond its radius.
struct FakeSite {
  int col, row;
  double radiusCells, levelAtSite;
};

const std::vector<FakeSite> kSites = {
    {10, 10, 30, -50}, {35, 25, 28, -50}, {20, 30, 25, -55}};

float SiteLevel(const FakeSite &site, int col, int row) {
  const double d = std::hypot(col - site.col, row - site.row);
  if (d > site.radiusCells)
    return kNoData;
  return float(std::round(site.levelAtSite - 20 * std::log10(1 + d) - 0.8 * d));
}

std::vector<std::pair<std::string, std::string>>
RunMetadata(std::size_t sites) {
  std::vector<std::pair<std::string, std::string>> metadata = {
      {"model", "delta-bullington"},
      {"k_factor", "1.3333333333333333"},
      {"frequency_mhz", "868"},
      {"tx_height_m", "30"},
      {"rx_height_m", "2"},
      {coverage::kSensitivityKey, "-100"},
      {coverage::kFadeMarginKey, "10"}};
  for (std::size_t i = 0; i < sites; ++i)
    metadata.emplace_back("site_" + std::to_string(i + 1),
                          std::string(1, char('A' + i)) + " mast");
  return metadata;
}

// What a run computes for the sites whose index is in `which`, the way a
// whole run does: a later site replaces a level only when strictly greater.
// Several sites give four bands, one gives two.
Map MakeMap(const coverage::Grid &grid, const std::vector<std::size_t> &which,
            bool severalSites) {
  Map map;
  map.grid = grid;
  map.sensitivityDbm = -100;
  map.fadeMarginDb = 10;
  map.metadata = RunMetadata(severalSites ? kSites.size() : 1);
  const std::size_t cells = grid.Cells();
  map.receivedDbm.assign(cells, kNoData);
  map.clearanceRatio.assign(cells, kNoData);
  if (severalSites) {
    map.bestServer.assign(cells, kNoData);
    map.servers.assign(cells, kNoData);
  }
  for (int row = 0; row < grid.height; ++row)
    for (int col = 0; col < grid.width; ++col) {
      const std::size_t c = std::size_t(row) * std::size_t(grid.width) + col;
      for (std::size_t s : which) {
        const float level = SiteLevel(kSites[s], col, row);
        if (level == kNoData)
          continue;
        if (severalSites) {
          const bool empty = map.servers[c] == kNoData;
          map.servers[c] = (empty ? 0 : map.servers[c]) + (level >= -100);
        }
        if (map.receivedDbm[c] == kNoData || level > map.receivedDbm[c]) {
          map.receivedDbm[c] = level;
          map.clearanceRatio[c] = float(0.25 * double(s) + 0.01 * col);
          if (severalSites)
            map.bestServer[c] = float(s + 1);
        }
      }
    }
  return map;
}

Map WholeRun(const coverage::Grid &grid) {
  return MakeMap(grid, {0, 1, 2}, true);
}

Map Partial(const coverage::Grid &grid, int k, int n) {
  std::vector<std::size_t> which;
  for (std::size_t s = 0; s < kSites.size(); ++s)
    if (int(s) % n == k)
      which.push_back(s);
  Map map = MakeMap(grid, which, true);
  map.metadata.emplace_back(coverage::kShardKey,
                            std::to_string(k) + "/" + std::to_string(n));
  return map;
}

struct DatasetClose {
  void operator()(GDALDataset *dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetClose>;

Dataset Open(const std::string &file, unsigned flags = GDAL_OF_RASTER) {
  GDALAllRegister();
  return Dataset(GDALDataset::Open(file.c_str(), flags));
}

class CoverageOutputTest : public ::testing::TestWithParam<GridSpec> {
protected:
  TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Grids, CoverageOutputTest,
                         ::testing::Values(kGeographic, kProjected),
                         [](const auto &test) { return test.param.name; });

// Everything a GIS reads from the GeoTIFF, and the same bytes twice.
TEST_P(CoverageOutputTest, GeoTiffReadsBack) {
  for (const bool several : {false, true}) {
    SCOPED_TRACE(several ? "several sites" : "one site");
    const Map map = MakeMap(MakeGrid(GetParam()), {0, 1, 2}, several);
    const std::string file = dir / "map.tif", again = dir / "again.tif";
    coverage::WriteGeoTiff(map, file);
    coverage::WriteGeoTiff(map, again);
    EXPECT_EQ(Bytes(file), Bytes(again));

    const Dataset tif = Open(file);
    ASSERT_TRUE(tif) << CPLGetLastErrorMsg();
    EXPECT_STREQ(tif->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE"), "COG");
    EXPECT_STREQ(tif->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"),
                 "DEFLATE");
    ASSERT_EQ(tif->GetRasterCount(), several ? 4 : 2);
    const char *names[] = {"received_dbm", "clearance_ratio", "best_server",
                           "servers"};
    const std::vector<float> *bands[] = {&map.receivedDbm, &map.clearanceRatio,
                                         &map.bestServer, &map.servers};
    for (int i = 0; i < tif->GetRasterCount(); ++i) {
      GDALRasterBand *band = tif->GetRasterBand(i + 1);
      EXPECT_STREQ(band->GetDescription(), names[i]);
      EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
      int hasNoData = 0;
      EXPECT_EQ(band->GetNoDataValue(&hasNoData), kNoData);
      EXPECT_TRUE(hasNoData);
      std::vector<float> cells(map.grid.Cells());
      ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 50, 40, cells.data(), 50, 40,
                               GDT_Float32, 0, 0, nullptr),
                CE_None);
      EXPECT_EQ(cells, *bands[i]) << names[i];
    }
    OGRSpatialReference expected;
    expected.importFromEPSG(GetParam().epsg);
    ASSERT_NE(tif->GetSpatialRef(), nullptr);
    const char *axesAside[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                               nullptr};
    EXPECT_TRUE(tif->GetSpatialRef()->IsSame(&expected, axesAside));
    std::array<double, 6> transform{};
    tif->GetGeoTransform(transform.data());
    EXPECT_EQ(transform, map.grid.geoTransform);
    std::vector<std::pair<std::string, std::string>> metadata;
    for (CSLConstList item = tif->GetMetadata(); item && *item; ++item) {
      const std::string text = *item;
      const std::size_t equals = text.find('=');
      if (text.rfind("AREA_OR_POINT=", 0) != 0)
        metadata.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    // GDAL keeps metadata sorted by key.
    auto sorted = map.metadata;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(metadata, sorted);

    const Map back = coverage::ReadGeoTiff(file);
    EXPECT_EQ(back.receivedDbm, map.receivedDbm);
    EXPECT_EQ(back.servers, map.servers);
    EXPECT_EQ(back.metadata, sorted);
    EXPECT_EQ(back.sensitivityDbm, -100);
    EXPECT_EQ(back.fadeMarginDb, 10);
  }
}

// Three sites sharded 2 and 3 ways, merged in any order: the bytes of the
// whole run. The whole run's sites tie often (whole-dB levels).
TEST_P(CoverageOutputTest, MergedShardsAreTheWholeRun) {
  const coverage::Grid grid = MakeGrid(GetParam());
  const std::string whole = dir / "whole.tif";
  coverage::WriteGeoTiff(WholeRun(grid), whole);
  const struct {
    int shards;
    std::vector<int> order;
  } cases[] = {{2, {0, 1}}, {2, {1, 0}}, {3, {2, 0, 1}}, {1, {0}}};
  for (const auto &c : cases) {
    std::vector<std::string> parts;
    for (int k : c.order) {
      parts.push_back(dir / ("part-" + std::to_string(k) + ".tif"));
      coverage::WriteGeoTiff(Partial(grid, k, c.shards), parts.back());
    }
    const std::string merged = dir / "merged.tif";
    coverage::WriteGeoTiff(coverage::MergePartials(parts), merged);
    EXPECT_EQ(Bytes(merged), Bytes(whole))
        << c.shards << " shards, first " << c.order.front();
    for (const std::string &part : parts)
      std::filesystem::remove(part);
  }
}

// A set of partials that is not one run's is refused, naming the file and
// the first difference.
TEST(CoverageMerge, RefusesPartialsOfDifferentRuns) {
  TempDir dir;
  const coverage::Grid grid = MakeGrid(kGeographic);
  const auto write = [&](const std::string &name, Map map) {
    coverage::WriteGeoTiff(map, dir / name);
    return dir / name;
  };
  const std::string part0 = write("part0.tif", Partial(grid, 0, 2));
  const std::string part1 = write("part1.tif", Partial(grid, 1, 2));
  Map changed = Partial(grid, 1, 2);
  changed.metadata[2].second = "915";
  const std::string otherRun = write("other-run.tif", changed);
  changed = Partial(grid, 1, 2);
  changed.metadata.erase(changed.metadata.begin() + 3);
  const std::string lessMetadata = write("less.tif", changed);
  const std::string wider =
      write("wider.tif", Partial(MakeGrid(kGeographic, 51), 1, 2));
  coverage::Grid shifted = grid;
  shifted.geoTransform[0] += grid.geoTransform[1];
  const std::string moved = write("moved.tif", Partial(shifted, 1, 2));
  coverage::Grid nad83 = grid;
  nad83.crsWkt = MakeGrid({"", 4269, 0, 0, 1}).crsWkt;
  const std::string otherCrs = write("nad83.tif", Partial(nad83, 1, 2));
  const std::string ofThree = write("of3.tif", Partial(grid, 1, 3));
  const std::string whole = write("whole.tif", WholeRun(grid));
  const std::string oneSite = write("one-site.tif", MakeMap(grid, {0}, false));
  const std::string missingFile = dir / "absent.tif";

  const struct {
    const char *reason;
    std::vector<std::string> files;
    std::string message; // its start
  } cases[] = {
      {"size",
       {part0, wider},
       wider + ": another grid than " + part0 + ": size 51x40, not 50x40"},
      {"geotransform",
       {part0, moved},
       moved + ": another grid than " + part0 + ": geotransform (7.00083"},
      {"CRS",
       {part0, otherCrs},
       otherCrs + ": another grid than " + part0 +
           ": CRS NAD83 (EPSG:4269), not WGS 84 (EPSG:4326)"},
      {"a metadata value",
       {part0, otherRun},
       otherRun + ": another run than " + part0 +
           ": frequency_mhz \"915\", not \"868\""},
      {"a metadata key",
       {part0, lessMetadata},
       lessMetadata + ": another run than " + part0 +
           ": no tx_height_m in its metadata"},
      {"shard count",
       {part0, ofThree},
       ofThree + ": another run than " + part0 +
           ": shard 1/3 of 3 shards, not 2"},
      {"missing shard", {part1}, "shard 0/2 is missing"},
      {"repeated shard",
       {part0, part1, part0},
       part0 + ": shard 0/2 again (also " + part0 + ")"},
      {"a whole run",
       {part0, whole},
       whole + ": not a partial map (no shard in its metadata)"},
      {"one site", {oneSite}, oneSite + ": a map of one site"},
      {"no file", {part0, missingFile}, missingFile + ": cannot open it"},
  };
  for (const auto &c : cases) {
    try {
      coverage::MergePartials(c.files);
      ADD_FAILURE() << c.reason << ": merged";
    } catch (const path::Error &e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message)
          << c.reason;
    }
  }
}

// A file size limit stands in for a full disk: writes past it fail with
// EFBIG, as they would with ENOSPC, and the process lives on.
class FullDisk {
public:
  explicit FullDisk(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

private:
  rlimit saved_{};
};

using Writer = std::function<void(const Map &, const std::string &)>;

// A file that cannot be written leaves nothing behind (no file, no hidden
// folder) and the failure names it.
TEST(CoverageOutput, FailedWritesLeaveNothing) {
  const Map map = WholeRun(MakeGrid(kProjected));
  const struct {
    const char *output;
    Writer write;
    const char *name;
  } writers[] = {
      {"GeoTIFF", coverage::WriteGeoTiff, "map.tif"},
  };
  enum class Failure { MissingFolder, FileAsFolder, ReadOnlyFolder, FullDisk };
  const struct {
    const char *reason;
    Failure failure;
  } failures[] = {
      {"missing folder", Failure::MissingFolder},
      {"a file where the folder should be", Failure::FileAsFolder},
      {"read-only folder", Failure::ReadOnlyFolder},
      {"full disk", Failure::FullDisk},
  };
  for (const auto &writer : writers)
    for (const auto &failure : failures) {
      if (failure.failure == Failure::ReadOnlyFolder && geteuid() == 0)
        continue; // permissions do not hold root back
      SCOPED_TRACE(std::string(writer.output) + ", " + failure.reason);
      TempDir dir;
      std::string folder = dir.Path();
      if (failure.failure == Failure::MissingFolder)
        folder = dir / "absent";
      if (failure.failure == Failure::FileAsFolder) {
        folder = dir / "plain";
        std::ofstream(folder) << "a file";
      }
      if (failure.failure == Failure::ReadOnlyFolder)
        chmod(folder.c_str(), 0555);
      const std::vector<std::string> before = Listing(dir.Path());
      const std::string file = folder + "/" + writer.name;
      try {
        std::optional<FullDisk> full;
        if (failure.failure == Failure::FullDisk)
          full.emplace(1024);
        writer.write(map, file);
        ADD_FAILURE() << "wrote it";
      } catch (const path::Error &e) {
        EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
        EXPECT_EQ(e.cause(), path::Error::Cause::Output);
      }
      chmod(dir.Path().c_str(), 0755);
      EXPECT_EQ(Listing(dir.Path()), before);
    }
}

} // namespace
