/*
 * Refuses a request before any map work. Validate checks the settings of the whole run and each
 * site's figures, and for each site CheckSiteModel runs path::Validate plus the model's own bounds
 * on the request SitePathRequest builds for that site. CheckSitesOnTerrain looks up the ground
 * under every site in one call. Every site error goes through SiteMessage, so the message starts
 * with the site's id.
 */
#include "Validate.h"

#include "RunMetadata.h"
#include "base/Error.h"
#include "path/Model.h"
#include "propagation/Itm.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace coverage {

std::string SiteMessage(const Site &site, const std::string &message) {
  return "site " + site.id + ": " + message;
}

void CheckSitesOnTerrain(const Request &q, path::Terrain &terrain) {
  // When the terrain reports Smooth() no heights are looked up and every site passes.
  if (terrain.Smooth())
    return;
  // ground is sized up front because Heights writes into it; lat and lon are gathered so all sites
  // go in one call.
  std::vector<double> lat, lon, ground(q.sites.size());
  for (const Site &site : q.sites) {
    lat.push_back(site.position.lat);
    lon.push_back(site.position.lon);
  }
  terrain.Heights(lat.data(), lon.data(), q.sites.size(), ground.data());
  // A NaN height is taken as no DEM covering the point; the first such site in the request's order
  // is named.
  for (std::size_t i = 0; i < q.sites.size(); ++i)
    if (std::isnan(ground[i]))
      throw base::Error(
          SiteMessage(q.sites[i], "no DEM has a height at the site"));
}

path::Request SitePathRequest(const Request &q, const Site &site,
                              const path::Site &to) {
  path::Request p;
  p.from = site.position;
  p.to = to;
  p.txHeightM = site.txHeightM;
  p.rxHeightM = q.rxHeightM;
  p.kFactor = q.kFactor;
  p.budget = site.budget;
  p.fadeMarginDb = q.fadeMarginDb;
  p.diffraction = q.diffraction;
  p.model = q.model;
  p.p1812 = q.p1812;
  p.itm = q.itm;
  p.n0 = q.n0;
  // A raw pointer borrowed from the site's shared_ptr, null for a site without an antenna: the
  // site must outlive the request.
  p.txAntenna = site.antenna.get();
  return p;
}

namespace {

// A site's path request as path checks it, and each model's own bounds on
// what is the same for every cell of the site: a cell would only repeat
// the refusal.
void CheckSiteModel(const Request &q, const Site &site) {
  // The site's own position as the far end stands for any cell, since only what every cell shares
  // is checked.
  const path::Request p = SitePathRequest(q, site, site.position);
  try {
    path::Validate(p);
  } catch (const base::Error &e) {
    throw base::Error(SiteMessage(site, e.message()));
  }
  // P.1812's antennas stand above the ground, up to 3 km: a path outside
  // that has no figure, which would leave the whole map without one.
  if (q.model == path::Model::P1812)
    for (const auto &[which, height] :
         {std::pair{"transmitter", site.txHeightM},
          std::pair{"receiver", q.rxHeightM}})
      if (!(height > 0 && height <= 3000))
        throw base::Error(SiteMessage(
            site, std::string(which) + " height " + NumberText(height) +
                      " m is outside P.1812's 0 to 3000 m (above 0)"));
  if (q.model == path::Model::Itm)
    try {
      propagation::itm::CheckLink(
          path::ItmLinkFor({site.budget.frequencyMHz, site.txHeightM,
                            q.rxHeightM, 0, q.diffraction.polarization, q.n0},
                           q.itm));
    } catch (const propagation::itm::ItmError &e) {
      throw base::Error(SiteMessage(site, e.what()));
    }
}

} // namespace

void Validate(const Request &q) {
  // Checked first because the shard checks below compare the shard count against the number of
  // sites.
  if (q.sites.empty())
    throw base::Error("no site");
  if (q.model == path::Model::ItmArea)
    throw base::Error("the ITM's area mode takes no terrain, so it makes no "
                      "map: --model itm takes the terrain to each cell");
  for (const Site &site : q.sites) {
    // The model's checks come first, so a site both outside the model and with a bad figure gets
    // the model's message.
    CheckSiteModel(q, site);
    const path::Budget &b = site.budget;
    for (const double figure : {b.txPowerDbm, b.rxSensitivityDbm,
                                b.environmentLossDb, b.txGainDb, b.rxGainDb})
      if (!std::isfinite(figure))
        throw base::Error(SiteMessage(site, "a figure is not a finite number"));
    // The level is this less a path loss of a few hundred dB at most.
    const double top =
        b.txPowerDbm + b.txGainDb + b.rxGainDb + b.environmentLossDb;
    // For example 43 dBm power, 17 and 2 dB gains and 0 dB environment loss sum to 62, which must
    // lie within kMaxLevelDbm either way; only this refusal is marked Cause::Result.
    if (!(std::abs(top) <= kMaxLevelDbm))
      throw base::Error(
          SiteMessage(site, "received level is not a finite number as the map "
                            "holds it (power, gains and environment loss sum "
                            "to " +
                                NumberText(top) + " dB)"),
          base::Error::Cause::Result);
    if (!(std::abs(b.rxSensitivityDbm) <= kMaxLevelDbm))
      throw base::Error(SiteMessage(
          site, "receive sensitivity " + NumberText(b.rxSensitivityDbm) +
                    " dBm is beyond the map's levels (" +
                    NumberText(kMaxLevelDbm) + " either way)"));
  }
  // Written as !(a && b) so that a NaN radius is refused too.
  if (!(q.radiusKm > 0 && q.radiusKm <= kMaxRadiusKm))
    throw base::Error("radius " + NumberText(q.radiusKm) +
                      " km is not in (0, " + NumberText(kMaxRadiusKm) + "]");
  // 0 is accepted apart from the range.
  if (!(q.resolution == 0 ||
        (q.resolution >= kMinResolution && q.resolution <= kMaxResolution)))
    throw base::Error("resolution " + NumberText(q.resolution) + " is not in " +
                      NumberText(kMinResolution) + " to " +
                      NumberText(kMaxResolution));
  if (q.shard.count < 1 || q.shard.index < 0 || q.shard.index >= q.shard.count)
    throw base::Error("shard " + std::to_string(q.shard.index) + "/" +
                      std::to_string(q.shard.count) +
                      " is not K/N with 0 <= K < N");
  // With N no greater than the number of sites, shard K < N holds at least site K, so no shard is
  // empty.
  if (std::size_t(q.shard.count) > q.sites.size())
    throw base::Error("shard " + std::to_string(q.shard.index) + "/" +
                      std::to_string(q.shard.count) +
                      ": more shards than the " +
                      std::to_string(q.sites.size()) + " sites");
  if ((q.shard.partial || q.shard.count > 1) && !q.serverBands)
    throw base::Error("a shard needs a sites file");
  if (!std::isfinite(q.fadeMarginDb))
    throw base::Error("the fade margin is not a finite number");
}

} // namespace coverage
