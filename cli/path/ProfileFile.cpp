/*
 * Reads a profile file into a path::GivenProfile and, when `model` is given, fills its zones and
 * clutter heights alongside. The first non-blank line goes to ReadColumns, which maps header names
 * to field positions. Every later non-blank line goes to ReadRow, which parses, checks and appends
 * one sample. Any problem becomes a UsageError prefixed with the file name and, where there is
 * one, the line number.
 */
#include "ProfileFile.h"

#include "cli/common/Input.h"
#include "cli/common/Program.h"
#include "cli/common/TerrainOptions.h"
#include "path/Zones.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cli {

namespace {

// Where the header puts each figure; -1 for a column it does not name.
struct ProfileColumns {
  // Each index is that figure's field position in every row; count is the header's field count,
  // which every row must match.
  int distance = -1, height = -1, lat = -1, lon = -1, zone = -1, clutter = -1;
  std::size_t count = 0;
};

std::string Lower(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The header's columns, or the reason it will not do.
std::string ReadColumns(const SplitLine &split, ProfileColumns &c) {
  c.count = split.fields.size();
  for (std::size_t i = 0; i < c.count; ++i) {
    std::string name = split.fields[i];
    // Names are trimmed and lowered, so " Distance_M " matches distance_m; a name of spaces alone
    // becomes empty and is ignored.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    name = Lower(name);
    // height_m and ground_m fill one slot, so either names the height; any other name is skipped.
    int *slot = name == "distance_m"                       ? &c.distance
                : name == "height_m" || name == "ground_m" ? &c.height
                : name == "lat"                            ? &c.lat
                : name == "lon"                            ? &c.lon
                : name == "zone"                           ? &c.zone
                : name == "clutter_m"                      ? &c.clutter
                                                           : nullptr;
    if (!slot)
      continue;
    if (*slot >= 0)
      return "the header names " + name +
             " twice (height_m and ground_m "
             "are the same)";
    *slot = static_cast<int>(i);
  }
  if (c.distance < 0)
    return "the header has no column distance_m";
  if (c.height < 0)
    return "the header has no column height_m (or ground_m)";
  if ((c.lat < 0) != (c.lon < 0))
    return "the header names one of lat and lon without the other";
  return "";
}

// One row's figures appended to the profile, or the reason it will not do.
std::string ReadRow(const SplitLine &split, const ProfileColumns &c,
                    path::GivenProfile &p, path::P1812Settings *model) {
  // A row must have exactly as many fields as the header, counting the ignored columns too.
  if (split.fields.size() != c.count)
    return "expected " + std::to_string(c.count) + " fields, got " +
           std::to_string(split.fields.size());
  const auto take = [&split](int column, const char *name, double &into) {
    const std::string &field = split.fields[static_cast<std::size_t>(column)];
    const std::optional<double> value = Number(field);
    if (!value)
      return std::string(name) + " '" + field + "' is not a finite number";
    into = *value;
    return std::string();
  };
  double d = 0, h = 0, lat = 0, lon = 0, clutter = 0;
  // Clutter and zone are read only when `model` is given; without it their columns are ignored
  // like any other.
  const bool withClutter = model && c.clutter >= 0;
  // Every field is parsed before any error is looked at, and the first failure in list order is
  // returned: distance, height, lat, lon, clutter.
  for (const std::string &error :
       {take(c.distance, "distance_m", d), take(c.height, "height_m", h),
        c.lat < 0 ? "" : take(c.lat, "lat", lat),
        c.lon < 0 ? "" : take(c.lon, "lon", lon),
        withClutter ? take(c.clutter, "clutter_m", clutter) : ""})
    if (!error.empty())
      return error;
  const auto text = [&split](int column) {
    return split.fields[static_cast<std::size_t>(column)];
  };
  if (withClutter && clutter < 0)
    return "clutter_m " + text(c.clutter) + " is negative";
  std::optional<propagation::RadioZone> zone;
  if (model && c.zone >= 0 && !(zone = path::ParseZone(text(c.zone))))
    return "zone '" + text(c.zone) + "' is not one of " + path::ZoneChoices();
  // Absent lat and lon go in as NaN; the check also sees the profile so far, against which the
  // distance is judged.
  switch (path::CheckGivenSample(p, d, h, c.lat < 0 ? NAN : lat,
                                 c.lon < 0 ? NAN : lon)) {
  case path::SampleFault::None:
    break;
  case path::SampleFault::FirstNotAtZero:
    return "the first distance must be 0 m, not " + text(c.distance);
  case path::SampleFault::NotIncreasing:
    return "distance " + text(c.distance) +
           " m does not increase on the line before";
  case path::SampleFault::BeyondLongestPath:
    return "distance " + text(c.distance) +
           " m is beyond the longest path, 1000 km";
  case path::SampleFault::HeightNotFinite: // Number() takes only finite ones
    return "height_m '" + text(c.height) + "' is not a finite number";
  case path::SampleFault::LatitudeOutside:
    return "lat " + text(c.lat) + " is outside -90..90";
  case path::SampleFault::LongitudeOutside:
    return "lon " + text(c.lon) + " is outside -180..180";
  }
  // Nothing is appended until every check has passed; lat and lon grow only when their columns
  // exist.
  p.distanceM.push_back(d);
  p.groundM.push_back(h);
  if (c.lat >= 0) {
    p.lat.push_back(lat);
    p.lon.push_back(lon);
  }
  if (zone)
    model->zones.push_back(*zone);
  if (withClutter)
    model->clutterM.push_back(clutter);
  return "";
}

} // namespace

path::GivenProfile ReadProfileFile(const std::string &file,
                                   path::P1812Settings *model) {
  // The unique_ptr closes the file on every exit, each throw below included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(
      std::fopen(file.c_str(), "rb"), std::fclose);
  if (!in)
    throw UsageError(file + ": " + std::strerror(errno));
  LineReader reader(in.get());
  std::string line;
  SplitLine split;
  ProfileColumns columns;
  bool header = false;
  path::GivenProfile p;
  // Blank lines are counted too, so each message names the line as it stands in the file.
  for (long number = 1;; ++number) {
    const LineReader::Result read = reader.Next(line);
    if (read == LineReader::Result::End)
      break;
    if (read == LineReader::Result::ReadError)
      throw UsageError(file + ": " + std::strerror(reader.Errno()));
    const std::string at = file + ":" + std::to_string(number) + ": ";
    if (read == LineReader::Result::TooLong)
      throw UsageError(at + "line longer than " +
                       std::to_string(kMaxLineBytes) + " bytes");
    if (number == 1)
      DropByteOrderMark(line);
    if (IsBlank(line))
      continue;
    split.fields.clear();
    SplitFields(line, split);
    // The first non-blank line is the header, and every line after it is a row.
    const std::string error = header ? ReadRow(split, columns, p, model)
                                     : ReadColumns(split, columns);
    if (!error.empty())
      throw UsageError(at + error);
    header = true;
  }
  if (!header)
    throw UsageError(file + ": no header line");
  // The noun follows the count: 1 gives "1 row; a profile needs at least 3", and a header with no
  // rows gives "0 rows".
  if (p.distanceM.size() < 3)
    throw UsageError(file + ": " + std::to_string(p.distanceM.size()) +
                     (p.distanceM.size() == 1 ? " row" : " rows") +
                     "; a profile needs at least 3");
  return p;
}

} // namespace cli
