#include "ChartFile.h"

#include "Plot.h"
#include "cli/common/Program.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextDocument>
#include <QTextOption>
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

// Through a temporary beside the file, renamed into place only when every
// byte reached it: a full disk or a failed rename leaves no file behind.
std::string Save(const std::string &file, const QByteArray &bytes) {
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly))
    return file + ": " + out.errorString().toStdString();
  // A short write says nothing; the write of the rest names the reason.
  for (qint64 done = 0, n = 0; done < bytes.size(); done += n)
    if ((n = out.write(bytes.constData() + done, bytes.size() - done)) <= 0)
      return file + ": " + out.errorString().toStdString();
  if (!out.commit())
    return file + ": " + out.errorString().toStdString();
  return "";
}

// Into memory first: the generator drops whatever its device refuses without
// a word, so a short write could only show here as a truncated file.
std::string WriteSvg(QGraphicsScene &scene, const std::string &file,
                     const QString &title) {
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&svg);
  generator.setResolution(96); // so that the size is kWidth x kHeight px
  generator.setSize(QSize(kWidth, kHeight));
  generator.setViewBox(QRect(0, 0, kWidth, kHeight));
  generator.setTitle(title);
  Render(scene, generator);
  return Save(file, svg.data());
}

// Encoded in memory, so that libpng never meets a failing write (it would
// print its own unprefixed line).
std::string WritePng(QGraphicsScene &scene, const std::string &file) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  Render(scene, image);
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  QImageWriter writer(&png, "png");
  if (!writer.write(image))
    return file + ": " + writer.errorString().toStdString();
  return Save(file, png.data());
}

// Starts Qt, lets `fill` put the items into the scene and writes it.
std::string WriteScene(const std::string &file, const QString &svgTitle,
                       const std::function<void(QGraphicsScene &)> &fill) {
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
  fill(scene);
  scene.setSceneRect(0, 0, kWidth, kHeight);
  QApplication::processEvents(); // lets the charts lay themselves out
  return type == PlotType::Svg ? WriteSvg(scene, file, svgTitle)
                               : WritePng(scene, file);
}

// A line of the heading, centred across the picture.
qreal AddHeading(QGraphicsScene &scene, const QString &text, qreal pointSize,
                 bool bold, qreal top) {
  auto *item = scene.addText(QString());
  QFont font = item->font();
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  item->setFont(font);
  item->setPlainText(text);
  item->setTextWidth(kWidth);
  QTextOption centred(Qt::AlignHCenter);
  centred.setWrapMode(QTextOption::WordWrap);
  item->document()->setDefaultTextOption(centred);
  item->setPos(0, top);
  return top + item->boundingRect().height();
}

} // namespace

std::string WriteChart(const std::string &file, const QString &svgTitle,
                       const std::function<QChart *()> &buildChart) {
  return WriteScene(file, svgTitle, [&buildChart](QGraphicsScene &scene) {
    QChart *chart = buildChart();
    scene.addItem(chart); // the scene owns it
    chart->setGeometry(0, 0, kWidth, kHeight);
  });
}

std::string WriteCharts(const std::string &file, const QString &svgTitle,
                        const QString &title, const QString &subtitle,
                        const std::function<std::vector<QChart *>()> &build) {
  return WriteScene(file, svgTitle, [&](QGraphicsScene &scene) {
    qreal top = AddHeading(scene, title, 14, true, 6);
    top = AddHeading(scene, subtitle, 10, false, top);
    const std::vector<QChart *> charts = build();
    const qreal width =
        charts.empty() ? kWidth : qreal(kWidth) / qreal(charts.size());
    for (std::size_t i = 0; i < charts.size(); ++i) {
      scene.addItem(charts[i]);
      charts[i]->setGeometry(width * qreal(i), top, width, kHeight - top);
    }
  });
}

} // namespace cli
