#pragma once

// A sites file: CSV (RFC 4180 quotes) with a header line naming id, lat and
// lon, optionally tx_height and the six figures under their command-line
// column names (tx_power, rx_sensitivity, frequency, environment_loss,
// tx_gain, rx_gain); names in any case, '-' for '_'; other columns are
// ignored. Blank lines are skipped. An empty tx_height is the default's.
//
// A directional antenna: the columns antenna (a pattern file, relative to
// the sites file's folder unless absolute), azimuth (degrees clockwise
// from north, 0..360) and tilt (mechanical downtilt, degrees, positive
// down). Empty fields take the default site's antenna, its azimuth and its
// tilt (0 without one). A site with an antenna has its pattern's peak gain
// as its tx gain, and leaves the tx_gain field empty. A pattern file is
// read once, whatever the number of sites naming it (the sectors of one
// mast are rows at the same place).

#include "Coverage.h"
#include "planning/FigureColumns.h"

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace coverage {

// Column names of the six figures, in path::Budget's order.
using planning::kFigureColumns;

struct SitesFile {
  std::vector<Site> sites;       // in the file's order
  bool txHeight = false;         // which values the file gave; the rest are
  std::array<bool, 6> figures{}; // the defaults'
  bool antenna = false;          // a column of antenna, azimuth or tilt
};

// Reads the sites, each starting from `defaults` (its height and figures).
// Throws base::Error (Cause::Request) naming the file and the line for a
// missing column (saying so when the file is separated by ';'), a field
// that is not a finite number, a coordinate out of range, an empty or
// duplicate id or one with a control character, a line with another number of
// fields than the header, a line over 1 MiB, and a file without sites; for
// a pattern file that cannot be read (its own file and line), an azimuth or
// tilt out of range or without an antenna, an antenna without an azimuth,
// and a tx_gain beside an antenna.
SitesFile ReadSites(std::istream &in, const std::string &name,
                    const Site &defaults);
// The same from a file; also throws when it cannot be opened (with the
// system's reason) or read.
SitesFile ReadSites(const std::string &file, const Site &defaults);

// The sites a shard computes: indices i with i mod count == index.
bool InShard(std::size_t index, const Shard &shard);

// Reads "K/N", whole numbers with 0 <= K < N, as the command line and a
// partial map's metadata give a shard; false for anything else.
bool ParseShard(const std::string &text, Shard &shard);

} // namespace coverage
