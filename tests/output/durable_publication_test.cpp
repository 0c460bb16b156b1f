// City files published by real processes under strace (korvalen-feed, and a helper that
// publishes twice as two ticks would): the order in which the written data, the renames
// and the folder's entries reach the disk, and what a failed sync leaves on air. A power
// cut cannot be staged here; the system calls that guard against one can be watched.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "file_helpers.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

struct TracedRun {
  int ExitCode = -1;
  QString Stdout;
  QStringList Calls;  // "syncfs out 0", "rename city2.tmp city2.txt 0", "fsync out 0", ...
};

// One traced call as "<name> <folder or file names> <result>", or empty for a call that
// is not about `folder` (the tool reads its feed and libraries elsewhere).
QString Describe(const QString& line, const QString& folder) {
  static const QRegularExpression call(QStringLiteral(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+))"));
  const QRegularExpressionMatch m = call.match(line);
  if (!m.hasMatch()) return {};
  const QString name = m.captured(1);
  const QString args = m.captured(2);
  QStringList parts{name.startsWith(QStringLiteral("rename")) ? QStringLiteral("rename") : name};
  if (name.startsWith(QStringLiteral("rename"))) {
    static const QRegularExpression quoted(QStringLiteral(R"("([^"]*)\")"));
    QStringList paths;
    for (const QRegularExpressionMatch& q : quoted.globalMatch(args)) paths.append(q.captured(1));
    if (paths.size() != 2 || QFileInfo(paths[0]).path() != folder) return {};
    parts << QFileInfo(paths[0]).fileName() << QFileInfo(paths[1]).fileName();
  } else {
    // With -y strace prints the real path a file descriptor stands for: "3</tmp/x/out>".
    static const QRegularExpression fd(QStringLiteral(R"(^\d+<(.*)>$)"));
    const QRegularExpressionMatch f = fd.match(args);
    if (!f.hasMatch() || f.captured(1) != QFileInfo(folder).canonicalFilePath()) return {};
    parts << QStringLiteral("out");
  }
  parts << m.captured(3);
  return parts.join(u' ');
}

// `program` under strace, which logs its sync and rename calls and makes the calls named
// in `inject` (strace's own syntax) fail.
TracedRun RunTraced(const QString& program, const QStringList& args, const QString& folder, const QString& log,
                    const QString& inject = {}) {
  const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
  EXPECT_FALSE(strace.isEmpty()) << "strace is missing; scripts/install-deps installs it";
  if (strace.isEmpty()) return {};
  QStringList straceArgs{
      "-f", "-qq", "-y", "-o", log, "-e", "trace=syncfs,fsync,fdatasync,sync,rename,renameat,renameat2"};
  if (!inject.isEmpty()) straceArgs << "-e" << inject;
  straceArgs << "--" << program << args;

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "UTC");
  // The leak check stops the process with ptrace at exit, which a traced process cannot
  // allow; the untraced runs of the tool keep it.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  process.setProcessEnvironment(env);
  process.start(strace, straceArgs);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
  TracedRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), {}};
  QFile file(log);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no trace: " << process.readAllStandardError().toStdString();
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const QString described = Describe(line, folder);
    if (!described.isEmpty()) run.Calls.append(described);
  }
  return run;
}

class OutputDurablePublicationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QDir(dir_.path()).mkdir("out")); }
  QString Out() const { return dir_.filePath("out"); }
  QString Log() const { return dir_.filePath("trace.log"); }
  QTemporaryDir dir_;
};

// New data is on the disk before any rename puts it on air, and the renames are on the
// disk before the run ends: after a power cut every city file is whole, old or new.
TEST_F(OutputDurablePublicationTest, DataReachesTheDiskBeforeTheRenamesAndTheFolderAfterThem) {
  const TracedRun run = RunTraced(KORVALEN_FEED_TOOL, {KORVALEN_SAMPLE_FEED, Out(), "213", "2"}, Out(), Log());
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Calls, (QStringList{"syncfs out 0", "rename city213.tmp city213.txt 0", "rename city2.tmp city2.txt 0",
                                    "fsync out 0"}));
  EXPECT_EQ(test::FileNames(Out()), (QStringList{"city2.txt", "city213.txt"}));
}

// Data that may still be only in memory never replaces a file on air; the run fails and
// the new files wait under their temporary names.
TEST_F(OutputDurablePublicationTest, DataThatCannotBeSyncedIsNotRenamed) {
  const QByteArray old = test::CityFileBytes({"id:213", "name:old"});
  ASSERT_TRUE(test::WriteBytes(Out() + "/city213.txt", old));
  const TracedRun run =
      RunTraced(KORVALEN_FEED_TOOL, {KORVALEN_SAMPLE_FEED, Out(), "213", "2"}, Out(), Log(), "inject=syncfs:error=EIO");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Calls, QStringList{"syncfs out -1"});
  EXPECT_EQ(test::FileNames(Out()), (QStringList{"city2.tmp", "city213.tmp", "city213.txt"}));
  EXPECT_EQ(test::ReadBytes(Out() + "/city213.txt"), old);
}

// The program's next tick syncs what the failed one could not before it renames anything.
TEST_F(OutputDurablePublicationTest, FailedSyncIsTriedAgainBeforeTheNextRename) {
  const TracedRun run = RunTraced(KORVALEN_PUBLISH_TWICE, {Out()}, Out(), Log(), "inject=syncfs:error=EIO:when=1");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout, "1\n0\n");  // still waiting after the first publication, published by the second
  EXPECT_EQ(run.Calls, (QStringList{"syncfs out -1", "syncfs out 0", "rename city7.tmp city7.txt 0", "fsync out 0"}));
  EXPECT_EQ(test::FileNames(Out()), QStringList{"city7.txt"});
}

}  // namespace
}  // namespace korvalen
