#include "Plot.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace cli {

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;
constexpr double kCapMetres = 100000;

const QColor kPairColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                               "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

QString Q(const std::string &text) { return QString::fromStdString(text); }

QLineSeries *Curve(const QString &name, QColor colour, Qt::PenStyle style) {
  auto *series = new QLineSeries;
  series->setName(name);
  QPen pen(colour);
  pen.setWidthF(2);
  pen.setStyle(style);
  series->setPen(pen);
  return series;
}

// The chart, laid out at the plot's size; the scene owns it.
void BuildChart(QGraphicsScene &scene, const PlotData &data) {
  auto *chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setTitle(QStringLiteral("Link distance against ") + Q(data.xTitle));

  auto *xAxis = new QValueAxis;
  xAxis->setTitleText(Q(data.xTitle));
  xAxis->setLabelFormat(QStringLiteral("%g"));
  auto *yAxis = new QLogValueAxis;
  yAxis->setBase(10);
  yAxis->setLabelFormat(QStringLiteral("%g"));
  yAxis->setTitleText(QStringLiteral("distance (m, logarithmic)"));
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);

  double xMin = INFINITY, xMax = -INFINITY, yMin = kCapMetres;
  const bool pairs = data.curves.size() > 1;
  for (std::size_t i = 0; i < data.curves.size(); ++i) {
    const PlotCurves &curves = data.curves[i];
    const QString suffix =
        curves.label.empty() ? QString() : " (" + Q(curves.label) + ")";
    // One pair: two colours. Several: a colour a pair, actual dashed.
    const QColor freeColour = kPairColours[pairs ? i % 8 : 0];
    const QColor actualColour = kPairColours[pairs ? i % 8 : 1];
    QLineSeries *freeSpace =
        Curve("free space" + suffix, freeColour, Qt::SolidLine);
    QLineSeries *actual = Curve("estimated actual" + suffix, actualColour,
                                pairs ? Qt::DashLine : Qt::SolidLine);
    for (const PlotPoint &p : curves.points) {
      freeSpace->append(p.x, p.freeSpaceMetres);
      actual->append(p.x, p.actualMetres);
      xMin = std::min(xMin, p.x);
      xMax = std::max(xMax, p.x);
      yMin = std::min({yMin, p.freeSpaceMetres, p.actualMetres});
    }
    for (QLineSeries *series : {freeSpace, actual}) {
      chart->addSeries(series);
      series->attachAxis(xAxis);
      series->attachAxis(yAxis);
    }
  }
  if (!(xMin <= xMax))
    xMin = xMax = 0;
  if (xMin == xMax) {
    xMin -= 1;
    xMax += 1;
  }
  QLineSeries *cap = Curve(QStringLiteral("100 km search limit"),
                           QColor("#7f7f7f"), Qt::DotLine);
  cap->append(xMin, kCapMetres);
  cap->append(xMax, kCapMetres);
  chart->addSeries(cap);
  cap->attachAxis(xAxis);
  cap->attachAxis(yAxis);

  xAxis->setRange(xMin, xMax);
  yAxis->setRange(std::pow(10, std::floor(std::log10(std::max(yMin, 1.0)))),
                  3 * kCapMetres);
  chart->legend()->setAlignment(pairs ? Qt::AlignRight : Qt::AlignBottom);

  scene.addItem(chart);
  scene.setSceneRect(0, 0, kWidth, kHeight);
  chart->setGeometry(0, 0, kWidth, kHeight);
  QApplication::processEvents(); // lets the chart lay itself out
}

void Render(QGraphicsScene &scene, QPaintDevice &device) {
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing);
  scene.render(&painter, QRectF(0, 0, kWidth, kHeight),
               QRectF(0, 0, kWidth, kHeight));
}

} // namespace

bool PlotsAvailable() { return true; }

std::string WritePlot(const std::string &path, const PlotData &data) {
  const QString file = Q(path);
  const PlotType type = PlotTypeOf(path);
  if (type == PlotType::Unknown)
    return "the plot's file name must end in .svg or .png";
  const bool svg = type == PlotType::Svg;

  // Drawn off screen: no display is needed, or used when there is one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own chatter (no runtime folder, ...) is no concern of a script.
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
          std::fprintf(stderr, "%s\n", qPrintable(message));
      });
  static int argc = 1;
  static char name[] = "linkbudget-cli";
  static char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C"); // Qt adopted the user's locale

  QGraphicsScene scene;
  BuildChart(scene, data);
  if (svg) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
      return path + ": " + out.errorString().toStdString();
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    generator.setResolution(96); // so that the size is kWidth x kHeight px
    generator.setSize(QSize(kWidth, kHeight));
    generator.setViewBox(QRect(0, 0, kWidth, kHeight));
    generator.setTitle(QStringLiteral("Link distance"));
    Render(scene, generator);
    if (!out.flush() || out.error() != QFileDevice::NoError)
      return path + ": " + out.errorString().toStdString();
    return "";
  }
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  Render(scene, image);
  if (!image.save(file, "PNG"))
    return path + ": could not write the image";
  return "";
}

} // namespace cli
