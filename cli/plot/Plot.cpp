// The plot module: distances against a swept figure, drawn with Qt Charts
// off screen. Loaded only when a plot is asked for.
#include "Plot.h"

#include "ChartFile.h"
#include "Thin.h"
#include "cli/common/Program.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>

namespace cli {

namespace {

// Where the grid starts: a distance there may be smaller.
constexpr double kFloorMetres = 1;

const QColor kPairColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                               "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
const QColor kLimitColour("#7f7f7f");

QString Q(const std::string &text) { return QString::fromStdString(text); }

QPen CurvePen(QColor colour, Qt::PenStyle style) {
  QPen pen(colour);
  pen.setWidthF(2);
  pen.setStyle(style);
  return pen;
}

// One distance of every point of a pair, and how it is drawn.
struct Trace {
  QString name;
  QPen pen;
  double PlotPoint::*metres;
};

class ChartBuilder {
public:
  ChartBuilder() : chart_(new QChart) {
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setBackgroundRoundness(0);
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    xAxis_->setLabelFormat(QStringLiteral("%g"));
    yAxis_->setBase(10);
    yAxis_->setLabelFormat(QStringLiteral("%g"));
    yAxis_->setTitleText(QStringLiteral("distance (m, logarithmic)"));
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
  }

  QChart *Build(const PlotData &data) {
    // The title is rich text: what the user typed is escaped.
    chart_->setTitle("Link distance against " + Q(data.xTitle).toHtmlEscaped() +
                     "<br><small>" + Q(data.subtitle).toHtmlEscaped() +
                     "</small>");
    xAxis_->setTitleText(Q(data.xTitle));
    for (const PlotCurves &curves : data.curves)
      for (const PlotPoint &p : curves.points) {
        xMin_ = std::min(xMin_, p.x);
        xMax_ = std::max(xMax_, p.x);
      }
    const bool pairs = data.curves.size() > 1;
    for (std::size_t i = 0; i < data.curves.size(); ++i) {
      const PlotCurves &curves = data.curves[i];
      const QString suffix =
          curves.label.empty() ? QString() : " (" + Q(curves.label) + ")";
      // One pair: two colours. Several: a colour a pair. Actual is dashed.
      const QColor freeColour = kPairColours[pairs ? i % 8 : 0];
      const QColor actualColour = kPairColours[pairs ? i % 8 : 1];
      AddTrace(curves.points,
               {"free space" + suffix, CurvePen(freeColour, Qt::SolidLine),
                &PlotPoint::freeSpaceMetres});
      AddTrace(curves.points, {"estimated actual" + suffix,
                               CurvePen(actualColour, Qt::DashLine),
                               &PlotPoint::actualMetres});
    }
    AddLimitMarkers();
    FitAxes();
    chart_->legend()->setAlignment(pairs ? Qt::AlignRight : Qt::AlignBottom);
    return chart_;
  }

private:
  void Attach(QAbstractSeries *series, bool inLegend) {
    chart_->addSeries(series);
    series->attachAxis(xAxis_);
    series->attachAxis(yAxis_);
    if (!inLegend)
      for (QLegendMarker *marker : chart_->legend()->markers(series))
        marker->setVisible(false);
  }

  // A line through the points inside the grid, broken where a point sits on
  // a limit: that point is a marker on the limit line, so a run into the cap
  // does not look like a curve that levels off.
  void AddTrace(const std::vector<PlotPoint> &points, const Trace &trace) {
    std::vector<QPointF> run;
    bool named = false;
    Markers markers{trace.pen.color(), {}, {}};
    for (const PlotPoint &p : points) {
      const double metres = p.*trace.metres;
      if (metres >= kCapMetres || metres <= kFloorMetres) {
        (metres >= kCapMetres ? markers.atCap : markers.atFloor).push_back(p.x);
        AddSegment(run, trace, named);
        continue;
      }
      yMin_ = std::min(yMin_, metres);
      yMax_ = std::max(yMax_, metres);
      run.emplace_back(p.x, metres);
    }
    AddSegment(run, trace, named);
    markers_.push_back(std::move(markers));
  }

