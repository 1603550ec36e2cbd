#include "Model.h"

#include "Clutter.h"
#include "Zones.h"
#include "base/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace path {

using base::Error;

namespace {

std::string Number(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.10g", value);
  return n > 0 && n < int(sizeof text) ? text : "?";
}

// 1 kW ERP as EIRP: 60 dBm plus the half-wave dipole's 2.15 dBi.
constexpr double kOneKilowattErpAsEirpDbm = 62.15;

void CheckRange(const char *what, double value, double low, double high,
                const char *unit) {
  if (!(value >= low && value <= high))
    throw Error(std::string(what) + " " + Number(value) + unit +
                " is outside " + Number(low) + ".." + Number(high) + unit);
}

void CheckFrequency(const char *model, double frequencyMHz, double low,
                    double high) {
  if (!(frequencyMHz >= low && frequencyMHz <= high))
    throw Error("frequency " + Number(frequencyMHz) + " MHz is outside " +
                model + "'s " + Number(low) + ".." + Number(high) +
                " MHz; model diffraction reaches 50000 MHz");
}

bool Known(const std::vector<double> &values) {
  return std::all_of(values.begin(), values.end(),
                     [](double v) { return std::isfinite(v); });
}

} // namespace

const char *Name(Model model) {
  switch (model) {
  case Model::Diffraction:
    return "diffraction";
  case Model::P1812:
    return "p1812";
  case Model::Itm:
    return "itm";
  case Model::ItmArea:
    return "itm-area";
  }
  return "";
}

const char *Name(Mechanism mechanism) {
  switch (mechanism) {
  case Mechanism::LineOfSight:
    return "line of sight";
  case Mechanism::Diffraction:
    return "diffraction";
  case Mechanism::Troposcatter:
    return "troposcatter";
  case Mechanism::Ducting:
    return "ducting";
  }
  return "";
}

void ValidateModel(Model model, double frequencyMHz,
                   const std::optional<double> &n0,
                   const P1812Settings &p1812) {
  if (model == Model::P1812) {
    CheckFrequency("P.1812", frequencyMHz, kP1812MinFrequencyMHz,
                   kP1812MaxFrequencyMHz);
    CheckRange("time percentage", p1812.timePercent, 1, 50, " %");
    CheckRange("location percentage", p1812.locationPercent, 1, 99, " %");
    if (p1812.locationSigmaDb &&
        !(*p1812.locationSigmaDb >= 0 && std::isfinite(*p1812.locationSigmaDb)))
      throw Error("location sigma " + Number(*p1812.locationSigmaDb) +
                  " dB is negative");
    if (!p1812.ituMaps) {
      CheckRange("Delta-N", p1812.deltaN, 0, 150, " N-units/km");
      if (n0)
        CheckRange("N0", *n0, 200, 500, " N-units");
    }
    for (const auto &[which, km] :
         {std::pair{"transmitter's", p1812.coastDistanceTxKm},
          std::pair{"receiver's", p1812.coastDistanceRxKm}})
      if (km && !(*km >= 0 && std::isfinite(*km)))
        throw Error(std::string("the ") + which + " distance to the coast " +
                    Number(*km) + " km is negative");
  } else if (model == Model::Itm || model == Model::ItmArea) {
    CheckFrequency("ITM", frequencyMHz, kItmMinFrequencyMHz,
                   kItmMaxFrequencyMHz);
    // The percentages, climate, N0 and ground: the algorithm's own checks
    // (RunItm) say which input, in the reference's order.
  }
}

propagation::P1812Request P1812RequestFor(const ModelPath &path,
                                          const ModelLink &link,
                                          const P1812Settings &s) {
  const std::size_t n = path.distanceM.size();
  if (!std::isfinite(path.centreLat))
    throw Error("P.1812 needs the path centre's latitude: give both sites");
  propagation::P1812Request q;
  q.distanceKm.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    q.distanceKm[i] = path.distanceM[i] / 1000;
  q.heightM = path.groundM;
  const bool located = Known(path.lat) && Known(path.lon);
  if (!s.clutterM.empty()) {
    if (s.clutterM.size() != n)
      throw Error("a profile's clutter heights must be one per sample, or "
                  "none");
    q.clutterM = s.clutterM;
  } else if (s.clutter) {
    if (!located)
      throw Error("a clutter raster needs each sample's coordinates");
    q.clutterM = s.clutter->Sample(path.lat.data(), path.lon.data(), n).heightM;
  } else {
    q.clutterM.assign(n, 0);
  }
  if (!s.zones.empty()) {
    if (s.zones.size() != n)
      throw Error("a profile's zones must be one per sample, or none");
    q.zone = s.zones;
  } else if (s.zoneMap) {
    if (!located)
      throw Error("a zone raster needs each sample's coordinates");
    q.zone = s.zoneMap->Sample(path.lat.data(), path.lon.data(), n);
  } else {
    q.zone.assign(n, s.zone);
  }
  q.frequencyGHz = link.frequencyMHz / 1000;
  q.timePercent = s.timePercent;
  q.locationPercent = s.locationPercent;
  q.locationSigmaDb = s.locationSigmaDb;
  q.centreLatitudeDeg = path.centreLat;
  if (s.ituMaps) {
    const propagation::RadioClimate climate =
        s.ituMaps->At(path.centreLat, path.centreLon);
    q.deltaN = climate.deltaN;
    q.n0 = climate.n0;
  } else {
    q.deltaN = s.deltaN;
    q.n0 = link.n0.value_or(kP1812DefaultN0);
  }
  q.txHeightM = link.txHeightM;
  q.rxHeightM = link.rxHeightM;
  q.polarization = link.polarization;
  q.coastDistanceTxKm = s.coastDistanceTxKm;
  q.coastDistanceRxKm = s.coastDistanceRxKm;
  return q;
}

