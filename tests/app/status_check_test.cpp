// `korvalen --status` judged from prepared status records: each exit code, with the
// recorded process checked for real (this test's own process stands for the program).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>

#include "app/status_check.h"
#include "app/status_json.h"
#include "app/status_record.h"
#include "platform/process_probe.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// Passed to CheckStatus as the current time, so ages come out the same whenever the test runs. The
// times in the expected verdicts are counted back from it: a success 3 minutes ago reads
// 2026-12-17T05:57:00Z.
const QDateTime kNow(QDate(2026, 12, 17), QTime(6, 0, 0), Qt::UTC);

// Fractions of a minute are kept by going through milliseconds: 20.1 gives 1,206,000 ms, which is
// 20 min 6 s before 06:00:00, hence the 05:39:54Z in the Stale case.
QDateTime MinutesAgo(double minutes) { return kNow.addMSecs(static_cast<qint64>(-minutes * 60'000)); }

// A process id that no process has any longer: a child that has ended and been collected.
int64_t EndedPid() {
  // The child leaves through _exit, so it runs none of the exit handlers or stream flushes it
  // inherited from the test program. The waitpid below blocks until it has ended and collects it;
  // without that the id would still belong to a zombie.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// This is the test's own process, Ended a child already collected, and Other the test's parent: a
// live process, but one expected to run a different program.
enum class Who { This, Ended, Other };

// One row of the table below. Negative ages leave the matching time in the record unset, and
// Verdict is only the beginning of the expected text.
struct Case {
  const char* Name;
  RunState State;
  Who Process;
  int32_t Period;
  double SuccessAgo;  // minutes; negative: never succeeded
  double ActiveAgo;   // minutes; negative: acquisition off
  int Expected;
  const char* Verdict;
  // GoogleTest finds this by argument-dependent lookup and prints the case name on failure, not a
  // dump of the struct's bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }
};

// GoogleTest builds a new fixture for each case, so each has its own directory, removed with its
// status file when the case ends.
class StatusCheckTest : public testing::TestWithParam<Case> {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("status.json")); }
  void Write(const QByteArray& bytes) {
    QFile file(Path());
    // A failed ASSERT returns from Write only, which is also why Write must return void. The file
    // is flushed and closed when it goes out of scope, before CheckStatus reads it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QTemporaryDir dir_;
};

TEST_P(StatusCheckTest, ExitCodeAndVerdict) {
  const Case& c = GetParam();
  StatusRecord record;
  record.Version = QStringLiteral("1.0.0");
  record.Pid = c.Process == Who::This    ? QCoreApplication::applicationPid()
               : c.Process == Who::Ended ? EndedPid()
                                         : static_cast<int64_t>(::getppid());
  record.State = c.State;
  record.PeriodInMin = c.Period;
  // A case with a negative age skips this and leaves both times as the record was constructed,
  // which must come out as "never" in the city line below.
  if (c.SuccessAgo >= 0) record.LastSuccess = record.LastAcquisition = MinutesAgo(c.SuccessAgo);
  if (c.ActiveAgo >= 0) record.ActiveSince = MinutesAgo(c.ActiveAgo);
  record.LastError =
      c.State == RunState::Error ? QStringLiteral("Request to server failed with error code 503") : QString();
  // Both cities share the time of the last success; the check on city2.txt below reads the second
  // one back from the report.
  record.Cities = {{213, record.LastSuccess, -1, {}}, {2, record.LastSuccess, -1, {}}};
  Write(StatusToJson(record));

  const StatusReport report = CheckStatus(Path(), kNow, BootTime{}, OwnProgramName());
  EXPECT_EQ(report.ExitCode, c.Expected) << report.Text.toStdString();
  EXPECT_TRUE(report.Text.startsWith(QString::fromUtf8(c.Verdict))) << report.Text.toStdString();
  // The line breaks on both sides make this match a whole line after the verdict, not a piece of
  // some other text.
  EXPECT_TRUE(report.Text.contains(QStringLiteral("\nstate: %1\n").arg(StateName(c.State))));
  EXPECT_TRUE(report.Text.contains(
      QStringLiteral("\ncity2.txt published: %1")
          .arg(c.SuccessAgo >= 0 ? MinutesAgo(c.SuccessAgo).toString(Qt::ISODate) : QStringLiteral("never"))))
      << report.Text.toStdString();
  // The period is reported as recorded: a period of 0 still reads "0 min", although the verdict
  // counts it as a minute.
  EXPECT_TRUE(report.Text.contains(QStringLiteral("\nperiod: %1 min\n").arg(c.Period)));
}

// The cases pin the limit at two periods: with 10 minutes, 19.9 is fresh and 20.1 stale; period 0
// acts as 1, so 1.5 passes and 2.5 does not. Age counts from the later of last success and
// switching on, so a success 300 minutes old is fine one minute after a restart. A stopped program
// warns however old its data, an error is critical even after a success a minute ago, and a record
// whose process is gone or is another program gives 3 despite fresh data.
INSTANTIATE_TEST_SUITE_P(
    StatusFiles, StatusCheckTest,
    testing::Values(
        Case{"Fresh", RunState::Running, Who::This, 10, 3, 300, 0,
             "KORVALEN OK - running, last success 2026-12-17T05:57:00Z"},
        Case{"FreshWhileRenamesWait", RunState::Working, Who::This, 10, 19.9, 300, 0, "KORVALEN OK"},
        Case{"Stale", RunState::Running, Who::This, 10, 20.1, 300, 2,
             "KORVALEN CRITICAL - stale: no successful acquisition since 2026-12-17T05:39:54Z"},
        Case{"JustSwitchedOnNoSuccessYet", RunState::Running, Who::This, 10, -1, 5, 0, "KORVALEN OK"},
        Case{"SwitchedOnLongAgoNeverSucceeded", RunState::Running, Who::This, 10, -1, 21, 2,
             "KORVALEN CRITICAL - stale"},
        Case{"RestartedAfterOldSuccess", RunState::Running, Who::This, 10, 300, 1, 0, "KORVALEN OK"},
        Case{"PeriodZeroCountsAsAMinute", RunState::Running, Who::This, 0, 1.5, 60, 0, "KORVALEN OK"},
        Case{"PeriodZeroStale", RunState::Running, Who::This, 0, 2.5, 60, 2, "KORVALEN CRITICAL - stale"},
        Case{"Stopped", RunState::Stopped, Who::This, 10, 600, -1, 1,
             "KORVALEN WARNING - acquisition stopped by the operator"},
        Case{"Error", RunState::Error, Who::This, 10, 1, 300, 2,
             "KORVALEN CRITICAL - the last acquisition failed: Request to server failed with error code 503"},
        Case{"EndedProcess", RunState::Running, Who::Ended, 10, 1, 300, 3, "KORVALEN UNKNOWN - not running"},
        Case{"IdOfAnotherProgram", RunState::Running, Who::Other, 10, 1, 300, 3, "KORVALEN UNKNOWN - not running"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Monitoring reads the first line as the verdict, and each fact is a line of its own:
// an error text of several lines is put on one.
TEST(StatusCheckLines, ErrorOfSeveralLinesStaysOnOneLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("status.json"));
  StatusRecord record;
  // The id has to be of a live process running this program, or the verdict would be "not running"
  // and the error would not be reached.
  record.Pid = QCoreApplication::applicationPid();
  record.State = RunState::Error;
  record.PeriodInMin = 10;
  record.LastError = QStringLiteral("Network level error (7) on step 33:\nCouldn't connect to server");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(StatusToJson(record));
  // Closed by hand because the file object is still in scope when CheckStatus opens the same path;
  // bytes left in its buffer would not be seen.
  file.close();

  const StatusReport report = CheckStatus(path, kNow, BootTime{}, OwnProgramName());
  EXPECT_EQ(report.ExitCode, kStatusCritical);
  const QStringList lines = report.Text.split(QLatin1Char('\n'));
  // The line break in the error becomes a single space, so "33:\nCouldn't" reads "33: Couldn't" in
  // the verdict and in the "last error" line alike.
  EXPECT_EQ(lines.value(0), QStringLiteral("KORVALEN CRITICAL - the last acquisition failed: "
                                           "Network level error (7) on step 33: Couldn't connect to server"));
  EXPECT_TRUE(
      lines.contains(QStringLiteral("last error: Network level error (7) on step 33: Couldn't connect to server")))
      << report.Text.toStdString();
}

TEST(StatusCheckWithoutRecord, MissingOrMalformedIsUnknown) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("status.json"));
  // The directory exists but nothing has been written to it yet, so this is the case of a missing
  // file.
  StatusReport report = CheckStatus(path, kNow, BootTime{}, OwnProgramName());
  EXPECT_EQ(report.ExitCode, kStatusUnknown);
  EXPECT_EQ(report.Text, QStringLiteral("KORVALEN UNKNOWN - no status record at %1 (not started yet?)").arg(path));

  // JSON cut off in the middle, an empty file, and valid JSON that is an array where an object is
  // needed.
  for (const QByteArray& bytes :
       {QByteArray("{\"program\": \"korvalen\", \"state\": \"run"), QByteArray(), QByteArray("[1, 2]")}) {
    QFile file(path);
    // Each round starts from an empty file, so a shorter text is not followed by the remains of
    // the longer one before it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    report = CheckStatus(path, kNow, BootTime{}, OwnProgramName());
    EXPECT_EQ(report.ExitCode, kStatusUnknown) << bytes.toStdString();
    EXPECT_TRUE(report.Text.startsWith(QStringLiteral("KORVALEN UNKNOWN - unreadable status record")))
        << bytes.toStdString();
  }
}

TEST(ProcessProbe, TellsAProgramFromAnEndedOrOtherProcess) {
  const int64_t self = QCoreApplication::applicationPid();
  EXPECT_FALSE(OwnProgramName().isEmpty());
  EXPECT_TRUE(ProcessRunsProgram(self, OwnProgramName()));
  // The same live process under another name is refused: the id alone does not decide, the program
  // name must match too.
  EXPECT_FALSE(ProcessRunsProgram(self, QStringLiteral("korvalen")));
  EXPECT_FALSE(ProcessRunsProgram(EndedPid(), OwnProgramName()));
  // Neither 0 nor -1 names a single process; to kill(), for instance, they mean the caller's group
  // and every process it may signal. Both must count as not running.
  EXPECT_FALSE(ProcessRunsProgram(0, OwnProgramName()));
  EXPECT_FALSE(ProcessRunsProgram(-1, OwnProgramName()));
}

TEST(ProcessProbe, AnEndedChildNotYetCollectedHasEnded) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // The child keeps this program's name; once it has ended it is a zombie until collected.
  siginfo_t info{};
  // WNOWAIT waits for the child to end but leaves it uncollected, so it is certainly a zombie
  // during the check below. A plain waitpid here would free the id and repeat the EndedPid case.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(ProcessRunsProgram(child, OwnProgramName()));
  // Collected only after the check, so that no zombie is left behind for the tests that follow.
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace korvalen::test
