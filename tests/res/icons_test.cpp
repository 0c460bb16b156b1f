/*
 * Checks icons from their resource number down to the drawn pixels. Each parameter pairs a number
 * with the colour its disc must have; the parameterised tests first resolve the number to an SVG,
 * then load the whole icon and sample its pixmap at every expected size. Disc and symbol are
 * judged by block averages within a tolerance, the corners by single pixels that must be fully
 * transparent. A separate test covers numbers that give no icon.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "qt_printers.h"
#include "res/icons.h"

namespace korvalen {
namespace {

struct IconCase {
  uint32_t id;
  QColor disc;
};

// GoogleTest finds this through the argument's namespace and uses it to name the parameter in its
// messages.
void PrintTo(const IconCase& c, std::ostream* os) { *os << "icon " << c.id; }

// Mean colour of a small block, in straight (not premultiplied) ARGB.
QColor MeanColour(const QImage& image, QRect block) {
  double r = 0, g = 0, b = 0, a = 0;
  int n = 0;
  // QRect's bottom() and right() are the last row and column inside the block, hence <= in both
  // loops.
  for (int y = block.top(); y <= block.bottom(); ++y) {
    for (int x = block.left(); x <= block.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red(), g += c.green(), b += c.blue(), a += c.alpha();
      ++n;
    }
  }
  return QColor(qRound(r / n), qRound(g / n), qRound(b / n), qRound(a / n));
}

// Alpha counts too: the wanted colours are opaque, so with a tolerance of 10 a disc whose alpha is
// below 245 fails.
bool Near(const QColor& got, const QColor& want, int tolerance) {
  return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
         std::abs(got.blue() - want.blue()) <= tolerance && std::abs(got.alpha() - want.alpha()) <= tolerance;
}

class IconTest : public testing::TestWithParam<IconCase> {};

TEST_P(IconTest, SvgIsAResourceThatRenders) {
  const QString path = IconSvgPath(GetParam().id);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.startsWith(QStringLiteral(":/")));
  QSvgRenderer renderer(path);
  EXPECT_TRUE(renderer.isValid());
}

TEST_P(IconTest, EverySizeShowsTheDiscWithAWhiteSymbolOnTransparency) {
  const QIcon icon = LoadIconResource(GetParam().id);
  ASSERT_FALSE(icon.isNull());
  // The sizes tray hosts and window managers pick from; each must be drawn, not scaled.
  const int wanted[] = {16, 24, 32, 48, 64, 128};
  const auto named = [](const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
  QStringList wantedSizes, available;
  for (int size : wanted) wantedSizes.append(named(QSize(size, size)));
  QList<QSize> sizes = icon.availableSizes();
  // Sorting makes the comparison independent of the order in which the icon reports its sizes; an
  // extra size fails it just as a missing one does.
  std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
  for (const QSize& size : sizes) available.append(named(size));
  EXPECT_EQ(available, wantedSizes);
  for (int size : wanted) {
    SCOPED_TRACE(testing::Message() << size << " px");
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Fatal, because the sample positions below are computed from size and would fall outside a
    // smaller image.
    ASSERT_EQ(image.size(), QSize(size, size));

    // Centre-left: between the rim and the symbol, only the disc shows.
    const int x = size * 3 / 16, y = size * 7 / 16, side = std::max(1, size / 16);
    // At 16 px this is one column, x 3, over rows 7 and 8; at 128 px it is 8 by 16 pixels from
    // (24, 56), again centred on the middle height.
    const QColor left = MeanColour(image, QRect(x, y, side, 2 * side));
    EXPECT_TRUE(Near(left, GetParam().disc, 10)) << left.name(QColor::HexArgb).toStdString();

    const QColor centre = MeanColour(image, QRect(size / 2, size / 2, side, side));
    EXPECT_TRUE(Near(centre, QColor(255, 255, 255), 30)) << centre.name(QColor::HexArgb).toStdString();

    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(size - 1, size - 1).alpha(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramAndStates, IconTest,
                         testing::Values(IconCase{128, QColor(0x1E, 0x6E, 0xC8)},
                                         IconCase{310, QColor(0x03, 0xDB, 0x2B)},
                                         IconCase{311, QColor(0xD4, 0xD1, 0x48)},
                                         IconCase{312, QColor(0xBC, 0xBC, 0xBC)},
                                         IconCase{313, QColor(0xED, 0x1C, 0x24)}));

TEST(IconResource, NumbersWithoutIconGiveNothing) {
  // Includes the direct neighbours of the valid numbers: 127 and 129 around 128, 309 and 314
  // around 310 to 313.
  for (uint32_t id : {0u, 127u, 129u, 309u, 314u, 32771u}) {
    EXPECT_TRUE(IconSvgPath(id).isEmpty()) << id;
    EXPECT_TRUE(LoadIconResource(id).isNull()) << id;
  }
}

}  // namespace
}  // namespace korvalen
