#pragma once
// The status record that monitoring reads: what the running program last did, kept in
// $XDG_STATE_HOME/Korvalen/status.json and replaced whole (temporary file, then rename)
// whenever a fact in it changes, so a reader never sees half a record.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/run_state.h"
#include "output/city_files.h"

namespace korvalen {

struct CityPublication {
  int32_t Id = 0;
  QDateTime Published;  // invalid: not published during this run

  bool operator==(const CityPublication&) const = default;
};

struct StatusRecord {
  QString Version;
  int64_t Pid = 0;
  RunState State = RunState::Stopped;
  QDateTime ActiveSince;      // when acquisition was last switched on; invalid while off
  int32_t PeriodInMin = 0;
  QDateTime LastAcquisition;  // end of the last acquisition; invalid: none yet
  QDateTime LastSuccess;      // end of the last acquisition that did not fail
  QString LastError;          // why the last failed acquisition failed; empty: none failed
  QList<CityPublication> Cities;  // the configured cities, in the configured order

  bool operator==(const StatusRecord&) const = default;

  // Keeps the publication times of the cities that stay configured.
  void SetCities(const QList<int32_t>& ids);
  void MarkPublished(int32_t id, const QDateTime& when);
  // Marks the cities whose files left the queue between `before` and `after` of one
  // publication pass: those renames succeeded.
  void MarkPublished(const QList<PendingRename>& before, const QList<PendingRename>& after,
                     const QDateTime& when);
};

QByteArray StatusToJson(const StatusRecord& record);
// Nullopt when the text is not a status record this program writes.
std::optional<StatusRecord> StatusFromJson(const QByteArray& json);

QString StateName(RunState state);

// $XDG_STATE_HOME when it is an absolute path, ~/.local/state otherwise.
QString UserStateHome();
QString StatusFilePath(const QString& stateHome);

// Writes a record whenever it differs from the one last written.
class StatusWriter {
 public:
  // An empty path records nothing.
  explicit StatusWriter(QString path) : path_(std::move(path)) {}

  void Save(const StatusRecord& record);
  const QString& Path() const { return path_; }

 private:
  QString path_;
  QByteArray last_;
};

}  // namespace korvalen
