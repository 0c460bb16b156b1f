// The application object: one instance per lock name, the way out through Exit and
// SIGTERM with its exit codes, and the restart that starts the program anew.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <csignal>

#include "app/korvalen_app.h"
#include "manual_clock.h"
#include "qt_printers.h"
#include "res/resource_ids.h"
#include "scripted_area.h"
#include "scripted_prompts.h"

namespace korvalen::test {
namespace {

// Runs CKorvalenApp inside the test process, with a temporary folder and a random lock name per
// test, so that neither another test nor an installed program can hold the lock. Tests either call
// InitInstance and ExitInstance themselves or let Run go through the whole life of the
// application, with events queued beforehand to end its loop. Several then start another
// application under the same lock name: if InitInstance succeeds, the previous one released the
// lock.
class KorvalenAppTest : public testing::Test {
 protected:
  AppEnvironment Environment(AreaScript& script) {
    AppEnvironment env;
    env.LockName = lockName_;
    env.ConfigHome = dir_.filePath(QStringLiteral("config"));
    env.StateHome = dir_.filePath(QStringLiteral("state"));
    env.ExePath = dir_.filePath(QStringLiteral("korvalen"));
    env.Clock = &clock_;
    env.Questions = &prompts;
    // Captures the script by reference, so an AreaScript must outlive the application; the tests
    // declare it first.
    env.MakeArea = [&script] { return std::make_unique<ScriptedArea>(script); };
    return env;
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  const QString& LockName() const { return lockName_; }

  ScriptedPrompts prompts;

 private:
  QTemporaryDir dir_;
  QString lockName_ = QStringLiteral("korvalen-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  ManualClock clock_{50'000};
};

TEST_F(KorvalenAppTest, SecondInstanceEndsAtOnceAndLeavesTheFirstAlone) {
  AreaScript first, second;
  CKorvalenApp app(Environment(first));
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(app.MainFrame(), nullptr);

  CKorvalenApp again(Environment(second));
  EXPECT_FALSE(again.InitInstance());
  EXPECT_EQ(again.MainFrame(), nullptr);
  EXPECT_EQ(second.adds, 0) << "the second instance shows nothing";
  // ExitInstance is called on a refused instance too, and must cope with having no main frame.
  EXPECT_EQ(again.ExitInstance(), 0);

  EXPECT_TRUE(first.shown);
  EXPECT_NE(app.MainFrame()->TimerId, 0);
  // The refused instance has ended by now, so a second refusal shows that its ExitInstance did not
  // free a lock it did not own.
  CKorvalenApp third(Environment(second));
  EXPECT_FALSE(third.InitInstance()) << "the first still holds the lock";
  third.ExitInstance();

  app.ExitInstance();
  CKorvalenApp after(Environment(second));
  EXPECT_TRUE(after.InitInstance()) << "the lock is free once the first has ended";
  after.ExitInstance();
}

TEST_F(KorvalenAppTest, ExitConfirmedEndsTheLoopWithCodeOneAndTakesEverythingDown) {
  AreaScript area;
  prompts.answerYes = true;
  CKorvalenApp app(Environment(area));
  // Queued before Run, the call fires once the loop turns, and by then the main frame exists.
  QTimer::singleShot(0, [&app] { app.MainFrame()->OnCommand(ID_EXIT); });
  EXPECT_EQ(app.Run(), 1);
  EXPECT_EQ(prompts.questions.size(), 1);
  // The frame object is still there after Run returns; what has gone is its timer and its icon.
  EXPECT_EQ(app.MainFrame()->TimerId, 0);
  EXPECT_FALSE(area.shown);
  CKorvalenApp next(Environment(area));
  EXPECT_TRUE(next.InitInstance());
  next.ExitInstance();
}

TEST_F(KorvalenAppTest, ExitAnsweredNoKeepsTheLoopRunning) {
  AreaScript area;
  prompts.answerYes = false;
  CKorvalenApp app(Environment(area));
  bool stillRunning = false;
  QTimer::singleShot(0, [&] {
    app.MainFrame()->OnCommand(ID_EXIT);
    // Had No ended the loop, this second event would never run.
    QTimer::singleShot(0, [&] {
      stillRunning = app.MainFrame()->TimerId != 0 && area.shown;
      // Quits with 0, unlike the 1 of a confirmed Exit, so the result of Run also tells which
      // request ended the loop.
      app.RequestQuit(0);
    });
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(stillRunning);
}

struct SignalCase {
  const char* name;
  int number;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class KorvalenAppSignalTest : public KorvalenAppTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(KorvalenAppSignalTest, EndsTheOrderlyWay) {
  AreaScript area;
  CKorvalenApp app(Environment(area));
  const int number = GetParam().number;
  // Raised from inside the loop, when the application is already set up to receive it. The default
  // action of either signal would end the whole test process.
  QTimer::singleShot(0, [number] { std::raise(number); });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.MainFrame()->TimerId, 0);
  EXPECT_FALSE(area.shown);
  CKorvalenApp next(Environment(area));
  EXPECT_TRUE(next.InitInstance()) << "the lock was released";
  next.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Signals, KorvalenAppSignalTest,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// The restarted program is a script that records its arguments and whether it could
// take the single-instance lock (an abstract Unix socket of the lock's name).
QString WriteRestartProbe(const QString& path, const QString& lockName, const QString& marker) {
  // The leading zero byte puts the name in Linux's abstract namespace, where bind fails while
  // another socket holds it and no file is left behind. %1 becomes the lock name and %2 the
  // marker's path. The result goes to a .part file and is then renamed, so WaitForFile, which
  // looks for the final name, cannot read half a line. The quoted 'EOF' keeps the shell from
  // altering the Python text.
  const QString script = QStringLiteral(
                             "#!/bin/sh\n"
                             "python3 - \"$#\" <<'EOF'\n"
                             "import socket, sys\n"
                             "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                             "try:\n"
                             "    s.bind('\\0' + '%1')\n"
                             "    state = 'free'\n"
                             "except OSError:\n"
                             "    state = 'held'\n"
                             "open('%2.part', 'w').write(state + ' ' + sys.argv[1])\n"
                             "EOF\n"
                             "mv '%2.part' '%2'\n")
                             .arg(lockName, marker);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(script.toUtf8());
  // Closing flushes the text and lets the script be executed, since Linux refuses to run a file
  // that is open for writing.
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

QByteArray WaitForFile(const QString& path) {
  // Waits at most 20 seconds. If the marker does not appear, the open below fails and the empty
  // result fails the caller's comparison instead of hanging the test.
  const QDeadlineTimer deadline(20'000);
  while (!QFile::exists(path) && !deadline.hasExpired()) QThread::msleep(20);
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(KorvalenAppTest, RestartStartsTheProgramOnceAfterReleasingTheLock) {
  AreaScript area;
  const QString marker = Path(QStringLiteral("restarted"));
  AppEnvironment env = Environment(area);
  // The probe takes the place of the program's own executable, so a restart runs the script.
  env.ExePath = WriteRestartProbe(Path(QStringLiteral("probe.sh")), LockName(), marker);
  CKorvalenApp app(env);
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.ModulePath, env.ExePath);
  // Set after start-up, because ExitInstance is the step that acts on it. The lock must be
  // released before the new process starts, or the probe would record "held". The expected "free
  // 0" is the lock's state followed by the number of arguments.
  app.RestartOnExit = true;
  app.ExitInstance();
  EXPECT_EQ(WaitForFile(marker), QByteArray("free 0")) << "started with no arguments, lock free";
}

}  // namespace
}  // namespace korvalen::test
