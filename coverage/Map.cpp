/*
 * Builds the view of a map that the picture and the KMZ draw for locations covered. It copies the
 * grid and the metadata and puts the locations_covered_percent band where the levels were. The
 * threshold comes from the location_percent entry in the metadata.
 */
#include "Map.h"

#include <charconv>
#include <stdexcept>

namespace coverage {

Map LocationsView(const Map &map) {
  if (map.locationsCoveredPercent.empty())
    throw std::invalid_argument("the map has no locations_covered_percent "
                                "band (a P.1812 map has)");
  const std::string *percent = nullptr;
  // When a key repeats, the last entry wins.
  for (const auto &[key, value] : map.metadata)
    if (key == "location_percent")
      percent = &value;
  double threshold = 0;
  const char *end = percent ? percent->data() + percent->size() : nullptr;
  // from_chars must consume the whole text: "50" is accepted, while "50%" or an empty value
  // throws.
  if (!percent || std::from_chars(percent->data(), end, threshold).ptr != end)
    throw std::invalid_argument("the map's metadata give no location_percent");
  Map view;
  view.grid = map.grid;
  view.receivedDbm = map.locationsCoveredPercent;
  view.metadata = map.metadata;
  view.sensitivityDbm = threshold;
  // No margin: the line marks the threshold itself.
  view.fadeMarginDb = 0;
  view.levelUnit = "%";
  return view;
}

} // namespace coverage
