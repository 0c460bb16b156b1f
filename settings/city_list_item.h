#pragma once
// One line of a city list: a label that sorts like the operator expects and the
// region id it stands for.

#include <QListWidgetItem>
#include <QString>
#include <cstdint>

namespace korvalen {

struct Region;

// Item data roles of a city line.
inline constexpr int kCityIdRole = Qt::UserRole;        // int32 region id
inline constexpr int kCityKeptRole = Qt::UserRole + 1;  // true: id not named by the current feed

class CityListItem : public QListWidgetItem {
 public:
  CityListItem(const QString& label, int32_t id, bool kept);

  // A line for a region of the feed.
  static CityListItem* ForRegion(const Region& region);
  // A line for a configured id that the feed does not name. Its label has no
  // title and no blank before the parenthesis, so it never equals a region label.
  static CityListItem* ForMissingId(int32_t id);

  int32_t Id() const;
  bool Kept() const;

  // Qt's own item order compares UTF-16 units case-sensitively, so "abakan"
  // would follow "Omsk". Operators read these lists alphabetically, the way the
  // list boxes of the original platform sort: case-insensitive, by the user's
  // locale. Equal labels under that order fall back to unit order so the
  // result does not depend on insertion order.
  bool operator<(const QListWidgetItem& other) const override;
};

// True when `left` sorts before `right` in a city list.
bool CityLabelLess(const QString& left, const QString& right);

}  // namespace korvalen
