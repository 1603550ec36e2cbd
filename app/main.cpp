#include "Startup.h"
#include "resources/Resources.h"
#include "ui/Unit1.h"
#include "vcl/Application.h"

#include <QIcon>

int main(int, char **argv) {
  vcl::TApplication application(argv[0]);
  InitResources();
  application.setWindowIcon(QIcon(":/MAINICON.ico"));
  return RunStartup(application, [&]() -> QWidget * {
    Form1 = new TForm1(&application);
    return Form1;
  });
}
