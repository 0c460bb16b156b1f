#include "app/status_check.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "app/acquisition_schedule.h"
#include "app/status_json.h"
#include "app/status_record.h"
#include "platform/process_probe.h"

namespace korvalen {

namespace {

// A period of 0 downloads every second; a success is still not expected more often
// than once a minute, or a slow download alone would look stale.
constexpr int64_t kShortestCheckedPeriodMs = 60'000;
// A wall-clock time further ahead than this was written before the clock stepped back:
// it says nothing about how fresh anything is.
constexpr int64_t kFutureSlackMs = 5 * 60'000;
// The first line names no more stale cities than this; the facts list them all.
constexpr qsizetype kNamedCities = 10;

QString Verdict(int code, const QString& why) {
  static const char* const kLabels[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  return QStringLiteral("KORVALEN %1 - %2").arg(QLatin1String(kLabels[code]), why);
}

QString OneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

QString Time(const QDateTime& time) {
  return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QStringLiteral("never");
}

// Now on both clocks; the boot clock counts only for a record of this same boot.
struct Now {
  QDateTime Wall;
  int64_t BootMs = 0;
  bool SameBoot = false;
};

// How long ago a moment recorded on both clocks was; nullopt when never, or when only
// a wall-clock time well in the future is known.
std::optional<int64_t> AgeMs(const QDateTime& wall, int64_t bootMs, const Now& now) {
  if (now.SameBoot && bootMs >= 0) return now.BootMs - bootMs;
  if (!wall.isValid()) return std::nullopt;
  const int64_t age = wall.msecsTo(now.Wall);
  if (age < -kFutureSlackMs) return std::nullopt;
  return std::max<int64_t>(age, 0);
}

std::optional<int64_t> Younger(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

bool IsStale(std::optional<int64_t> age, int64_t allowedMs) { return !age || *age > allowedMs; }

QString CityLine(const CityPublication& city) {
  QString line = QStringLiteral("city%1.txt published: %2").arg(city.Id).arg(Time(city.Published));
  if (!city.Failure.isEmpty()) line += QStringLiteral("; last failure: ") + OneLine(city.Failure);
  return line;
}

QString Facts(const StatusRecord& record) {
  QStringList lines{
      QStringLiteral("state: %1").arg(StateName(record.State)),
      QStringLiteral("process: %1 (version %2)").arg(record.Pid).arg(record.Version),
      QStringLiteral("period: %1 min").arg(record.PeriodInMin),
      QStringLiteral("acquisition on since: %1").arg(Time(record.ActiveSince)),
      QStringLiteral("last acquisition: %1").arg(Time(record.LastAcquisition)),
      QStringLiteral("last success: %1").arg(Time(record.LastSuccess)),
      QStringLiteral("last error: %1")
          .arg(record.LastError.isEmpty() ? QStringLiteral("none") : OneLine(record.LastError)),
      QStringLiteral("record written: %1").arg(Time(record.Written)),
  };
  lines.reserve(lines.size() + record.Cities.size());
  for (const CityPublication& city : record.Cities) lines.append(CityLine(city));
  return lines.join(QLatin1Char('\n'));
}

// The configured cities whose files have not been published for two periods while
// acquisition was on, each with its reason when one is known.
QStringList StaleCities(const StatusRecord& record, const Now& now, int64_t allowedMs) {
  const std::optional<int64_t> onFor = AgeMs(record.ActiveSince, record.ActiveSinceBootMs, now);
  QStringList stale;
  for (const CityPublication& city : record.Cities) {
    if (!IsStale(Younger(AgeMs(city.Published, city.PublishedBootMs, now), onFor), allowedMs)) continue;
    QString name = QStringLiteral("city%1.txt").arg(city.Id);
    if (!city.Failure.isEmpty()) name += QStringLiteral(" (%1)").arg(OneLine(city.Failure));
    stale.append(name);
  }
  return stale;
}

QString Named(const QStringList& cities) {
  QString named = cities.mid(0, kNamedCities).join(QStringLiteral(", "));
  if (cities.size() > kNamedCities) named += QStringLiteral(" and %1 more").arg(cities.size() - kNamedCities);
  return named;
}

std::optional<StatusReport> Silence(const StatusRecord& record, const Now& now, int64_t allowedMs) {
  const std::optional<int64_t> age = AgeMs(record.Written, record.WrittenBootMs, now);
  if (!age || *age <= allowedMs) return std::nullopt;
  return StatusReport{kStatusCritical,
                      Verdict(kStatusCritical, QStringLiteral("the program has not written its status for %1 s "
                                                              "(hung or stopped?), last at %2")
                                                   .arg(*age / 1000)
                                                   .arg(Time(record.Written)))};
}

StatusReport Judge(const StatusRecord& record, const Now& now, const QString& programName) {
  if (!ProcessRunsProgram(record.Pid, programName)) {
    return {kStatusUnknown, Verdict(kStatusUnknown, QStringLiteral("not running (process %1 has ended)").arg(record.Pid))};
  }
  switch (record.State) {
    case RunState::Stopped:
      return {kStatusStopped, Verdict(kStatusStopped, QStringLiteral("acquisition stopped by the operator"))};
    case RunState::Error:
      return {kStatusCritical, Verdict(kStatusCritical, QStringLiteral("the last acquisition failed: %1")
                                                            .arg(OneLine(record.LastError)))};
    case RunState::Running:
    case RunState::Working:
      break;
  }
  const int64_t allowedMs = 2 * std::max<int64_t>(PeriodMilliseconds(record.PeriodInMin), kShortestCheckedPeriodMs);
  // A program that hangs or was stopped keeps its last record, which looks fresh for ever.
  if (std::optional<StatusReport> silent = Silence(record, now, allowedMs)) return *silent;
  // Switching acquisition on starts the count anew: until two periods have passed
  // since then, no success is not yet a fault.
  const std::optional<int64_t> sinceSuccess =
      Younger(AgeMs(record.LastSuccess, record.LastSuccessBootMs, now),
              AgeMs(record.ActiveSince, record.ActiveSinceBootMs, now));
  if (IsStale(sinceSuccess, allowedMs)) {
    return {kStatusCritical, Verdict(kStatusCritical, QStringLiteral("stale: no successful acquisition since %1")
                                                          .arg(Time(std::max(record.LastSuccess, record.ActiveSince))))};
  }
  const QStringList staleCities = StaleCities(record, now, allowedMs);
  if (!staleCities.isEmpty()) {
    return {kStatusCritical, Verdict(kStatusCritical, QStringLiteral("stale data on air: %1").arg(Named(staleCities)))};
  }
  return {kStatusOk, Verdict(kStatusOk, QStringLiteral("running, last success %1").arg(Time(record.LastSuccess)))};
}

}  // namespace

StatusReport CheckStatus(const QString& statusPath, const QDateTime& now, const BootTime& bootNow,
                         const QString& programName) {
  QFile file(statusPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return {kStatusUnknown, Verdict(kStatusUnknown, QStringLiteral("no status record at %1 (not started yet?)").arg(statusPath))};
  }
  const std::optional<StatusRecord> record = StatusFromJson(file.readAll());
  if (!record) {
    return {kStatusUnknown, Verdict(kStatusUnknown, QStringLiteral("unreadable status record at %1").arg(statusPath))};
  }
  const bool sameBoot = !bootNow.BootId.isEmpty() && bootNow.BootId == record->BootId;
  StatusReport report = Judge(*record, Now{now, bootNow.SinceBootMs, sameBoot}, programName);
  report.Text += QLatin1Char('\n') + Facts(*record);
  return report;
}

}  // namespace korvalen
