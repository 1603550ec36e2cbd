#include "Kml.h"

#include "base/Constants.h"
#include "base/Error.h"
#include "base/Gdal.h"
#include "base/OutputFile.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <cstring>
#include <fcntl.h>
#include <gdal_priv.h>
#include <memory>
#include <ogrsf_frmts.h>
#include <strings.h>
#include <unistd.h>
#include <utility>

namespace path {

using base::Error;
using base::OutputFile;

namespace {

// Enough vertices that the lines follow the geodesic in a viewer.
constexpr double kVertexSpacingM = 1000;

using Dataset = GDALDatasetUniquePtr;

bool EndsWith(const std::string &file, const char *suffix) {
  const std::size_t n = std::strlen(suffix);
  return file.size() > n &&
         strcasecmp(file.c_str() + file.size() - n, suffix) == 0;
}

// Throws naming the file, the step that failed and GDAL's last message.
[[noreturn]] void Fail(const std::string &file, const char *what) {
  throw Error(file + ": " + what + ": " + base::gdal::LastMessage(),
              Error::Cause::Output);
}

// GDAL's KML drivers write without checking their writes: a full disk left
// an empty or truncated file and no error. They write into memory instead,
// and the bytes go to the file through checked writes.
class MemoryFile {
public:
  explicit MemoryFile(bool kmz) {
    static std::atomic<unsigned> count{0};
    folder_ = "/vsimem/linkbudget-kml-" + std::to_string(++count);
    name_ = folder_ + (kmz ? "/link.kmz" : "/link.kml");
  }
  ~MemoryFile() { VSIRmdirRecursive(folder_.c_str()); }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  const std::string &Name() const { return name_; }

