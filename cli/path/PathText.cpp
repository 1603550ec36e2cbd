// The text record: what the figures depend on, then the path's figures a
// line each, for a person to read.

#include "PathColumns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace cli {

namespace {

// A number in text as the echo shows a setting: as given, to 4 figures.
std::string Setting(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.4g", value);
  // "%.4g" keeps four significant figures, so 146.52 becomes "146.5" and 0.0000123 becomes
  // "1.23e-05"; a failed or cut-short conversion yields "?" rather than a partial number.
  return n > 0 && n < int(sizeof text) ? text : "?";
}

// The fade-margin verdict in words that cannot be read as the clearance's.
std::string FadeMarginText(planning::Verdict verdict) {
  switch (verdict) {
  case planning::Verdict::Clear:
    return "met";
  case planning::Verdict::Marginal:
    return "not met (marginal: the margin is 0 dB or more)";
  case planning::Verdict::Fails:
    return "not met (fails: the margin is below 0 dB)";
  case planning::Verdict::Unknown:
    break;
  }
  // Unknown, and any value outside the four enumerators, falls through to "unknown".
  return "unknown";
}

// How many obstacles the text lists, the worst first.
constexpr std::size_t kTextObstacles = 3;

// A line of the text: its name in a column of 18, then the value.
void Line(std::string &text, const char *name, const std::string &value) {
  text += name;
  // Pads the name to a column of 18 so every value starts in the same place: "frequency" (9
  // characters) gets 9 spaces. An empty name makes a continuation line under the previous value.
  // Every name this file passes is at most 17 characters, so at least one space always follows it.
  text.append(18 - std::strlen(name), ' ');
  text += value + "\n";
}

// What the figures depend on, a line each.
void Echo(std::string &text, const path::Request *q, const path::Result &r,
          const std::vector<std::string> &terrain) {
  // Without a request only the lines taken from the result are echoed: samples, terrain and
  // diffraction model.
  if (q) {
    Line(text, "frequency", Setting(q->budget.frequencyMHz) + " MHz");
    Line(text, "antenna heights",
         Shown(q->txHeightM, 2) + " m at TX, " + Shown(q->rxHeightM, 2) +
             " m at RX");
    Line(text, "k-factor", Setting(q->kFactor));
    Line(text, "clearance asked",
         Setting(q->clearance) + " of the first Fresnel zone");
  }
  Line(text, "samples",
       std::to_string(r.samples) + ", every " + Shown(r.stepM, 2) + " m");
  // With no terrain names the line reads smooth earth at 0 m; otherwise each name takes a line,
  // only the first labelled and the rest continuing under it.
  if (terrain.empty())
    Line(text, "terrain", "smooth earth at 0 m");
  for (std::size_t i = 0; i < terrain.size(); ++i)
    Line(text, i == 0 ? "terrain" : "", EscapedLine(terrain[i]));
  Line(text, "diffraction model", propagation::Title(r.diffractionModel));
}

// How many obstacles there are, and the worst few (by their clearance
// ratio) a line each.
void Obstacles(std::string &text, const path::Result &r) {
  const std::size_t count = r.obstacles.size();
  if (count == 0) {
    Line(text, "obstacles", "none");
    return;
  }
  // Pointers are sorted rather than the obstacles, so the result's list keeps its order and
  // nothing is copied.
  std::vector<const path::Obstacle *> worst;
  worst.reserve(count);
  for (const path::Obstacle &o : r.obstacles)
    worst.push_back(&o);
  const std::size_t shown = std::min(count, kTextObstacles);
  // Only the first `shown` pointers are ordered, lowest clearance ratio first. With ratios 0.9,
  // 0.2, 1.5, 0.4 and 0.6, the lines show 0.2, 0.4 and 0.6 under "5, the worst 3:".
  std::partial_sort(worst.begin(), worst.begin() + std::ptrdiff_t(shown),
                    worst.end(), [](const auto *a, const auto *b) {
                      return a->clearanceRatio < b->clearanceRatio;
                    });
  // When every obstacle fits, as with 2, the heading reads "2, the worst first:" instead of
  // repeating the count.
  Line(text, "obstacles",
       std::to_string(count) +
           (count > shown ? ", the worst " + std::to_string(shown) + ":"
                          : ", the worst first:"));
  for (std::size_t i = 0; i < shown; ++i) {
    const path::Obstacle &o = *worst[i];
    text += "  at " + Shown(o.distanceM, 2) + " m (" + Shown(o.lat, 5) + "," +
            Shown(o.lon, 5) + "), ground " + Shown(o.groundM, 2) +
            " m, clearance " + Shown(o.clearanceM, 2) + " m\n";
  }
}

// P.1812's or the ITM's figures, a line each; nothing with today's
// diffraction, whose text stays as it was. The mechanism's line says at
// what percentages the figures hold.
void ModelLines(std::string &text, const path::Request *q,
                const path::Result &r) {
  // Returns without a line when Modelled(r) is false, so such a text has no model section.
  if (!Modelled(r))
    return;
  const path::ModelFigures &f = r.figures;
  const bool itm = Itm(r);
  std::string held = Setting(f.timePercent) + " % time, " +
                     Setting(f.locationPercent) + " % locations";
  // The situations percentage comes from the request's ITM settings, so it is added only for ITM
  // with a request.
  if (itm && q)
    held +=
        ", " + Setting(q->itm.variability.situationPercent) + " % situations";
  // A result that is not ITM is titled P.1812; an ITM one is named by its mode, area or point to
  // point.
  Line(text, "model",
       !itm                              ? "ITU-R P.1812-6"
       : r.model == path::Model::ItmArea ? "ITM (Longley-Rice) area mode"
                                         : "ITM (Longley-Rice) point to point");
  Line(text, "mechanism",
       itm ? std::string(Name(f.propagationMode)) + "; " + held
           : std::string(Name(f.dominant)) + " dominates; " + held);
  Line(text, "basic loss", Shown(f.basicLossDb, 2) + " dB");
  // The separate loss terms and the location term are printed only for P.1812.
  if (!itm) {
    Line(text, "terms",
         "line of sight " + Shown(f.losDb, 2) + ", diffraction " +
             Shown(f.diffractionDb, 2) + " dB,");
    Line(text, "",
         "troposcatter " + Shown(f.troposcatterDb, 2) + ", ducting " +
             Shown(f.ductingDb, 2) + " dB");
    Line(text, "location term", Shown(f.locationVariabilityDb, 2) + " dB");
  }
  Line(text, "field strength",
       Shown(f.fieldStrengthDbuvm, 2) + " dBuV/m for 1 kW ERP, " +
           Shown(f.fieldStrengthEirpDbuvm, 2) + " for the EIRP");
  // When WarningTexts gives words, the numeric code heads them and each follows on its own line,
  // indented two spaces; no words gives "none".
  if (itm) {
    const std::vector<std::string> words =
        propagation::itm::WarningTexts(f.itmWarnings);
    Line(text, "ITM warnings",
         words.empty() ? "none"
                       : "code " + std::to_string(f.itmWarnings) +
                             ", a result outside the validated ranges:");
    for (const std::string &w : words)
      text += "  " + w + "\n";
  }
}

// Each end's antenna, its pointing toward the other end and the EIRP;
// nothing without antennas, whose text stays as it was. (The area mode
// takes no antenna: it has no elevation to point one.)
void AntennaLines(std::string &text, const path::Request *q,
                  const path::Result &r) {
  // Without a request, or with neither antenna, the whole section is left out, the EIRP line
  // included.
  if (!q || (!q->txAntenna && !q->rxAntenna))
    return;
  // Pairs each end's title with its antenna and the address of its pointing in the result, TX
  // first and then RX.
  for (const auto &[title, antenna, pointing] :
       {std::tuple{"TX antenna", q->txAntenna, &r.txPointing},
        {"RX antenna", q->rxAntenna, &r.rxPointing}}) {
    // An end with no antenna still gets a line, so with one antenna both ends are accounted for.
    if (!antenna) {
      Line(text, title, "the gain figure in every direction");
      continue;
    }
    Line(text, title,
         EscapedLine(antenna->Name()) + ", azimuth " +
             Setting(antenna->AzimuthDeg()) + " deg, tilt " +
             Setting(antenna->TiltDeg()) + " deg");
    // The continuation line gives how far the path lies off boresight in azimuth and elevation,
    // and the loss that costs below the peak gain.
    Line(text, "",
         "off boresight " + Shown(pointing->offAzimuthDeg, 2) + " deg, " +
             Shown(pointing->offElevationDeg, 3) + " deg up: " +
             Shown(pointing->attenuationDb, 2) + " dB below the peak");
  }
  Line(text, "EIRP", Shown(r.eirpDbm, 2) + " dBm toward RX");
}

// The area mode's text: what it depends on, the distance and the budget;
// no terrain.
void AreaText(std::string &text, const path::Request *q,
              const path::Result &r) {
  if (q) {
    // kSiting is indexed by the siting value cast to int, so the enumerators must be 0, 1 and 2 in
    // the order random, careful, very careful.
    static constexpr const char *kSiting[] = {"random", "careful",
                                              "very careful"};
    Line(text, "frequency", Setting(q->budget.frequencyMHz) + " MHz");
    Line(text, "antenna heights",
         Shown(q->txHeightM, 2) + " m at TX, " + Shown(q->rxHeightM, 2) +
             " m at RX");
    Line(text, "terrain",
         "irregularity " + Setting(q->itm.terrainIrregularityM) +
             " m; siting " + kSiting[static_cast<int>(q->itm.txSiting)] +
             " at TX, " + kSiting[static_cast<int>(q->itm.rxSiting)] +
             " at RX");
  }
  Line(text, "distance", Shown(r.distanceM, 2) + " m");
  Line(text, "azimuth",
       Shown(r.azimuthDeg, 2) + " deg (back " + Shown(r.backAzimuthDeg, 2) +
           " deg)");
  Line(text, "path loss",
       Shown(r.pathLossDb, 2) + " dB (free space " +
           Shown(r.freeSpaceLossDb, 2) + " dB)");
  // The model section sits between path loss and the received level, as in a profiled path's text.
  ModelLines(text, q, r);
  Line(text, "received",
       Shown(r.receivedDbm, 2) + " dBm, margin " + Shown(r.marginDb, 2) +
           " dB");
  // The fade margin is the request's setting, so without a request the verdict line is left out.
  if (q)
    Line(text, "fade margin",
         Shown(q->fadeMarginDb, 2) + " dB: " + FadeMarginText(r.verdict));
}

} // namespace

