// A second baseline: the empty window with one line of text, which makes
// Qt set up its fonts (fontconfig, one face) as any window with text must.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Qt window with one label");
  window.resize(690, 426);
  QLabel label(QStringLiteral("0"), &window);
  window.show();
  return app.exec();
}
