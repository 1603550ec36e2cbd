#pragma once

// What the path subcommand puts in its files beside the records: the
// profile plot's data and the KML's names and description.

#include "PathRecords.h"
#include "cli/plot/ProfilePlot.h"
#include "path/Kml.h"
#include "path/Path.h"

#include <string>
#include <vector>

namespace cli {

// The profile, titled with the verdicts and what they depend on (frequency,
// k-factor, heights) and, when the link has a name, with it.
ProfilePlotData ProfilePlotOf(const path::Request &request,
                              const path::Result &result,
                              const std::string &name);

// The link's name, and the text output's summary of a path that worked out
// over this terrain (as PathWriter::SetTerrain takes it) as the description.
path::KmlText KmlTextOf(const PathRecord &record,
                        const std::vector<std::string> &terrain,
                        const std::string &name);

// Draws the plot through a staging folder of its own (base::OutputFile), as
// every other file is written, so that a signal leaves none of it; error is
// the plot module's, naming the file as given, or the commit's.
void DrawPlot(ProfilePlotFunction &draw, const ProfilePlotData &data,
              const std::string &file, std::string &error);

} // namespace cli