  // Writes what the driver made into the output's temporary file.
  void CopyTo(OutputFile &output) const {
    vsi_l_offset size = 0;
    const GByte *bytes = VSIGetMemFileBuffer(name_.c_str(), &size, FALSE);
    if (!bytes)
      throw Error(output.Target() + ": the KML driver wrote nothing",
                  Error::Cause::Output);
    const int fd = open(output.TemporaryPath().c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
      Failed(output, errno);
    for (vsi_l_offset done = 0; done < size;) {
      const ssize_t n = write(fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        close(fd);
        Failed(output, error);
      }
      done += static_cast<vsi_l_offset>(n);
    }
    if (close(fd) != 0)
      Failed(output, errno);
  }

  // Makes what was written a KML into a KMZ: a zip holding it as doc.kml.
  void ZipAsKmz(const std::string &file) {
    vsi_l_offset size = 0;
    const GByte *bytes = VSIGetMemFileBuffer(name_.c_str(), &size, FALSE);
    const std::string kmz = folder_ + "/link.kmz";
    VSILFILE *doc = VSIFOpenL(("/vsizip/" + kmz + "/doc.kml").c_str(), "wb");
    bool written = doc && bytes && VSIFWriteL(bytes, 1, size, doc) == size;
    if (doc && VSIFCloseL(doc) != 0)
      written = false;
    if (!written)
      throw Error(file + ": " + base::gdal::LastMessage("cannot zip it"),
                  Error::Cause::Output);
    name_ = kmz;
  }

private:
  [[noreturn]] static void Failed(const OutputFile &output, int error) {
    throw Error(output.Target() + ": " + std::strerror(error),
                Error::Cause::Output);
  }

  std::string folder_, name_;
};

struct KmlDataset {
  Dataset dataset;
  bool libkml; // the driver writes altitudeMode
};

// LIBKML writes altitudeMode, so the antenna tops stand above the ground and
// the line of sight at its height in a viewer; the plain KML driver only
// has the coordinates, and writes no KMZ (WriteKml zips its KML). But
// LIBKML puts a text holding '<', '>' or '&' into a CDATA section as it
// is, where a "]]>" ends the section early and leaves no XML: such texts
// (`plain`) go through the KML driver, which escapes every text.
KmlDataset CreateKml(const std::string &memory, const std::string &file,
                     bool plain) {
  GDALDriver *driver =
      plain ? nullptr : GetGDALDriverManager()->GetDriverByName("LIBKML");
  const bool libkml = driver != nullptr;
  if (!driver && (plain || !EndsWith(file, ".kmz")))
    driver = GetGDALDriverManager()->GetDriverByName("KML");
  if (!driver)
    throw Error(file + ": this GDAL has no driver that writes it",
                Error::Cause::Output);
  Dataset dataset(
      driver->Create(memory.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset)
    throw Error(file + ": " + base::gdal::LastMessage("cannot create it"),
                Error::Cause::Output);
  return {std::move(dataset), libkml};
}

// "lat,lon" in the shortest text that reads back the same.
std::string Coordinates(const Site &site) {
  char text[64];
  char *end = text;
  for (const double value : {site.lat, site.lon}) {
    if (end != text)
      *end++ = ',';
    end = std::to_chars(end, text + sizeof text - 1, value).ptr;
  }
  return std::string(text, end);
}

std::string Metres(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.2f m", value);
  return n > 0 && n < static_cast<int>(sizeof text) ? text : "?";
}

// A layer with a name, a description and, with LIBKML, the altitude mode.
OGRLayer *CreateLayer(const std::string &file, KmlDataset &kml,
                      OGRSpatialReference &wgs84, const char *name,
                      OGRwkbGeometryType type) {
  OGRLayer *layer = kml.dataset->CreateLayer(name, &wgs84, type, nullptr);
  if (!layer)
    Fail(file, "cannot create a layer");
  OGRFieldDefn nameField("Name", OFTString);
  OGRFieldDefn descriptionField("Description", OFTString);
  OGRFieldDefn modeField("altitudeMode", OFTString);
  if (layer->CreateField(&nameField) != OGRERR_NONE ||
      layer->CreateField(&descriptionField) != OGRERR_NONE ||
      (kml.libkml && layer->CreateField(&modeField) != OGRERR_NONE))
    Fail(file, "cannot create a layer's fields");
  return layer;
}

// XML 1.0 cannot hold control characters other than tab, line feed and
// carriage return, and GDAL's LIBKML driver writes them as they come,
// making a file no XML reader opens: they are left out, as GDAL's own XML
// writer leaves them out.
std::string XmlText(const std::string &text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 || c == '\t' || c == '\n' || c == '\r')
      kept += c;
  }
  return kept;
}

void AddFeature(const std::string &file, const KmlDataset &kml, OGRLayer *layer,
                const std::string &name, const std::string &description,
                const char *altitudeMode, const OGRGeometry &geometry) {
  OGRFeature feature(layer->GetLayerDefn());
  feature.SetField("Name", XmlText(name).c_str());
  feature.SetField("Description", XmlText(description).c_str());
  if (kml.libkml)
    feature.SetField("altitudeMode", altitudeMode);
  feature.SetGeometry(&geometry);
  if (layer->CreateFeature(&feature) != OGRERR_NONE)
    Fail(file, "cannot write a feature");
}

// Both antenna tops, as points at their heights above the ground.
void WriteSites(const std::string &file, KmlDataset &kml,
                OGRSpatialReference &wgs84, const Request &request,
                const Result &result, const std::string &name) {
  OGRLayer *sites = CreateLayer(file, kml, wgs84, "sites", wkbPoint25D);
  const struct {
    const char *role;
    Site site;
    double height, ground;
  } ends[] = {
      {"transmitter", request.from, request.txHeightM, result.txGroundM},
      {"receiver", request.to, request.rxHeightM, result.rxGroundM}};
  for (const auto &end : ends) {
    const std::string title =
        name.empty() ? std::string(end.role) + " " + Coordinates(end.site)
                     : name + " " + end.role;
    const std::string description =
        "antenna " + Metres(end.height) + " above the ground at " +
        Metres(end.ground) + ", its top at " + Metres(end.ground + end.height) +
        " above sea level";
    const OGRPoint point(end.site.lon, end.site.lat, end.height);
    AddFeature(file, kml, sites, title, description, "relativeToGround", point);
  }
}

// The path on the ground, and the line of sight, both along the geodesic.
void WriteLines(const std::string &file, KmlDataset &kml,
                OGRSpatialReference &wgs84, const Request &request,
                const Result &result, const KmlText &text) {
  const GeographicLib::GeodesicLine line =
      GeographicLib::Geodesic::WGS84().InverseLine(
          request.from.lat, request.from.lon, request.to.lat, request.to.lon);
  const double total = result.distanceM;
  const int segments =
      std::max(1, static_cast<int>(std::ceil(total / kVertexSpacingM)));
  const double txTop = result.txGroundM + request.txHeightM;
  const double rxTop = result.rxGroundM + request.rxHeightM;
  const double effectiveRadius = request.kFactor * base::kEarthRadiusM;
  OGRLineString ground, sight;
  for (int i = 0; i <= segments; ++i) {
    const double d = total * i / segments;
    double lat, lon;
    line.Position(d, lat, lon);
    ground.addPoint(lon, lat);
    // Straight over the earth of radius k R, so over the real one as high
    // above sea level as it is over that one's: the bulge comes off.
    sight.addPoint(lon, lat,
                   txTop + (rxTop - txTop) * d / total -
                       d * (total - d) / (2 * effectiveRadius));
  }
  const std::string title =
      text.name.empty()
          ? Coordinates(request.from) + " to " + Coordinates(request.to)
          : text.name;
  OGRLayer *path = CreateLayer(file, kml, wgs84, "path", wkbLineString);
  AddFeature(file, kml, path, title, text.description, "clampToGround", ground);
  OGRLayer *los =
      CreateLayer(file, kml, wgs84, "line_of_sight", wkbLineString25D);
  AddFeature(file, kml, los, title + " line of sight",
             "between the antenna tops, " + Metres(txTop) + " and " +
                 Metres(rxTop) + " above sea level",
             "absolute", sight);
}

} // namespace

bool IsKmlName(const std::string &file) {
  return EndsWith(file, ".kml") || EndsWith(file, ".kmz");
}

void WriteKml(const std::string &file, const Request &request,
              const Result &result, const KmlText &text) {
  if (!IsKmlName(file))
    throw Error(file + ": the name must end in .kml or .kmz");
  OutputFile output(file);
  const base::gdal::ErrorRecorder errors;
  const bool kmz = EndsWith(file, ".kmz");
  const bool plain = text.name.find("]]>") != std::string::npos ||
                     text.description.find("]]>") != std::string::npos;
  MemoryFile memory(kmz && !plain);
  {
    KmlDataset kml = CreateKml(memory.Name(), file, plain);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    WriteSites(file, kml, wgs84, request, result, text.name);
    WriteLines(file, kml, wgs84, request, result, text);
    CPLErrorReset();
    kml.dataset.reset(); // writes the file
    if (CPLGetLastErrorType() >= CE_Failure)
      throw Error(file + ": " +
                      base::gdal::LastMessage("cannot finish writing it"),
                  Error::Cause::Output);
  }
  if (kmz && plain)
    memory.ZipAsKmz(file);
  if (kmz)
    base::gdal::DateZipEntries(memory.Name(), file);
  memory.CopyTo(output);
  output.Commit();
}

} // namespace path
