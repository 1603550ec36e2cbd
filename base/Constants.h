#pragma once

// The physical and numerical constants every library shares, each once.

namespace base {

constexpr double kPi = 3.14159265358979323846;

// The earth's radius that ITU-R P.452 and P.1812 scale by the k-factor
// (ae = 6371 k km), and that the paths' earth bulge uses.
constexpr double kEarthRadiusKm = 6371;
constexpr double kEarthRadiusM = 6371000;
// IUGG's mean radius (R1): for what is not a radio path, such as the
// hillshade's metres per degree.
constexpr double kMeanEarthRadiusM = 6371008.8;

// The speed of light in vacuum, exact by the SI's definition: what the
// program's wavelengths use. The ITU's own validation data rounds it.
constexpr double kSpeedOfLight = 299'792'458;
// ITU-R P.452-17/-18 and P.1812-6 reference figures: lambda = 2.998e8 / f.
constexpr double kSpeedOfLightItu = 2.998e8;

} // namespace base
