#pragma once

// Diffraction over a terrain profile by the delta-Bullington method of
// Recommendation ITU-R P.452-16, section 4.2 (equation numbers of -16):
//   Ld = Lbulla + max(Ldsph - Lbulls, 0)                          (eq 40)
// Lbulla is Bullington over the actual profile (eq 14-22), Lbulls the same
// over a profile of zero heights with the antennas above the path's
// smooth-earth surface (eq 38), Ldsph the spherical-earth loss at those
// heights (eq 23-37). The smooth-earth surface is Attachment 2, 5.1.6.
// Median figures (50 % of time): the time-percentage terms are not used.
//
// Distances in km, heights in m above sea level, effective earth radius
// ae = 6371 k km. The frequency enters twice: as the wavelength of the
// Bullington and spherical terms, and as f in GHz of the first-term
// spherical loss (eq 29-37); callers pass both, so that tests can use the
// wavelength the published figures were made with.

#include <cstddef>

namespace propagation {

enum class Polarization { Horizontal, Vertical };
enum class DiffractionModel { Bullington, DeltaBullington };

struct DiffractionSettings {
  DiffractionModel model = DiffractionModel::DeltaBullington;
  double seaFraction = 0; // omega: share of the path over sea, 0..1
  Polarization polarization = Polarization::Vertical;
};

// The model as options and records spell it ("delta-bullington",
// "bullington"), and as text names it ("delta-Bullington", "Bullington").
const char *Name(DiffractionModel model);
const char *Title(DiffractionModel model);

struct DiffractionParts {
  double totalDb = 0;            // Ld
  double bullingtonDb = 0;       // Lbulla
  double smoothBullingtonDb = 0; // Lbulls (0 with plain Bullington)
  double sphericalDb = 0;        // Ldsph (0 with plain Bullington)
  double hstdM = 0, hsrdM = 0;   // smooth-earth surface at the ends
};

// Bullington's loss once its knife edge is known (eq 22):
// Luc + (1 - exp(-Luc / 6)) (10 + 0.02 d).
double BullingtonFromKnifeEdgeDb(double knifeEdgeDb, double totalKm);

// The smooth-earth surface at the ends of a profile (Attachment 2,
// eq 161-167), from the terms a profile scan gathers:
//   v1 = sum (d_i - d_i-1)(h_i + h_i-1)
//   v2 = sum (d_i - d_i-1)(h_i (2 d_i + d_i-1) + h_i-1 (d_i + 2 d_i-1))
//   hObs, alphaObt, alphaObr: the highest obstruction above the straight
//   line between the antennas, and its greatest elevation seen from each end
// with distances measured from the transmitter; groundTx and groundRx are
// the profile's end heights, which clamp the surface from above.
struct SmoothEarth {
  double hstdM, hsrdM;
};
SmoothEarth SmoothEarthFromTerms(double totalKm, double v1, double v2,
                                 double hObsM, double alphaObt, double alphaObr,
                                 double groundTxM, double groundRxM);

// The same from the whole profile (n >= 3, d[0] = 0 not required).
SmoothEarth SmoothEarthHeights(const double *dKm, const double *hM,
                               std::size_t n, double htsM, double hrsM);

// Spherical-earth diffraction loss Ldsph (eq 23-28) with the first-term
// loss (eq 29-37) over land (er 22, sigma 0.003 S/m) and sea (er 80,
// sigma 5 S/m) blended by the sea fraction. hte, hre are the antennas'
// heights above the smooth earth (m); 0 dB when the path clears by the
// height it needs (eq 27), and where the first term would be a gain.
double SphericalEarthLossDb(double distanceKm, double hteM, double hreM,
                            double aeKm, double frequencyGHz,
                            double wavelengthM,
                            const DiffractionSettings &settings);

// The whole method over a profile of n >= 3 samples; with the plain model
// only bullingtonDb and totalDb are set. One pass for each Bullington and
// one for the smooth-earth surface, no allocation.
DiffractionParts DiffractionLoss(const double *dKm, const double *hM,
                                 std::size_t n, double htsM, double hrsM,
                                 double frequencyGHz, double wavelengthM,
                                 double kFactor,
                                 const DiffractionSettings &settings);

// The same where the smooth-earth surface comes from another profile at the
// same distances: the terrain alone, when hM adds ground cover (clutter) to
// it, as P.452-18 builds its diffraction profile.
DiffractionParts DiffractionLoss(const double *dKm, const double *hM,
                                 const double *terrainM, std::size_t n,
                                 double htsM, double hrsM, double frequencyGHz,
                                 double wavelengthM, double kFactor,
                                 const DiffractionSettings &settings);

} // namespace propagation
