#include "path/Zones.h"

#include "base/Error.h"

#include <algorithm>
#include <cctype>

namespace path {

using base::Error;

using propagation::RadioZone;

namespace {

struct ZoneRow {
  RadioZone zone;
  const char *name;
  const char *code;
};

// P.1812-6 Table 3's zones (section 3.3): the name a user types, the code the
// validation profiles carry (RadioZone's value).
constexpr ZoneRow kZones[] = {
    {RadioZone::Inland, "inland", "4"},
    {RadioZone::CoastalLand, "coastal", "3"},
    {RadioZone::Sea, "sea", "1"},
};

} // namespace

const std::vector<std::pair<std::string, RadioZone>> &ZoneSpellings() {
  static const std::vector<std::pair<std::string, RadioZone>> spellings = [] {
    std::vector<std::pair<std::string, RadioZone>> s;
    for (const ZoneRow &row : kZones)
      s.emplace_back(row.name, row.zone);
    for (const ZoneRow &row : kZones)
      s.emplace_back(row.code, row.zone);
    return s;
  }();
  return spellings;
}

std::string ZoneChoices() {
  std::string choices;
  for (const auto &spelling : ZoneSpellings())
    choices += (choices.empty() ? "" : "|") + spelling.first;
  return choices;
}

std::optional<RadioZone> ParseZone(const std::string &text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  const auto b = std::find_if_not(text.begin(), text.end(), space);
  const auto e = std::find_if_not(text.rbegin(), text.rend(), space).base();
  std::string word = b < e ? std::string(b, e) : std::string();
  for (char &c : word)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto &spelling : ZoneSpellings())
    if (word == spelling.first)
      return spelling.second;
  return std::nullopt;
}

const char *ZoneName(RadioZone zone) {
  for (const ZoneRow &row : kZones)
    if (row.zone == zone)
      return row.name;
  return "unknown";
}

ZoneMap::ZoneMap(const std::string &rasterFile)
    : raster_(rasterFile, "zone raster") {}

std::unique_ptr<ZoneMap> ZoneMap::Reopened() const {
  return std::make_unique<ZoneMap>(raster_.File());
}

std::vector<RadioZone> ZoneMap::Sample(const double *lat, const double *lon,
                                       std::size_t n) {
  codes_.resize(n);
  raster_.Codes(lat, lon, n, codes_.data());
  std::vector<RadioZone> zones;
  zones.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string code = std::to_string(codes_[k]);
    const auto row =
        std::find_if(std::begin(kZones), std::end(kZones),
                     [&code](const ZoneRow &r) { return code == r.code; });
    if (row == std::end(kZones))
      throw Error(raster_.File() + ": zone code " + code + " at " +
                  PointText(lat[k], lon[k]) +
                  " is none of 1 (sea), 3 (coastal land), 4 (inland)");
    zones.push_back(row->zone);
  }
  return zones;
}

} // namespace path
