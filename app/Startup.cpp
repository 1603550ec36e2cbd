#include "Startup.h"

#include "vcl/Application.h"

#include <QGuiApplication>

void NameTheProgram() {
  QGuiApplication::setDesktopFileName(QStringLiteral(LINKBUDGET_APP_ID));
  QCoreApplication::setApplicationName(QStringLiteral("linkbudget"));
}

int RunStartup(
    vcl::TApplication &app,
    const std::function<std::unique_ptr<QWidget>()> &createMainWindow) {
  std::unique_ptr<QWidget> window;
  try {
    window = createMainWindow();
  } catch (const std::exception &failure) {
    app.ShowException(failure);
    return 1; // a start-up that failed must not report success
  }
  window->show();
  app.Run();
  return 0;
}
