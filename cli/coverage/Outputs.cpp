/*
 * Owns the output options shared by a coverage run and a merge. Declare registers them on the
 * parser and Check refuses incomplete combinations. AddTo hands each file, plus the picture's side
 * files, to the output set for the overlap and writability checks. Write then produces them in the
 * order --output, --png, --kmz, --contours, which is also the order Files gives.
 */
#include "Outputs.h"

#include "base/Error.h"
#include "base/OutputSet.h"
#include "cli/common/Arguments.h"
#include "cli/common/Program.h"
#include "coverage/output/Contours.h"
#include "coverage/output/GeoTiff.h"
#include "coverage/output/Kmz.h"
#include "coverage/output/Picture.h"
#include "coverage/output/SideFiles.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace cli {

namespace {

// The files by their options, in the order they are checked and written.
std::vector<std::pair<const char *, const std::string *>>
Files(const CoverageOutputs &o) {
  // The entries point at members, not copies, so AddTo can recognise the picture by comparing a
  // pointer with &png.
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
  // A viewer takes a .kml for plain KML and would not open the zip.
  app.add_option("--kmz", kmz, "the map for Google Earth")
      ->check(CLI::Validator(
          [](const std::string &file) {
            // Only the text after the last dot counts, and case is ignored: "map.KMZ" passes,
            // while "map.kmz.bak" and "kmz" with no dot are refused.
            const std::size_t dot = file.rfind('.');
            std::string ending =
                dot == std::string::npos ? "" : file.substr(dot);
            for (char &c : ending)
              c = char(std::tolower(static_cast<unsigned char>(c)));
            // CLI11 takes an empty string from a validator as success and any other string as the
            // error message.
            return ending == ".kmz" ? std::string()
                                    : "a KMZ's name ends in .kmz: " + file;
          },
          "FILE.kmz"));
  app.add_option("--contours", contours, "GeoJSON contours");
  app.add_option("--png-band", pngBand, "the band drawn")
      ->check(CLI::IsMember({"received", "locations"}));
}

void CoverageOutputs::Check(bool haveDems) const {
  if (geoTiff.empty())
    throw UsageError("give --output=FILE.tif, where the map goes");
  if (hillshade && png.empty())
    throw UsageError("--hillshade shades the picture: give --png too");
  if (hillshade && !haveDems)
    throw UsageError("--hillshade needs the terrain: give --dem too");
}

void CoverageOutputs::AddTo(base::OutputSet &files) const {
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
    // Only output errors get the option's name prefixed. Other causes pass through unchanged, so
    // the cause still decides the exit status.
    try {
      writer();
    } catch (const base::Error &e) {
      if (e.cause() != base::Error::Cause::Output)
        throw;
      throw base::Error(std::string(option) + ": " + e.what(), e.cause());
    }
  };
  write("--output", geoTiff, [&] { coverage::WriteGeoTiff(map, geoTiff); });
  coverage::Map locations;
  // The locations view is built only when the picture or the KMZ will draw it. A map it cannot be
  // made from, such as one without the locations band, becomes a usage error.
  if (pngBand == "locations" && !(png.empty() && kmz.empty())) {
    try {
      locations = coverage::LocationsView(map);
    } catch (const std::invalid_argument &e) {
      throw UsageError(std::string("--png-band=locations: ") + e.what());
    }
  }
  const coverage::Map &drawn = pngBand == "locations" ? locations : map;
  write("--png", png, [&] {
    coverage::WritePicture(drawn, png, sites,
                           hillshade ? dems : std::vector<std::string>());
  });
  write("--kmz", kmz, [&] { coverage::WriteKmz(drawn, sites, kmz); });
  // Contours always come from the received levels in map, never from drawn, whatever --png-band
  // says.
  write("--contours", contours,
        [&] { coverage::WriteContours(map, contours); });
}

} // namespace cli
