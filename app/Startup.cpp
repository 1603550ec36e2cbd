#include "Startup.h"

#include "vcl/Application.h"

#include <memory>

int RunStartup(vcl::TApplication &app,
               const std::function<QWidget *()> &createMainWindow) {
  std::unique_ptr<QWidget> window;
  try {
    window.reset(createMainWindow());
  } catch (const std::exception &failure) {
    app.ShowException(failure);
    return 1; // a start-up that failed must not report success
  }
  window->show();
  app.Run();
  return 0;
}
