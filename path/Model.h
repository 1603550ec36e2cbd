#pragma once

// The propagation model a path is worked out with, the settings each model
// takes and the figures it gives: today's free space plus diffraction, ITU-R
// P.1812-6 (propagation/P1812.h) or the ITM point to point
// (propagation/Itm.h). Path.cpp samples the path; this file turns the
// samples into what each model needs (distances in km, clutter and zones at
// the samples, the path centre's radio climate) and the model's answer into
// the result's figures.

#include "propagation/Itm.h"
#include "propagation/ItuMaps.h"
#include "propagation/P1812.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace path {

class ClutterMap;
class ZoneMap;

// ItmArea, the ITM's area mode, takes no profile: the sites' geodesic gives
// the distance, and ItmSettings the terrain's irregularity and the siting.
enum class Model { Diffraction, P1812, Itm, ItmArea };
// "diffraction", "p1812", "itm", "itm-area": as options and records spell
// them.
const char *Name(Model model);

// The frequencies each model is defined for, in MHz.
constexpr double kP1812MinFrequencyMHz = 30, kP1812MaxFrequencyMHz = 6000;
constexpr double kItmMinFrequencyMHz = 20, kItmMaxFrequencyMHz = 20'000;

// ITU-R P.1812-6's own settings (the polarisation and N0 are the request's,
// shared with the ITM).
struct P1812Settings {
  double timePercent = 50;     // p, 1 to 50
  double locationPercent = 50; // pL, 1 to 99
  // sigmaL (dB, 0 or more); unset: the Recommendation's own (section 4.7).
  std::optional<double> locationSigmaDb;
  double deltaN = 45; // N-units/km, 0 to 150: a mid-latitude value
  // When set, Delta-N and N0 are looked up at the path centre in the ITU's
  // maps, in place of deltaN and the request's n0. Not owned.
  const propagation::ItuMaps *ituMaps = nullptr;
  // The zones: a given profile's own, one a sample (ComputePathAlong
  // only), else a raster of zone codes read at the samples (not owned; one
  // thread at a time), else one zone for the whole path.
  std::vector<propagation::RadioZone> zones;
  ZoneMap *zoneMap = nullptr;
  propagation::RadioZone zone = propagation::RadioZone::Inland;
  // dct, dcr (km); unset: from the zones along the path.
  std::optional<double> coastDistanceTxKm, coastDistanceRxKm;
  // Clutter: a given profile's own representative heights (m), one a sample
  // (ComputePathAlong only), else a land-cover raster read at the samples
  // (not owned; one thread at a time), else none.
  std::vector<double> clutterM;
  ClutterMap *clutter = nullptr;
};

// The ITM's own settings (the polarisation and N0 are the request's).
struct ItmSettings {
  // Time, location and situation (or reliability and confidence through
  // propagation::itm::SetReliabilityConfidence), the mode of variability
  // and its +10/+20 flags.
  propagation::itm::Variability variability;
  propagation::itm::Climate climate =
      propagation::itm::Climate::ContinentalTemperate;
  double permittivity = 15;     // relative; with 0.005 S/m: average ground
  double conductivityS = 0.005; // S/m
  // Area mode only: delta h (m; 90 m, the algorithm's average terrain) and
  // how each end's site was chosen.
  double terrainIrregularityM = 90;
  propagation::itm::Siting txSiting = propagation::itm::Siting::Random;
  propagation::itm::Siting rxSiting = propagation::itm::Siting::Random;
};

// Each model's N0 when the request gives none (N-units): P.1812's
// mid-latitude value and the ITM's customary one for a temperate climate.
constexpr double kP1812DefaultN0 = 325;
constexpr double kItmDefaultN0 = 301;

// The mechanism whose loss is least, so that it carries the most power.
enum class Mechanism { LineOfSight, Diffraction, Troposcatter, Ducting };
// "line of sight", "diffraction", "troposcatter", "ducting".
const char *Name(Mechanism mechanism);

// What P.1812 or the ITM give for a path (Result::model says which; with
// Model::Diffraction these stay as they are here).
struct ModelFigures {
  double timePercent = 0, locationPercent = 0;
  double basicLossDb = 0; // Lb
  // Ep for 1 kW ERP (P.1812-6 eq 70), then for the link's own EIRP (the
  // transmitter's power plus its gain, in place of 1 kW ERP's 62.15 dBm).
  double fieldStrengthDbuvm = 0, fieldStrengthEirpDbuvm = 0;
  // P.1812's terms: line of sight with multipath (Lb0p), diffraction at p %
  // (Lbd), troposcatter (Lbs), ducting and layer reflection (Lba), location
  // variability (Lloc). NaN under the ITM, which has no such terms.
  double losDb = 0, diffractionDb = 0, troposcatterDb = 0, ductingDb = 0,
         locationVariabilityDb = 0;
  Mechanism dominant = Mechanism::LineOfSight;
  // The ITM's mode (by the path's geometry) and warning bits
  // (propagation::itm::Warning); a result with warnings is a result.
  propagation::itm::PropagationMode propagationMode =
      propagation::itm::PropagationMode::LineOfSight;
  unsigned itmWarnings = 0;
  // Every figure of the model, for records that print the intermediate
  // values.
  std::optional<propagation::P1812Result> p1812;
  std::optional<propagation::itm::Result> itm;
};

// The checks of a request's model settings that need no terrain: the
// frequency against the model's range (naming the model's range and the
// diffraction model's); for P.1812 the percentages, sigmaL, Delta-N, N0 and
// the coast distances (the ITM's algorithm checks its own, RunItm). Throws
// base::Error (Request).
void ValidateModel(Model model, double frequencyMHz,
                   const std::optional<double> &n0, const P1812Settings &p1812);

// The samples of a path as the models take them.
struct ModelPath {
  std::vector<double> distanceM, lat, lon, groundM; // lat/lon NaN when unknown
  // The path centre (the geodesic's midpoint); NaN when the sites are
  // unknown.
  double centreLat = 0, centreLon = 0;
};

struct ModelLink {
  double frequencyMHz = 0;
  double txHeightM = 0, rxHeightM = 0; // above the ground
  double eirpDbm = 0;
  propagation::Polarization polarization = propagation::Polarization::Vertical;
  std::optional<double> n0;
};

// The P.1812 request for the path: distances in km, clutter and zones at the
// samples, the radio climate at the centre. Throws base::Error (Request)
// for what the path lacks (no centre, no coordinates for a raster) and the
// rasters' errors.
propagation::P1812Request P1812RequestFor(const ModelPath &path,
                                          const ModelLink &link,
                                          const P1812Settings &settings);
// The ITM's link from the path's: the heights, the frequency, the
// polarisation and N0 (the ITM's default when unset), with the settings.
// A coverage map's radial (coverage/ItmRadial.h) takes the same.
propagation::itm::Link ItmLinkFor(const ModelLink &link,
                                  const ItmSettings &settings);
// The ITM request for the path, whose samples must be equally spaced
// (base::Error otherwise). The heights are read from path.groundM.
propagation::itm::PointToPointRequest
ItmRequestFor(const ModelPath &path, const ModelLink &link,
              const ItmSettings &settings);

// The model's figures; the errors of the algorithm as base::Error (Request).
ModelFigures RunP1812(const ModelPath &path, const ModelLink &link,
                      const P1812Settings &settings);
ModelFigures RunItm(const ModelPath &path, const ModelLink &link,
                    const ItmSettings &settings);
// The ITM's area mode over a path of this length.
ModelFigures RunItmArea(double distanceM, const ModelLink &link,
                        const ItmSettings &settings);

} // namespace path
