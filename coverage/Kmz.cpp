#include "Kmz.h"

#include "GdalCall.h"
#include "Legend.h"
#include "Picture.h"
#include "path/OutputFile.h"

#include <algorithm>
#include <array>
#include <cpl_vsi.h>
#include <ctime>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace coverage {

namespace {

// A folder in GDAL's memory file system for the KMZ's parts, gone with
// this object.
class Staging {
public:
  Staging() : folder_(gdal::MemoryName("-kmz")) {
    VSIMkdir(folder_.c_str(), 0755);
    VSIMkdir((folder_ + "/overlay").c_str(), 0755);
  }
  ~Staging() {
    VSIRmdirRecursive(folder_.c_str());
    VSIUnlink((folder_ + ".kmz").c_str());
  }
  Staging(const Staging &) = delete;
  Staging &operator=(const Staging &) = delete;
  std::string operator/(const std::string &name) const {
    return folder_ + "/" + name;
  }
  const std::string &Folder() const { return folder_; }

private:
  std::string folder_;
};

bool IsWgs84(const Grid &grid) {
  OGRSpatialReference crs, wgs84;
  wgs84.importFromEPSG(4326);
  const char *axesAside[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             nullptr};
  return crs.importFromWkt(grid.crsWkt.c_str()) == OGRERR_NONE &&
         crs.IsSame(&wgs84, axesAside);
}

// The coloured cells in EPSG:4326.
gdal::Dataset OverlayInWgs84(const Map &map, const Image &cells,
                             const std::string &file) {
  gdal::Dataset source = gdal::OverImage(cells, &map.grid);
  if (IsWgs84(map.grid))
    return source;
  const char *arguments[] = {"-of", "MEM",  "-t_srs", "EPSG:4326",
                             "-r",  "near", nullptr};
  GDALWarpAppOptions *options =
      GDALWarpAppOptionsNew(const_cast<char **>(arguments), nullptr);
  GDALDatasetH handle = source.get();
  int usageError = 0;
  gdal::Dataset warped(GDALDataset::FromHandle(
      options ? GDALWarp("", nullptr, 1, &handle, options, &usageError)
              : nullptr));
  GDALWarpAppOptionsFree(options);
  if (!warped)
    gdal::Fail(file, "cannot reproject the map to EPSG:4326");
  return warped;
}

// GDAL 3.6's KMLSUPEROVERLAY driver divides by zero (SIGFPE) when asked
// for an image more than about 256 times wider than tall (3612 x 10 cells
// do it; a map near a pole is that shape in EPSG:4326). The overlay is
// padded with clear pixels, south or east of the map, so that neither side
// is more than kMaxAspect times the other.
constexpr int kMaxAspect = 64;

gdal::Dataset Padded(gdal::Dataset overlay, const std::string &file) {
  const int width = overlay->GetRasterXSize();
  const int height = overlay->GetRasterYSize();
  const int paddedWidth =
      std::max(width, (height + kMaxAspect - 1) / kMaxAspect);
  const int paddedHeight =
      std::max(height, (width + kMaxAspect - 1) / kMaxAspect);
  if (paddedWidth == width && paddedHeight == height)
    return overlay;
  // MEM datasets start zeroed: clear.
  gdal::Dataset padded(
      gdal::Driver("MEM", file)
          .Create("", paddedWidth, paddedHeight, 4, GDT_Byte, nullptr));
  std::array<double, 6> transform{};
  std::vector<GByte> pixels(std::size_t(width) * std::size_t(height) * 4);
  if (!padded || overlay->GetGeoTransform(transform.data()) != CE_None ||
      padded->SetGeoTransform(transform.data()) != CE_None ||
      padded->SetSpatialRef(overlay->GetSpatialRef()) != CE_None ||
      overlay->RasterIO(GF_Read, 0, 0, width, height, pixels.data(), width,
                        height, GDT_Byte, 4, nullptr, 0, 0, 0,
                        nullptr) != CE_None ||
      padded->RasterIO(GF_Write, 0, 0, width, height, pixels.data(), width,
                       height, GDT_Byte, 4, nullptr, 0, 0, 0,
                       nullptr) != CE_None)
    gdal::Fail(file, "cannot pad the overlay");
  for (int band = 1; band <= 4; ++band)
    padded->GetRasterBand(band)->SetColorInterpretation(
        overlay->GetRasterBand(band)->GetColorInterpretation());
  return padded;
}

void WriteOverlay(const Map &map, const ColourSteps &steps,
                  const Staging &staging, const std::string &file) {
  const Image cells = ColourMap(map, steps, 1, nullptr, false);
  gdal::Dataset overlay = Padded(OverlayInWgs84(map, cells, file), file);
  const char *options[] = {"FORMAT=PNG", "NAME=coverage", nullptr};
  gdal::Dataset written(
      gdal::Driver("KMLSUPEROVERLAY", file)
          .CreateCopy((staging / "overlay/doc.kml").c_str(), overlay.get(),
                      FALSE, const_cast<char **>(options), nullptr, nullptr));
  if (!written)
    gdal::Fail(file, "cannot write the overlay");
  gdal::Close(written, file);
}

void WriteLegend(const ColourSteps &steps, const Staging &staging,
                 const std::string &file) {
  const Image legend = DrawLegend(steps, 14, false);
  gdal::Dataset source = gdal::OverImage(legend, nullptr);
  gdal::Dataset written(gdal::Driver("PNG", file)
                            .CreateCopy((staging / "legend.png").c_str(),
                                        source.get(), FALSE, nullptr, nullptr,
                                        nullptr));
  if (!written)
    gdal::Fail(file, "cannot write the legend");
  gdal::Close(written, file);
}

OGRLayer &Layer(GDALDataset &kml, const char *name, OGRwkbGeometryType type,
                OGRSpatialReference &wgs84,
                const std::vector<const char *> &fields,
                std::vector<const char *> options, const std::string &file) {
  options.insert(options.begin(), "FOLDER=YES");
  options.push_back(nullptr);
  OGRLayer *layer =
      kml.CreateLayer(name, &wgs84, type, const_cast<char **>(options.data()));
  if (!layer)
    gdal::Fail(file, std::string("cannot make the ") + name + " folder");
  for (const char *field : fields) {
    OGRFieldDefn definition(field, OFTString);
    if (layer->CreateField(&definition) != OGRERR_NONE)
      gdal::Fail(file, std::string("cannot make the ") + name + " folder");
  }
  return *layer;
}

// The legend's ScreenOverlay, bottom left of the screen, at its own size.
const std::vector<const char *> kScreenOverlay = {"SO_HREF=legend.png",
                                                  "SO_NAME=legend",
                                                  "SO_OVERLAY_X=0",
                                                  "SO_OVERLAY_Y=0",
                                                  "SO_OVERLAY_XUNITS=fraction",
                                                  "SO_OVERLAY_YUNITS=fraction",
                                                  "SO_SCREEN_X=0.01",
                                                  "SO_SCREEN_Y=0.04",
                                                  "SO_SCREEN_XUNITS=fraction",
                                                  "SO_SCREEN_YUNITS=fraction"};

void WriteDocument(const std::vector<Placemark> &sites, const Staging &staging,
                   const std::string &file) {
  gdal::Dataset kml(gdal::Driver("LIBKML", file)
                        .Create((staging / "doc.kml").c_str(), 0, 0, 0,
                                GDT_Unknown, nullptr));
  if (!kml)
    gdal::Fail(file, "cannot make its document");
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

  OGRLayer &map = Layer(*kml, "coverage", wkbUnknown, wgs84,
                        {"Name", "networklink"}, kScreenOverlay, file);
  OGRFeature link(map.GetLayerDefn());
  link.SetField("Name", "coverage");
  link.SetField("networklink", "overlay/doc.kml");
  if (map.CreateFeature(&link) != OGRERR_NONE)
    gdal::Fail(file, "cannot link the overlay");

  OGRLayer &placemarks =
      Layer(*kml, "sites", wkbPoint, wgs84, {"Name", "description"}, {}, file);
  for (const Placemark &site : sites) {
    OGRFeature feature(placemarks.GetLayerDefn());
    feature.SetField("Name", site.name.c_str());
    feature.SetField("description", site.description.c_str());
    OGRPoint point(site.lon, site.lat);
    feature.SetGeometry(&point);
    if (placemarks.CreateFeature(&feature) != OGRERR_NONE)
      gdal::Fail(file, "cannot write the site " + site.name);
  }
  gdal::Close(kml, file);
}

// Dates every entry of the zip in memory with `when` (UTC). GDAL's zip
// writer leaves the MS-DOS date of each entry zero, which is no date (month
// 0) and which some unzippers refuse. The dates sit at fixed offsets of the
// central directory's entries and of the local headers they point to
// (PKWARE's APPNOTE 4.3.7, 4.3.12, 4.3.16); a zip GDAL wrote for these few
// small parts has no ZIP64 records.
void Date(const std::string &zip, std::time_t when, const std::string &file) {
  vsi_l_offset length = 0;
  GByte *bytes = VSIGetMemFileBuffer(zip.c_str(), &length, FALSE);
  const auto u16 = [&](vsi_l_offset at) {
    return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8;
  };
  const auto u32 = [&](vsi_l_offset at) {
    return vsi_l_offset(u16(at)) | vsi_l_offset(u16(at + 2)) << 16;
  };
  const auto put16 = [&](vsi_l_offset at, unsigned value) {
    bytes[at] = GByte(value & 0xff);
    bytes[at + 1] = GByte(value >> 8);
  };
  std::tm utc{};
  gmtime_r(&when, &utc);
  // MS-DOS dates run from 1980 to 2107.
  const int year = std::clamp(utc.tm_year + 1900, 1980, 2107);
  const unsigned dosDate = unsigned(year - 1980) << 9 |
                           unsigned(utc.tm_mon + 1) << 5 |
                           unsigned(utc.tm_mday);
  const unsigned dosTime = unsigned(utc.tm_hour) << 11 |
                           unsigned(utc.tm_min) << 5 | unsigned(utc.tm_sec / 2);
  constexpr vsi_l_offset kEnd = 22; // the end record without a comment
  if (!bytes || length < kEnd || u32(length - kEnd) != 0x06054b50)
    gdal::Fail(file, "cannot date the archive's entries");
  const vsi_l_offset entries = u16(length - kEnd + 10);
  vsi_l_offset at = u32(length - kEnd + 16);
  for (vsi_l_offset i = 0; i < entries; ++i) {
    if (at + 46 > length || u32(at) != 0x02014b50)
      gdal::Fail(file, "cannot date the archive's entries");
    const vsi_l_offset local = u32(at + 42);
    if (local + 30 > length || u32(local) != 0x04034b50)
      gdal::Fail(file, "cannot date the archive's entries");
    put16(at + 12, dosTime);
    put16(at + 14, dosDate);
    put16(local + 10, dosTime);
    put16(local + 12, dosDate);
    at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
}

// The staged parts in a zip beside them, doc.kml first: a viewer opens the
// first .kml in the archive. In memory, so that no file name can confuse
// the zip's path, and the file on disk is written in one checked copy.
std::string Zip(const Staging &staging, const std::string &file) {
  char **found = VSIReadDirRecursive(staging.Folder().c_str());
  std::vector<std::string> names;
  for (char **name = found; name && *name; ++name) {
    VSIStatBufL stat;
    if (VSIStatL((staging / *name).c_str(), &stat) == 0 &&
        VSI_ISREG(stat.st_mode))
      names.emplace_back(*name);
  }
  CSLDestroy(found);
  std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
    return std::make_pair(a != "doc.kml", a) <
           std::make_pair(b != "doc.kml", b);
  });
  std::string zip = staging.Folder() + ".kmz";
  const std::string archive = "/vsizip/" + zip;
  VSILFILE *handle = VSIFOpenL(archive.c_str(), "wb");
  if (!handle)
    gdal::Fail(file, "cannot make the archive");
  try {
    for (const std::string &name : names)
      gdal::Copy(staging / name, (archive + "/").append(name), file);
  } catch (...) {
    VSIFCloseL(handle);
    throw;
  }
  if (VSIFCloseL(handle) != 0)
    gdal::Fail(file, "cannot finish the archive");
  Date(zip, std::time(nullptr), file);
  return zip;
}

} // namespace

void WriteKmz(const Map &map, const std::vector<Placemark> &sites,
              const std::string &file) {
  const gdal::Quiet quiet;
  path::OutputFile output(file);
  const Staging staging;
  const ColourSteps steps = ColourSteps::For(map);
  WriteOverlay(map, steps, staging, file);
  WriteLegend(steps, staging, file);
  WriteDocument(sites, staging, file);
  gdal::Copy(Zip(staging, file), output.TemporaryPath(), file);
  output.Commit();
}

} // namespace coverage