propagation::itm::Link ItmLinkFor(const ModelLink &link, const ItmSettings &s) {
  propagation::itm::Link l;
  l.txHeightM = link.txHeightM;
  l.rxHeightM = link.rxHeightM;
  l.climate = s.climate;
  l.n0 = link.n0.value_or(kItmDefaultN0);
  l.frequencyMHz = link.frequencyMHz;
  l.polarization = link.polarization;
  l.permittivity = s.permittivity;
  l.conductivityS = s.conductivityS;
  l.variability = s.variability;
  return l;
}

propagation::itm::PointToPointRequest ItmRequestFor(const ModelPath &path,
                                                    const ModelLink &link,
                                                    const ItmSettings &s) {
  const std::size_t n = path.distanceM.size();
  if (n < 3)
    throw Error("the ITM needs a profile of at least 3 samples");
  const double spacing = path.distanceM.back() / static_cast<double>(n - 1);
  // A millimetre either way: the steps of a given profile, printed to it.
  for (std::size_t i = 1; i < n; ++i)
    if (std::abs(path.distanceM[i] - path.distanceM[i - 1] - spacing) > 1e-3)
      throw Error("the ITM needs samples at equal steps; sample " +
                  std::to_string(i + 1) + " is " +
                  Number(path.distanceM[i] - path.distanceM[i - 1]) +
                  " m from the one before, not " + Number(spacing) + " m");
  propagation::itm::PointToPointRequest q;
  q.link = ItmLinkFor(link, s);
  q.heightsM = path.groundM.data();
  q.count = n;
  q.spacingM = spacing;
  return q;
}

namespace {

// Eq 70's Ep for 1 kW ERP, and the same for the link's own EIRP.
void FieldStrength(double lbDb, const ModelLink &link, ModelFigures &f) {
  f.fieldStrengthDbuvm =
      199.36 + 20 * std::log10(link.frequencyMHz / 1000) - lbDb;
  f.fieldStrengthEirpDbuvm =
      f.fieldStrengthDbuvm + link.eirpDbm - kOneKilowattErpAsEirpDbm;
}

} // namespace

ModelFigures RunP1812(const ModelPath &path, const ModelLink &link,
                      const P1812Settings &settings) {
  const propagation::P1812Request q = P1812RequestFor(path, link, settings);
  ModelFigures f;
  try {
    f.p1812 = propagation::P1812Loss(q);
  } catch (const propagation::P1812RangeError &e) {
    throw Error(std::string("P.1812: ") + e.what());
  }
  const propagation::P1812Result &r = *f.p1812;
  f.timePercent = q.timePercent;
  f.locationPercent = q.locationPercent;
  f.basicLossDb = r.lbDb;
  FieldStrength(r.lbDb, link, f);
  f.losDb = r.lb0pDb;
  f.diffractionDb = r.lbdDb;
  f.troposcatterDb = r.lbsDb;
  f.ductingDb = r.lbaDb;
  f.locationVariabilityDb = r.llocDb;
  // The least of the three paths the power takes (eq 61-63); diffraction's
  // branch over a path in line of sight is the line of sight itself.
  const double least = std::min({r.lbdDb, r.lbsDb, r.lbaDb});
  f.dominant = least == r.lbdDb
                   ? (r.horizons.lineOfSight ? Mechanism::LineOfSight
                                             : Mechanism::Diffraction)
               : least == r.lbsDb ? Mechanism::Troposcatter
                                  : Mechanism::Ducting;
  return f;
}

namespace {

// The figures of either mode's result.
ModelFigures ItmFigures(const propagation::itm::Result &r,
                        const ModelLink &link, const ItmSettings &settings) {
  ModelFigures f;
  f.itm = r;
  f.timePercent = settings.variability.timePercent;
  f.locationPercent = settings.variability.locationPercent;
  f.basicLossDb = r.lossDb;
  FieldStrength(r.lossDb, link, f);
  f.losDb = f.diffractionDb = f.troposcatterDb = f.ductingDb =
      f.locationVariabilityDb = NAN;
  f.propagationMode = r.mode;
  f.itmWarnings = r.warnings;
  f.dominant = r.mode == propagation::itm::PropagationMode::LineOfSight
                   ? Mechanism::LineOfSight
               : r.mode == propagation::itm::PropagationMode::Diffraction
                   ? Mechanism::Diffraction
                   : Mechanism::Troposcatter;
  return f;
}

} // namespace

ModelFigures RunItm(const ModelPath &path, const ModelLink &link,
                    const ItmSettings &settings) {
  const propagation::itm::PointToPointRequest q =
      ItmRequestFor(path, link, settings);
  try {
    return ItmFigures(propagation::itm::PointToPoint(q), link, settings);
  } catch (const propagation::itm::ItmError &e) {
    throw Error(std::string("ITM: ") + e.what());
  }
}

ModelFigures RunItmArea(double distanceM, const ModelLink &link,
                        const ItmSettings &settings) {
  propagation::itm::AreaRequest q;
  q.link = ItmLinkFor(link, settings);
  q.distanceKm = distanceM / 1000;
  q.deltaHM = settings.terrainIrregularityM;
  q.txSiting = settings.txSiting;
  q.rxSiting = settings.rxSiting;
  try {
    return ItmFigures(propagation::itm::Area(q), link, settings);
  } catch (const propagation::itm::ItmError &e) {
    throw Error(std::string("ITM: ") + e.what());
  }
}

} // namespace path
