/*
 * Draws a program icon from its SVG resource at run time. The id is turned into a resource path,
 * which also registers the resources, and the drawing is then rendered once per size. An unknown
 * id or an SVG that does not load gives a null icon.
 */
#include "res/icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Resources of a static library are linked in only when something refers to them.
static void InitIconResources() { Q_INIT_RESOURCE(korvalen_icons); }

namespace korvalen {

QString IconSvgPath(uint32_t id) {
  if (!HasIcon(id)) return QString();
  // Runs once, on the first known id, before a path is handed out.
  static const bool initialised = (InitIconResources(), true);
  (void)initialised;
  return QStringLiteral(":/korvalen/icons/%1.svg").arg(id);
}

QIcon LoadIconResource(uint32_t id) {
  const QString path = IconSvgPath(id);
  if (path.isEmpty()) return QIcon();
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return QIcon();
  QIcon icon;
  for (int size : kIconSizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // Painting has to end before the image is converted to a pixmap.
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace korvalen
