#pragma once

// What is checked before a map is worked out: the request alone (Validate,
// in Coverage.h) and every site against the terrain.

#include "Coverage.h"
#include "path/Terrain.h"

#include <string>

namespace coverage {

// "site ID: message".
std::string SiteMessage(const Site &site, const std::string &message);

// Every site of the run, whatever the shard, so that one wrong site stops
// every shard before any work. Throws base::Error (Cause::Request) naming
// the first site no DEM has a height at.
void CheckSitesOnTerrain(const Request &request, path::Terrain &terrain);

} // namespace coverage
