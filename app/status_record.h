#pragma once
// The status record that monitoring reads: what the running program last did, kept in
// Korvalen/status.json under the user's state folder (platform/state_home.h) and
// replaced whole (temporary file, then rename) whenever a fact in it changes, so a
// reader never sees half a record. Its JSON text: app/status_json.h.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/run_state.h"
#include "platform/boot_clock.h"
#include "platform/state_home.h"

namespace korvalen {

struct CityPublication {
  int32_t Id = 0;
  QDateTime Published;           // invalid: not published during this run
  int64_t PublishedBootMs = -1;  // the boot clock at that publication; -1: none known
  QString Failure;               // why its file was last not published: "not in the feed", ...; empty: none

  bool operator==(const CityPublication&) const = default;
};

struct StatusRecord {
  QString Version;
  int64_t Pid = 0;
  RunState State = RunState::Stopped;
  QDateTime ActiveSince;  // when acquisition was last switched on; invalid while off
  int32_t PeriodInMin = 0;
  QDateTime LastAcquisition;      // end of the last acquisition; invalid: none yet
  QDateTime LastSuccess;          // end of the last acquisition that did not fail
  QString LastError;              // why the last failed acquisition failed; empty: none failed
  QList<CityPublication> Cities;  // the configured cities, in the configured order
  // The same facts on the boot clock, which a wall-clock step does not move; -1: none known.
  QString BootId;  // the boot these times belong to
  int64_t ActiveSinceBootMs = -1;
  int64_t LastSuccessBootMs = -1;
  // When the record was written: a program that hangs or is stopped writes no more.
  // Set by the writer, not compared.
  QDateTime Written;
  int64_t WrittenBootMs = -1;

  bool operator==(const StatusRecord& other) const;

  // Keeps what is known of the cities that stay configured. Does nothing when the ids
  // are those already held, so an unchanged list stays shared with the last one written.
  void SetCities(const QList<int32_t>& ids);
  // Each takes time in proportion to the number of cities, whatever the list's length.
  void MarkPublished(const QList<int32_t>& ids, const QDateTime& when, int64_t bootMs);
  // `failures`: the reason for each city id, an empty reason clearing it.
  void MarkFailures(const QList<std::pair<int32_t, QString>>& failures);

 private:
  // Where each city stands in Cities (twice for a city configured twice), kept from one
  // call to the next since the ids rarely change; rebuilt when they may have.
  const QMultiHash<int32_t, qsizetype>& Positions();
  QMultiHash<int32_t, qsizetype> positions_;
  QList<int32_t> ids_;  // the ids last given, shared with the caller's list
};

// The city id of a city file's path ("<folder>/city<N>.txt" or ".tmp"); nullopt for another name.
std::optional<int32_t> CityIdOfPath(const QString& path);

QString StateName(RunState state);

QString StatusFilePath(const QString& stateHome);

// Writes a record whenever it differs from the one last written, stamped with the time
// of writing. Comparing records, not their text, keeps an unchanged tick cheap however
// many cities there are.
class StatusWriter {
 public:
  // An empty path records nothing; without a boot clock no boot time is stamped.
  explicit StatusWriter(QString path, const BootClock* boot = nullptr) : path_(std::move(path)), boot_(boot) {}

  void Save(const StatusRecord& record);
  const QString& Path() const { return path_; }

 private:
  QString path_;
  const BootClock* boot_;
  std::optional<StatusRecord> last_;
};

}  // namespace korvalen
