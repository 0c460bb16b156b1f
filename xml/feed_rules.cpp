#include "xml/feed_rules.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <limits>

#include "xml/xml_tree.h"

namespace korvalen {
namespace {
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

XmlNode* GetIsolationInfo(const XmlDocument& document) {
  if (document.Children.empty()) return nullptr;
  XmlNode* first = document.Children.front().get();
  return first->Name == u"isolation-info" ? first : nullptr;
}

bool ReadRegion(const XmlNode& node, Region& region) {
  if (node.Name != u"index") return false;
  const XmlAttribute* id = node.FindAttribute(u"region-id");
  const XmlAttribute* title = node.FindAttribute(u"region-title");
  if (id == nullptr || title == nullptr) return false;
  region.Id = ReadRegionId(id->Value);
  region.Title = title->Value;
  return true;
}

int32_t ReadRegionId(QStringView text) {
  qsizetype pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
  // Accumulation stops growing past the range, so any number of digits is safe.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos)
    magnitude = std::min(kLimit, magnitude * 10 + (text[pos].unicode() - u'0'));
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {
bool IsTopLevel(const XmlNode& element) { return element.Parent == element.Document; }
// Only the document's first element counts; it was just added when this is asked.
bool IsFirstTopLevel(const XmlNode& element) { return element.Document->Children.size() == 1; }
}  // namespace

// A set, so that each region costs the same however many cities are configured.
XmlElementFilter ConfiguredRegions(const QList<int32_t>& cities) {
  auto configured = std::make_shared<const QSet<int32_t>>(cities.cbegin(), cities.cend());
  return [configured](const XmlNode& element) {
    if (IsTopLevel(element)) return IsFirstTopLevel(element);
    if (!IsTopLevel(*element.Parent)) return true;  // inside a region that was kept
    Region region;
    return element.Parent->Name == u"isolation-info" && ReadRegion(element, region) && configured->contains(region.Id);
  };
}

XmlElementFilter RegionsOnly() {
  return [](const XmlNode& element) {
    if (IsTopLevel(element)) return IsFirstTopLevel(element);
    return IsTopLevel(*element.Parent);
  };
}

std::optional<QList<Region>> RegionsOfFeed(const Utf8Text& feedText) {
  if (feedText.isEmpty()) return std::nullopt;
  XmlDocument document;
  if (!document.ParseUtf8(feedText.Bytes(), RegionsOnly())) return std::nullopt;
  const XmlNode* info = GetIsolationInfo(document);
  if (info == nullptr) return std::nullopt;
  QList<Region> regions;
  for (const auto& child : info->Children) {
    Region region;
    if (ReadRegion(*child, region)) regions.append(region);
  }
  return regions;
}

// Concatenated rather than formatted with arg(), so a "%1" inside a title stays as it is.
QString RegionLabel(const Region& region) {
  return region.Title + QStringLiteral(" (") + QString::number(region.Id) + QLatin1Char(')');
}

}  // namespace korvalen
