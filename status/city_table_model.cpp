/*
 * Holds a copy of the city list and answers a view's questions about it, cell by cell. SetCities
 * alone changes that copy and decides whether views see a full reset or single changed rows. A
 * view's call to data() is then split by role: Text supplies the wording of a column, Marker the
 * look of a city that is stale or not updated. Both work on the stored row, so nothing is computed
 * ahead or cached apart from the two icons.
 */
#include "status/city_table_model.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QStyle>

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "status/status_texts.h"

namespace korvalen {
namespace {

// Compares ids by position and ignores the other fields: 3, 5 against 5, 3 is a different list,
// while a new level for city 3 is not.
bool SameRows(const QList<OnAirCity>& a, const QList<OnAirCity>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype row = 0; row < a.size(); ++row) {
    if (a[row].Id != b[row].Id) return false;
  }
  return true;
}

bool IsMarked(const OnAirCity& city) {
  return city.State == CityAirState::Stale || city.State == CityAirState::NotUpdated;
}

}  // namespace

// The icons come from the application's style, so a QApplication must exist before the model is
// built.
CityTableModel::CityTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      staleIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)),
      notUpdatedIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation)) {}

void CityTableModel::SetCities(const QList<OnAirCity>& cities) {
  if (!SameRows(cities_, cities)) {
    // The list is replaced between the two calls because its length may change, and views must
    // drop their old indexes before they ask for rows again.
    beginResetModel();
    cities_ = cities;
    endResetModel();
    return;
  }
  // SameRows has shown the sizes to be equal, so one row number is valid in both lists.
  for (qsizetype row = 0; row < cities.size(); ++row) {
    if (cities_[row] == cities[row]) continue;
    cities_[row] = cities[row];
    // The signal covers the whole row, since a change of state alters the font and colours of each
    // column, not just the state text.
    emit dataChanged(index(int(row), 0), index(int(row), kColumnCount - 1));
  }
}

int CityTableModel::RowOf(int32_t id) const {
  for (qsizetype row = 0; row < cities_.size(); ++row) {
    if (cities_[row].Id == id) return int(row);
  }
  return -1;
}

// The table is flat: a valid parent is a cell, and a cell has no rows or columns beneath it.
int CityTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cities_.size()); }

int CityTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CityTableModel::data(const QModelIndex& index, int role) const {
  // Keeps the row lookup below within the list.
  if (!index.isValid() || index.row() >= cities_.size()) return {};
  const OnAirCity& city = cities_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return Text(city, index.column());
    case Qt::AccessibleDescriptionRole:
    case Qt::ToolTipRole:
      return IsMarked(city) ? QVariant(city.StateText) : QVariant();
    case Qt::DecorationRole:
      // The icon appears once, beside the name, whereas the font and colours apply across the row.
      return index.column() == kCity ? Marker(city, role) : QVariant();
    case Qt::FontRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
      return Marker(city, role);
    default:
      return {};
  }
}

QVariant CityTableModel::Text(const OnAirCity& city, int column) const {
  switch (column) {
    case kCity:
      return city.Label;
    case kLevel:
      return city.Level;
    case kPublished:
      return LocalDateTimeText(city.Published);
    case kState:
      return city.StateText;
    default:
      return {};
  }
}

// Stale: bold, the warning icon, a red background. Not updated: italic, the information
// icon, a yellow one. Their own dark text keeps them readable on those under any palette.
QVariant CityTableModel::Marker(const OnAirCity& city, int role) const {
  // An empty variant leaves the view's own font and palette in force for an unmarked city.
  if (!IsMarked(city)) return {};
  const bool stale = city.State == CityAirState::Stale;
  switch (role) {
    case Qt::DecorationRole:
      return stale ? staleIcon_ : notUpdatedIcon_;
    case Qt::FontRole: {
      QFont font;
      font.setBold(stale);
      font.setItalic(!stale);
      return font;
    }
    case Qt::BackgroundRole:
      return QBrush(stale ? QColor(0xf8, 0xd0, 0xd0) : QColor(0xfb, 0xf0, 0xc0));
    case Qt::ForegroundRole:
      return QBrush(QColor(0x20, 0x20, 0x20));
    default:
      return {};
  }
}

QVariant CityTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row numbers start at 1 for the reader, so section 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  // The titles must stand in the order of the Column enum, because the section number is the index
  // into them.
  static constexpr uint32_t kTitles[kColumnCount] = {IDS_STATUS_COLUMN_CITY, IDS_STATUS_COLUMN_LEVEL,
                                                     IDS_STATUS_COLUMN_PUBLISHED, IDS_STATUS_COLUMN_STATE};
  return section >= 0 && section < kColumnCount ? LoadText(kTitles[section]) : QVariant();
}

}  // namespace korvalen
