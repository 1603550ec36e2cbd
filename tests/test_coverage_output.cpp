// The coverage map's files read back with GDAL and OGR: small maps made
// here by hand on a geographic and a projected grid, with the fields a
// computation would fill.

#include "TestSupport.h"
#include "base/Error.h"
#include "coverage/output/Contours.h"
#include "coverage/output/GeoTiff.h"
#include "coverage/output/Kmz.h"
#include "coverage/output/Legend.h"
#include "coverage/Map.h"
#include "coverage/output/Merge.h"
#include "coverage/output/Picture.h"

#include <algorithm>
#include <cmath>
#include <cpl_vsi.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <iterator>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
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

// As coverage::Compute leaves a whole run: no best server where no site
// reaches.
Map WholeRun(const coverage::Grid &grid) {
  Map map = MakeMap(grid, {0, 1, 2}, true);
  coverage::ClearUnserved(map);
  return map;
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
    const char *units[] = {"dBm", "ratio", "index", "count"};
    const std::vector<float> *bands[] = {&map.receivedDbm, &map.clearanceRatio,
                                         &map.bestServer, &map.servers};
    for (int i = 0; i < tif->GetRasterCount(); ++i) {
      GDALRasterBand *band = tif->GetRasterBand(i + 1);
      EXPECT_STREQ(band->GetDescription(), names[i]);
      EXPECT_STREQ(band->GetUnitType(), units[i]);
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
    } catch (const base::Error &e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message)
          << c.reason;
    }
  }
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  coverage::Rgba At(int x, int y) const {
    const std::uint8_t *p = &rgba[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

Pixels ReadPixels(GDALDataset &image) {
  Pixels pixels;
  pixels.width = image.GetRasterXSize();
  pixels.height = image.GetRasterYSize();
  pixels.rgba.resize(std::size_t(pixels.width) * pixels.height * 4);
  int bands[] = {1, 2, 3, 4};
  EXPECT_EQ(image.RasterIO(GF_Read, 0, 0, pixels.width, pixels.height,
                           pixels.rgba.data(), pixels.width, pixels.height,
                           GDT_Byte, 4, bands, 4, pixels.width * 4, 1, nullptr),
            CE_None);
  return pixels;
}

bool operator==(coverage::Rgba a, coverage::Rgba b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

float LevelAt(const Map &map, int col, int row) {
  if (col < 0 || row < 0 || col >= map.grid.width || row >= map.grid.height)
    return kNoData;
  return map.receivedDbm[std::size_t(row) * map.grid.width + col];
}

// The whole run with its top rows below the sensitivity, where the
// pictures are clear.
Map WithSilentTop(Map map) {
  std::fill(map.receivedDbm.begin(), map.receivedDbm.begin() + 8 * 50, -120);
  return map;
}

// The pixel edge where the world file beside a picture puts an edge of
// the map's cells (a world file places pixels' centres; rounded, since the
// file's ten decimals put an edge a hair either side of its pixel).
struct World {
  std::array<double, 6> gt{};
  int X(double x) const { return int(std::lround((x - gt[4]) / gt[0] + 0.5)); }
  int Y(double y) const { return int(std::lround((y - gt[5]) / gt[3] + 0.5)); }
};

World ReadWorld(const std::string &png) {
  World world;
  std::ifstream in(png.substr(0, png.size() - 3) + "pgw");
  for (double &value : world.gt)
    in >> value;
  return world;
}

bool IsHatch(coverage::Rgba c) {
  return c == coverage::Rgba{175, 175, 175, 255} ||
         c == coverage::Rgba{255, 255, 255, 255};
}

// The picture at whole pixels a cell (24 square on the projected grid,
// 1,200 pixels wide; on the geographic grid as many across and down as
// the ground's aspect asks), placed on the map by its world file, margin
// included, with its CRS beside it: each cell's pixels all of its 10 dB step's
// colour, light grey below the sensitivity, hatched without a value (never the
// grey), so no legend or title covers a cell; the fade margin's level lined in
// black on the cells' edge; each site marked; text in the margins.
TEST_P(CoverageOutputTest, PictureShowsTheLevels) {
  Map map = WithSilentTop(WholeRun(MakeGrid(GetParam())));
  for (int row = 34; row < 40; ++row)
    for (int col = 0; col < 6; ++col)
      map.receivedDbm[std::size_t(row) * 50 + std::size_t(col)] = kNoData;
  const std::string file = dir / "map.png";
  const auto &gt = map.grid.geoTransform;
  const std::vector<coverage::Placemark> sites = {{"A mast", 0, 0, ""},
                                                  {"B mast", 0, 0, ""}};
  std::vector<std::pair<int, int>> siteCells = {{10, 10}, {35, 25}};
  std::vector<coverage::Placemark> marks;
  {
    OGRSpatialReference grid, wgs84;
    grid.importFromWkt(map.grid.crsWkt.c_str());
    wgs84.SetWellKnownGeogCS("WGS84");
    grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toWgs84(
        OGRCreateCoordinateTransformation(&grid, &wgs84));
    for (std::size_t i = 0; i < sites.size(); ++i) {
      double x = gt[0] + (siteCells[i].first + 0.5) * gt[1];
      double y = gt[3] + (siteCells[i].second + 0.5) * gt[5];
      ASSERT_TRUE(toWgs84->Transform(1, &x, &y));
      marks.push_back({sites[i].name, y, x, ""});
    }
  }
  coverage::WritePicture(map, file, marks);
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"map.pgw", "map.png",
                                                           "map.png.aux.xml"}));
  const Dataset png = Open(file);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->GetRasterCount(), 4);
  OGRSpatialReference expected;
  expected.importFromEPSG(GetParam().epsg);
  ASSERT_NE(png->GetSpatialRef(), nullptr) << "no CRS beside the picture";
  const char *axesAside[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             nullptr};
  EXPECT_TRUE(png->GetSpatialRef()->IsSame(&expected, axesAside));

  const World world = ReadWorld(file);
  const int sx = int(std::lround(gt[1] / world.gt[0]));
  const int sy = int(std::lround(gt[5] / world.gt[3]));
  if (GetParam().epsg == 4326) {
    EXPECT_EQ(sx, 21); // 21 / 30 = 0.700, the ground's 0.690 within 3 %
    EXPECT_EQ(sy, 30);
  } else {
    EXPECT_EQ(sx, 24);
    EXPECT_EQ(sy, 24);
  }
  // GDAL writes world files to ten decimals.
  EXPECT_NEAR(world.gt[0], gt[1] / sx, 1e-10);
  EXPECT_NEAR(world.gt[3], gt[5] / sy, 1e-10);
  const int left = world.X(gt[0]), top = world.Y(gt[3]);
  EXPECT_GT(left, 0);
  EXPECT_GT(top, 0);
  EXPECT_EQ(world.X(gt[0] + 50 * gt[1]) - left, 50 * sx);
  EXPECT_EQ(world.Y(gt[3] + 40 * gt[5]) - top, 40 * sy);

  const Pixels pixels = ReadPixels(*png);
  const coverage::ColourSteps steps(-100, 10, -50);
  const coverage::Rgba black{0, 0, 0, 255};
  // A cell's pixels away from its edges and from the sites' marks and names.
  const auto inner = [&](int col, int row, const auto &check) {
    for (const auto &site : siteCells)
      if (col - site.first >= -2 && col - site.first <= 5 &&
          row - site.second >= -2 && row - site.second <= 1)
        return; // the mark and the name beside it
    for (int y = 3; y < sy - 3; y += 4)
      for (int x = 3; x < sx - 3; x += 3) // all of the hatch's residues
        check(pixels.At(left + col * sx + x, top + row * sy + y));
  };
  int lined = 0, kinds[3] = {0, 0, 0}; // coloured, below, no value
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 50; ++col) {
      SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
      const float level = LevelAt(map, col, row);
      const int x = left + col * sx, y = top + row * sy;
      if (level == kNoData) {
        ++kinds[2];
        int grey = 0;
        inner(col, row, [&](coverage::Rgba c) {
          EXPECT_TRUE(IsHatch(c));
          grey += c.r == 175;
        });
        EXPECT_GT(grey, 0);
      } else if (level < -100) {
        ++kinds[1];
        inner(col, row, [&](coverage::Rgba c) {
          EXPECT_TRUE(c == coverage::kBelowSensitivity);
        });
      } else {
        ++kinds[0];
        inner(col, row,
              [&](coverage::Rgba c) { EXPECT_TRUE(c == steps.Colour(level)); });
      }
      const float leftLevel = LevelAt(map, col - 1, row);
      if (level != kNoData && level >= -90 && leftLevel != kNoData &&
          leftLevel < -90) {
        EXPECT_TRUE(pixels.At(x, y + sy / 2) == black);
        // A thin line: the cell's own colour a few pixels in.
        EXPECT_TRUE(pixels.At(x + 3, y + sy / 2) == steps.Colour(level));
        ++lined;
      }
    }
  EXPECT_GT(lined, 0);
  EXPECT_GT(kinds[0], 100);
  EXPECT_GE(kinds[1], 8 * 20);
  EXPECT_EQ(kinds[2], 36);
  // The sites' dots, dark on their cells.
  for (const auto &site : siteCells)
    EXPECT_TRUE(pixels.At(left + site.first * sx + sx / 2,
                          top + site.second * sy + sy / 2) ==
                (coverage::Rgba{30, 30, 30, 255}))
        << site.first << "," << site.second;
  // Ink above the map (the title), right of it (the legend) and below it
  // (the scale bar); every pixel opaque.
  const auto inkIn = [&](int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        ink += pixels.At(x, y).r < 100;
    return ink;
  };
  EXPECT_GT(inkIn(0, 0, pixels.width, top - 1), 200);
  EXPECT_GT(inkIn(left + 50 * sx + 2, top, pixels.width, pixels.height), 200);
  EXPECT_GT(inkIn(0, top + 40 * sy + 2, left + 50 * sx, pixels.height), 50);
  int clear = 0;
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4)
    clear += pixels.rgba[i] != 255;
  EXPECT_EQ(clear, 0);
}

