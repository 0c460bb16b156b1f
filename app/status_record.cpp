#include "app/status_record.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtGlobal>
#include <algorithm>

#include "platform/debug_output.h"

namespace korvalen {

namespace {

constexpr RunState kStates[] = {RunState::Stopped, RunState::Running, RunState::Working, RunState::Error};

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

// Absent in a record of an older version: not known.
std::optional<int64_t> BootMsFrom(const QJsonValue& value) {
  if (value.isUndefined() || value.isNull()) return -1;
  if (!IsWholeNumber(value)) return std::nullopt;
  return value.toInteger();
}

std::optional<QList<CityPublication>> CitiesFrom(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  QList<CityPublication> cities;
  const QJsonArray array = value.toArray();
  cities.reserve(array.size());
  for (const QJsonValue& entry : array) {
    const QJsonObject city = entry.toObject();
    const std::optional<QDateTime> published = TimeFrom(city.value(QLatin1String("published")));
    const std::optional<int64_t> bootMs = BootMsFrom(city.value(QLatin1String("published_boot_ms")));
    if (!IsWholeNumber(city.value(QLatin1String("id"))) || !published || !bootMs) return std::nullopt;
    cities.append({static_cast<int32_t>(city.value(QLatin1String("id")).toInteger()), *published, *bootMs,
                   city.value(QLatin1String("failure")).toString()});
  }
  return cities;
}

}  // namespace

bool StatusRecord::operator==(const StatusRecord& other) const {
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

namespace {

// The record is written by hand rather than through QJsonDocument: with a hundred
// thousand cities that took a second, on the user-interface thread, at every change.
void AppendQuoted(QByteArray& out, const QString& text) {
  out += '"';
  for (const char byte : text.toUtf8()) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += byte;
    } else if (code < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xf];
    } else {
      out += byte;
    }
  }
  out += '"';
}

QByteArray TimeJson(const QDateTime& time) {
  if (!time.isValid()) return QByteArrayLiteral("null");
  return '"' + time.toUTC().toString(Qt::ISODate).toLatin1() + '"';
}

QByteArray BootMsJson(int64_t ms) { return ms < 0 ? QByteArrayLiteral("null") : QByteArray::number(static_cast<qint64>(ms)); }

QByteArray QuotedJson(const QString& text) {
  QByteArray out;
  AppendQuoted(out, text);
  return out;
}

// The cities of one publication share its time: each distinct time is formatted once.
class TimeTexts {
 public:
  const QByteArray& Of(const QDateTime& time) {
    if (!done_ || time != last_) {
      last_ = time;
      text_ = TimeJson(time);
      done_ = true;
    }
    return text_;
  }

 private:
  bool done_ = false;
  QDateTime last_;
  QByteArray text_;
};

void AppendCities(QByteArray& out, const QList<CityPublication>& cities) {
  TimeTexts times;
  out += "    \"cities\": [";
  for (qsizetype i = 0; i < cities.size(); ++i) {
    const CityPublication& city = cities.at(i);
    out += i == 0 ? "\n        {\"id\": " : ",\n        {\"id\": ";
    out += QByteArray::number(city.Id);
    out += ", \"published\": ";
    out += times.Of(city.Published);
    out += ", \"published_boot_ms\": ";
    out += BootMsJson(city.PublishedBootMs);
    out += ", \"failure\": ";
    AppendQuoted(out, city.Failure);
    out += '}';
  }
  out += cities.isEmpty() ? "],\n" : "\n    ],\n";
}

}  // namespace

QByteArray StatusToJson(const StatusRecord& record) {
  const std::pair<const char*, QByteArray> head[] = {
      {"program", QByteArrayLiteral("\"korvalen\"")},
      {"version", QuotedJson(record.Version)},
      {"pid", QByteArray::number(static_cast<qint64>(record.Pid))},
      {"state", QuotedJson(StateName(record.State))},
      {"active_since", TimeJson(record.ActiveSince)},
      {"period_min", QByteArray::number(record.PeriodInMin)},
      {"last_acquisition", TimeJson(record.LastAcquisition)},
      {"last_success", TimeJson(record.LastSuccess)},
      {"last_error", QuotedJson(record.LastError)},
  };
  const std::pair<const char*, QByteArray> tail[] = {
      {"boot_id", QuotedJson(record.BootId)},
      {"active_since_boot_ms", BootMsJson(record.ActiveSinceBootMs)},
      {"last_success_boot_ms", BootMsJson(record.LastSuccessBootMs)},
      {"written", TimeJson(record.Written)},
      {"written_boot_ms", BootMsJson(record.WrittenBootMs)},
  };
  QByteArray out;
  out.reserve(1024 + record.Cities.size() * 96);
  out += "{\n";
  for (const auto& [name, value] : head) out += "    \"" + QByteArray(name) + "\": " + value + ",\n";
  AppendCities(out, record.Cities);
  for (const auto& [name, value] : tail) out += "    \"" + QByteArray(name) + "\": " + value + ",\n";
  out.chop(2);
  out += "\n}\n";
  return out;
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
  const QJsonValue written = object.value(QLatin1String("written"));
  const std::optional<QDateTime> writtenAt = written.isUndefined() ? std::optional<QDateTime>(QDateTime()) : TimeFrom(written);
  const std::optional<int64_t> activeBootMs = BootMsFrom(object.value(QLatin1String("active_since_boot_ms")));
  const std::optional<int64_t> successBootMs = BootMsFrom(object.value(QLatin1String("last_success_boot_ms")));
  const std::optional<int64_t> writtenBootMs = BootMsFrom(object.value(QLatin1String("written_boot_ms")));
  if (!writtenAt || !activeBootMs || !successBootMs || !writtenBootMs) return std::nullopt;
  record.BootId = object.value(QLatin1String("boot_id")).toString();
  record.ActiveSinceBootMs = *activeBootMs;
  record.LastSuccessBootMs = *successBootMs;
  record.Written = *writtenAt;
  record.WrittenBootMs = *writtenBootMs;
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
  if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit()) return;
  DebugOutput(QStringLiteral("Korvalen::Status - cannot write '%1': %2\n").arg(path_, file.errorString()));
}

}  // namespace korvalen
