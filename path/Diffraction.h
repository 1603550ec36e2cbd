#pragma once

#include <vector>

namespace path {

// Knife-edge loss J(v) in dB: 6.9 + 20 log10(sqrt((v - 0.1)^2 + 1) + v - 0.1)
// for v > -0.78, else 0.
double KnifeEdgeLossDb(double v);

// Bullington diffraction loss of a terrain profile (ITU-R P.452 4.2.1): one
// equivalent knife edge where the steepest rays from both antennas meet,
// plus the correction that grows with its loss and the path length.
// distancesKm and heightsM are all samples, ends included (heights above
// sea level); txM and rxM the antennas above sea level; wavelength in m;
// kFactor scales the earth's 6371 km radius.
double BullingtonLossDb(const std::vector<double> &distancesKm,
                        const std::vector<double> &heightsM, double txM,
                        double rxM, double wavelengthM, double kFactor);

} // namespace path
