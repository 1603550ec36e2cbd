/*
 * Turns a single path's request and result into what the plot and the KML are given: the plot's
 * title, subtitle, drawn points and marked ends; the KML description, which is the text record
 * written into memory; and the plot drawn into a temporary output that is committed only when
 * drawing reports no error.
 */
#include "PathFiles.h"

#include "PathRecords.h"
#include "base/Error.h"
#include "base/OutputFile.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cli {

namespace {

// One number through a printf format; "?" when snprintf fails or the text would not fit in the 64
// bytes.
std::string Printed(const char *format, double value) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, value);
  return n > 0 && n < static_cast<int>(sizeof text) ? text : "?";
}

} // namespace

ProfilePlotData ProfilePlotOf(const path::Request &q, const path::Result &r,
                              const std::string &name) {
  ProfilePlotData data;
  // Clear gives "met", Unknown gives "unknown", and every other verdict gives "not met".
  const char *fadeMargin = r.verdict == planning::Verdict::Clear ? "met"
                           : r.verdict == planning::Verdict::Unknown
                               ? "unknown"
                               : "not met";
  data.title = (name.empty() ? "Path " : name + ": ") +
               Printed("%.2f km", r.distanceM / 1000) + ", Fresnel clearance " +
               path::Name(r.clearance) + ", margin " +
               Printed("%.1f dB", r.marginDb) + " (fade margin " +
               Printed("%g dB", q.fadeMarginDb) + " " + fadeMargin + ")";
  data.subtitle = Printed("%g MHz", q.budget.frequencyMHz) + ", k-factor " +
                  Printed("%.4g", q.kFactor) + ", antennas " +
                  Printed("%g m", q.txHeightM) + " (TX) and " +
                  Printed("%g m", q.rxHeightM) + " (RX) above the ground";
  data.clearanceFraction = q.clearance;
  data.points.reserve(r.profile.size());
  for (const path::Sample &s : r.profile) {
    // The terrain line is ground plus earth bulge, so the plot shows the curvature the clearance
    // was worked against; distances go from metres to kilometres.
    data.points.push_back(
        {s.distanceM / 1000, s.groundM + s.bulgeM, s.losM, s.fresnelM});
    // Exact match on distance: if no sample lies at the worst distance, worstTerrainM keeps
    // whatever value ProfilePlotData starts with.
    if (s.distanceM == r.worstDistanceM)
      data.worstTerrainM = s.groundM + s.bulgeM;
  }
  data.txGroundM = r.txGroundM;
  data.txTopM = r.txGroundM + q.txHeightM;
  data.rxGroundM = r.rxGroundM;
  data.rxTopM = r.rxGroundM + q.rxHeightM;
  data.worstKm = r.worstDistanceM / 1000;
  data.worstLabel = "clearance " + Printed("%.2f m", r.worstClearanceM) + ", " +
                    Printed("%.3f", r.worstClearanceRatio) +
                    " of the first Fresnel zone";
  return data;
}

path::KmlText KmlTextOf(const PathRecord &record,
                        const std::vector<std::string> &terrain,
                        const std::string &name) {
  path::KmlText text{name, ""};
  char *buffer = nullptr;
  std::size_t size = 0;
  // The text record is written into a growing memory buffer; buffer and size are only final after
  // fclose, and if the stream cannot be opened the description stays empty.
  if (std::FILE *out = open_memstream(&buffer, &size)) {
    PathWriter writer(out, PathFormat::Text, false, false);
    writer.SetTerrain(terrain);
    writer.Write(record);
    std::fclose(out);
  }
  // Frees the memstream buffer on every path out.
  const std::unique_ptr<char, decltype(&std::free)> owned(buffer, std::free);
  if (buffer)
    text.description.assign(buffer, size);
  return text;
}

void DrawPlot(ProfilePlotFunction &draw, const ProfilePlotData &data,
              const std::string &file, std::string &error) {
  try {
    base::OutputFile output(file);
    const std::string &temporary = output.TemporaryPath();
    draw(data, temporary, error);
    // A message that begins with the temporary path is made to begin with the user's file name, so
    // the report names the file they asked for.
    if (error.empty())
      output.Commit();
    else if (error.compare(0, temporary.size(), temporary) == 0)
      error.replace(0, temporary.size(), file);
  } catch (const base::Error &e) {
    error = e.what();
  }
}

} // namespace cli
