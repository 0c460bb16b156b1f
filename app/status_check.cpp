#include "app/status_check.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "app/acquisition_schedule.h"
#include "app/status_record.h"
#include "platform/process_probe.h"

namespace korvalen {

namespace {

// A period of 0 downloads every second; a success is still not expected more often
// than once a minute, or a slow download alone would look stale.
constexpr int64_t kShortestCheckedPeriodMs = 60'000;

QString Verdict(int code, const QString& why) {
  static const char* const kLabels[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  return QStringLiteral("KORVALEN %1 - %2").arg(QLatin1String(kLabels[code]), why);
}

QString OneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

QString Time(const QDateTime& time) {
  return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QStringLiteral("never");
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
  };
  for (const CityPublication& city : record.Cities) {
    lines.append(QStringLiteral("city%1.txt published: %2").arg(city.Id).arg(Time(city.Published)));
  }
  return lines.join(QLatin1Char('\n'));
}

StatusReport Judge(const StatusRecord& record, const QDateTime& now, const QString& programName) {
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
  // Switching acquisition on starts the count anew: until two periods have passed
  // since then, no success is not yet a fault.
  const QDateTime since = std::max(record.LastSuccess, record.ActiveSince);
  const int64_t allowedMs = 2 * std::max<int64_t>(PeriodMilliseconds(record.PeriodInMin), kShortestCheckedPeriodMs);
  if (!since.isValid() || since.msecsTo(now) > allowedMs) {
    return {kStatusCritical,
            Verdict(kStatusCritical, QStringLiteral("stale: no successful acquisition since %1").arg(Time(since)))};
  }
  return {kStatusOk, Verdict(kStatusOk, QStringLiteral("running, last success %1").arg(Time(record.LastSuccess)))};
}

}  // namespace

StatusReport CheckStatus(const QString& statusPath, const QDateTime& now, const QString& programName) {
  QFile file(statusPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return {kStatusUnknown, Verdict(kStatusUnknown, QStringLiteral("no status record at %1 (not started yet?)").arg(statusPath))};
  }
  const std::optional<StatusRecord> record = StatusFromJson(file.readAll());
  if (!record) {
    return {kStatusUnknown, Verdict(kStatusUnknown, QStringLiteral("unreadable status record at %1").arg(statusPath))};
  }
  StatusReport report = Judge(*record, now, programName);
  report.Text += QLatin1Char('\n') + Facts(*record);
  return report;
}

}  // namespace korvalen