// A north-south ridge in a DEM of the grid's CRS, twice as fine.
std::string WriteRidgeDem(const TempDir &dir, const coverage::Grid &grid,
                          double ridgeX, double halfWidth) {
  const std::string file = dir / "ridge.tif";
  GDALAllRegister();
  Dataset dem(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      file.c_str(), grid.width * 2 + 20, grid.height * 2 + 20, 1, GDT_Float32,
      nullptr));
  const auto &gt = grid.geoTransform;
  double transform[6] = {gt[0] - 5 * gt[1], gt[1] / 2, 0,
                         gt[3] - 5 * gt[5], 0,         gt[5] / 2};
  dem->SetGeoTransform(transform);
  dem->SetProjection(grid.crsWkt.c_str());
  const int width = dem->GetRasterXSize(), height = dem->GetRasterYSize();
  std::vector<float> z(std::size_t(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const double x = transform[0] + (col + 0.5) * transform[1];
      const double u = (x - ridgeX) / halfWidth;
      z[std::size_t(row) * width + col] = float(800 * std::exp(-u * u));
    }
  EXPECT_EQ(dem->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, width, height,
                                            z.data(), width, height,
                                            GDT_Float32, 0, 0, nullptr),
            CE_None);
  return file;
}

// With the hillshade beneath, cells below the sensitivity show the relief:
// grey, opaque, the ridge's west side (towards the light) brighter than its
// east; a cell without a value stays hatched.
TEST_P(CoverageOutputTest, PictureOverHillshade) {
  Map map = WholeRun(MakeGrid(GetParam()));
  for (int row = 0; row < 40; ++row)
    for (int col = 30; col < 50; ++col)
      map.receivedDbm[std::size_t(row) * 50 + col] = -120;
  map.receivedDbm[39 * 50 + 49] = kNoData;
  const auto &gt = map.grid.geoTransform;
  const double metre = GetParam().epsg == 4326 ? 1.0 / 80000 : 1;
  const std::string dem =
      WriteRidgeDem(dir, map.grid, gt[0] + 40 * gt[1], 600 * metre);
  const std::string file = dir / "shaded.png";
  coverage::WritePicture(map, file, {}, {dem});
  const Dataset png = Open(file);
  ASSERT_TRUE(png);
  const Pixels pixels = ReadPixels(*png);
  const World world = ReadWorld(file);
  const int sx = int(std::lround(gt[1] / world.gt[0]));
  const int sy = int(std::lround(gt[5] / world.gt[3]));
  const int left = world.X(gt[0]), top = world.Y(gt[3]);
  const int y = top + 20 * sy;
  const coverage::Rgba west = pixels.At(left + 37 * sx, y);
  const coverage::Rgba east = pixels.At(left + 43 * sx, y);
  for (const coverage::Rgba &grey : {west, east}) {
    EXPECT_EQ(grey.a, 255);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
  }
  EXPECT_GT(west.r, east.r + 40);
  // Cells without a value stay hatched over the relief.
  for (int x = 3; x < sx - 3; ++x)
    EXPECT_TRUE(IsHatch(pixels.At(left + 49 * sx + x, top + 39 * sy + 3))) << x;
}

