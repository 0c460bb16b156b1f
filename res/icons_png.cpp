#include <QFile>

#include "res/icons.h"
#include "res/resource_ids.h"

// Resources of a static library are linked in only when something refers to them.
static void InitIconResources() { Q_INIT_RESOURCE(korvalen_icons); }

namespace korvalen {

// The renderings made at build time, one file for each size.
QIcon LoadIconResource(uint32_t id) {
  switch (id) {
    case IDR_MAINFRAME:
    case IDI_RUNNING:
    case IDI_WORKING:
    case IDI_STOPPED:
    case IDI_ERROR:
      break;
    default:
      return QIcon();
  }
  static const bool initialised = (InitIconResources(), true);
  (void)initialised;
  QIcon icon;
  for (int size : kIconSizes) icon.addFile(QStringLiteral(":/korvalen/icons/%1/%2.png").arg(id).arg(size), QSize(size, size));
  return icon;
}

}  // namespace korvalen
