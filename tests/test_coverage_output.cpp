// The coverage map's files read back with GDAL and OGR: small maps made
// here by hand on a geographic and a projected grid, with the fields a
// computation would fill.

#include "coverage/Contours.h"
#include "coverage/GeoTiff.h"
#include "coverage/Kmz.h"
#include "coverage/Legend.h"
#include "coverage/Map.h"
#include "coverage/Merge.h"
#include "coverage/Picture.h"
#include "path/Error.h"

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

// The cells left of the legend, which sits bottom right.
constexpr int kLeftOfLegend = 25;

// The picture at 12 pixels a cell (600 pixels wide): each cell coloured by
// its 10 dB step or transparent below the sensitivity, the fade margin's
// level lined in black, the legend bottom right, and the world file
// placing the pixels on the map's grid.
TEST_P(CoverageOutputTest, PictureShowsTheLevels) {
  const Map map = WithSilentTop(WholeRun(MakeGrid(GetParam())));
  const std::string file = dir / "map.png";
  coverage::WritePicture(map, file);
  EXPECT_EQ(Listing(dir.Path()),
            (std::vector<std::string>{"map.pgw", "map.png"}));
  const Dataset png = Open(file);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->GetRasterCount(), 4);
  const int scale = 12;
  ASSERT_EQ(png->GetRasterXSize(), 50 * scale);
  ASSERT_EQ(png->GetRasterYSize(), 40 * scale);

  std::array<double, 6> world{};
  ASSERT_TRUE(GDALReadWorldFile(file.c_str(), "pgw", world.data()));
  const auto &gt = map.grid.geoTransform;
  const std::array<double, 6> expected = {gt[0], gt[1] / scale, 0, gt[3],
                                          0,     gt[5] / scale};
  // GDAL writes world files to ten decimals.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_NEAR(world[i], expected[i], 1e-10) << i;

  const Pixels pixels = ReadPixels(*png);
  const coverage::ColourSteps steps(-100, 10, -50);
  const coverage::Rgba black{0, 0, 0, 255};
  int lined = 0, clear = 0;
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < kLeftOfLegend; ++col) {
      const float level = LevelAt(map, col, row);
      const int x = col * scale, y = row * scale;
      const coverage::Rgba centre = pixels.At(x + scale / 2, y + scale / 2);
      if (level == kNoData || level < -100) {
        EXPECT_EQ(centre.a, 0) << col << "," << row;
        ++clear;
        continue;
      }
      EXPECT_TRUE(centre == steps.Colour(level)) << col << "," << row;
      const float left = LevelAt(map, col - 1, row);
      if (level >= -90 && left != kNoData && left < -90) {
        EXPECT_TRUE(pixels.At(x, y + scale / 2) == black) << col << "," << row;
        ++lined;
      }
    }
  EXPECT_GT(lined, 0);
  EXPECT_GE(clear, 8 * kLeftOfLegend);
  // The legend's grey border, bottom right.
  int border = 0;
  for (int y = pixels.height / 2; y < pixels.height; ++y)
    for (int x = pixels.width / 2; x < pixels.width; ++x)
      border += pixels.At(x, y) == coverage::Rgba{120, 120, 120, 255};
  EXPECT_GT(border, 100);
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

// With the hillshade beneath, cells without colour show the relief: grey,
// opaque, the ridge's west side (towards the light) brighter than its east.
TEST_P(CoverageOutputTest, PictureOverHillshade) {
  Map map = WholeRun(MakeGrid(GetParam()));
  for (int row = 0; row < 40; ++row)
    for (int col = 30; col < 50; ++col)
      map.receivedDbm[std::size_t(row) * 50 + col] = -120;
  const auto &gt = map.grid.geoTransform;
  const double metre = GetParam().epsg == 4326 ? 1.0 / 80000 : 1;
  const std::string dem =
      WriteRidgeDem(dir, map.grid, gt[0] + 40 * gt[1], 600 * metre);
  const std::string file = dir / "shaded.png";
  coverage::WritePicture(map, file, {dem});
  const Dataset png = Open(file);
  ASSERT_TRUE(png);
  const Pixels pixels = ReadPixels(*png);
  const int scale = 12, y = 5 * scale;
  const coverage::Rgba west = pixels.At(37 * scale, y);
  const coverage::Rgba east = pixels.At(43 * scale, y);
  for (const coverage::Rgba &grey : {west, east}) {
    EXPECT_EQ(grey.a, 255);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
  }
  EXPECT_GT(west.r, east.r + 40);
}

