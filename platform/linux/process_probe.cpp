#include "platform/process_probe.h"

#include <QFile>

namespace korvalen {

namespace {

// The kernel keeps a command name of at most 15 bytes (TASK_COMM_LEN less its NUL).
constexpr qsizetype kCommandNameBytes = 15;

struct ProcessEntry {
  QByteArray Name;
  char State = 0;
};

// /proc/<pid>/stat is "<pid> (<name>) <state> ..."; the name may hold blanks and ')'.
ProcessEntry ReadEntry(const QString& statPath) {
  QFile file(statPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray stat = file.readAll();
  const qsizetype open = stat.indexOf('(');
  const qsizetype close = stat.lastIndexOf(')');
  if (open < 0 || close < open || close + 2 >= stat.size()) return {};
  return {stat.mid(open + 1, close - open - 1), stat.at(close + 2)};
}

}  // namespace

bool ProcessRunsProgram(int64_t pid, const QString& programName) {
  if (pid <= 0) return false;
  const ProcessEntry entry = ReadEntry(QStringLiteral("/proc/%1/stat").arg(pid));
  // A zombie has ended; only its parent has not collected it yet.
  if (entry.Name.isEmpty() || entry.State == 'Z' || entry.State == 'X') return false;
  return entry.Name == programName.toLocal8Bit().left(kCommandNameBytes);
}

QString OwnProgramName() { return QString::fromLocal8Bit(ReadEntry(QStringLiteral("/proc/self/stat")).Name); }

}  // namespace korvalen
