/*
 * Keeps the status record up to date and saves it to disk when a fact in it has changed. SetCities
 * lays down the list of cities, and the two Mark methods fill it in through an index from city id
 * to places in the list, built when first needed and emptied when the list is replaced.
 * StatusWriter compares the record with the copy it kept, then stamps another copy and writes that
 * one out.
 */
#include "app/status_record.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtGlobal>
#include <algorithm>

#include "app/status_json.h"
#include "platform/debug_output.h"

namespace korvalen {

bool StatusRecord::operator==(const StatusRecord& other) const {
  // Written and WrittenBootMs are left out. A fact added to the record must be added here as well,
  // or StatusWriter would not save a change in it alone.
  return Version == other.Version && Pid == other.Pid && State == other.State && ActiveSince == other.ActiveSince &&
         PeriodInMin == other.PeriodInMin && LastAcquisition == other.LastAcquisition &&
         LastSuccess == other.LastSuccess && LastError == other.LastError && BootId == other.BootId &&
         ActiveSinceBootMs == other.ActiveSinceBootMs && LastSuccessBootMs == other.LastSuccessBootMs &&
         Cities == other.Cities;  // last: a list shared with the other compares at once
}

void StatusRecord::SetCities(const QList<int32_t>& ids) {
  // Usually the very list given last time, which compares at once: a tick then costs
  // nothing for the cities, however many there are.
  if (ids == ids_) return;
  ids_ = ids;
  const bool same = std::equal(ids.begin(), ids.end(), Cities.cbegin(), Cities.cend(),
                               [](int32_t id, const CityPublication& city) { return id == city.Id; });
  if (same) return;
  QHash<int32_t, CityPublication> known;
  known.reserve(Cities.size());
  for (const CityPublication& city : std::as_const(Cities)) known.insert(city.Id, city);
  QList<CityPublication> cities;
  cities.reserve(ids.size());
  for (int32_t id : ids) cities.append(known.value(id, CityPublication{id, {}, -1, {}}));
  Cities = std::move(cities);
  // Needed because Positions compares sizes alone: going from cities 213, 2 to 2, 54 leaves the
  // size at two, and the old index would lead id 2 to the place of 54.
  positions_.clear();
}

const QMultiHash<int32_t, qsizetype>& StatusRecord::Positions() {
  if (positions_.size() != Cities.size()) {
    positions_.clear();
    positions_.reserve(Cities.size());
    for (qsizetype i = 0; i < Cities.size(); ++i) positions_.insert(Cities.at(i).Id, i);
  }
  return positions_;
}

void StatusRecord::MarkPublished(const QList<int32_t>& ids, const QDateTime& when, int64_t bootMs) {
  if (ids.isEmpty()) return;
  const QMultiHash<int32_t, qsizetype>& positions = Positions();
  for (int32_t id : ids) {
    // Entries with the same key stand next to each other, so the walk covers a city configured
    // twice and stops at the next key; an id that is not configured gives the end at once.
    for (auto at = positions.constFind(id); at != positions.cend() && at.key() == id; ++at) {
      CityPublication& city = Cities[*at];
      city.Published = when;
      city.PublishedBootMs = bootMs;
      city.Failure.clear();
    }
  }
}

void StatusRecord::MarkFailures(const QList<std::pair<int32_t, QString>>& failures) {
  if (failures.isEmpty()) return;
  const QMultiHash<int32_t, qsizetype>& positions = Positions();
  for (const auto& [id, why] : failures) {
    for (auto at = positions.constFind(id); at != positions.cend() && at.key() == id; ++at) {
      // Written only when it changes, so that an unchanged list stays shared.
      if (Cities.at(*at).Failure != why) Cities[*at].Failure = why;
    }
  }
}

std::optional<int32_t> CityIdOfPath(const QString& path) {
  const QString name = QFileInfo(path).completeBaseName();
  bool isNumber = false;
  // For city213.txt the base name is city213 and the number 213; a name of four letters or fewer
  // leaves an empty text, which is no number.
  const int32_t id = name.mid(4).toInt(&isNumber);
  if (!name.startsWith(QLatin1String("city")) || !isNumber) return std::nullopt;
  return id;
}

QString StateName(RunState state) {
  switch (state) {
    case RunState::Stopped:
      return QStringLiteral("stopped");
    case RunState::Running:
      return QStringLiteral("running");
    case RunState::Working:
      return QStringLiteral("working");
    case RunState::Error:
      return QStringLiteral("error");
  }
  return QStringLiteral("unknown");
}

QString StatusFilePath(const QString& stateHome) { return stateHome + QStringLiteral("/Korvalen/status.json"); }

void StatusWriter::Save(const StatusRecord& record) {
  if (path_.isEmpty()) return;
  if (last_ && *last_ == record) return;
  // Remembered before the attempt: a folder that cannot be written is reported once
  // per change, not on every tick.
  last_ = record;
  StatusRecord stamped = record;
  stamped.Written = QDateTime::currentDateTimeUtc();
  if (boot_ != nullptr) stamped.WrittenBootMs = boot_->Now().SinceBootMs;
  const QByteArray json = StatusToJson(stamped);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  // The order counts: commit, which renames the temporary file over the old one, is reached just
  // when all the bytes were taken. Otherwise the QSaveFile is destroyed uncommitted and the
  // earlier file stays.
  if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit()) return;
  DebugOutput(QStringLiteral("Korvalen::Status - cannot write '%1': %2\n").arg(path_, file.errorString()));
}

}  // namespace korvalen
