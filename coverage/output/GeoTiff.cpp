/*
 * Writes a coverage map as a GeoTIFF through GDAL's COG driver and reads such files back. The band
 * order comes from one table, kBandNames, and BandIndices and Bands give the same order: received
 * and clearance first, then best server and servers when the map has sites, then the locations
 * band last. The writer, the reader's checks and ReadGeoTiff's copy all rely on that order.
 * WriteGeoTiff checks the map's shape, wraps its bands as a dataset, names them and copies the
 * dataset to the output's temporary path before committing. GeoTiffReader opens and checks a file
 * and reads it a block of rows at a time, and ReadGeoTiff fills a Map from it and then takes the
 * levels from the metadata.
 */
#include "GeoTiff.h"

#include "MemoryDataset.h"
#include "base/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cpl_string.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace coverage {

namespace {

constexpr const char *kBandNames[] = {"received_dbm", "clearance_ratio",
                                      "best_server", "servers",
                                      "locations_covered_percent"};
// Each band's unit, as a GIS shows it beside the values: the best server is
// a row of the sites file, the servers a number of sites.
constexpr const char *kBandUnits[] = {"dBm", "ratio", "index", "count",
                                      "percent"};
// The locations band's index in kBandNames; the reader recognises it by the last band's
// description.
constexpr int kLocationsBand = 4;

// The bands a map has, by their index in kBandNames, in the file's order.
std::vector<int> BandIndices(bool sites, bool locations) {
  std::vector<int> bands = {0, 1};
  if (sites)
    bands.insert(bands.end(), {2, 3});
  if (locations)
    bands.push_back(kLocationsBand);
  return bands;
}

// GDAL adds this on reading any GeoTIFF; it is not the map's.
constexpr char kAreaOrPoint[] = "AREA_OR_POINT";

void CheckShape(const Map &map, const std::string &file) {
  // A map has sites when either server band holds anything, and then both must fill the grid. With
  // a 100 x 50 grid every present band must hold 5000 cells, and a grid of no cells is refused.
  const bool sites = !map.bestServer.empty() || !map.servers.empty();
  const std::size_t cells = map.grid.Cells();
  bool complete = cells > 0 && map.receivedDbm.size() == cells &&
                  map.clearanceRatio.size() == cells;
  if (sites)
    complete = complete && map.bestServer.size() == cells &&
               map.servers.size() == cells;
  if (!map.locationsCoveredPercent.empty())
    complete = complete && map.locationsCoveredPercent.size() == cells;
  if (!complete)
    throw base::Error(file + ": the map's bands do not fill its grid",
                      base::Error::Cause::Output);
  // Keys that are empty or hold '=', a space, a tab or a newline are refused here, before any
  // output is begun.
  for (const auto &item : map.metadata)
    if (item.first.empty() ||
        item.first.find_first_of("= \t\n") != std::string::npos) {
      std::string message = file;
      message += ": the metadata key \"" + item.first + "\" cannot be written";
      throw base::Error(message, base::Error::Cause::Output);
    }
}

void Describe(GDALDataset &source, const Map &map, const std::string &file) {
  const std::vector<int> names =
      BandIndices(!map.bestServer.empty() || !map.servers.empty(),
                  !map.locationsCoveredPercent.empty());
  // The names and the dataset's bands come from the same emptiness tests as Bands(map), so
  // names[i] belongs to band i + 1.
  for (int i = 0; i < source.GetRasterCount(); ++i) {
    GDALRasterBand *band = source.GetRasterBand(i + 1);
    const int name = names[std::size_t(i)];
    band->SetDescription(kBandNames[name]);
    if (band->SetUnitType(kBandUnits[name]) != CE_None)
      gdal::Fail(file,
                 "cannot set the unit of " + std::string(kBandNames[name]));
    if (band->SetNoDataValue(kNoData) != CE_None)
      gdal::Fail(file, "cannot set the nodata value");
  }
  for (const auto &[key, value] : map.metadata)
    if (source.SetMetadataItem(key.c_str(), value.c_str()) != CE_None)
      gdal::Fail(file, "cannot set the metadata " + key);
}

// Why GDAL opened no GeoTIFF: the system's reason or what the file is
// where that says more than GDAL (which says nothing of a missing, empty
// or folder name it was not asked to create), else GDAL's.
std::string WhyNotOpened(const std::string &file) {
  // A path that cannot be stat'ed gives the system's reason, for instance for a missing file.
  struct stat info;
  if (stat(file.c_str(), &info) != 0)
    return std::strerror(errno);
  if (S_ISDIR(info.st_mode))
    return "it is a folder";
  if (!S_ISREG(info.st_mode))
    return "it is not a file";
  if (access(file.c_str(), R_OK) != 0)
    return std::strerror(errno);
  if (info.st_size == 0)
    return "it is empty";
  return gdal::Reason("it is not a GeoTIFF");
}

[[noreturn]] void NotAMap(const std::string &file, const std::string &why) {
  throw base::Error(file + ": not a coverage map (" + why + ")",
                    base::Error::Cause::Terrain);
}

// The whole text must be a number: "12.5" gives 12.5, while "12.5 dB", an empty text or an
// out-of-range value throw std::invalid_argument carrying the text.
double Number(const std::string &text) {
  double value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end)
    throw std::invalid_argument(text);
  return value;
}

} // namespace