// The KMZ as GDAL reads it: the placemarks from its doc.kml, the overlay in
// WGS84 over the map's extent, the legend a ScreenOverlay of a PNG inside.
TEST_P(CoverageOutputTest, KmzHoldsOverlayLegendAndSites) {
  const Map map = WithSilentTop(WholeRun(MakeGrid(GetParam())));
  const std::string file = dir / "map.kmz";
  const std::vector<coverage::Placemark> sites = {{"A mast", 46.59, 7.01},
                                                  {"B <&> mast", 46.58, 7.02}};
  coverage::WriteKmz(map, sites, file);

  const Dataset kmz = Open(file, GDAL_OF_VECTOR);
  ASSERT_TRUE(kmz) << CPLGetLastErrorMsg();
  OGRLayer *placemarks = kmz->GetLayerByName("sites");
  ASSERT_NE(placemarks, nullptr);
  std::vector<coverage::Placemark> read;
  for (auto &feature : *placemarks) {
    const OGRPoint *point = feature->GetGeometryRef()->toPoint();
    read.push_back(
        {feature->GetFieldAsString("Name"), point->getY(), point->getX()});
  }
  ASSERT_EQ(read.size(), sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i) {
    EXPECT_EQ(read[i].name, sites[i].name);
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

// The contours as OGR reads them: valid polygons in WGS84 with their levels,
// holding exactly the cells of their band.
TEST_P(CoverageOutputTest, ContoursAreValidPolygonsWithTheirLevels) {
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

  struct Band {
    double level;
    bool bounded;
    double below;
    std::unique_ptr<OGRGeometry> area;
  };
  std::vector<Band> bands;
  for (auto &feature : *layer) {
    const OGRGeometry *area = feature->GetGeometryRef();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->IsValid());
    bands.push_back({feature->GetFieldAsDouble("level_dbm"),
                     !feature->IsFieldNull(feature->GetFieldIndex("below_dbm")),
                     feature->GetFieldAsDouble("below_dbm"),
                     std::unique_ptr<OGRGeometry>(area->clone())});
  }
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].level, -100);
  EXPECT_TRUE(bands[0].bounded);
  EXPECT_EQ(bands[0].below, -90);
  EXPECT_EQ(bands[1].level, -90);
  EXPECT_FALSE(bands[1].bounded);

  OGRSpatialReference grid;
  grid.importFromWkt(map.grid.crsWkt.c_str());
  grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toWgs84(
      OGRCreateCoordinateTransformation(&grid, &wgs84));
  const auto &gt = map.grid.geoTransform;
  int checked = 0;
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 50; ++col) {
      const float level = LevelAt(map, col, row);
      double x = gt[0] + (col + 0.5) * gt[1], y = gt[3] + (row + 0.5) * gt[5];
      ASSERT_TRUE(toWgs84->Transform(1, &x, &y));
      const OGRPoint centre(x, y);
      const int band = level == kNoData || level < -100 ? -1
                       : level < -90                    ? 0
                                                        : 1;
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(bands[std::size_t(i)].area->Contains(&centre), i == band)
            << col << "," << row << " at " << level << " dBm";
      ++checked;
    }
  EXPECT_EQ(checked, 50 * 40);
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
       [](const Map &m, const std::string &f) { coverage::WritePicture(m, f); },
       "map.png"},
      {"KMZ",
       [](const Map &m, const std::string &f) {
         coverage::WriteKmz(m, {{"A mast", 46.59, 7.01}}, f);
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
      } catch (const path::Error &e) {
        EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
        EXPECT_EQ(e.cause(), path::Error::Cause::Output);
      }
      chmod(dir.Path().c_str(), 0755);
      EXPECT_EQ(Listing(dir.Path()), before);
    }
}

} // namespace
