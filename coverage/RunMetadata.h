#pragma once

// What a map's metadata say of the run that made it: every input that
// decides a cell (the model and its settings, the heights, each site's
// position and figures, the DEMs, the sample step and its rule), so that a
// reader can run path to any cell and get the cell's value, and the merge
// can refuse partials of different runs (coverage/output/Merge.h). Keys have no
// '=' or white space; numbers are the shortest text that reads back as the
// same double.
//
// Keys, for a viewer that reads them: model, k_factor, frequency_mhz and
// tx_height_m (the sites' common value, or "per site"), rx_height_m,
// sensitivity_dbm (the most sensitive site's), fade_margin_db, radius_km,
// sea_fraction, polarization, method ("radial" or "exact"), step_m (the
// sites' common step, or "per site"), sample_rule, dem_<j> (the j-th DEM,
// from 1, an absolute and lexically normal path), and per site i (from 1,
// the sites file's row) site_<i> (its id), site_<i>_lat, site_<i>_lon,
// site_<i>_tx_height_m and site_<i>_<figure> under the six figures' column
// names (tx_power, rx_sensitivity, frequency, environment_loss, tx_gain,
// rx_gain), and for a site with a directional antenna site_<i>_antenna (the
// pattern file, named as a DEM is), site_<i>_azimuth_deg and
// site_<i>_tilt_deg; a partial map also has shard "K/N". The model is
// "delta-bullington" or "bullington" (the diffraction alone), "p1812" or
// "itm"; P.1812 adds time_percent, location_percent, location_sigma_db
// ("default": the Recommendation's), delta_n and n0 ("itu-maps" when
// looked up), zone (a name, or the zone raster), coast_distance_tx_km and
// coast_distance_rx_km ("from the zones" when not given) and clutter
// ("none", or the raster and its class table); the ITM adds its
// percentages, variability_mode (the algorithm's code), climate (its code),
// n0, permittivity and conductivity_s_m.

#include "Coverage.h"
#include "MapGrid.h"

#include <string>
#include <utility>
#include <vector>

namespace coverage {

using MetadataItems = std::vector<std::pair<std::string, std::string>>;

// The run's metadata, in this order (the GeoTIFF keeps them sorted).
MetadataItems RunMetadata(const Request &request, const MapGrid &grid);

// Site i's keys (i from 0; the keys count from 1): id, position, height
// and figures, then the antenna's three when it has one.
MetadataItems SiteMetadata(std::size_t i, const Site &site);

// A DEM's name as the metadata give it: absolute and lexically normal, so
// that one file named two ways is one name; GDAL's virtual file names
// (/vsi...) as given.
std::string DemName(const std::string &file);

// What the picture and the contours are drawn against: the most sensitive
// site's edge.
double LowestSensitivity(const std::vector<Site> &sites);

// The shortest text that reads back as the same double.
std::string NumberText(double value);

} // namespace coverage
