#pragma once

// What is checked before a map is worked out: the request alone (Validate,
// in Coverage.h) and every site against the terrain.

#include "Coverage.h"
#include "path/Terrain.h"

#include <string>

namespace coverage {

// "site ID: message".
std::string SiteMessage(const Site &site, const std::string &message);

// The request path::ComputePath takes for the path from the site to `to`:
// the run's settings and the site's own (the step and the P.1812 rasters
// are the caller's to set).
path::Request SitePathRequest(const Request &request, const Site &site,
                              const path::Site &to);

// Every site of the run, whatever the shard, so that one wrong site stops
// every shard before any work. Throws base::Error (Cause::Request) naming
// the first site no DEM has a height at.
void CheckSitesOnTerrain(const Request &request, path::Terrain &terrain);

} // namespace coverage
