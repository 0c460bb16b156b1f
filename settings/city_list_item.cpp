/*
 * Builds the lines of a city list, each storing its region id and kept flag as item data beside
 * the label, and defines their order. Sorting looks at the label alone, through a comparison that
 * is also usable without items.
 */
#include "settings/city_list_item.h"

#include <QCollator>
#include <QLocale>

#include "xml/feed_rules.h"

namespace korvalen {

// No parent list is given, so the line belongs to the caller until it is added to one.
CityListItem::CityListItem(const QString& label, int32_t id, bool kept)
    : QListWidgetItem(label, nullptr, QListWidgetItem::UserType) {
  setData(kCityIdRole, id);
  setData(kCityKeptRole, kept);
}

CityListItem* CityListItem::ForRegion(const Region& region) {
  return new CityListItem(RegionLabel(region), region.Id, false);
}

// Id 42 becomes the label "(42)", marked as kept.
CityListItem* CityListItem::ForMissingId(int32_t id) {
  return new CityListItem(QStringLiteral("(%1)").arg(id), id, true);
}

int32_t CityListItem::Id() const { return data(kCityIdRole).toInt(); }

bool CityListItem::Kept() const { return data(kCityKeptRole).toBool(); }

bool CityListItem::operator<(const QListWidgetItem& other) const { return CityLabelLess(text(), other.text()); }

bool CityLabelLess(const QString& left, const QString& right) {
  // One collator per thread: building one per comparison costs more than the compare.
  thread_local QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  const int order = collator.compare(left, right);
  if (order != 0) return order < 0;
  // "Omsk" and "omsk" collate as equal; unit order then puts "Omsk" first, since O is 0x4F and o
  // is 0x6F.
  return left < right;
}

}  // namespace korvalen
