#pragma once

#include <cstddef>
#include <vector>

namespace propagation {

// Knife-edge loss J(v) in dB: 6.9 + 20 log10(sqrt((v - 0.1)^2 + 1) + v - 0.1)
// for v > -0.78, else 0.
double KnifeEdgeLossDb(double v);

// Bullington diffraction loss of a terrain profile (ITU-R P.452-16 4.2.1,
// eq 14-22): one equivalent knife edge where the steepest rays from both
// antennas meet, plus the correction that grows with its loss and the path
// length. distancesKm and heightsM are all samples, ends included (heights
// above sea level, distances from any origin); txM and rxM the antennas
// above sea level; wavelength in m; kFactor scales the earth's 6371 km
// radius. 0 dB for fewer than 3 samples.
double BullingtonLossDb(const std::vector<double> &distancesKm,
                        const std::vector<double> &heightsM, double txM,
                        double rxM, double wavelengthM, double kFactor);

// The same over n samples, in one pass.
double BullingtonLossDb(const double *dKm, const double *hM, std::size_t n,
                        double txM, double rxM, double wavelengthM,
                        double kFactor);

// The same over a profile whose heights are all 0 (delta-Bullington's
// smooth path, eq 39), with the antennas' heights above it.
double FlatBullingtonLossDb(const double *dKm, std::size_t n, double txM,
                            double rxM, double wavelengthM, double kFactor);

} // namespace propagation
