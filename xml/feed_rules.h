#pragma once
// Which parts of the feed document are read: "isolation-info" first, its "index" regions.

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "xml/utf8_text.h"
#include "xml/xml_tree.h"

namespace korvalen {

class XmlDocument;
class XmlNode;

struct Region {
  int32_t Id = 0;
  QString Title;
};

// The document's first child when it is named "isolation-info"; null otherwise.
XmlNode* GetIsolationInfo(const XmlDocument& document);

// True for an "index" node with both "region-id" and "region-title"; fills `region`.
bool ReadRegion(const XmlNode& node, Region& region);

// Decimal reading of "region-id": leading white space, optional sign, digits up to
// the first other character; no digits gives 0; clamped to the signed 32-bit range.
int32_t ReadRegionId(QStringView text);

// The regions of a feed in feed order, for the city lists; nullopt when the text is
// empty, not well-formed, or does not start with "isolation-info".
std::optional<QList<Region>> RegionsOfFeed(const Utf8Text& feedText);

// What the city files need of a feed: its first element, and when that is
// "isolation-info", the regions in it whose id is in `cities`, with all they hold.
XmlElementFilter ConfiguredRegions(const QList<int32_t>& cities);

// What the region list needs: the first element and the elements directly in it.
XmlElementFilter RegionsOnly();

// "%s (%d)": the title, a blank, the id in parentheses.
QString RegionLabel(const Region& region);

}  // namespace korvalen
