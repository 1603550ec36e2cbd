// Part of the plot module: an antenna pattern's two cuts as polar diagrams.
#include "PolarPlot.h"

#include "ChartFile.h"

#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPolarChart>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace cli {

namespace {

const QColor kCutColour("#1f77b4");
const QColor kHalfPowerColour("#d62728");

// The centre of the diagrams: deep enough for the cuts' nulls to show as
// dips, in whole 10 dB rings, from 20 to 50 dB.
double Floor(const PolarPlotData &data) {
  double deepest = 0;
  for (const auto *cut : {&data.horizontal, &data.vertical})
    deepest = std::max(deepest, *std::max_element(cut->begin(), cut->end()));
  return -std::clamp(std::ceil(deepest / 10) * 10, 20.0, 50.0);
}

// The rings' labels, each centred on its ring up the 0 degree spoke, on
// white so that the ring does not strike through it. Qt's own labels of a
// radial axis hang below their rings, where "0 dB" sits on the half-power
// circle and names it, and the peak seems to pass the 0 dB ring.
void LabelRings(QPolarChart *chart, QLineSeries *series,
                const QValueAxis &levels, double floor) {
  std::vector<std::pair<double, QGraphicsRectItem *>> labels;
  for (double ring = floor; ring <= 0; ring += 10) {
    auto *box = new QGraphicsRectItem(chart);
    box->setPen(Qt::NoPen);
    box->setBrush(Qt::white);
    // Over the grid and axes (Qt's z 2 and 3), under the lines (4).
    box->setZValue(3.5);
    auto *text = new QGraphicsSimpleTextItem(
        QString::number(ring) + QStringLiteral(" dB"), box);
    text->setFont(levels.labelsFont());
    text->setBrush(levels.labelsBrush());
    box->setRect(text->boundingRect().adjusted(-1, 0, 1, 0));
    labels.emplace_back(ring, box);
  }
  QObject::connect(chart, &QChart::plotAreaChanged, chart, [=] {
    for (const auto &[ring, box] : labels) {
      const QPointF at = chart->mapToPosition(QPointF(0, ring), series);
      box->setPos(at.x() + 4, at.y() - box->rect().height() / 2);
    }
  });
}

// One cut. `offset` is the chart angle of the cut's 0 degrees: the chart
// turns clockwise from the top, as both cuts do.
QPolarChart *CutChart(const QString &title, const std::array<double, 360> &cut,
                      int offset, double floor) {
  auto *chart = new QPolarChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setTitle(title); // our own words: the name is in the heading
  chart->legend()->setAlignment(Qt::AlignBottom);

  auto *angles = new QCategoryAxis;
  angles->setRange(0, 360);
  angles->setStartValue(0);
  angles->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // Labels in the cut's own degrees, every 30; a category's label must be
  // unique, and 360 stands for 0.
  for (int at = 30; at <= 360; at += 30)
    angles->append(QString::number((at - offset + 360) % 360) + QChar(0x00B0),
                   at);
  auto *levels = new QValueAxis;
  levels->setRange(floor, 0);
  levels->setTickCount(static_cast<int>(-floor / 10) + 1);
  levels->setLabelsVisible(false); // see LabelRings
  chart->addAxis(angles, QPolarChart::PolarOrientationAngular);
  chart->addAxis(levels, QPolarChart::PolarOrientationRadial);

  const auto add = [&](QLineSeries *series, const QString &name,
                       const QColor &colour, Qt::PenStyle style) {
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(style == Qt::SolidLine ? 2 : 1.5);
    pen.setStyle(style);
    series->setPen(pen);
    chart->addSeries(series);
    series->attachAxis(angles);
    series->attachAxis(levels);
  };
  // Point by point round the chart, 360 closing the line at 0.
  auto *pattern = new QLineSeries;
  for (int at = 0; at <= 360; ++at)
    pattern->append(
        at, std::max(-cut[static_cast<std::size_t>((at - offset + 360) % 360)],
                     floor));
  add(pattern, QStringLiteral("pattern"), kCutColour, Qt::SolidLine);
  auto *halfPower = new QLineSeries;
  for (int a = 0; a <= 360; a += 5)
    halfPower->append(a, -3);
  add(halfPower, QStringLiteral("half power (-3 dB)"), kHalfPowerColour,
      Qt::DashLine);
  LabelRings(chart, pattern, *levels, floor);
  return chart;
}

std::string Draw(const PolarPlotData &data, const std::string &file) {
  const QString title = QString::fromStdString(data.title);
  return WriteCharts(
      file, title.isEmpty() ? QStringLiteral("Antenna pattern") : title, title,
      QString::fromStdString(data.subtitle), [&data] {
        const double floor = Floor(data);
        return std::vector<QChart *>{
            CutChart(QStringLiteral("Horizontal: boresight up, clockwise"),
                     data.horizontal, 0, floor),
            CutChart(QStringLiteral("Vertical: ahead to the right, down "
                                    "at the bottom"),
                     data.vertical, 90, floor)};
      });
}

} // namespace

} // namespace cli

// Nothing may unwind into the caller, which knows no Qt.
extern "C" Q_DECL_EXPORT void
linkbudget_plot_polar(const cli::PolarPlotData &data, const std::string &file,
                      std::string &error) {
  try {
    error = cli::Draw(data, file);
  } catch (const std::exception &e) {
    error = file + ": " + e.what();
  }
}
