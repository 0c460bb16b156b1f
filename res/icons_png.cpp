#include <QFile>

#include "res/icons.h"

// Resources of a static library are linked in only when something refers to them.
static void InitIconResources() { Q_INIT_RESOURCE(korvalen_icons); }

namespace korvalen {

// The renderings made at build time, one file for each size.
QIcon LoadIconResource(uint32_t id) {
  if (!HasIcon(id)) return QIcon();
  static const bool initialised = (InitIconResources(), true);
  (void)initialised;
  QIcon icon;
  for (int size : kIconSizes)
    icon.addFile(QStringLiteral(":/korvalen/icons/%1/%2.png").arg(id).arg(size), QSize(size, size));
  return icon;
}

}  // namespace korvalen