// On a geographic grid far north, cells as many degrees wide as high are
// drawn with their ground's aspect (about cos(latitude)), read back from
// the PNG: a checkerboard's runs of colour along the map's middle row and
// column are one a cell (none dropped or doubled), all within one pixel of
// each other (sharp, whole or nearest-neighbour), the runs across over the
// runs down the ground's aspect within kAspectTolerance; the world file's
// pixel sizes say the same; the longer side at least kMinPictureSide.
TEST(PictureAspect, CellsKeepTheirGroundShape) {
  struct Case {
    double latitude;
    int width, height;
  };
  for (const Case &c :
       {Case{70, 50, 40}, Case{70, 1500, 1000}, Case{-60, 300, 900}}) {
    SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.width) +
                 "x" + std::to_string(c.height));
    const TempDir dir;
    const GridSpec spec{"far", 4326, 20, c.latitude, 1.0 / 1200};
    Map map = WholeRun(MakeGrid(spec, c.width, c.height));
    for (int row = 0; row < c.height; ++row)
      for (int col = 0; col < c.width; ++col)
        map.receivedDbm[std::size_t(row) * std::size_t(c.width) +
                        std::size_t(col)] = (row + col) % 2 ? -55 : -75;
    const std::string file = dir / "far.png";
    coverage::WritePicture(map, file, {});
    const Dataset png = Open(file);
    ASSERT_TRUE(png);
    const Pixels pixels = ReadPixels(*png);
    const World world = ReadWorld(file);
    const auto &gt = map.grid.geoTransform;
    const int left = world.X(gt[0]), top = world.Y(gt[3]);
    const int across = world.X(gt[0] + c.width * gt[1]) - left;
    const int down = world.Y(gt[3] + c.height * gt[5]) - top;
    EXPECT_GE(std::max(across, down), coverage::kMinPictureSide);

    // The lengths of the runs of one colour from (x, y) on, n pixels.
    const auto runs = [&](int x, int y, int dx, int dy, int n) {
      std::vector<int> found = {1};
      for (int i = 1; i < n; ++i) {
        const bool same = pixels.At(x + i * dx, y + i * dy) ==
                          pixels.At(x + (i - 1) * dx, y + (i - 1) * dy);
        if (same)
          ++found.back();
        else
          found.push_back(1);
      }
      return found;
    };
    const std::vector<int> x = runs(left, top + down / 2, 1, 0, across);
    const std::vector<int> y = runs(left + across / 2, top, 0, 1, down);
    ASSERT_EQ(int(x.size()), c.width);
    ASSERT_EQ(int(y.size()), c.height);
    for (const auto *run : {&x, &y})
      EXPECT_LE(*std::max_element(run->begin(), run->end()) -
                    *std::min_element(run->begin(), run->end()),
                1);
    const double cellAcross = double(across) / c.width;
    const double cellDown = double(down) / c.height;
    const double ground = std::cos(c.latitude * M_PI / 180);
    EXPECT_LE(std::abs(cellAcross - ground * cellDown), 1);
    EXPECT_NEAR(cellAcross / cellDown / ground, 1,
                coverage::kAspectTolerance + 0.01);
    EXPECT_NEAR(world.gt[0], gt[1] / cellAcross, 1e-10);
    EXPECT_NEAR(world.gt[3], gt[5] / cellDown, 1e-10);
  }
}