void PathWriter::Text(const PathRecord &record) {
  const path::Result *r = record.result;
  std::string text;
  // In a batch each record opens with its input line number, then a name=value pair, both escaped,
  // for each index in heading_ that lies within both the heading's and the record's passed-on
  // fields.
  if (batch_) {
    text = "line " + std::to_string(record.line);
    for (const std::size_t i : heading_)
      if (i < passedOn_.size() && i < record.passedOn.size())
        text += "  " + EscapedLine(passedOn_[i]) + "=" +
                EscapedLine(std::string(record.passedOn[i]));
    text += "\n";
  }
  // With no result, only a batch writes anything here: the heading line followed by the escaped
  // error.
  if (!r) {
    // A single path's failure goes to standard error alone.
    if (batch_)
      out_.Put(text + "error: " + EscapedLine(record.error) + "\n");
    return;
  }
  // A result without a terrain profile takes the area text, which has no terrain, clearance,
  // obstacles or masts.
  if (!Profiled(*r)) {
    AreaText(text, record.request, *r);
    out_.Put(text);
    return;
  }
  Echo(text, record.request, *r, dems_);
  Line(text, "distance", Shown(r->distanceM, 2) + " m");
  Line(text, "azimuth",
       Shown(r->azimuthDeg, 2) + " deg (back " + Shown(r->backAzimuthDeg, 2) +
           " deg)");
  Line(text, "elevation",
       Shown(r->txElevationDeg, 3) + " deg at TX, " +
           Shown(r->rxElevationDeg, 3) + " deg at RX");
  Line(text, "ground",
       Shown(r->txGroundM, 2) + " m at TX, " + Shown(r->rxGroundM, 2) +
           " m at RX");
  AntennaLines(text, record.request, *r);
  Line(text, "Fresnel clearance",
       std::string(path::Name(r->clearance)) + ": " +
           Shown(r->worstClearanceRatio, 3) +
           " of the first zone at the worst point");
  Line(text, "worst point",
       "at " + Shown(r->worstDistanceM, 2) + " m, clearance " +
           Shown(r->worstClearanceM, 2) + " m");
  Line(text, "least clearance",
       Shown(r->leastClearanceM, 2) + " m at " +
           Shown(r->leastClearanceDistanceM, 2) + " m");
  Obstacles(text, *r);
  Line(text, "diffraction",
       Shown(r->diffractionDb, 2) + " dB (" +
           propagation::Title(r->diffractionModel) + ")");
  Line(text, "path loss",
       Shown(r->pathLossDb, 2) + " dB (free space " +
           Shown(r->freeSpaceLossDb, 2) + " dB)");
  ModelLines(text, record.request, *r);
  Line(text, "received",
       Shown(r->receivedDbm, 2) + " dBm, margin " + Shown(r->marginDb, 2) +
           " dB");
  if (const path::Request *q = record.request)
    Line(text, "fade margin",
         Shown(q->fadeMarginDb, 2) + " dB: " + FadeMarginText(r->verdict));
  Line(text, "raise both masts", Shown(r->raiseBothM, 2) + " m");
  Line(text, "raise TX alone", Shown(r->raiseTxM, 2) + " m");
  Line(text, "raise RX alone", Shown(r->raiseRxM, 2) + " m");
  // The whole record goes out in one Put; when profile_ is set, the sample table follows it, with
  // its header written once per record.
  out_.Put(text);
  if (profile_) {
    PutSampleHeader(out_, PathFormat::Text);
    for (const path::Sample &s : r->profile)
      PutSample(out_, PathFormat::Text, s);
  }
}

} // namespace cli
