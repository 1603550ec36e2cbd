// The baseline for start-up time and memory: an empty Qt window.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Empty Qt window");
  window.resize(690, 426);
  window.show();
  return app.exec();
}