// The KMZ as GDAL reads it (libkml's XML parser): the placemarks from its
// doc.kml, their names and descriptions as given whatever markup they hold,
// the overlay in WGS84 over the map's extent, the legend a ScreenOverlay of
// a PNG inside.
TEST_P(CoverageOutputTest, KmzHoldsOverlayLegendAndSites) {
  const Map map = WithSilentTop(WholeRun(MakeGrid(GetParam())));
  const std::string file = dir / "map.kmz";
  const std::vector<coverage::Placemark> sites = {
      {"A mast", 46.59, 7.01, "tx_height 30 m\ntx_power 20 dBm\n"},
      {"B <&> mast", 46.58, 7.02, "tx_height 5 m\n"},
      {"C ]]> mast\x01", 46.57, 7.03, "<![CDATA[ ]]> &amp;"}};
  coverage::WriteKmz(map, sites, file);

  const Dataset kmz = Open(file, GDAL_OF_VECTOR);
  ASSERT_TRUE(kmz) << CPLGetLastErrorMsg();
  OGRLayer *placemarks = kmz->GetLayerByName("sites");
  ASSERT_NE(placemarks, nullptr);
  std::vector<coverage::Placemark> read;
  for (auto &feature : *placemarks) {
    const OGRPoint *point = feature->GetGeometryRef()->toPoint();
    read.push_back({feature->GetFieldAsString("Name"), point->getY(),
                    point->getX(), feature->GetFieldAsString("description")});
  }
  ASSERT_EQ(read.size(), sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i) {
    // As given, but for the control character XML cannot hold.
    std::string name = sites[i].name;
    name.erase(std::remove(name.begin(), name.end(), '\x01'), name.end());
    EXPECT_EQ(read[i].name, name);
    EXPECT_EQ(read[i].description, sites[i].description);
    EXPECT_DOUBLE_EQ(read[i].lat, sites[i].lat);
    EXPECT_DOUBLE_EQ(read[i].lon, sites[i].lon);
  }

  const std::string inside = "/vsizip/" + file + "/";
  const Dataset overlay = Open(inside + "overlay/doc.kml");
  ASSERT_TRUE(overlay) << CPLGetLastErrorMsg();
  EXPECT_STREQ(overlay->GetDriver()->GetDescription(), "KMLSUPEROVERLAY");
  ASSERT_EQ(overlay->GetRasterCount(), 4);
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  const char *axesAside[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             nullptr};
  EXPECT_TRUE(overlay->GetSpatialRef()->IsSame(&wgs84, axesAside));
  // The map's corners in WGS84 lie within a few cells of the overlay's.
  std::array<double, 6> o{};
  overlay->GetGeoTransform(o.data());
  const double east = o[0] + o[1] * overlay->GetRasterXSize();
  const double south = o[3] + o[5] * overlay->GetRasterYSize();
  OGRSpatialReference grid;
  grid.importFromWkt(map.grid.crsWkt.c_str());
  grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toWgs84(
      OGRCreateCoordinateTransformation(&grid, &wgs84));
  const auto &gt = map.grid.geoTransform;
  double lons[] = {gt[0], gt[0] + 50 * gt[1]};
  double lats[] = {gt[3], gt[3] + 40 * gt[5]};
  ASSERT_TRUE(toWgs84->Transform(2, lons, lats));
  const double cell = 3 * std::abs(o[1]);
  EXPECT_NEAR(o[0], lons[0], cell);
  EXPECT_NEAR(o[3], lats[0], cell);
  EXPECT_NEAR(east, lons[1], cell);
  EXPECT_NEAR(south, lats[1], cell);
  // Cells whose neighbours are on the same side of the sensitivity are
  // opaque or clear in the overlay, wherever its pixels fall.
  const Pixels pixels = ReadPixels(*overlay);
  const auto received = [&](int col, int row) {
    const float level = LevelAt(map, col, row);
    return level != kNoData && level >= -100;
  };
  int checked[2] = {0, 0}; // clear, opaque
  for (int row = 1; row < 39; ++row)
    for (int col = 1; col < 49; ++col) {
      const bool here = received(col, row);
      bool same = true;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          same = same && received(col + dc, row + dr) == here;
      if (!same)
        continue;
      double lon = gt[0] + (col + 0.5) * gt[1];
      double lat = gt[3] + (row + 0.5) * gt[5];
      ASSERT_TRUE(toWgs84->Transform(1, &lon, &lat));
      const int x = int((lon - o[0]) / o[1]), y = int((lat - o[3]) / o[5]);
      EXPECT_EQ(pixels.At(x, y).a, here ? 255 : 0) << col << "," << row;
      ++checked[here];
    }
  EXPECT_GT(checked[0], 20);
  EXPECT_GT(checked[1], 1000);

  VSILFILE *doc = VSIFOpenL((inside + "doc.kml").c_str(), "rb");
  ASSERT_NE(doc, nullptr);
  std::string text(1 << 16, '\0');
  text.resize(VSIFReadL(text.data(), 1, text.size(), doc));
  VSIFCloseL(doc);
  const std::size_t screen = text.find("<ScreenOverlay>");
  ASSERT_NE(screen, std::string::npos);
  EXPECT_NE(text.find("<href>legend.png</href>", screen), std::string::npos);
  const Dataset legend = Open(inside + "legend.png");
  ASSERT_TRUE(legend);
  EXPECT_EQ(legend->GetRasterCount(), 4);
}

