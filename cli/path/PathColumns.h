#pragma once

// The figures path's records print, as tables in column order: the
// summary of a path, a sample and an obstacle. CSV's header, JSON's keys,
// the text's sample table and the names a batch may not pass on are all
// read from them; PathRecords.cpp, PathText.cpp and PathSamples.cpp write
// the formats.

#include "PathRecords.h"
#include "cli/common/Fields.h"
#include "cli/common/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A printed figure: a number to so many decimals, or a word.
struct Cell {
  double number;
  int decimals;
  const char *word;      // not null: the cell is this word
  std::string text = {}; // with isText: the cell is this text
  bool isText = false;
};

// The model's figures are printed for P.1812 and the ITM; with today's
// diffraction they are missing, as every figure that cannot be worked out.
inline bool Modelled(const path::Result &r) {
  return r.model != path::Model::Diffraction;
}

// Either mode of the ITM.
inline bool Itm(const path::Result &r) {
  return r.model == path::Model::Itm || r.model == path::Model::ItmArea;
}

// The ITM's area mode reads no terrain: the profile's figures are missing.
inline bool Profiled(const path::Result &r) {
  return r.model != path::Model::ItmArea;
}

// A column of the summary: a figure of the result's own, or of the model's
// (missing with today's diffraction), to so many decimals, or one worked
// out from the result.
struct SummaryColumn {
  const char *name;
  double path::Result::*figure = nullptr;
  double path::ModelFigures::*modelFigure = nullptr;
  int decimals = 2;
  Cell (*worked)(const path::Result &) = nullptr;

  Cell At(const path::Result &r) const;
};

// The summary of a path, in column order; JSON keys are the same names.
struct SummaryColumns {
  static const SummaryColumn *begin();
  static const SummaryColumn *end();
};

// A figure of a sample or an obstacle: its name and decimals in the records.
template <typename T> struct FieldColumn {
  const char *name;
  double T::*field;
  int decimals;
};
using ObstacleColumn = FieldColumn<path::Obstacle>;
using SampleColumn = FieldColumn<path::Sample>;

// An obstacle in JSON, its members in this order.
inline const ObstacleColumn kObstacle[] = {
    {"start_m", &path::Obstacle::startM, 2},
    {"end_m", &path::Obstacle::endM, 2},
    {"distance_m", &path::Obstacle::distanceM, 2},
    {"lat", &path::Obstacle::lat, 7},
    {"lon", &path::Obstacle::lon, 7},
    {"ground_m", &path::Obstacle::groundM, 2},
    {"clearance_m", &path::Obstacle::clearanceM, 2},
    {"clearance_ratio", &path::Obstacle::clearanceRatio, 3},
};

inline const SampleColumn kSample[] = {
    {"distance_m", &path::Sample::distanceM, 2},
    {"lat", &path::Sample::lat, 7},
    {"lon", &path::Sample::lon, 7},
    {"ground_m", &path::Sample::groundM, 2},
    {"bulge_m", &path::Sample::bulgeM, 2},
    {"los_m", &path::Sample::losM, 2},
    {"fresnel_m", &path::Sample::fresnelM, 2},
    {"clearance_m", &path::Sample::clearanceM, 2},
};

// The text table of samples: columns of fixed width, so that a row fits
// 80 columns where tabs would not; lat and lon to about a metre.
struct TextColumn {
  const char *name;
  double path::Sample::*field;
  int decimals, width;
};

inline const TextColumn kTextSample[] = {
    {"distance_m", &path::Sample::distanceM, 2, 10},
    {"lat", &path::Sample::lat, 5, 9},
    {"lon", &path::Sample::lon, 5, 10},
    {"ground_m", &path::Sample::groundM, 2, 8},
    {"bulge_m", &path::Sample::bulgeM, 2, 7},
    {"los_m", &path::Sample::losM, 2, 8},
    {"fresnel_m", &path::Sample::fresnelM, 2, 9},
    {"clearance_m", &path::Sample::clearanceM, 2, 11},
};

// As the main records print their figures (Text.h's Fixed2), to as many
// decimals as the figure needs: lat and lon 7, the clearance ratio 3.
// Empty for a value that is not finite.
std::string_view Fixed(double value, int decimals, NumberBuffer &buffer);

// A figure in text, where "-" stands for one that cannot be worked out.
std::string Shown(double value, int decimals);

// Text right-aligned in a column of the width.
void PutPadded(Output &out, std::string_view text, int width);

// An object's figures as JSON members, separated by commas.
template <typename T, std::size_t N>
void PutJsonMembers(Output &out, const T &object,
                    const FieldColumn<T> (&columns)[N]) {
  NumberBuffer buffer;
  for (const FieldColumn<T> &c : columns) {
    out.Put(&c == columns ? "\"" : ",\"");
    out.Put(c.name);
    out.Put("\":");
    PutJsonNumber(out, Fixed(object.*c.field, c.decimals, buffer));
  }
}

// What leads a batch's row or JSON object: the input's line and the values
// passed on, in CSV as fields and in JSON as members, each followed by a
// comma.
void PutLead(Output &out, PathFormat format, const PathRecord &record,
             const std::vector<std::string> &names, std::string &repaired);

} // namespace cli
