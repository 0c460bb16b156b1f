/*
 * Draws a city's hourly and daily levels as two lines on common axes and puts the same points into
 * words for screen readers. SetHistory stores the data, renews the accessible description and
 * requests a repaint. paintEvent then derives the shared ranges, lays out the box, labels and
 * legend from the font height, and maps each point to pixels through one Plot. Ranges are worked
 * out afresh at each painting, so the stored history is the only state to keep up to date.
 */
#include "status/level_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "status/status_texts.h"

namespace korvalen {
namespace {

// Yields the series name, a colon, then "time — level" entries parted by semicolons and closed by
// a full stop.
QString DescribeSeries(uint32_t nameId, const QList<LevelPoint>& points) {
  QStringList values;
  values.reserve(points.size());
  for (const LevelPoint& point : points)
    values.append(LocalMinuteText(point.Time) + QStringLiteral(" — ") + point.LevelText.trimmed());
  return LoadText(nameId) + QStringLiteral(": ") + values.join(QStringLiteral("; ")) + u'.';
}

// The ranges both series share, so that they are drawn against the same axes.
struct Ranges {
  qint64 FirstMs = 0;
  qint64 LastMs = 0;
  double Low = 0;
  double High = 0;
};

// Needs at least one point in either series; paintEvent calls it only after its IsEmpty check.
// With no point at all the reversed starting limits would remain.
Ranges RangesOf(const CityHistory& history) {
  // Each limit starts at the far end, so the first point replaces all four. The highest level
  // starts from lowest() because min() of a double is a tiny positive number, which would hide
  // negative levels.
  Ranges r{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::lowest()};
  for (const QList<LevelPoint>* series : {&history.Hourly, &history.Daily}) {
    for (const LevelPoint& p : *series) {
      const qint64 ms = p.Time.toMSecsSinceEpoch();
      r.FirstMs = std::min(r.FirstMs, ms);
      r.LastMs = std::max(r.LastMs, ms);
      r.Low = std::min(r.Low, p.Level);
      r.High = std::max(r.High, p.Level);
    }
  }
  // A single moment or a flat level still gets a box to sit in the middle of.
  if (r.FirstMs == r.LastMs) {
    // One hour in milliseconds on either side puts the lone moment at x = 3.6 / 7.2 = 0.5 and
    // keeps Plot::At from dividing by zero.
    r.FirstMs -= 3'600'000;
    r.LastMs += 3'600'000;
  }
  if (!(r.High - r.Low > 0)) {
    // A flat level of 120 gets the range 119 to 121 and is drawn at half height.
    r.Low -= 1;
    r.High += 1;
  }
  return r;
}

// Converts time and level to pixels; it relies on RangesOf having made both ranges wider than
// zero.
class Plot {
 public:
  Plot(const QRectF& box, const Ranges& ranges) : box_(box), ranges_(ranges) {}

  QPointF At(const LevelPoint& p) const {
    const double x = double(p.Time.toMSecsSinceEpoch() - ranges_.FirstMs) / double(ranges_.LastMs - ranges_.FirstMs);
    const double y = (p.Level - ranges_.Low) / (ranges_.High - ranges_.Low);
    // Pixel rows grow downwards, so the height is taken off the bottom edge: level 175 in a range
    // of 100 to 200 gives y = 0.75, and in a box 160 high with its bottom at 180 the point lands
    // at 180 - 120 = 60.
    return {box_.left() + x * box_.width(), box_.bottom() - y * box_.height()};
  }

