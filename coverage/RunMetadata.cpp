/*
 * Builds the key-value metadata written with a coverage map. RunMetadata lists the run's settings,
 * the model's own settings from ModelMetadata, each DEM, each site's figures from SiteMetadata,
 * and the shard when there is more than one or it is partial. Numbers go through NumberText and
 * file names through DemName. A setting that differs between sites is written as "per site" by
 * Common.
 */
#include "RunMetadata.h"

#include "Sites.h"
#include "path/Clutter.h"
#include "path/Zones.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace coverage {

namespace {

// The value every site has, or "per site".
template <class Get>
std::string Common(const std::vector<Site> &sites, Get get) {
  // Compares each site's value with the first site's using == alone, so the sites must not be
  // empty.
  for (const Site &site : sites)
    if (!(get(site) == get(sites.front())))
      return "per site";
  return NumberText(get(sites.front()));
}

const char *SampleRule(bool exact) {
  // The radial text restates kRadialOffsetSteps (a quarter step) and kTailSamples (4) from Run.h,
  // so changing either constant means changing this text too.
  return exact ? "path to every cell centre: samples from the site every "
                 "step_m along the geodesic, step_m the shorter side of the "
                 "map's cell at the site (path's default step where the cell "
                 "is the first DEM's pixel), heights bilinear between the "
                 "nearest DEM pixels that have a value"
               : "radials from the site sampled every step_m, step_m the "
                 "shorter side of the map's cell at the site (path's default "
                 "step where the cell is the first DEM's pixel), each cell on "
                 "the radial nearest its centre (a quarter step off at most) "
                 "and its last 4 samples on its own line, heights bilinear "
                 "between the nearest DEM pixels that have a value";
}

// The model's name: the diffraction's alone keeps its own (the key's
// value before other models came), the others theirs.
std::string ModelName(const Request &q) {
  // Only the diffraction model is named after its sub-model, bullington or delta-bullington; every
  // other model gets path::Name.
  if (q.model != path::Model::Diffraction)
    return path::Name(q.model);
  return q.diffraction.model == propagation::DiffractionModel::Bullington
             ? "bullington"
             : "delta-bullington";
}

// P.1812's and the ITM's settings; none for the diffraction alone, whose
// maps keep their keys.
MetadataItems ModelMetadata(const Request &q) {
  MetadataItems m;
  if (q.model == path::Model::P1812) {
    const path::P1812Settings &s = q.p1812;
    // An unset location sigma is written as "default". With ituMaps, delta_n and n0 are written as
    // coming from the maps; otherwise an unset n0 is written as the P.1812 default constant.
    m = {{"time_percent", NumberText(s.timePercent)},
         {"location_percent", NumberText(s.locationPercent)},
         {"location_sigma_db",
          s.locationSigmaDb ? NumberText(*s.locationSigmaDb) : "default"}};
    if (s.ituMaps) {
      m.emplace_back("delta_n", "itu-maps");
      m.emplace_back("n0", "itu-maps");
    } else {
      m.emplace_back("delta_n", NumberText(s.deltaN));
      m.emplace_back("n0", NumberText(q.n0.value_or(path::kP1812DefaultN0)));
    }
    m.emplace_back("zone", s.zoneMap ? DemName(s.zoneMap->File())
                                     : std::string(path::ZoneName(s.zone)));
    // An unset coast distance is written as "from the zones".
    for (const auto &[key, km] :
         {std::pair{"coast_distance_tx_km", s.coastDistanceTxKm},
          std::pair{"coast_distance_rx_km", s.coastDistanceRxKm}})
      m.emplace_back(key, km ? NumberText(*km) : "from the zones");
    m.emplace_back("clutter", s.clutter ? DemName(s.clutter->File()) + " (" +
                                              s.clutter->Table().Name() + ")"
                                        : "none");
  } else if (q.model == path::Model::Itm) {
    const propagation::itm::Variability &v = q.itm.variability;
    // variability_mode packs three things into one number: the mode, plus 10 without location
    // variability, plus 20 without situation variability. Mode 1 with both flags set is written as
    // 31.
    m = {{"time_percent", NumberText(v.timePercent)},
         {"location_percent", NumberText(v.locationPercent)},
         {"situation_percent", NumberText(v.situationPercent)},
         {"variability_mode",
          std::to_string(static_cast<int>(v.mode) +
                         (v.noLocationVariability ? 10 : 0) +
                         (v.noSituationVariability ? 20 : 0))},
         {"climate", std::to_string(static_cast<int>(q.itm.climate))},
         {"n0", NumberText(q.n0.value_or(path::kItmDefaultN0))},
         {"permittivity", NumberText(q.itm.permittivity)},
         {"conductivity_s_m", NumberText(q.itm.conductivityS)}};
  }
  return m;
}

} // namespace

