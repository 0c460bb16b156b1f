#pragma once
// `korvalen --status`: reads the status record of the running program and judges it
// with the exit codes of the monitoring-plugin convention. It only reads: it takes no
// lock and changes nothing, so it works beside the running program.

#include <QDateTime>
#include <QString>

#include "platform/boot_clock.h"

namespace korvalen {

enum StatusExitCode {
  kStatusOk = 0,        // running, and the last success is younger than two periods
  kStatusStopped = 1,   // acquisition stopped by the operator
  kStatusCritical = 2,  // error state, no success or a city not published for two periods while
                        // running, or a program that stopped writing its status
  kStatusUnknown = 3,   // not running, or no readable status record
};

struct StatusReport {
  int ExitCode = kStatusUnknown;
  QString Text;  // for a person: a verdict line, then the record's facts
};

// `now` and `bootNow`: the time on the wall clock and on the boot clock; ages are taken
// on the boot clock when the record is of the same boot, since the wall clock may have
// stepped. `programName`: the command name the recorded process must have to count as
// running.
StatusReport CheckStatus(const QString& statusPath, const QDateTime& now, const BootTime& bootNow,
                         const QString& programName);

}  // namespace korvalen
