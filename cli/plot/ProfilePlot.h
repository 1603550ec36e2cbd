#pragma once

#include <string>
#include <vector>

namespace cli {

// A path's profile as the plot module draws it; heights above sea level.
struct ProfilePoint {
  double distanceKm;
  double terrainM; // ground with the earth's bulge added
  double losM;     // line of sight between the antenna tops
  double fresnelM; // first Fresnel zone radius
};

struct ProfilePlotData {
  std::string title;    // names the verdicts and the margin
  std::string subtitle; // what they depend on
  std::vector<ProfilePoint> points;
  double clearanceFraction = 0.6;
  double txGroundM = 0, txTopM = 0; // the masts at both ends
  double rxGroundM = 0, rxTopM = 0;
  double worstKm = 0, worstTerrainM = 0; // where the clearance ratio is least
  std::string worstLabel;                // its clearance
};

// The plot module's entry: draws the profile into FILE.svg or FILE.png
// without a display; `error` is "" or what went wrong.
using ProfilePlotFunction = void(const ProfilePlotData &data,
                                 const std::string &file, std::string &error);
constexpr const char *kProfilePlotSymbol = "linkbudget_plot_profile";

} // namespace cli
