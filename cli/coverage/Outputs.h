#pragma once

#include "coverage/Map.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace coverage {
struct Placemark;
}

namespace base {
class OutputSet;
}

namespace cli {

// The files a coverage run or merge writes: the GeoTIFF always, the
// picture, the KMZ and the contours when asked.
struct CoverageOutputs {
  std::string geoTiff, png, kmz, contours;
  bool hillshade = false;
  // What the picture and the KMZ draw: the received level, or the share
  // of locations covered (coverage::LocationsView).
  std::string pngBand = "received";

  // Declares --output, --png, --hillshade, --kmz, --contours and
  // --png-band.
  void Declare(CLI::App &app);
  // Checks them as a whole: --output given, --hillshade with --png and
  // DEMs. Throws UsageError.
  void Check(bool haveDems) const;
  // Adds every file the run writes to the set, the picture's side files
  // too, by the names the writers give them.
  void AddTo(base::OutputSet &files) const;
  // Writes every file asked for, the GeoTIFF first. Throws base::Error.
  void Write(const coverage::Map &map, const std::vector<std::string> &dems,
             const std::vector<coverage::Placemark> &sites) const;
};

} // namespace cli
