#include "app/status_record.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtGlobal>

#include "platform/debug_output.h"

namespace korvalen {

namespace {

constexpr RunState kStates[] = {RunState::Stopped, RunState::Running, RunState::Working, RunState::Error};

QJsonValue TimeValue(const QDateTime& time) {
  if (!time.isValid()) return QJsonValue::Null;
  return time.toUTC().toString(Qt::ISODate);
}

// Null stands for "never"; any other value must be a UTC time.
std::optional<QDateTime> TimeFrom(const QJsonValue& value) {
  if (value.isNull()) return QDateTime();
  if (!value.isString()) return std::nullopt;
  const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toUTC();
}

std::optional<RunState> StateFrom(const QJsonValue& value) {
  for (RunState state : kStates) {
    if (value.toString() == StateName(state)) return state;
  }
  return std::nullopt;
}

bool IsWholeNumber(const QJsonValue& value) {
  return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

std::optional<QList<CityPublication>> CitiesFrom(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  QList<CityPublication> cities;
  for (const QJsonValue& entry : value.toArray()) {
    const QJsonObject city = entry.toObject();
    const std::optional<QDateTime> published = TimeFrom(city.value(QLatin1String("published")));
    if (!IsWholeNumber(city.value(QLatin1String("id"))) || !published) return std::nullopt;
    cities.append({static_cast<int32_t>(city.value(QLatin1String("id")).toInteger()), *published});
  }
  return cities;
}

}  // namespace

void StatusRecord::SetCities(const QList<int32_t>& ids) {
  QList<CityPublication> cities;
  for (int32_t id : ids) {
    CityPublication city{id, {}};
    for (const CityPublication& known : Cities) {
      if (known.Id == id) city.Published = known.Published;
    }
    cities.append(city);
  }
  Cities = std::move(cities);
}

void StatusRecord::MarkPublished(int32_t id, const QDateTime& when) {
  for (CityPublication& city : Cities) {
    if (city.Id == id) city.Published = when;
  }
}

void StatusRecord::MarkPublished(const QList<PendingRename>& before, const QList<PendingRename>& after,
                                 const QDateTime& when) {
  for (const PendingRename& entry : before) {
    if (before.count(entry) <= after.count(entry)) continue;
    // The final name is "city<N>.txt".
    const QString name = QFileInfo(entry.FinalPath).completeBaseName();
    bool isNumber = false;
    const int32_t id = name.mid(4).toInt(&isNumber);
    if (name.startsWith(QLatin1String("city")) && isNumber) MarkPublished(id, when);
  }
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

QByteArray StatusToJson(const StatusRecord& record) {
  QJsonArray cities;
  for (const CityPublication& city : record.Cities) {
    cities.append(QJsonObject{{QStringLiteral("id"), city.Id},
                              {QStringLiteral("published"), TimeValue(city.Published)}});
  }
  const QJsonObject object{
      {QStringLiteral("program"), QStringLiteral("korvalen")},
      {QStringLiteral("version"), record.Version},
      {QStringLiteral("pid"), static_cast<qint64>(record.Pid)},
      {QStringLiteral("state"), StateName(record.State)},
      {QStringLiteral("active_since"), TimeValue(record.ActiveSince)},
      {QStringLiteral("period_min"), record.PeriodInMin},
      {QStringLiteral("last_acquisition"), TimeValue(record.LastAcquisition)},
      {QStringLiteral("last_success"), TimeValue(record.LastSuccess)},
      {QStringLiteral("last_error"), record.LastError},
      {QStringLiteral("cities"), cities},
  };
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<StatusRecord> StatusFromJson(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  if (object.value(QLatin1String("program")).toString() != QLatin1String("korvalen")) return std::nullopt;

  StatusRecord record;
  const std::optional<RunState> state = StateFrom(object.value(QLatin1String("state")));
  const std::optional<QDateTime> activeSince = TimeFrom(object.value(QLatin1String("active_since")));
  const std::optional<QDateTime> acquisition = TimeFrom(object.value(QLatin1String("last_acquisition")));
  const std::optional<QDateTime> success = TimeFrom(object.value(QLatin1String("last_success")));
  std::optional<QList<CityPublication>> cities = CitiesFrom(object.value(QLatin1String("cities")));
  const QJsonValue pid = object.value(QLatin1String("pid"));
  const QJsonValue period = object.value(QLatin1String("period_min"));
  if (!state || !activeSince || !acquisition || !success || !cities || !IsWholeNumber(pid) ||
      !IsWholeNumber(period) || !object.value(QLatin1String("last_error")).isString()) {
    return std::nullopt;
  }
  record.Version = object.value(QLatin1String("version")).toString();
  record.Pid = pid.toInteger();
  record.State = *state;
  record.ActiveSince = *activeSince;
  record.PeriodInMin = static_cast<int32_t>(period.toInteger());
  record.LastAcquisition = *acquisition;
  record.LastSuccess = *success;
  record.LastError = object.value(QLatin1String("last_error")).toString();
  record.Cities = std::move(*cities);
  return record;
}

QString UserStateHome() {
  const QString home = qEnvironmentVariable("XDG_STATE_HOME");
  if (!home.isEmpty() && QDir::isAbsolutePath(home)) return home;
  return QDir::homePath() + QStringLiteral("/.local/state");
}

QString StatusFilePath(const QString& stateHome) { return stateHome + QStringLiteral("/Korvalen/status.json"); }

void StatusWriter::Save(const StatusRecord& record) {
  if (path_.isEmpty()) return;
  QByteArray json = StatusToJson(record);
  if (json == last_) return;
  // Remembered before the attempt: a folder that cannot be written is reported once
  // per change, not on every tick.
  last_ = json;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit()) return;
  DebugOutput(QStringLiteral("Korvalen::Status - cannot write '%1': %2\n").arg(path_, file.errorString()));
}

}  // namespace korvalen