// The pointers point into the map and stay valid only while the map lives.
std::vector<std::vector<float> *> Bands(Map &map) {
  std::vector<std::vector<float> *> bands{&map.receivedDbm,
                                          &map.clearanceRatio};
  if (!map.bestServer.empty() || !map.servers.empty())
    bands.insert(bands.end(), {&map.bestServer, &map.servers});
  if (!map.locationsCoveredPercent.empty())
    bands.push_back(&map.locationsCoveredPercent);
  return bands;
}

std::vector<const std::vector<float> *> Bands(const Map &map) {
  std::vector<const std::vector<float> *> bands;
  // The const_cast only lets this share the non-const overload; nothing is written through it.
  for (std::vector<float> *band : Bands(const_cast<Map &>(map)))
    bands.push_back(band);
  return bands;
}

void WriteGeoTiff(const Map &map, const std::string &file) {
  const gdal::ErrorRecorder errors;
  // Checked before the output is opened, so a map that does not fill its grid stops before any
  // file work starts.
  CheckShape(map, file);
  GDALDriver &cog = gdal::Driver("COG", file);
  base::OutputFile output(file);
  std::vector<const float *> cells;
  for (const std::vector<float> *band : Bands(map))
    cells.push_back(band->data());
  gdal::Dataset source = gdal::OverCells(map.grid, cells);
  Describe(*source, map, file);
  // Nearest overviews keep a server's index and a count what they are.
  // On Float32 levels DEFLATE's higher levels saved under 1 % for a half
  // more time; its threads write the same bytes as one.
  const char *options[] = {"COMPRESS=DEFLATE",     "LEVEL=1",
                           "PREDICTOR=YES",        "RESAMPLING=NEAREST",
                           "NUM_THREADS=ALL_CPUS", nullptr};
  // FALSE asks for a copy that is not strict.
  gdal::Dataset written(
      cog.CreateCopy(output.TemporaryPath().c_str(), source.get(), FALSE,
                     CPLStringList(options).List(), nullptr, nullptr));
  if (!written)
    gdal::Fail(file, "cannot write it");
  // Closed before Commit, so the file that takes the name is complete.
  gdal::Close(written, file);
  output.Commit();
}

GeoTiffReader::GeoTiffReader(const std::string &file) : file_(file) {
  const gdal::ErrorRecorder errors;
  // Only the GTiff driver may open the file, whatever its name.
  const char *const drivers[] = {"GTiff", nullptr};
  dataset_.reset(GDALDataset::Open(file.c_str(),
                                   GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                                   nullptr, nullptr));
  if (!dataset_)
    throw base::Error(file + ": cannot open it: " + WhyNotOpened(file),
                      base::Error::Cause::Terrain);
  GDALDataset &dataset = *dataset_;
  grid_.width = dataset.GetRasterXSize();
  grid_.height = dataset.GetRasterYSize();
  if (dataset.GetGeoTransform(grid_.geoTransform.data()) != CE_None)
    NotAMap(file, "no geotransform");
  grid_.crsWkt = dataset.GetProjectionRef();
  bands_ = dataset.GetRasterCount();
  locations_ = bands_ > 0 &&
               std::string(dataset.GetRasterBand(bands_)->GetDescription()) ==
                   kBandNames[kLocationsBand];
  // Bands other than locations must number two or four. Five bands with locations leave four
  // (sites), three with locations leave two, and three without locations are refused.
  const int others = bands_ - (locations_ ? 1 : 0);
  if (others != 2 && others != 4)
    NotAMap(file, std::to_string(bands_) + " bands");
  const std::vector<int> names = BandIndices(others == 4, locations_);
  // Every band must carry the description WriteGeoTiff gave it, in that order.
  for (int i = 0; i < bands_; ++i) {
    const char *name = kBandNames[names[std::size_t(i)]];
    if (std::string(dataset.GetRasterBand(i + 1)->GetDescription()) != name)
      NotAMap(file, "band " + std::to_string(i + 1) + " is not " + name);
  }
  int blockWidth = 0;
  // The first band's block height is the number of rows read at once; a file tiled 512 x 512 reads
  // 512 rows at a time.
  dataset.GetRasterBand(1)->GetBlockSize(&blockWidth, &rowsPerRead_);
  for (CSLConstList item = dataset.GetMetadata(); item && *item; ++item) {
    char *key = nullptr;
    const char *value = CPLParseNameValue(*item, &key);
    // CPLParseNameValue allocates the key, which is freed for every item. AREA_OR_POINT is dropped
    // so that a map read back holds only its own metadata.
    if (key && value && std::string(key) != kAreaOrPoint)
      metadata_.emplace_back(key, value);
    CPLFree(key);
  }
}

