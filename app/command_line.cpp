/*
 * Turns the arguments into one action and answers everything but a normal run with printed text
 * and an exit code. ParseCommandLine only decides; AnswerCommandLine acts on the decision,
 * printing help, version or status to stdout and usage errors to stderr. An empty result tells the
 * caller to go on and start the program.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <cstdio>

#include "app/program_version.h"
#include "app/status_check.h"
#include "app/status_record.h"
#include "platform/process_probe.h"
#include "platform/starting_console.h"

namespace korvalen {

namespace {

// The same number as --status gives for an error or missing success, so a script can tell the two
// apart only by the output.
constexpr int kExitUsage = 2;

const QString& StatusOptionName() {
  static const QString name = QStringLiteral("status");
  return name;
}

// One parser for parsing and for the help text, so the two cannot disagree.
void Describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Downloads the regional index feed at a fixed period and writes one city<N>.txt\n"
                     "per configured region for the titling system. Without options it runs as a\n"
                     "tray program, one instance per machine; the settings are made in its tray menu."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption(QCommandLineOption(
      StatusOptionName(),
      QStringLiteral("Print the status of the running program and exit with 0 (running, data fresh), "
                     "1 (stopped by the operator), 2 (error, or no success for two periods) or 3 (not "
                     "running, no status).")));
}

void Print(std::FILE* stream, const QString& text) { PrintToStartingConsole(stream == stderr, text); }

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  Describe(parser);
  // parse() reports a mistake and returns, where process() would print and end the program itself;
  // AnswerCommandLine needs to decide whether the mistake is final.
  if (!parser.parse(arguments)) return {CommandAction::UsageError, parser.errorText()};
  if (!parser.positionalArguments().isEmpty()) {
    return {CommandAction::UsageError,
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst())};
  }
  // Qt adds --help-all beside --help.
  const bool help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
  // Counts the different requests: --help with --help-all is 1 and passes, --help with --status is
  // 2 and is refused.
  const int chosen = int{help} + int{parser.isSet(QStringLiteral("version"))} + int{parser.isSet(StatusOptionName())};
  if (chosen > 1) return {CommandAction::UsageError, QStringLiteral("Give one of --help, --version, --status.")};
  if (help) return {CommandAction::Help, {}};
  if (parser.isSet(QStringLiteral("version"))) return {CommandAction::Version, {}};
  if (parser.isSet(StatusOptionName())) return {CommandAction::Status, {}};
  return {CommandAction::Run, {}};
}

QString HelpText() {
  QCommandLineParser parser;
  Describe(parser);
  QString text = parser.helpText();
  // Qt names the program by the path it was started with; the usage line names the command.
  const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
  // The rest is taken from the line break on, so only Qt's first line is replaced.
  return QStringLiteral("Usage: korvalen [options]") + text.mid(lineEnd);
}

QString VersionText() { return QStringLiteral("korvalen %1\n").arg(QLatin1String(kProgramVersion)); }

std::optional<int> AnswerCommandLine(const QStringList& arguments, bool qtArgumentsTaken) {
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.Action) {
    case CommandAction::Run:
      return std::nullopt;
    case CommandAction::Help:
      Print(stdout, HelpText());
      return 0;
    case CommandAction::Version:
      Print(stdout, VersionText());
      return 0;
    case CommandAction::Status: {
      const StatusReport report = CheckStatus(StatusFilePath(UserStateHome()), QDateTime::currentDateTimeUtc(),
                                              SystemBootClock().Now(), OwnProgramName());
      Print(stdout, report.Text + QLatin1Char('\n'));
      return report.ExitCode;
    }
    case CommandAction::UsageError:
      // Nothing is printed here, so a caller that passes false has to ask again with true once Qt
      // has removed its own arguments; otherwise a mistyped option goes unreported.
      if (!qtArgumentsTaken) return std::nullopt;
      Print(stderr, QStringLiteral("korvalen: %1\n\n%2").arg(line.Error, HelpText()));
      return kExitUsage;
  }
  return std::nullopt;
}

// Works before a QCoreApplication exists, which QCoreApplication::arguments() needs. The program
// name stays first because the parser skips the first entry.
QStringList ArgumentList(int argc, char** argv) {
  QStringList list;
  for (int i = 0; i < argc; ++i) list.append(QFile::decodeName(argv[i]));
  return list;
}

}  // namespace korvalen