double LowestSensitivity(const std::vector<Site> &sites) {
  // Starts from the first site, so the list must not be empty.
  double lowest = sites.front().budget.rxSensitivityDbm;
  for (const Site &site : sites)
    lowest = std::min(lowest, site.budget.rxSensitivityDbm);
  return lowest;
}

std::string NumberText(double value) {
  char text[32];
  // to_chars with no precision writes the shortest text that reads back to the same double, so 0.1
  // becomes "0.1". "?" appears only if the text does not fit in 32 characters.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "?";
}

std::string DemName(const std::string &file) {
  // A name starting with /vsi is kept as given. Any other name is made absolute and normalized, or
  // kept as given if absolute() fails.
  if (file.rfind("/vsi", 0) == 0)
    return file;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? file : absolute.lexically_normal().string();
}

MetadataItems SiteMetadata(std::size_t i, const Site &site) {
  const std::string key = "site_" + std::to_string(i + 1);
  const path::Budget &b = site.budget;
  // These figures are paired by index with kFigureColumns, so their order must match that list.
  const double figures[] = {b.txPowerDbm,   b.rxSensitivityDbm,
                            b.frequencyMHz, b.environmentLossDb,
                            b.txGainDb,     b.rxGainDb};
  MetadataItems m = {
      {key, site.id},
      {key + "_lat", NumberText(site.position.lat)},
      {key + "_lon", NumberText(site.position.lon)},
      {key + "_tx_height_m", NumberText(site.txHeightM)},
  };
  for (std::size_t f = 0; f < kFigureColumns.size(); ++f)
    m.emplace_back(key + "_" + kFigureColumns[f], NumberText(figures[f]));
  // Antenna keys appear only for a site that has an antenna.
  if (const path::Antenna *antenna = site.antenna.get()) {
    m.emplace_back(key + "_antenna", DemName(antenna->Name()));
    m.emplace_back(key + "_azimuth_deg", NumberText(antenna->AzimuthDeg()));
    m.emplace_back(key + "_tilt_deg", NumberText(antenna->TiltDeg()));
  }
  return m;
}

MetadataItems RunMetadata(const Request &q, const MapGrid &grid) {
  const propagation::DiffractionSettings &d = q.diffraction;
  // method and sample_rule both test q.exact || !AlongRadials(q), so the recorded method and its
  // sample rule always agree.
  MetadataItems m = {
      {"model", ModelName(q)},
      {"k_factor", NumberText(q.kFactor)},
      {"frequency_mhz",
       Common(q.sites, [](const Site &s) { return s.budget.frequencyMHz; })},
      {"tx_height_m",
       Common(q.sites, [](const Site &s) { return s.txHeightM; })},
      {"rx_height_m", NumberText(q.rxHeightM)},
      {kSensitivityKey, NumberText(LowestSensitivity(q.sites))},
      {kFadeMarginKey, NumberText(q.fadeMarginDb)},
      {"radius_km", NumberText(q.radiusKm)},
      {"sea_fraction", NumberText(d.seaFraction)},
      {"polarization", d.polarization == propagation::Polarization::Horizontal
                           ? "horizontal"
                           : "vertical"},
      {"method", q.exact || !AlongRadials(q) ? "exact" : "radial"},
      {"step_m",
       Common(q.sites,
              [&grid](const Site &s) { return grid.StepMetres(s.position); })},
      {"sample_rule", SampleRule(q.exact || !AlongRadials(q))},
  };
  for (auto &item : ModelMetadata(q))
    m.push_back(std::move(item));
  for (std::size_t j = 0; j < q.dems.size(); ++j)
    m.emplace_back("dem_" + std::to_string(j + 1), DemName(q.dems[j]));
  for (std::size_t i = 0; i < q.sites.size(); ++i)
    for (auto &item : SiteMetadata(i, q.sites[i]))
      m.push_back(std::move(item));
  // The shard key is written as index/count, and only when the shard is partial or there is more
  // than one shard.
  if (q.shard.partial || q.shard.count > 1)
    m.emplace_back(kShardKey, std::to_string(q.shard.index) + "/" +
                                  std::to_string(q.shard.count));
  return m;
}

} // namespace coverage