GeoTiffReader::~GeoTiffReader() = default;

const std::string *GeoTiffReader::Find(const std::string &key) const {
  for (const auto &[name, value] : metadata_)
    if (name == key)
      return &value;
  return nullptr;
}

void GeoTiffReader::ReadRows(int row, int count, float *cells) {
  const gdal::ErrorRecorder errors;
  // The bytes between bands in cells. With width 1000 and count 512, each band takes 512000 floats
  // (2048000 bytes), and band b starts at float b * 512000.
  const GSpacing band = GSpacing(grid_.width) * count * GSpacing(sizeof(float));
  if (dataset_->RasterIO(GF_Read, 0, row, grid_.width, count, cells,
                         grid_.width, count, GDT_Float32, bands_, nullptr, 0, 0,
                         band, nullptr) != CE_None)
    gdal::Fail(file_,
               "cannot read rows " + std::to_string(row) + " to " +
                   std::to_string(row + count - 1),
               base::Error::Cause::Terrain);
  // Each block is read once: keep none of them in GDAL's cache.
  dataset_->FlushCache(false);
}

void LevelsFromMetadata(Map &map, const std::string &file) {
  const struct {
    const char *key;
    double Map::*level;
  } levels[] = {{kSensitivityKey, &Map::sensitivityDbm},
                {kFadeMarginKey, &Map::fadeMarginDb}};
  for (const auto &level : levels) {
    const std::string *text = nullptr;
    // There is no break, so when a key repeats its last value is taken.
    for (const auto &[key, value] : map.metadata)
      if (key == level.key)
        text = &value;
    if (!text)
      NotAMap(file, std::string("no ") + level.key + " in its metadata");
    try {
      map.*level.level = Number(*text);
    } catch (const std::invalid_argument &) {
      NotAMap(file,
              std::string(level.key) + " \"" + *text + "\" is not a number");
    }
  }
}

Map ReadGeoTiff(const std::string &file) {
  GeoTiffReader reader(file);
  Map map;
  map.grid = reader.GetGrid();
  map.metadata = reader.Metadata();
  // The band vectors are sized before Bands(map) is called, because Bands picks the server and
  // locations bands by whether they are empty.
  map.receivedDbm.resize(map.grid.Cells());
  map.clearanceRatio.resize(map.grid.Cells());
  if (reader.Sites()) {
    map.bestServer.resize(map.grid.Cells());
    map.servers.resize(map.grid.Cells());
  }
  if (reader.Locations())
    map.locationsCoveredPercent.resize(map.grid.Cells());
  const std::vector<std::vector<float> *> bands = Bands(map);
  const std::size_t width = std::size_t(map.grid.width);
  const int rows = reader.RowsPerRead();
  // One buffer holds a full block of rows of every band and is reused for each read.
  std::vector<float> cells(width * std::size_t(rows) * bands.size());
  for (int row = 0; row < map.grid.height; row += rows) {
    // The last read may be shorter: 1200 rows read 512 at a time come as 512, 512 and 176.
    const int count = std::min(rows, map.grid.height - row);
    const std::size_t n = width * std::size_t(count);
    reader.ReadRows(row, count, cells.data());
    // Band i's rows sit at i * n in the buffer and go to row * width in that band's vector.
    for (std::size_t i = 0; i < bands.size(); ++i)
      std::copy_n(cells.begin() + std::ptrdiff_t(i * n), n,
                  bands[i]->begin() + std::ptrdiff_t(std::size_t(row) * width));
  }
  // Runs after the pixels, using the metadata copied above; a missing or malformed level throws.
  LevelsFromMetadata(map, file);
  return map;
}

} // namespace coverage
