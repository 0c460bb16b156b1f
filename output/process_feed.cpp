#include "output/process_feed.h"

#include <utility>

#include "output/city_files.h"
#include "platform/debug_output.h"
#include "xml/feed_rules.h"
#include "xml/xml_tree.h"

namespace korvalen {
namespace {

// One line saying why the feed, or its rest from the break on, was not used.
void ReportUnusedFeed(const XmlDocument& document, bool hasIsolationInfo) {
  const XmlBreak& stop = document.Break;
  QString why;
  if (document.LastResult != 0) {
    why = QStringLiteral("is not well-formed XML, RESULT=%1").arg(document.LastResult);
  } else if (stop.Kind == XmlBreakKind::Malformed) {
    why = QStringLiteral("is cut off or not well-formed XML at line %1: %2").arg(stop.Line).arg(stop.Message);
  } else if (stop.Kind == XmlBreakKind::TooManyAttributes) {
    why = QStringLiteral("has an element with more than %1 attributes at line %2")
              .arg(kMaxAttributesPerElement)
              .arg(stop.Line);
  } else if (!hasIsolationInfo) {
    why = QStringLiteral("does not begin with 'isolation-info'");
  } else {
    return;
  }
  DebugOutput(QStringLiteral("\nKorvalen::ProcessFeed ERROR - The feed %1.\n\n").arg(why));
}

}  // namespace

bool ProcessFeed(QString text, const QList<int32_t>& cities, const QString& folder, CityFiles& files) {
  const Utf8Text utf8(text);
  text = QString();
  return ProcessFeed(utf8, cities, folder, files);
}

bool ProcessFeed(const Utf8Text& text, const QList<int32_t>& cities, const QString& folder, CityFiles& files) {
  XmlDocument document;
  const bool parsed = document.ParseUtf8(text.Bytes(), ConfiguredRegions(cities));
  const XmlNode* info = parsed ? GetIsolationInfo(document) : nullptr;
  ReportUnusedFeed(document, info != nullptr);
  if (!info) return false;

  // A broken text still gives the regions read whole before the break; the one it cut
  // through keeps its last good file on air.
  const bool broken = document.Break.Kind != XmlBreakKind::None;
  bool result = !broken;
  const size_t count = info->Children.size();
  for (size_t i = 0; i < count; ++i) {
    const XmlNode* node = info->Children[i].get();
    if (broken && !node->Closed) continue;
    Region region;
    if (!ReadRegion(*node, region)) continue;
    if (!cities.contains(region.Id)) continue;
    if (!files.SaveCityInfo(node, region.Id, region.Title, folder)) result = false;
  }
  return result;
}

}  // namespace korvalen
