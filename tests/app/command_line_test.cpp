// The command line of korvalen: what each argument list asks for, and the real program
// answering --help, --version, --status and usage errors without starting up.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// One argument list and the action it must lead to; the name labels the test and its failure
// output.
struct ParseCase {
  const char* Name;
  QStringList Args;  // after the program's name
  CommandAction Expected;
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.Name; }
};

class CommandLineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, ChoosesTheAction) {
  const ParseCase& c = GetParam();
  // The program's name goes first, as in the list a Qt application gets; the parser is not handed
  // bare options.
  const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("/usr/bin/korvalen")} + c.Args);
  // Compared as numbers, which print readably on a failure; the parser's own error text is added
  // to them.
  EXPECT_EQ(static_cast<int>(line.Action), static_cast<int>(c.Expected)) << line.Error.toStdString();
  // Checks both directions: a usage error must carry a text, and any other action must carry none.
  EXPECT_EQ(line.Error.isEmpty(), c.Expected != CommandAction::UsageError);
}

// Two options that each ask for an answer are refused together, though either is good alone.
// "-session" is an error here because the parser sees it directly; in the running program Qt
// removes it first, as a test below shows.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineParse,
    testing::Values(ParseCase{"None", {}, CommandAction::Run}, ParseCase{"Help", {"--help"}, CommandAction::Help},
                    ParseCase{"ShortHelp", {"-h"}, CommandAction::Help},
                    ParseCase{"HelpAll", {"--help-all"}, CommandAction::Help},
                    ParseCase{"Version", {"--version"}, CommandAction::Version},
                    ParseCase{"ShortVersion", {"-v"}, CommandAction::Version},
                    ParseCase{"Status", {"--status"}, CommandAction::Status},
                    ParseCase{"Unknown", {"--bogus"}, CommandAction::UsageError},
                    ParseCase{"Positional", {"extra"}, CommandAction::UsageError},
                    ParseCase{"TwoAnswers", {"--status", "--version"}, CommandAction::UsageError},
                    ParseCase{"SessionBeforeQtTookIt", {"-session", "1a2b_3"}, CommandAction::UsageError}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CommandLineText, HelpNamesTheCommandAndEveryOption) {
  const QString help = HelpText();
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: korvalen [options]\n"))) << help.toStdString();
  for (const char* option : {"--help", "--version", "--status"}) {
    EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
  }
  // The version macro must be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(VersionText(), QStringLiteral("korvalen " KORVALEN_VERSION "\n"));
}

// The -1 stands for a run that did not end normally, and it matches none of the exit codes 0, 2
// and 3 that the tests expect.
struct ProgramResult {
  int ExitCode = -1;
  QString Stdout;
  QString Stderr;
};

// The built program with a private state folder and no display. In its own network
// namespace when that can be had, so that a fault that starts the resident program
// cannot meet another Korvalen on this machine.
class ProgramRun : public testing::Test {
 protected:
  ProgramResult Start(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both folders lie in the test's own temporary directory and are not created here, so a test
    // can tell whether the program made them.
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    // Keeps the program out of the desktop session of whoever runs the tests.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    process.setProcessEnvironment(env);
    // unshare replaces itself with the program, so the exit code and both outputs collected below
    // are the program's own.
    process.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("--net"), QStringLiteral(KORVALEN_PROGRAM)} + args);
    // Covers a program that could not be started, one still running after a minute, and one that
    // crashed. It is killed and waited for, so that no process outlives the test.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) {
      process.kill();
      process.waitForFinished();
      return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
  }
  QTemporaryDir dir_;
};

TEST_F(ProgramRun, HelpAndVersionAnswerOnStdout) {
  const ProgramResult help = Start({QStringLiteral("--help")});
  EXPECT_EQ(help.ExitCode, 0) << help.Stderr.toStdString();
  EXPECT_EQ(help.Stdout, HelpText());
  EXPECT_EQ(help.Stderr, QString()) << "no display is sought for an answer";

  const ProgramResult version = Start({QStringLiteral("--version")});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Stdout, QStringLiteral("korvalen " KORVALEN_VERSION "\n"));
}

// The application object takes "-session" and its value out of the arguments, which leaves
// "--version" alone for the parser.
TEST_F(ProgramRun, QtTakesTheSessionManagersArguments) {
  const ProgramResult run =
      Start({QStringLiteral("-session"), QStringLiteral("10d2e4a_1"), QStringLiteral("--version")});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
  EXPECT_EQ(run.Stdout, QStringLiteral("korvalen " KORVALEN_VERSION "\n"));
}

// An unknown option and a stray file name end alike. Stdout stays empty, so a script that reads it
// does not take the usage text for an answer.
TEST_F(ProgramRun, UsageErrorExitsWithTwoAndTheUsageOnStderr) {
  for (const QStringList& args : {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("file.xml")}}) {
    const ProgramResult run = Start(args);
    EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(run.Stdout, QString());
    EXPECT_TRUE(run.Stderr.contains(HelpText())) << run.Stderr.toStdString();
  }
}

TEST_F(ProgramRun, StatusWithoutRecordIsUnknownAndWritesNothing) {
  const ProgramResult run = Start({QStringLiteral("--status")});
  EXPECT_EQ(run.ExitCode, 3);
  // Compares the beginning alone, up to the path, which must lie under the private state folder.
  EXPECT_TRUE(run.Stdout.startsWith(QStringLiteral("KORVALEN UNKNOWN - no status record at ") +
                                    dir_.filePath(QStringLiteral("state/Korvalen/status.json"))))
      << run.Stdout.toStdString();
  // Each test has a fresh dir_, so a folder found here could only have come from this run.
  EXPECT_FALSE(QDir(dir_.filePath(QStringLiteral("state"))).exists()) << "--status changes nothing";
  EXPECT_FALSE(QDir(dir_.filePath(QStringLiteral("config"))).exists());
}

}  // namespace
}  // namespace korvalen::test
