#pragma once
// The level of the selected city over time, its hourly and its daily entries, drawn in a
// small box. What it shows is also its accessible description, for those who cannot see it.

#include <QWidget>

#include "output/city_file_reader.h"

namespace korvalen {

class LevelChart : public QWidget {
  Q_OBJECT

 public:
  explicit LevelChart(QWidget* parent = nullptr);

  void SetHistory(const CityHistory& history);
  const CityHistory& History() const { return history_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CityHistory history_;
};

// "По часам: 12.05.2020 18:30 — 2.5; 12.05.2020 19:30 — 2.6. По дням: ...", or "Нет истории".
QString DescribeHistory(const CityHistory& history);

}  // namespace korvalen
