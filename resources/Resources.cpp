#include "Resources.h"

#include <QtCore/qglobal.h>

void InitResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)registered;
}
