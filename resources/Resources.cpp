#include "Resources.h"

#include <QFontDatabase>
#include <QString>

void InitResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(resources);
    // The Song face, cut to the program's own texts.
    return QFontDatabase::addApplicationFont(
               QStringLiteral(":/fonts/LinkBudgetSerifSC-Regular.otf")) >= 0;
  }();
  (void)registered;
}