// Overlays of shapes GDAL's superoverlay driver cannot tile alone (it
// divided by zero on 3612 x 10): written, readable, their tiles holding
// the map's colours.
TEST(CoverageKmz, OverlaysOfExtremeShapes) {
  const struct {
    const char *shape;
    int width, height;
  } cases[] = {{"3612 x 10", 3612, 10}, {"10 x 3612", 10, 3612}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shape);
    TempDir dir;
    Map map = MakeMap(MakeGrid(kGeographic, c.width, c.height), {0}, false);
    std::fill(map.receivedDbm.begin(), map.receivedDbm.end(), -60.0f);
    const std::string file = dir / "odd.kmz";
    coverage::WriteKmz(map, {}, file);
    const std::string folder = "/vsizip/" + file + "/overlay";
    EXPECT_TRUE(Open(folder + "/doc.kml")) << CPLGetLastErrorMsg();
    const coverage::Rgba colour =
        coverage::ColourSteps(-100, 10, -60).Colour(-60);
    int coloured = 0;
    char **names = VSIReadDirRecursive(folder.c_str());
    for (char **name = names; name && *name; ++name) {
      const std::string tile = *name;
      if (tile.size() < 4 || tile.substr(tile.size() - 4) != ".png")
        continue;
      const Dataset png = Open((folder + "/").append(tile));
      ASSERT_TRUE(png) << tile;
      const Pixels pixels = ReadPixels(*png);
      for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
          coloured += pixels.At(x, y) == colour;
    }
    CSLDestroy(names);
    EXPECT_GT(coloured, 0);
  }
}

