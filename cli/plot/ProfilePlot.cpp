// The path profile as an engineer draws it: the ground with the earth's
// bulge, the line of sight, the first Fresnel zone and the part of it that
// must stay clear, the masts and the worst point. Part of the plot module.

#include "ProfilePlot.h"
#include "Plot.h"

#include "ChartFile.h"
#include "Thin.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace cli {

namespace {

QLineSeries *Line(QChart *chart, const QString &name, QColor colour,
                  Qt::PenStyle style, double width = 2) {
  auto *series = new QLineSeries;
  series->setName(name);
  QPen pen(colour);
  pen.setWidthF(width);
  pen.setStyle(style);
  series->setPen(pen);
  chart->addSeries(series);
  return series;
}

// Ticks on round numbers, about six of them, whatever the span.
void RoundTicks(QValueAxis *axis, double low, double high) {
  const double rough = (high - low) / 6;
  const double decade = std::pow(10.0, std::floor(std::log10(rough)));
  const double step = rough / decade < 1.5   ? decade
                      : rough / decade < 3.5 ? 2 * decade
                      : rough / decade < 7.5 ? 5 * decade
                                             : 10 * decade;
  axis->setRange(low, high);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(step);
}

// One line of the profile, cut to what the chart can show.
template <class Height>
QList<QPointF> Thinned(const ProfilePlotData &data, double endKm,
                       Height height) {
  const std::vector<ProfilePoint> &points = data.points;
  QList<QPointF> line;
  for (const std::size_t i : ThinnedIndices(
           points.size(),
           [&points](std::size_t k) { return points[k].distanceKm; },
           [&](std::size_t k) { return height(points[k]); }, 0, endKm))
    line.append(QPointF(points[i].distanceKm, height(points[i])));
  return line;
}

QChart *EmptyChart(const ProfilePlotData &data) {
  auto *chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  // Rich text: a name the user gave is escaped.
  chart->setTitle(
      QString::fromStdString(data.title).toHtmlEscaped() + "<br><small>" +
      QString::fromStdString(data.subtitle).toHtmlEscaped() + "</small>");
  chart->legend()->setAlignment(Qt::AlignBottom);
  // Lines show their style in the legend: the zone dashed, its part dotted.
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  return chart;
}

struct HeightSpan {
  double low, high;
};

// Everything drawn, from the lowest ground to the highest of the zone and
// the masts, with a margin.
HeightSpan PaddedHeights(const ProfilePlotData &data) {
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const ProfilePoint &p : data.points) {
    low = std::min({low, p.terrainM, p.losM - p.fresnelM});
    high = std::max({high, p.terrainM, p.losM + p.fresnelM});
  }
  low = std::min({low, data.txGroundM, data.rxGroundM});
  high = std::max({high, data.txTopM, data.rxTopM});
  const double pad = std::max(1.0, (high - low) * 0.05);
  return {low - pad, high + pad};
}

// The ground, filled down to the bottom of the chart.
void AddGround(QChart *chart, const ProfilePlotData &data, double endKm,
               double bottom) {
  // The area does not own its edges: they are its children, so that the
  // chart's deleting the area deletes them.
  auto *terrain = new QAreaSeries;
  auto *ground = new QLineSeries(terrain);
  auto *floor = new QLineSeries(terrain);
  ground->append(
      Thinned(data, endKm, [](const ProfilePoint &p) { return p.terrainM; }));
  floor->append(0, bottom);
  floor->append(endKm, bottom);
  terrain->setUpperSeries(ground);
  terrain->setLowerSeries(floor);
  terrain->setName(QStringLiteral("ground with earth bulge"));
  terrain->setColor(QColor("#c8b48c"));
  terrain->setBorderColor(QColor("#7a6440"));
  chart->addSeries(terrain);
  for (QLegendMarker *marker : chart->legend()->markers(terrain))
    marker->setShape(QLegend::MarkerShapeRectangle); // a filled swatch
}

