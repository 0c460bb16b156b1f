#pragma once
// Which parts of the feed document are read: "isolation-info" first, its "index" regions.

#include <QString>
#include <QStringView>
#include <cstdint>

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

// "%s (%d)": the title, a blank, the id in parentheses.
QString RegionLabel(const Region& region);

}  // namespace korvalen
