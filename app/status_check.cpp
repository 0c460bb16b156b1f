/*
 * Judges the running program from its status record on disk and returns a code with a text.
 * CheckStatus reads and parses the file, Judge chooses the verdict, and Facts adds the details
 * below it. In Judge the first test that applies wins: process gone, stopped or failed, silent, no
 * recent success, stale cities, and OK when none does. A file that cannot be opened or parsed
 * gives an unknown verdict with no facts.
 */
#include "app/status_check.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "app/status_json.h"
#include "app/staleness.h"
#include "app/status_record.h"
#include "platform/process_probe.h"

namespace korvalen {

namespace {

// The first line names no more stale cities than this; the facts list them all.
constexpr qsizetype kNamedCities = 10;

QString Verdict(int code, const QString& why) {
  // The code is the index, so it must lie between 0 and 3 and follow this order; 2 gives "KORVALEN
  // CRITICAL - ...".
  static const char* const kLabels[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  // Both values go in with one arg call, so a "%1" or "%2" inside the reason is left as it stands.
  return QStringLiteral("KORVALEN %1 - %2").arg(QLatin1String(kLabels[code]), why);
}

// Recorded error texts may span lines; flattened, each stays within its own line of the report.
QString OneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

QString Time(const QDateTime& time) {
  return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QStringLiteral("never");
}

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

// The stale cities, each with its reason when one is known.
QStringList StaleCityNames(const StatusRecord& record, const StatusNow& now) {
  QStringList stale;
  for (const CityPublication& city : StaleCities(record, now)) {
    QString name = QStringLiteral("city%1.txt").arg(city.Id);
    if (!city.Failure.isEmpty()) name += QStringLiteral(" (%1)").arg(OneLine(city.Failure));
    stale.append(name);
  }
  return stale;
}

QString Named(const QStringList& cities) {
  QString named = cities.mid(0, kNamedCities).join(QStringLiteral(", "));
  // Twelve cities give ten names and " and 2 more".
  if (cities.size() > kNamedCities) named += QStringLiteral(" and %1 more").arg(cities.size() - kNamedCities);
  return named;
}

// Returns nothing when the record is recent enough, so that Judge goes on to its next test.
std::optional<StatusReport> Silence(const StatusRecord& record, const StatusNow& now, int64_t allowedMs) {
  const std::optional<int64_t> age = AgeMs(record.Written, record.WrittenBootMs, now);
  // An unknown age is let through here, whereas IsStale counts it as stale. With 120000 ms
  // allowed, an age of 150000 is reported as 150 s.
  if (!age || *age <= allowedMs) return std::nullopt;
  return StatusReport{kStatusCritical,
                      Verdict(kStatusCritical, QStringLiteral("the program has not written its status for %1 s "
                                                              "(hung or stopped?), last at %2")
                                                   .arg(*age / 1000)
                                                   .arg(Time(record.Written)))};
}

StatusReport Judge(const StatusRecord& record, const StatusNow& now, const QString& programName) {
  // Comes first because the record outlives its process, and everything after it trusts what the
  // record says. The name is needed as well, since the system may have given the number to another
  // program.
  if (!ProcessRunsProgram(record.Pid, programName)) {
    return {kStatusUnknown,
            Verdict(kStatusUnknown, QStringLiteral("not running (process %1 has ended)").arg(record.Pid))};
  }
  // Stopped and Error are answered from the record alone, before any age is looked at: a stopped
  // program is not expected to have had a recent success. Only Running and Working go on to the
  // age tests.
  switch (record.State) {
    case RunState::Stopped:
      return {kStatusStopped, Verdict(kStatusStopped, QStringLiteral("acquisition stopped by the operator"))};
    case RunState::Error:
      return {
          kStatusCritical,
          Verdict(kStatusCritical, QStringLiteral("the last acquisition failed: %1").arg(OneLine(record.LastError)))};
    case RunState::Running:
    case RunState::Working:
      break;
  }
  const int64_t allowedMs = AllowedAgeMs(record.PeriodInMin);
  // A program that hangs or was stopped keeps its last record, which looks fresh for ever.
  if (std::optional<StatusReport> silent = Silence(record, now, allowedMs)) return *silent;
  // Switching acquisition on starts the count anew: until two periods have passed
  // since then, no success is not yet a fault.
  const std::optional<int64_t> sinceSuccess = Younger(AgeMs(record.LastSuccess, record.LastSuccessBootMs, now),
                                                      AgeMs(record.ActiveSince, record.ActiveSinceBootMs, now));
  // Also true when neither time is known. With 120000 ms allowed, a last success 10 minutes ago
  // passes if acquisition was switched on 1 minute ago, because the younger age counts.
  if (IsStale(sinceSuccess, allowedMs)) {
    return {kStatusCritical,
            Verdict(kStatusCritical, QStringLiteral("stale: no successful acquisition since %1")
                                         .arg(Time(std::max(record.LastSuccess, record.ActiveSince))))};
  }
  // An acquisition can succeed and still leave a city unpublished, so the cities are judged one by
  // one even after a recent success.
  const QStringList staleCities = StaleCityNames(record, now);
  if (!staleCities.isEmpty()) {
    return {kStatusCritical, Verdict(kStatusCritical, QStringLiteral("stale data on air: %1").arg(Named(staleCities)))};
  }
  // Soon after switching on there may be no success yet; the verdict is still OK and the time
  // reads "never".
  return {kStatusOk, Verdict(kStatusOk, QStringLiteral("running, last success %1").arg(Time(record.LastSuccess)))};
}

}  // namespace

StatusReport CheckStatus(const QString& statusPath, const QDateTime& now, const BootTime& bootNow,
                         const QString& programName) {
  QFile file(statusPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return {kStatusUnknown,
            Verdict(kStatusUnknown, QStringLiteral("no status record at %1 (not started yet?)").arg(statusPath))};
  }
  const std::optional<StatusRecord> record = StatusFromJson(file.readAll());
  if (!record) {
    return {kStatusUnknown, Verdict(kStatusUnknown, QStringLiteral("unreadable status record at %1").arg(statusPath))};
  }
  // The record is passed to StatusNowFor as well, because its boot id decides whether the boot
  // clock may be used for the ages.
  StatusReport report = Judge(*record, StatusNowFor(*record, now, bootNow), programName);
  // The facts go below the verdict, which has to stay the first line.
  report.Text += QLatin1Char('\n') + Facts(*record);
  return report;
}

}  // namespace korvalen
