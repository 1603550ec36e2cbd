#include "Kmz.h"

#include "Legend.h"
#include "MemoryDataset.h"
#include "Picture.h"
#include "base/OutputFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cpl_minixml.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <initializer_list>
#include <ogr_spatialref.h>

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
      GDALWarpAppOptionsNew(CPLStringList(arguments).List(), nullptr);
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
  const Image cells = ColourMap(map, steps, map.grid, nullptr, false);
  gdal::Dataset overlay = Padded(OverlayInWgs84(map, cells, file), file);
  const char *options[] = {"FORMAT=PNG", "NAME=coverage", nullptr};
  gdal::Dataset written(
      gdal::Driver("KMLSUPEROVERLAY", file)
          .CreateCopy((staging / "overlay/doc.kml").c_str(), overlay.get(),
                      FALSE, CPLStringList(options).List(), nullptr, nullptr));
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

// The shortest text that reads back as the same double.
std::string Number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "0";
}

CPLXMLNode *Element(CPLXMLNode *parent, const char *name) {
  return CPLCreateXMLNode(parent, CXT_Element, name);
}

void Attributes(
    CPLXMLNode *element,
    std::initializer_list<std::pair<const char *, const char *>> attributes) {
  for (const auto &[name, value] : attributes)
    CPLAddXMLAttributeAndValue(element, name, value);
}

// The document through GDAL's XML writer, which escapes every name and
// description it is given (markup, "]]>") and leaves out the control
// characters XML cannot hold. (GDAL's LIBKML driver put such text
// unescaped in a CDATA section, which a "]]>" ended early.)
//   Folder "coverage": the legend's ScreenOverlay, bottom left of the
//     screen at its own size, and a NetworkLink to the overlay;
//   Folder "sites": a Placemark a site, its figures as the description.
void WriteDocument(const std::vector<Placemark> &sites, const Staging &staging,
                   const std::string &file) {
  const CPLXMLTreeCloser kml(CPLCreateXMLNode(nullptr, CXT_Element, "kml"));
  Attributes(kml.get(), {{"xmlns", "http://www.opengis.net/kml/2.2"}});
  CPLXMLNode *document = Element(kml.get(), "Document");
  CPLXMLNode *map = Element(document, "Folder");
  CPLCreateXMLElementAndValue(map, "name", "coverage");
  CPLXMLNode *legend = Element(map, "ScreenOverlay");
  CPLCreateXMLElementAndValue(legend, "name", "legend");
  CPLCreateXMLElementAndValue(Element(legend, "Icon"), "href", "legend.png");
  Attributes(
      Element(legend, "overlayXY"),
      {{"x", "0"}, {"y", "0"}, {"xunits", "fraction"}, {"yunits", "fraction"}});
  Attributes(Element(legend, "screenXY"), {{"x", "0.01"},
                                           {"y", "0.04"},
                                           {"xunits", "fraction"},
                                           {"yunits", "fraction"}});
  CPLXMLNode *link = Element(map, "NetworkLink");
  CPLCreateXMLElementAndValue(link, "name", "coverage");
  CPLCreateXMLElementAndValue(Element(link, "Link"), "href", "overlay/doc.kml");

  CPLXMLNode *placemarks = Element(document, "Folder");
  CPLCreateXMLElementAndValue(placemarks, "name", "sites");
  for (const Placemark &site : sites) {
    CPLXMLNode *placemark = Element(placemarks, "Placemark");
    CPLCreateXMLElementAndValue(placemark, "name", site.name.c_str());
    CPLCreateXMLElementAndValue(placemark, "description",
                                site.description.c_str());
    CPLCreateXMLElementAndValue(
        Element(placemark, "Point"), "coordinates",
        (Number(site.lon) + "," + Number(site.lat)).c_str());
  }
  // The declaration first, as a KML viewer expects.
  CPLXMLNode *declaration = CPLCreateXMLNode(nullptr, CXT_Element, "?xml");
  Attributes(declaration, {{"version", "1.0"}, {"encoding", "UTF-8"}});
  declaration->psNext = kml.get();
  const int written =
      CPLSerializeXMLTreeToFile(declaration, (staging / "doc.kml").c_str());
  declaration->psNext = nullptr;
  CPLDestroyXMLNode(declaration);
  if (!written)
    gdal::Fail(file, "cannot write its document");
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
  // Not the run's date: the KMZ of merged shards must be the bytes of one
  // whole run's.
  gdal::DateZipEntries(zip, file);
  return zip;
}

} // namespace

void WriteKmz(const Map &map, const std::vector<Placemark> &sites,
              const std::string &file) {
  const gdal::ErrorRecorder errors;
  base::OutputFile output(file);
  const Staging staging;
  const ColourSteps steps = ColourSteps::For(map);
  WriteOverlay(map, steps, staging, file);
  WriteLegend(steps, staging, file);
  WriteDocument(sites, staging, file);
  gdal::Copy(Zip(staging, file), output.TemporaryPath(), file);
  output.Commit();
}

} // namespace coverage
