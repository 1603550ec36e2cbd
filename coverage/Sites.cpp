/*
 * Reads a CSV of sites into Site values, each a copy of the defaults overwritten by its row's
 * fields. ReadSites pulls lines through NextLine and splits them with Fields. The first non-blank
 * line goes to ReadHeader, which maps known names to column indices, and every later line goes to
 * ReadSite, which calls ReadAntenna with one Patterns shared by all rows of the file. Errors
 * inside are thrown as LineError and caught by ReadSites, which adds the file's name and line
 * number. InShard and ParseShard hold the shard arithmetic used beside the sites.
 */
#include "Sites.h"

#include "base/Error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>

namespace coverage {

namespace {

// 1 << 20 is 1,048,576 bytes; NextLine keeps at most this much of a line so that a file without
// line ends cannot grow the buffer without bound, and ReadSites refuses such a line.
constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

// Index f here is the column kFigureColumns[f], so this list and that one must name the figures in
// the same order; f must be 0 to 5.
double &FigureOf(path::Budget &b, std::size_t i) {
  double *const figures[] = {&b.txPowerDbm,   &b.rxSensitivityDbm,
                             &b.frequencyMHz, &b.environmentLossDb,
                             &b.txGainDb,     &b.rxGainDb};
  return *figures[i];
}

// TooLong still consumes the whole line, so the caller can report it and the stream stands at the
// next line.
enum class Read { Line, TooLong, End };

// The next line without its end ("\n" or "\r\n"), holding at most
// kMaxLineBytes of it.
Read NextLine(std::istream &in, std::string &line) {
  line.clear();
  // `any` tells an empty line from the end of input: a last line without a '\n' is still returned
  // as a Line, and only a read that gets no character at all is End.
  bool tooLong = false, any = false;
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n')
      break;
    // Characters past the cap are read and dropped, so the next call begins at the next line
    // rather than mid-line.
    if (line.size() < kMaxLineBytes)
      line.push_back(static_cast<char>(c));
    else
      tooLong = true;
  }
  if (!any)
    return Read::End;
  // Only one '\r' right before the line's end is removed; a '\r' elsewhere stays in the text.
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return tooLong ? Read::TooLong : Read::Line;
}

// Comma-separated fields, RFC 4180 quotes within the line; nothing when a
// quote is left open.
std::optional<std::vector<std::string>> Fields(const std::string &line) {
  // Starting with one empty field, an empty line gives one field and a trailing comma an extra
  // empty one: a,b, is three fields.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes a doubled quote is one literal quote, a single one closes the quotes, and
    // commas are kept: the line "say ""hi""",2 gives say "hi" and 2.
    if (quoted) {
      if (c != '"')
        fields.back() += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        fields.back() += line[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted)
    return std::nullopt;
  return fields;
}

// Only spaces and tabs count as blanks: "  a b\t" becomes "a b", and a text of blanks becomes
// empty.
std::string Trim(const std::string &text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// A header name as it is matched: in any case, '-' as '_'.
std::string Key(const std::string &name) {
  // For example " TX-Height " becomes "tx_height".
  std::string key;
  for (const char c : Trim(name))
    key += c == '-'
               ? '_'
               : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::optional<double> Number(const std::string &text) {
  const std::string t = Trim(text);
  const char *begin = t.data(), *end = t.data() + t.size();
  // from_chars takes no leading '+', so one is skipped here; it also ignores the locale, so "1,5"
  // stops at the comma and is refused by the ptr != end test.
  if (begin != end && *begin == '+')
    ++begin;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole trimmed text must be the number: "12m" and "" are refused, and "inf" or "nan", which
  // from_chars reads, fail isfinite.
  if (begin == end || ec != std::errc() || ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Each known name's column index in the header, -1 when the header lacks it; count is the header's
// field count, which every row must match.
struct Columns {
  std::size_t count = 0;
  int id = -1, lat = -1, lon = -1, txHeight = -1;
  int antenna = -1, azimuth = -1, tilt = -1;
  std::array<int, 6> figures{-1, -1, -1, -1, -1, -1};
};

// Throws the message for the line as it is.
struct LineError {
  std::string message;
};

Columns ReadHeader(const std::vector<std::string> &fields) {
  Columns c;
  c.count = fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string key = Key(fields[i]);
    // Fixed names first, then the figure names; a name matching neither is left unread wherever it
    // stands.
    int *slot = key == "id"          ? &c.id
                : key == "lat"       ? &c.lat
                : key == "lon"       ? &c.lon
                : key == "tx_height" ? &c.txHeight
                : key == "antenna"   ? &c.antenna
                : key == "azimuth"   ? &c.azimuth
                : key == "tilt"      ? &c.tilt
                                     : nullptr;
    for (std::size_t f = 0; f < kFigureColumns.size(); ++f)
      if (key == kFigureColumns[f])
        slot = &c.figures[f];
    if (!slot)
      continue;
    // Two columns with one key, such as Lat and lat, are refused rather than letting one shadow
    // the other.
    if (*slot >= 0)
      throw LineError{"the header names " + key + " twice"};
    *slot = static_cast<int>(i);
  }
  for (const auto &[name, at] : {std::pair<const char *, int>{"id", c.id},
                                 {"lat", c.lat},
                                 {"lon", c.lon}})
    if (at < 0)
      throw LineError{
          // The hint is given only when the whole header came out as one field holding a ';', such
          // as id;lat;lon.
          std::string("the header has no column ") + name +
          // A spreadsheet set to a comma as decimal separator saves this.
          (fields.size() == 1 && fields.front().find(';') != std::string::npos
               ? ": the file is separated by ';', not by commas"
               : "")};
  return c;
}

// Where a site's pattern files are found, and those read so far.
struct Patterns {
  // Empty when the sites file's name has no folder; a relative pattern name then stays as written.
  std::filesystem::path folder; // the sites file's
  path::PatternFiles files;
};

// The site's antenna from its fields over the default's; none when
// neither names a pattern.
void ReadAntenna(const Columns &c, const std::vector<std::string> &fields,
                 Patterns &patterns, Site &site) {
  // An absent column reads as an empty field, so the cases below need not tell absent from empty.
  const auto field = [&](int column) {
    return column < 0 ? std::string()
                      : Trim(fields[static_cast<std::size_t>(column)]);
  };
  const auto angle = [&](int column,
                         const char *name) -> std::optional<double> {
    const std::string text = field(column);
    if (text.empty())
      return std::nullopt;
    const std::optional<double> value = Number(text);
    if (!value)
      throw LineError{std::string(name) + " '" + text + "' is not a number"};
    return value;
  };
  const std::string file = field(c.antenna);
  const std::optional<double> azimuth = angle(c.azimuth, "azimuth");
  const std::optional<double> tilt = angle(c.tilt, "tilt");
  // The site is a copy of the defaults, so the antenna it already holds is the default's, the
  // fallback for empty fields.
  const std::shared_ptr<const path::Antenna> fallback = site.antenna;
  // With no file and no default antenna the site has none, and an azimuth or tilt alone is
  // refused; with a default, a row giving only an azimuth keeps the default's pattern and tilt.
  if (file.empty() && !fallback) {
    if (azimuth || tilt)
      throw LineError{std::string(azimuth ? "an azimuth" : "a tilt") +
                      " without an antenna pattern"};
    return;
  }
  // Without a default there is no azimuth to fall back on, so a named file needs its own; this
  // also ensures fallback is non-null wherever it is dereferenced below.
  if (!azimuth && !fallback)
    throw LineError{"the antenna " + file + " has no azimuth"};
  std::shared_ptr<const antenna::Pattern> pattern;
  std::string name;
  if (file.empty()) {
    pattern = fallback->SharedPattern();
    name = fallback->Name();
  } else {
    const std::filesystem::path named(file);
    // A relative name joins the sites file's folder: a.msi named in sites/list.csv becomes
    // sites/a.msi.
    name = (named.is_absolute() ? named : patterns.folder / named).string();
    try {
      pattern = patterns.files.Read(name);
    } catch (const antenna::PatternError &e) {
      throw LineError{std::string("antenna: ") + e.what()};
    }
  }
  try {
    // Each value is the row's if given, else the default antenna's; tilt is 0 when neither has
    // one. An error the Antenna constructor throws becomes this line's error.
    site.antenna = std::make_shared<const path::Antenna>(
        pattern, name, azimuth ? *azimuth : fallback->AzimuthDeg(),
        tilt       ? *tilt
        : fallback ? fallback->TiltDeg()
                   : 0.0);
  } catch (const base::Error &e) {
    throw LineError{e.message()};
  }
}

Site ReadSite(const Columns &c, const std::vector<std::string> &fields,
              const Site &defaults, Patterns &patterns) {
  // Checked before any field is indexed, since the column indices come from the header and would
  // reach past a short row.
  if (fields.size() != c.count)
    throw LineError{std::to_string(fields.size()) + " fields, the header has " +
                    std::to_string(c.count)};
  Site site = defaults;
  site.id = Trim(fields[static_cast<std::size_t>(c.id)]);
  if (site.id.empty())
    throw LineError{"the id is empty"};
  // A NUL would end the id in GDAL's metadata and the KMZ, so that two
  // ids become one; the rest would break a line of text or a KML name.
  if (std::any_of(site.id.begin(), site.id.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7F;
      }))
    throw LineError{"the id '" + site.id + "' has a control character"};
  // An absent column leaves `into` as it was, so the default's value stands.
  const auto take = [&](int column, const char *name, double &into) {
    if (column < 0)
      return;
    const std::string &text = fields[static_cast<std::size_t>(column)];
    const std::optional<double> value = Number(text);
    if (!value)
      throw LineError{std::string(name) + " '" + text + "' is not a number"};
    into = *value;
  };
  // The lat and lon columns always exist, as ReadHeader requires them; their ranges are checked at
  // the end.
  take(c.lat, "lat", site.position.lat);
  take(c.lon, "lon", site.position.lon);
  // An empty height is the option's, as when there is no such column.
  if (c.txHeight >= 0 &&
      !Trim(fields[static_cast<std::size_t>(c.txHeight)]).empty())
    take(c.txHeight, "tx_height", site.txHeightM);
  // The antenna is read before the figures so the tx_gain rule below knows whether the site has
  // one.
  ReadAntenna(c, fields, patterns, site);
  // The pattern gives a site with an antenna its gain.
  for (std::size_t f = 0; f < kFigureColumns.size(); ++f) {
    if (site.antenna && c.figures[f] >= 0 &&
        std::strcmp(kFigureColumns[f], "tx_gain") == 0) {
      if (!Trim(fields[std::size_t(c.figures[f])]).empty())
        throw LineError{"tx_gain is the antenna pattern's: leave it empty"};
      continue;
    }
    take(c.figures[f], kFigureColumns[f], FigureOf(site.budget, f));
  }
  // Set after the loop, so the pattern's peak gain replaces any tx gain copied from the defaults.
  if (site.antenna)
    site.budget.txGainDb = site.antenna->PeakGainDbi();
  // Number has already refused non-finite values; a latitude of 91 fails here, while -90 passes.
  if (!(std::abs(site.position.lat) <= 90))
    throw LineError{"lat " + Trim(fields[std::size_t(c.lat)]) +
                    " is outside -90..90"};
  if (!(std::abs(site.position.lon) <= 180))
    throw LineError{"lon " + Trim(fields[std::size_t(c.lon)]) +
                    " is outside -180..180"};
  return site;
}

} // namespace

SitesFile ReadSites(std::istream &in, const std::string &name,
                    const Site &defaults) {
  SitesFile file;
  std::optional<Columns> columns;
  // Each id's line, so a duplicate names where the first one stands.
  std::unordered_map<std::string, long> lineOf;
  std::string line;
  // Counts every physical line, blank ones included, so a message's line number matches what an
  // editor shows.
  long number = 0;
  Patterns patterns;
  patterns.folder = std::filesystem::path(name).parent_path();
  try {
    for (Read read; (read = NextLine(in, line)) != Read::End;) {
      ++number;
      if (read == Read::TooLong)
        throw LineError{"longer than " + std::to_string(kMaxLineBytes) +
                        " bytes"};
      // Three fixed leading bytes on the first line only are dropped so the first header name
      // still matches.
      if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
        line.erase(0, 3);
      if (Trim(line).empty())
        continue;
      const std::optional<std::vector<std::string>> fields = Fields(line);
      if (!fields)
        throw LineError{"a quote is not closed"};
      // The first non-blank line is the header; every later one is a site.
      if (!columns) {
        columns = ReadHeader(*fields);
        continue;
      }
      Site site = ReadSite(*columns, *fields, defaults, patterns);
      const auto [at, fresh] = lineOf.emplace(site.id, number);
      if (!fresh)
        throw LineError{"id " + site.id + " is already on line " +
                        std::to_string(at->second)};
      file.sites.push_back(std::move(site));
    }
  } catch (const LineError &e) {
    throw base::Error(name + ": line " + std::to_string(number) + ": " +
                      e.message);
  }
  // End of input sets eof and fail, which are normal here; only bad, a failed read, is refused.
  if (in.bad())
    throw base::Error(name + ": cannot be read");
  if (!columns)
    throw base::Error(name + ": no header line");
  if (file.sites.empty())
    throw base::Error(name + ": no sites");
  // These flags say which columns the header had, not which rows filled them: an empty tx_height
  // field still counts.
  file.txHeight = columns->txHeight >= 0;
  file.antenna =
      columns->antenna >= 0 || columns->azimuth >= 0 || columns->tilt >= 0;
  for (std::size_t f = 0; f < kFigureColumns.size(); ++f)
    file.figures[f] = columns->figures[f] >= 0;
  return file;
}

SitesFile ReadSites(const std::string &file, const Site &defaults) {
  // Cleared so that a value left by an earlier call is not reported; when opening sets none, the
  // message gives no reason.
  errno = 0;
  // Binary mode leaves "\r\n" for NextLine to strip the same way on every platform.
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw base::Error(file + ": cannot be opened" +
                      (errno ? std::string(": ") + std::strerror(errno) : ""));
  return ReadSites(in, file, defaults);
}

bool InShard(std::size_t index, const Shard &shard) {
  // With 7 sites, shard 1/3 takes indices 1 and 4; a count of 0 takes none.
  return shard.count > 0 && index % static_cast<std::size_t>(shard.count) ==
                                static_cast<std::size_t>(shard.index);
}

bool ParseShard(const std::string &text, Shard &shard) {
  const char *begin = text.data(), *end = begin + text.size();
  // Parsed into a local first, so `shard` is untouched when the text is refused.
  Shard read;
  const auto k = std::from_chars(begin, end, read.index);
  const auto n =
      k.ec == std::errc() && k.ptr != end && *k.ptr == '/'
          ? std::from_chars(k.ptr + 1, end, read.count)
          : std::from_chars_result{begin, std::errc::invalid_argument};
  // N must run to the text's end and 0 <= K < N: "2/5" is accepted, while "5/5", "-1/3", "2/5x"
  // and " 2/5" are refused, and the '/' must follow K at once.
  if (n.ec != std::errc() || n.ptr != end || read.index < 0 ||
      read.index >= read.count)
    return false;
  shard.index = read.index;
  shard.count = read.count;
  return true;
}

} // namespace coverage
