#include "Outputs.h"

#include "cli/common/Arguments.h"
#include "cli/common/Program.h"
#include "coverage/Contours.h"
#include "coverage/GeoTiff.h"
#include "coverage/Kmz.h"
#include "coverage/Picture.h"
#include "coverage/SideFiles.h"
#include "path/Error.h"
#include "path/OutputSet.h"

#include <CLI/CLI.hpp>
#include <utility>

namespace cli {

namespace {

// The files by their options, in the order they are checked and written.
std::vector<std::pair<const char *, const std::string *>>
Files(const CoverageOutputs &o) {
  return {{"--output", &o.geoTiff},
          {"--png", &o.png},
          {"--kmz", &o.kmz},
          {"--contours", &o.contours}};
}

} // namespace

void CoverageOutputs::Declare(CLI::App &app) {
  app.add_option("--output", geoTiff, "the map as a GeoTIFF");
  app.add_option("--png", png, "the picture");
  app.add_flag("--hillshade", hillshade, "the terrain's shading beneath")
      ->disable_flag_override();
  app.add_option("--kmz", kmz, "the map for Google Earth");
  app.add_option("--contours", contours, "GeoJSON contours");
}

void CoverageOutputs::Check(bool haveDems) const {
  if (geoTiff.empty())
    throw UsageError("give --output=FILE.tif, where the map goes");
  if (hillshade && png.empty())
    throw UsageError("--hillshade shades the picture: give --png too");
  if (hillshade && !haveDems)
    throw UsageError("--hillshade needs the terrain: give --dem too");
}

void CoverageOutputs::AddTo(path::OutputSet &files) const {
  for (const auto &[option, file] : Files(*this))
    if (!file->empty())
      files.Write(option, *file,
                  file == &png ? coverage::PictureSideFiles(png)
                               : std::vector<std::string>());
}

void CoverageOutputs::Write(
    const coverage::Map &map, const std::vector<std::string> &dems,
    const std::vector<coverage::Placemark> &sites) const {
  // Named by its option, as the check before the work names it.
  const auto write = [](const char *option, const std::string &file,
                        const auto &writer) {
    if (file.empty())
      return;
    try {
      writer();
    } catch (const path::Error &e) {
      if (e.cause() != path::Error::Cause::Output)
        throw;
      throw path::Error(std::string(option) + ": " + e.what(), e.cause());
    }
  };
  write("--output", geoTiff, [&] { coverage::WriteGeoTiff(map, geoTiff); });
  write("--png", png, [&] {
    coverage::WritePicture(map, png,
                           hillshade ? dems : std::vector<std::string>());
  });
  write("--kmz", kmz, [&] { coverage::WriteKmz(map, sites, kmz); });
  write("--contours", contours,
        [&] { coverage::WriteContours(map, contours); });
}

} // namespace cli
