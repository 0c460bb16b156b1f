#pragma once
// `korvalen --status`: reads the status record of the running program and judges it
// with the exit codes of the monitoring-plugin convention. It only reads: it takes no
// lock and changes nothing, so it works beside the running program.

#include <QDateTime>
#include <QString>

namespace korvalen {

enum StatusExitCode {
  kStatusOk = 0,        // running, and the last success is younger than two periods
  kStatusStopped = 1,   // acquisition stopped by the operator
  kStatusCritical = 2,  // error state, or no success for two periods while running
  kStatusUnknown = 3,   // not running, or no readable status record
};

struct StatusReport {
  int ExitCode = kStatusUnknown;
  QString Text;  // for a person: a verdict line, then the record's facts
};

// `programName`: the command name the recorded process must have to count as running.
StatusReport CheckStatus(const QString& statusPath, const QDateTime& now, const QString& programName);

}  // namespace korvalen
