// Times coverage::Compute for one site, or compares the radial map with the
// exact one cell by cell. Driven by bench/coverage_bench.sh.
//   coverage_bench LAT LON RADIUS_KM [options]
//     --dem FILE         (default: a smooth earth)
//     --resolution R     (default: the DEM's pixel, 3" without one)
//     --threads N        (default: every core)
//     --model bullington|delta-bullington|p1812
//     --time-percent P, --location-percent PL   (P.1812's, default 50)
//     --exact            time the exact way instead
//     --compare          both ways, and how far the radial map is from the
//                        exact one
//     --antenna FILE     a directional pattern at the site, pointed by
//     --azimuth DEG      (default 0) and tilted by
//     --tilt DEG         (default 0)
// Prints key=value pairs on one line.

#include "coverage/Coverage.h"
#include "path/Antenna.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Timed {
  coverage::Map map;
  double seconds;
};

Timed Time(const coverage::Request &q) {
  const auto start = std::chrono::steady_clock::now();
  Timed t{coverage::Compute(q), 0};
  t.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  return t;
}

std::size_t Cells(const coverage::Map &map) {
  return std::size_t(
      std::count_if(map.receivedDbm.begin(), map.receivedDbm.end(),
                    [](float v) { return v != coverage::kNoData; }));
}

double Percentile(std::vector<double> &sorted, double p) {
  if (sorted.empty())
    return NAN;
  const std::size_t i =
      std::min(sorted.size() - 1,
               static_cast<std::size_t>(p / 100 * double(sorted.size())));
  return sorted[i];
}

void Compare(const coverage::Map &fast, const coverage::Map &exact) {
  std::vector<double> db, ratio;
  std::size_t onlyOne = 0, within1 = 0, within3 = 0;
  for (std::size_t i = 0; i < fast.receivedDbm.size(); ++i) {
    const bool a = fast.receivedDbm[i] != coverage::kNoData;
    const bool b = exact.receivedDbm[i] != coverage::kNoData;
    if (a != b)
      ++onlyOne;
    if (!a || !b)
      continue;
    const double d =
        std::abs(double(fast.receivedDbm[i]) - exact.receivedDbm[i]);
    db.push_back(d);
    within1 += d <= 1;
    within3 += d <= 3;
    ratio.push_back(
        std::abs(double(fast.clearanceRatio[i]) - exact.clearanceRatio[i]));
  }
  std::sort(db.begin(), db.end());
  std::sort(ratio.begin(), ratio.end());
  const double n = double(db.size());
  std::printf(" compared=%zu only_one=%zu within_1db=%.4f within_3db=%.4f "
              "db_p50=%.4f db_p95=%.4f db_p99=%.4f db_p999=%.4f db_max=%.4f "
              "ratio_p50=%.4f ratio_p95=%.4f ratio_p99=%.4f",
              db.size(), onlyOne, double(within1) / n, double(within3) / n,
              Percentile(db, 50), Percentile(db, 95), Percentile(db, 99),
              Percentile(db, 99.9), db.empty() ? NAN : db.back(),
              Percentile(ratio, 50), Percentile(ratio, 95),
              Percentile(ratio, 99));
}

// A pattern at the site, its peak the site's gain.
void Point(coverage::Site &site, const std::string &file, double azimuth,
           double tilt) {
  path::PatternFiles patterns;
  site.antenna = std::make_shared<const path::Antenna>(patterns.Read(file),
                                                       file, azimuth, tilt);
  site.budget.txGainDb = site.antenna->PeakGainDbi();
}

struct Options {
  bool compare = false;
  std::string antenna;
  double azimuth = 0, tilt = 0;
};

// The options after LAT LON RADIUS_KM; false, naming it, for one unknown.
bool Parse(int argc, char **argv, coverage::Request &q, Options &o) {
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    const char *value = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--dem")
      q.dems.emplace_back(value), ++i;
    else if (a == "--resolution")
      q.resolution = std::atof(value), ++i;
    else if (a == "--threads")
      q.threads = unsigned(std::atoi(value)), ++i;
    else if (a == "--model" && std::strcmp(value, "p1812") == 0)
      q.model = path::Model::P1812, ++i;
    else if (a == "--model")
      q.diffraction.model =
          std::strcmp(value, "bullington") == 0
              ? propagation::DiffractionModel::Bullington
              : propagation::DiffractionModel::DeltaBullington,
      ++i;
    else if (a == "--time-percent")
      q.p1812.timePercent = std::atof(value), ++i;
    else if (a == "--location-percent")
      q.p1812.locationPercent = std::atof(value), ++i;
    else if (a == "--exact")
      q.exact = true;
    else if (a == "--compare")
      o.compare = true;
    else if (a == "--antenna")
      o.antenna = value, ++i;
    else if (a == "--azimuth")
      o.azimuth = std::atof(value), ++i;
    else if (a == "--tilt")
      o.tilt = std::atof(value), ++i;
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LAT LON RADIUS_KM [options]\n", argv[0]);
    return 2;
  }
  coverage::Request q;
  coverage::Site site;
  site.id = "bench";
  site.position = {std::atof(argv[1]), std::atof(argv[2])};
  site.txHeightM = 30;
  site.budget = {30, -110, 868, 0, 2, 2};
  q.sites = {site};
  q.radiusKm = std::atof(argv[3]);
  Options o;
  if (!Parse(argc, argv, q, o))
    return 2;
  try {
    if (!o.antenna.empty())
      Point(q.sites[0], o.antenna, o.azimuth, o.tilt);
    const Timed run = Time(q);
    std::printf("radius_km=%g threads=%u exact=%d cells=%zu grid=%dx%d "
                "seconds=%.3f",
                q.radiusKm, q.threads, q.exact ? 1 : 0, Cells(run.map),
                run.map.grid.width, run.map.grid.height, run.seconds);
    if (o.compare) {
      q.exact = true;
      const Timed exact = Time(q);
      std::printf(" exact_seconds=%.3f", exact.seconds);
      Compare(run.map, exact.map);
    }
    std::printf("\n");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "coverage_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