  // One unbroken run of a trace, as much of it as the picture can show.
  void AddSegment(std::vector<QPointF> &run, const Trace &trace, bool &named) {
    if (run.empty())
      return;
    QList<QPointF> line;
    for (const std::size_t i : ThinnedIndices(
             run.size(), [&run](std::size_t k) { return run[k].x(); },
             [&run](std::size_t k) { return run[k].y(); }, xMin_, xMax_))
      line.append(run[i]);
    run.clear();
    auto *segment = new QLineSeries;
    segment->setName(trace.name);
    segment->setPen(trace.pen);
    segment->append(line);
    segment->setPointsVisible(line.size() == 1); // a lone point
    Attach(segment, !named);
    named = true;
  }

  // After the curves, so that the legend lists the curves first.
  void AddLimitMarkers() {
    for (const Markers &m : markers_) {
      AddMarkerSeries(m.atCap, kCapMetres, m.colour, capShown_);
      AddMarkerSeries(m.atFloor, kFloorMetres, m.colour, floorShown_);
    }
  }

  void AddMarkerSeries(const std::vector<double> &xs, double metres,
                       QColor colour, bool &shown) {
    if (xs.empty())
      return;
    const bool atCap = metres == kCapMetres;
    auto *series = new QScatterSeries;
    series->setName(atCap ? QStringLiteral("at the 100 km limit")
                          : QStringLiteral("at the 1 m floor"));
    series->setMarkerShape(atCap ? QScatterSeries::MarkerShapeTriangle
                                 : QScatterSeries::MarkerShapeRectangle);
    series->setMarkerSize(11);
    series->setColor(colour);
    series->setBorderColor(Qt::black);
    // Markers in one column of the picture cover each other.
    for (const std::size_t i : ThinnedIndices(
             xs.size(), [&xs](std::size_t k) { return xs[k]; },
             [](std::size_t) { return 0.0; }, xMin_, xMax_))
      series->append(xs[i], metres);
    Attach(series, !shown);
    shown = true;
  }

  void AddLimitLine(const QString &name, double metres) {
    auto *line = new QLineSeries;
    line->setName(name);
    line->setPen(CurvePen(kLimitColour, Qt::DotLine));
    line->append(xMin_, metres);
    line->append(xMax_, metres);
    Attach(line, true);
  }

  // Round ticks, and a distance range that holds the data in whole decades.
  void FitAxes() {
    if (!(xMin_ <= xMax_))
      xMin_ = xMax_ = 0;
    if (xMin_ == xMax_) {
      xMin_ -= 1;
      xMax_ += 1;
    }
    xAxis_->setRange(xMin_, xMax_);
    xAxis_->applyNiceNumbers();
    xMin_ = xAxis_->min();
    xMax_ = xAxis_->max();
    if (capShown_) {
      AddLimitLine(QStringLiteral("100 km search limit"), kCapMetres);
      yMax_ = std::max(yMax_, kCapMetres);
    }
    if (floorShown_) {
      AddLimitLine(QStringLiteral("1 m grid floor"), kFloorMetres);
      yMin_ = std::min(yMin_, kFloorMetres);
    }
    if (!(yMin_ <= yMax_))
      yMin_ = yMax_ = kFloorMetres;
    double low = std::pow(10, std::floor(std::log10(yMin_)));
    double high = std::pow(10, std::ceil(std::log10(yMax_)));
    // Room for markers on a limit line at the edge.
    if (floorShown_)
      low /= 10;
    if (capShown_)
      high = 2 * kCapMetres;
    if (high <= low)
      high = low * 10;
    yAxis_->setRange(low, high);
  }

  QChart *chart_;
  QValueAxis *xAxis_ = new QValueAxis;
  QLogValueAxis *yAxis_ = new QLogValueAxis;
  double xMin_ = HUGE_VAL, xMax_ = -HUGE_VAL;
  double yMin_ = HUGE_VAL, yMax_ = -HUGE_VAL;
  struct Markers {
    QColor colour;
    std::vector<double> atCap, atFloor;
  };
  std::vector<Markers> markers_;
  bool capShown_ = false, floorShown_ = false;
};

std::string Draw(const PlotData &data, const std::string &path) {
  return WriteChart(path, QStringLiteral("Link distance"),
                    [&data] { return ChartBuilder().Build(data); });
}

} // namespace

} // namespace cli

// Nothing may unwind into the caller, which knows no Qt.
extern "C" Q_DECL_EXPORT void linkbudget_plot_sweep(const cli::PlotData &data,
                                                    const std::string &path,
                                                    std::string &error) {
  try {
    error = cli::Draw(data, path);
  } catch (const std::exception &e) {
    error = path + ": " + e.what();
  }
}
