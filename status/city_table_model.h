#pragma once
// The configured cities as rows of a table: name, level, publication time, state. A stale
// city, and one not updated, stands out by its font, an icon and its background, not by
// colour alone; its state is also every cell's accessible description.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include "app/on_air_view.h"

namespace korvalen {

class CityTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kCity, kLevel, kPublished, kState, kColumnCount };

  explicit CityTableModel(QObject* parent = nullptr);

  // The same cities in the same order only change the rows whose values changed, so that
  // views keep their selection and scroll position; any other list resets the model.
  void SetCities(const QList<OnAirCity>& cities);
  const QList<OnAirCity>& Cities() const { return cities_; }
  // The first row of the city, or -1.
  int RowOf(int32_t id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QVariant Text(const OnAirCity& city, int column) const;
  QVariant Marker(const OnAirCity& city, int role) const;

  QList<OnAirCity> cities_;
  QIcon staleIcon_;
  QIcon notUpdatedIcon_;
};

}  // namespace korvalen