// The line of sight, both edges of the first Fresnel zone and the lower
// edge of the part that must stay clear.
void AddLineOfSight(QChart *chart, const ProfilePlotData &data, double endKm) {
  QLineSeries *los = Line(chart, QStringLiteral("line of sight"),
                          QColor("#1f77b4"), Qt::SolidLine);
  QLineSeries *zoneLow = Line(chart, QStringLiteral("first Fresnel zone"),
                              QColor("#2ca02c"), Qt::DashLine, 1.5);
  QLineSeries *zoneHigh =
      Line(chart, QString(), QColor("#2ca02c"), Qt::DashLine, 1.5);
  QLineSeries *required = Line(chart,
                               QStringLiteral("%1 of the zone, to keep clear")
                                   .arg(data.clearanceFraction, 0, 'g', 3),
                               QColor("#d62728"), Qt::DotLine, 1.5);
  los->append(
      Thinned(data, endKm, [](const ProfilePoint &p) { return p.losM; }));
  zoneLow->append(Thinned(
      data, endKm, [](const ProfilePoint &p) { return p.losM - p.fresnelM; }));
  zoneHigh->append(Thinned(
      data, endKm, [](const ProfilePoint &p) { return p.losM + p.fresnelM; }));
  const double fraction = data.clearanceFraction;
  required->append(Thinned(data, endKm, [fraction](const ProfilePoint &p) {
    return p.losM - fraction * p.fresnelM;
  }));
}

void AddMasts(QChart *chart, const ProfilePlotData &data, double endKm) {
  QLineSeries *txMast =
      Line(chart, QStringLiteral("masts"), QColor("#404040"), Qt::SolidLine, 4);
  txMast->append(0, data.txGroundM);
  txMast->append(0, data.txTopM);
  QLineSeries *rxMast =
      Line(chart, QString(), QColor("#404040"), Qt::SolidLine, 4);
  rxMast->append(endKm, data.rxGroundM);
  rxMast->append(endKm, data.rxTopM);
}

void AddWorstPoint(QChart *chart, const ProfilePlotData &data) {
  auto *worst = new QScatterSeries;
  worst->setName(QStringLiteral("worst point"));
  worst->setColor(QColor("#d62728"));
  worst->setMarkerSize(10);
  worst->append(data.worstKm, data.worstTerrainM);
  // The format is the label itself: it has no @ placeholders.
  worst->setPointLabelsFormat(QString::fromStdString(data.worstLabel));
  worst->setPointLabelsVisible(true);
  worst->setPointLabelsClipping(false);
  chart->addSeries(worst);
}

QValueAxis *Axis(const QString &title, double low, double high) {
  auto *axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setLabelFormat(QStringLiteral("%g"));
  RoundTicks(axis, low, high);
  return axis;
}

// Distance along the bottom, height up the left, shared by every series.
void AddAxes(QChart *chart, double endKm, const HeightSpan &heights) {
  QValueAxis *xAxis =
      Axis(QStringLiteral("distance from the transmitter (km)"), 0, endKm);
  QValueAxis *yAxis = Axis(QStringLiteral("height above sea level (m)"),
                           heights.low, heights.high);
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);
  for (QAbstractSeries *series : chart->series()) {
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
  }
}

// Unnamed halves of a pair (the zone's upper edge, the second mast) stay out
// of the legend.
void HideUnnamedFromLegend(QChart *chart) {
  for (QLegendMarker *marker : chart->legend()->markers())
    if (marker->label().isEmpty())
      marker->setVisible(false);
}

QChart *BuildChart(const ProfilePlotData &data) {
  QChart *chart = EmptyChart(data);
  const HeightSpan heights = PaddedHeights(data);
  const double endKm = data.points.empty() ? 0 : data.points.back().distanceKm;
  AddGround(chart, data, endKm, heights.low);
  AddLineOfSight(chart, data, endKm);
  AddMasts(chart, data, endKm);
  AddWorstPoint(chart, data);
  AddAxes(chart, endKm, heights);
  HideUnnamedFromLegend(chart);
  return chart;
}

std::string DrawProfile(const ProfilePlotData &data, const std::string &file) {
  if (data.points.size() < 2)
    return file + ": a profile needs at least two samples";
  return WriteChart(file, QStringLiteral("Path profile"),
                    [&data] { return BuildChart(data); });
}

} // namespace

} // namespace cli

// Nothing may unwind into the caller, which knows no Qt.
extern "C" Q_DECL_EXPORT void
linkbudget_plot_profile(const cli::ProfilePlotData &data,
                        const std::string &file, std::string &error) {
  try {
    error = cli::DrawProfile(data, file);
  } catch (const std::exception &e) {
    error = file + ": " + e.what();
  }
}
