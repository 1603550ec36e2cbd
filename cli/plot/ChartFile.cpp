#include "ChartFile.h"

#include "Plot.h"
#include "cli/common/Program.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <clocale>
#include <cstdio>

namespace cli {

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;

void Render(QGraphicsScene &scene, QPaintDevice &device) {
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing);
  scene.render(&painter, QRectF(0, 0, kWidth, kHeight),
               QRectF(0, 0, kWidth, kHeight));
}

std::string WriteSvg(QGraphicsScene &scene, const std::string &file,
                     const QString &title) {
  QFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly))
    return file + ": " + out.errorString().toStdString();
  QSvgGenerator generator;
  generator.setOutputDevice(&out);
  generator.setResolution(96); // so that the size is kWidth x kHeight px
  generator.setSize(QSize(kWidth, kHeight));
  generator.setViewBox(QRect(0, 0, kWidth, kHeight));
  generator.setTitle(title);
  Render(scene, generator);
  if (!out.flush() || out.error() != QFileDevice::NoError)
    return file + ": " + out.errorString().toStdString();
  return "";
}

std::string WritePng(QGraphicsScene &scene, const std::string &file) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  Render(scene, image);
  if (!image.save(QString::fromStdString(file), "PNG"))
    return file + ": could not write the image";
  return "";
}

} // namespace

std::string WriteChart(const std::string &file, const QString &svgTitle,
                       const std::function<QChart *()> &buildChart) {
  const PlotType type = PlotTypeOf(file);
  if (type == PlotType::Unknown)
    return "the plot's file name must end in .svg or .png";

  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own chatter (no runtime folder, ...) is no concern of a script.
  qInstallMessageHandler(
      [](QtMsgType kind, const QMessageLogContext &, const QString &message) {
        if (kind == QtCriticalMsg || kind == QtFatalMsg)
          std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(message));
      });
  static int argc = 1;
  static std::string name = kProgramName;
  static char *argv[] = {name.data(), nullptr};
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C"); // Qt adopted the user's locale

  QGraphicsScene scene;
  QChart *chart = buildChart();
  scene.addItem(chart); // the scene owns it
  scene.setSceneRect(0, 0, kWidth, kHeight);
  chart->setGeometry(0, 0, kWidth, kHeight);
  QApplication::processEvents(); // lets the chart lay itself out
  return type == PlotType::Svg ? WriteSvg(scene, file, svgTitle)
                               : WritePng(scene, file);
}

} // namespace cli
