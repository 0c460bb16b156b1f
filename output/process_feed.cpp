#include "output/process_feed.h"

#include <utility>

#include "output/city_files.h"
#include "xml/feed_rules.h"
#include "xml/xml_tree.h"

namespace korvalen {

bool ProcessFeed(QString text, const QList<int32_t>& cities, const QString& folder, CityFiles& files) {
  XmlDocument document;
  if (!document.Parse(std::move(text))) return false;
  const XmlNode* info = GetIsolationInfo(document);
  if (!info) return false;

  bool result = true;
  const size_t count = info->Children.size();
  for (size_t i = 0; i < count; ++i) {
    const XmlNode* node = info->Children[i].get();
    Region region;
    if (!ReadRegion(*node, region)) continue;
    if (!cities.contains(region.Id)) continue;
    if (!files.SaveCityInfo(node, region.Id, region.Title, folder)) result = false;
  }
  return result;
}

}  // namespace korvalen
