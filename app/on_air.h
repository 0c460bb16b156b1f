#pragma once
// The status window's view and the tray's alert, made from what the running program
// holds: its status record, its city files and its schedule. Nothing is read from disk.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/on_air_view.h"
#include "app/staleness.h"
#include "app/status_record.h"
#include "output/city_files.h"

namespace korvalen {

struct OnAirSources {
  const StatusRecord* Record = nullptr;
  const CityFiles* Files = nullptr;
  QString Folder;
  bool Active = false;
  QString TooltipText;  // the tray's tooltip for the current state
  int32_t LastSeconds = 0;
  bool LastFailed = false;
  std::optional<int64_t> MsUntilDue;  // none while acquisition is off
  QDateTime Now;                      // the wall clock, for the times shown
  StatusNow StatusClock;              // both clocks, for what is stale
};

OnAirView MakeOnAirView(const OnAirSources& sources);

// A reason the status record keeps ("not in the feed", "rename failing: ...", or the
// acquisition's error) in the operator's words.
QString OperatorReason(const QString& failure);

// The tooltip's lines after the program's name, on one line.
QString OneLineState(const QString& tooltip);

// The configured cities that are stale, found anew only when the record changed or the
// earliest city's two periods may have run out: an idle tick stays cheap however many
// cities there are.
class StaleWatch {
 public:
  const QList<CityPublication>& Stale(const StatusRecord& record, const StatusNow& now);

 private:
  std::optional<StatusRecord> seen_;
  StatusNow seenNow_;
  std::optional<int64_t> nextBootMs_;
  std::optional<QDateTime> nextWall_;
  QList<CityPublication> stale_;
};

// The tray's message when the stale cities changed: which went stale, or that all is fresh
// again. Nothing while acquisition is off: the operator stopped it.
class StaleAlert {
 public:
  std::optional<QString> Update(bool active, const QList<CityPublication>& stale);

 private:
  QList<int32_t> shown_;  // the stale cities of the last message; empty: all fresh
};

QString StaleAlertText(const QList<CityPublication>& stale);

}  // namespace korvalen