// The contours as OGR reads them: valid polygons in WGS84, one a level,
// each holding exactly the cells at or above its level (so they nest), and
// on the geographic grid (where WGS84 is the grid's own CRS) an area of
// exactly those cells.
TEST_P(CoverageOutputTest, ContoursHoldTheCellsAtOrAboveTheirLevel) {
  const Map map = WholeRun(MakeGrid(GetParam()));
  const std::string file = dir / "map.geojson";
  coverage::WriteContours(map, file);
  const Dataset json = Open(file, GDAL_OF_VECTOR);
  ASSERT_TRUE(json);
  OGRLayer *layer = json->GetLayer(0);
  ASSERT_NE(layer, nullptr);
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  const char *axesAside[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             nullptr};
  ASSERT_NE(layer->GetSpatialRef(), nullptr);
  EXPECT_TRUE(layer->GetSpatialRef()->IsSame(&wgs84, axesAside));

  std::vector<double> levels;
  std::vector<std::unique_ptr<OGRGeometry>> areas;
  for (auto &feature : *layer) {
    const OGRGeometry *area = feature->GetGeometryRef();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->IsValid());
    levels.push_back(feature->GetFieldAsDouble("level_dbm"));
    areas.emplace_back(area->clone());
  }
  ASSERT_EQ(levels, (std::vector<double>{-100, -90}));
  // Nested: the fade margin's area within the sensitivity's, but for
  // slivers where RFC 7946's seven decimals round the reprojected edges.
  const std::unique_ptr<OGRGeometry> outside(
      areas[1]->Difference(areas[0].get()));
  ASSERT_TRUE(outside);
  EXPECT_LT(OGR_G_Area(OGRGeometry::ToHandle(outside.get())),
            1e-4 * OGR_G_Area(OGRGeometry::ToHandle(areas[1].get())));

  OGRSpatialReference grid;
  grid.importFromWkt(map.grid.crsWkt.c_str());
  grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toWgs84(
      OGRCreateCoordinateTransformation(&grid, &wgs84));
  const auto &gt = map.grid.geoTransform;
  int cellsAtOrAbove[2] = {0, 0};
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 50; ++col) {
      const float level = LevelAt(map, col, row);
      double x = gt[0] + (col + 0.5) * gt[1], y = gt[3] + (row + 0.5) * gt[5];
      ASSERT_TRUE(toWgs84->Transform(1, &x, &y));
      const OGRPoint centre(x, y);
      for (std::size_t i = 0; i < 2; ++i) {
        const bool inside = level != kNoData && double(level) >= levels[i];
        cellsAtOrAbove[i] += inside;
        EXPECT_EQ(areas[i]->Contains(&centre), inside)
            << col << "," << row << " at " << level << " dBm, level "
            << levels[i];
      }
    }
  EXPECT_GT(cellsAtOrAbove[1], 0);
  EXPECT_GT(cellsAtOrAbove[0], cellsAtOrAbove[1]);
  if (GetParam().epsg == 4326) {
    for (std::size_t i = 0; i < 2; ++i)
      // A level of one piece reads back as a Polygon, not a MultiPolygon.
      EXPECT_NEAR(OGR_G_Area(OGRGeometry::ToHandle(areas[i].get())),
                  cellsAtOrAbove[i] * gt[1] * gt[1], 1e-9)
          << levels[i];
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
      {"picture",
       [](const Map &m, const std::string &f) {
         coverage::WritePicture(m, f, {});
       },
       "map.png"},
      {"KMZ",
       [](const Map &m, const std::string &f) {
         coverage::WriteKmz(m, {{"A mast", 46.59, 7.01, ""}}, f);
       },
       "map.kmz"},
      {"contours", coverage::WriteContours, "map.geojson"},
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
      } catch (const base::Error &e) {
        EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
        EXPECT_EQ(e.cause(), base::Error::Cause::Output);
      }
      chmod(dir.Path().c_str(), 0755);
      EXPECT_EQ(Listing(dir.Path()), before);
    }
}

} // namespace
