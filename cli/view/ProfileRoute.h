#pragma once

// The profile on click: the path between two points worked out by the path
// library and written by the path command's own record code, so that the
// page shows what "linkbudget-cli path --format=json --profile" prints.
// The query is the path command's options without their dashes (from, to,
// tx-height, rx-height, k-factor, clearance, step, diffraction,
// sea-fraction, polarization, fade-margin and the six figures by name),
// each checked as the command line checks it; the map's metadata gives
// those the query does not (k_factor, tx_height_m, rx_height_m, model,
// sea_fraction, polarization, fade_margin_db, frequency_mhz, step_m), and
// the DEMs are the map's.

#include "ServedMap.h"

#include <map>
#include <string>

namespace view {

struct ProfileAnswer {
  int status = 200; // 400 for a bad query, 422 for a path that fails
  std::string json; // the record, or {"error": ...}
};

ProfileAnswer
AnswerProfile(const ServedMap &map,
              const std::multimap<std::string, std::string> &query);

} // namespace view