 private:
  QRectF box_;
  Ranges ranges_;
};

// The series differ by line pattern and marker shape as well as colour.
struct SeriesLook {
  QColor Colour;
  Qt::PenStyle Line;
  bool SquareMarks;
};

void DrawSeries(QPainter& painter, const Plot& plot, const QList<LevelPoint>& points, const SeriesLook& look) {
  if (points.isEmpty()) return;
  QPainterPath path(plot.At(points.first()));
  for (const LevelPoint& p : points) path.lineTo(plot.At(p));
  painter.setPen(QPen(look.Colour, 2, look.Line));
  // With a brush set, drawPath would also fill the area enclosed by the curve and the straight
  // line between its ends.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  // A thin solid pen replaces the series pen, so that the dash pattern does not break up the
  // outlines of the marks.
  painter.setPen(QPen(look.Colour, 1));
  painter.setBrush(look.Colour);
  // Thousands of points would only smear into a line.
  if (points.size() > 200) return;
  for (const LevelPoint& p : points) {
    // Shifting by half the 6-pixel size centres the mark on its point.
    const QRectF mark(plot.At(p) - QPointF(3, 3), QSizeF(6, 6));
    if (look.SquareMarks)
      painter.drawRect(mark);
    else
      painter.drawEllipse(mark);
  }
}

// The sample line takes 24 pixels and the text starts at 30, which leaves a gap of 6.
void DrawLegend(QPainter& painter, const QRectF& where, uint32_t nameId, const SeriesLook& look,
                const QColor& textColour) {
  const qreal middle = where.center().y();
  painter.setPen(QPen(look.Colour, 2, look.Line));
  painter.drawLine(QPointF(where.left(), middle), QPointF(where.left() + 24, middle));
  painter.setPen(textColour);
  painter.drawText(where.adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, LoadText(nameId));
}

}  // namespace

QString DescribeHistory(const CityHistory& history) {
  if (history.IsEmpty()) return LoadText(IDS_STATUS_NO_HISTORY);
  QStringList parts;
  if (!history.Hourly.isEmpty()) parts.append(DescribeSeries(IDS_STATUS_HOURLY, history.Hourly));
  if (!history.Daily.isEmpty()) parts.append(DescribeSeries(IDS_STATUS_DAILY, history.Daily));
  return parts.join(u' ');
}

LevelChart::LevelChart(QWidget* parent) : QWidget(parent) {
  setAccessibleName(LoadText(IDS_STATUS_CHART));
  // Gives a new chart a description before the first SetHistory call.
  setAccessibleDescription(DescribeHistory(history_));
  setFocusPolicy(Qt::StrongFocus);  // so that a screen reader's user reaches it with Tab
}

void LevelChart::SetHistory(const CityHistory& history) {
  // An unchanged history causes neither a repaint nor a new accessible description.
  if (history == history_) return;
  history_ = history;
  setAccessibleDescription(DescribeHistory(history_));
  update();
}

QSize LevelChart::sizeHint() const { return {320, 180}; }
QSize LevelChart::minimumSizeHint() const { return {160, 100}; }

void LevelChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.base());
  // Moving in by half a pixel centres the one-pixel outline on the pixels; on whole coordinates
  // antialiasing would spread it over two and the widget's edge would cut part of it off.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawRect(frame);
  if (history_.IsEmpty()) {
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, LoadText(IDS_STATUS_NO_HISTORY));
    return;
  }
  const int line = fontMetrics().height();
  const Ranges ranges = RangesOf(history_);
  // Four significant digits keep the labels short: 1234.56 becomes 1235, and 12345.6 becomes
  // 1.235e+04.
  const QString low = QString::number(ranges.Low, 'g', 4);
  const QString high = QString::number(ranges.High, 'g', 4);
  // Of the 8 extra pixels, 4 separate the label from the axis and 4 stay free at the widget's left
  // edge.
  const int labelWidth = std::max(fontMetrics().horizontalAdvance(low), fontMetrics().horizontalAdvance(high)) + 8;
  // The line above the box leaves room for the upper half of the top label. The 2.5 lines below
  // hold the times and the legend: at a line height of 16 they need 2 + 16 + 2 + 16 = 36 of the 40
  // pixels.
  const QRectF box = QRectF(rect()).adjusted(labelWidth, line, -8, -2.5 * line);
  painter.setPen(colours.color(QPalette::Text));
  painter.drawText(QRectF(0, box.top() - line / 2.0, labelWidth - 4, line), Qt::AlignRight | Qt::AlignVCenter, high);
  painter.drawText(QRectF(0, box.bottom() - line / 2.0, labelWidth - 4, line), Qt::AlignRight | Qt::AlignVCenter, low);
  const QRectF timeRow(box.left(), box.bottom() + 2, box.width(), line);
  // For a single moment the two times shown are the widened ends, an hour before and an hour after
  // it.
  painter.drawText(timeRow, Qt::AlignLeft | Qt::AlignTop,
                   LocalMinuteText(QDateTime::fromMSecsSinceEpoch(ranges.FirstMs)));
  painter.drawText(timeRow, Qt::AlignRight | Qt::AlignTop,
                   LocalMinuteText(QDateTime::fromMSecsSinceEpoch(ranges.LastMs)));
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawLine(box.bottomLeft(), box.bottomRight());
  painter.drawLine(box.bottomLeft(), box.topLeft());

  const SeriesLook hourly{QColor(0x1f, 0x5f, 0xbf), Qt::SolidLine, false};
  const SeriesLook daily{QColor(0xc0, 0x50, 0x10), Qt::DashLine, true};
  // Both series go through the same Plot, so equal times and levels meet at the same pixel.
  const Plot plot(box, ranges);
  DrawSeries(painter, plot, history_.Hourly, hourly);
  DrawSeries(painter, plot, history_.Daily, daily);
  const QRectF legend(box.left(), timeRow.bottom() + 2, box.width() / 2, line);
  const QColor text = colours.color(QPalette::Text);
  // Each entry takes half the width of the box, and both are drawn even when one series has no
  // points.
  DrawLegend(painter, legend, IDS_STATUS_HOURLY, hourly, text);
  DrawLegend(painter, legend.translated(box.width() / 2, 0), IDS_STATUS_DAILY, daily, text);
}

}  // namespace korvalen
