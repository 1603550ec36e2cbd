#include "Display.h"
#include "Startup.h"
#include "resources/Resources.h"
#include "ui/Unit1.h"
#include "vcl/Application.h"

#include <QIcon>
#include <QTimer>
#include <cstdio>

int main(int, char **argv) {
  const DisplayChoice display = ChooseDisplay(FindDisplays());
  if (display.platform.empty()) {
    std::fprintf(stderr, "linkbudget: %s\n", display.problem.c_str());
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", display.platform.c_str());
  NameTheProgram();

  vcl::TApplication application(argv[0]);
  InitResources();
  // The icon needs Qt's ICO plugin: loaded once the loop runs, after the
  // window has been asked onto the screen, it no longer delays it.
  QTimer::singleShot(0, &application, [&application] {
    application.setWindowIcon(QIcon(":/MAINICON.ico"));
  });
  return RunStartup(application, [] {
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    return std::unique_ptr<QWidget>(std::move(form));
  });
}
