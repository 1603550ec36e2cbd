// Our ITM point-to-point loss, with its intermediate values, on a profile
// written as "distance_km height_m" lines, distances rising (the terrain
// profile splat keeps with -gpsav). Driven by bench/itm_splat.sh.
//   itm_profile PROFILE [options]
//     --tx-height M, --rx-height M   above the ground at the first and the
//                                    last sample kept (default 10, 10)
//     --drop-last N      leave out the last N samples
//     --resample         interpolate the heights (linearly, between the
//                        listed distances) at equal steps over the whole
//                        distance, as many as the samples kept
//     --permittivity E, --conductivity S, --n0 N, --frequency MHZ,
//     --climate 1-7, --polarization 0|1 (horizontal|vertical),
//     --situation F, --time F (fractions, as in splat's .lrp file),
//     --variability CODE (the algorithm's mode code, default 12: mobile,
//                        no location variability, which gives splat's loss
//                        at the fractions itm_splat.sh tries)
// Without --resample the samples are taken as equal steps: spacing = (last
// distance - first distance) / (samples - 1); max_step_error_m says how far
// the listed distances are from those steps. Prints key=value pairs on one
// line.

#include "propagation/Itm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace itm = propagation::itm;

struct Sample {
  double km;
  double heightM;
};

std::vector<Sample> ReadProfile(const char *file) {
  std::ifstream in(file);
  std::vector<Sample> samples;
  Sample s{};
  while (in >> s.km >> s.heightM)
    samples.push_back(s);
  return samples;
}

// splat's samples are equal steps but for the last, which ends on the far
// site and is shorter: the same count at equal steps over the whole
// distance, each height interpolated between the two listed around it.
std::vector<Sample> Resampled(const std::vector<Sample> &samples) {
  const double first = samples.front().km;
  const double step = (samples.back().km - first) / double(samples.size() - 1);
  std::vector<Sample> out;
  std::size_t j = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double km = first + double(i) * step;
    while (j + 2 < samples.size() && samples[j + 1].km < km)
      ++j;
    const Sample &a = samples[j], &b = samples[j + 1];
    const double t = std::clamp((km - a.km) / (b.km - a.km), 0.0, 1.0);
    out.push_back({km, a.heightM + t * (b.heightM - a.heightM)});
  }
  return out;
}

[[noreturn]] void Usage(const char *program) {
  std::fprintf(stderr, "usage: %s PROFILE [options]\n", program);
  std::exit(2);
}

struct Options {
  itm::Link link;
  bool resample = false;
  std::size_t dropLast = 0;
};

// Sets one numeric option; false for a name it does not know.
bool SetOption(Options &o, const std::string &name, double v) {
  itm::Link &link = o.link;
  if (name == "--tx-height")
    link.txHeightM = v;
  else if (name == "--rx-height")
    link.rxHeightM = v;
  else if (name == "--drop-last")
    o.dropLast = static_cast<std::size_t>(v);
  else if (name == "--permittivity")
    link.permittivity = v;
  else if (name == "--conductivity")
    link.conductivityS = v;
  else if (name == "--n0")
    link.n0 = v;
  else if (name == "--frequency")
    link.frequencyMHz = v;
  else if (name == "--climate")
    link.climate = static_cast<itm::Climate>(static_cast<int>(v));
  else if (name == "--polarization")
    link.polarization = v == 0 ? propagation::Polarization::Horizontal
                               : propagation::Polarization::Vertical;
  else
    return false;
  return true;
}

Options Parse(int argc, char **argv) {
  Options o;
  o.link.variability = itm::VariabilityFromCode(12);
  // The .lrp file gives fractions; the location stays at its median.
  double situation = 0.5, time = 0.5;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--resample") {
      o.resample = true;
      continue;
    }
    if (i + 1 >= argc)
      Usage(argv[0]);
    const double v = std::atof(argv[++i]);
    if (a == "--situation")
      situation = v;
    else if (a == "--time")
      time = v;
    else if (a == "--variability")
      o.link.variability = itm::VariabilityFromCode(static_cast<int>(v));
    else if (!SetOption(o, a, v))
      Usage(argv[0]);
  }
  o.link.variability.situationPercent = 100 * situation;
  o.link.variability.timePercent = 100 * time;
  return o;
}

void Print(const itm::Result &r, std::size_t samples, double spacingM,
           double stepErrorM) {
  std::printf("loss_db=%.4f free_space_db=%.4f reference_db=%.4f mode=\"%s\" "
              "warnings=0x%04x distance_km=%.4f samples=%zu spacing_m=%.3f "
              "max_step_error_m=%.3f theta_tx_mrad=%.3f theta_rx_mrad=%.3f "
              "horizon_tx_km=%.3f horizon_rx_km=%.3f he_tx_m=%.2f "
              "he_rx_m=%.2f delta_h_m=%.2f\n",
              r.lossDb, r.freeSpaceDb, r.referenceDb, itm::Name(r.mode),
              r.warnings, r.distanceKm, samples, spacingM, stepErrorM,
              1000 * r.horizonAngleRad[0], 1000 * r.horizonAngleRad[1],
              r.horizonDistanceM[0] / 1000, r.horizonDistanceM[1] / 1000,
              r.effectiveHeightM[0], r.effectiveHeightM[1], r.deltaHM);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2)
    Usage(argv[0]);
  const Options options = Parse(argc, argv);
  std::vector<Sample> samples = ReadProfile(argv[1]);
  samples.resize(samples.size() - std::min(options.dropLast, samples.size()));
  if (samples.size() < 3) {
    std::fprintf(stderr, "%s: %s: fewer than 3 samples\n", argv[0], argv[1]);
    return 1;
  }
  const double first = samples.front().km, last = samples.back().km;
  const double spacingKm = (last - first) / double(samples.size() - 1);
  if (options.resample)
    samples = Resampled(samples);
  std::vector<double> heights;
  double stepError = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    heights.push_back(samples[i].heightM);
    stepError = std::max(
        stepError, std::fabs(samples[i].km - first - double(i) * spacingKm));
  }
  itm::PointToPointRequest request;
  request.link = options.link;
  request.heightsM = heights.data();
  request.count = heights.size();
  request.spacingM = 1000 * spacingKm;
  try {
    Print(itm::PointToPoint(request), heights.size(), request.spacingM,
          1000 * stepError);
  } catch (const itm::ItmError &e) {
    std::fprintf(stderr, "%s: %s: %s (code %d)\n", argv[0], argv[1], e.what(),
                 static_cast<int>(e.code()));
    return 1;
  }
  return 0;
}
