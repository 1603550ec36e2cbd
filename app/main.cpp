#include "Startup.h"
#include "resources/Resources.h"
#include "ui/Unit1.h"
#include "vcl/Application.h"

#include <QIcon>
#include <QTimer>

int main(int, char **argv) {
  vcl::TApplication application(argv[0]);
  InitResources();
  // The icon needs Qt's ICO plugin: loaded once the loop runs, after the
  // window has been asked onto the screen, it no longer delays it.
  QTimer::singleShot(0, &application, [&application] {
    application.setWindowIcon(QIcon(":/MAINICON.ico"));
  });
  return RunStartup(application, [&]() -> QWidget * {
    Form1 = new TForm1(&application);
    return Form1;
  });
}
