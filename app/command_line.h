#pragma once
// The command line of `korvalen`. Without arguments it runs as the resident program;
// --help, --version and --status answer and end at once, before any display or the
// single-instance lock is touched.

#include <QString>
#include <QStringList>
#include <optional>

namespace korvalen {

enum class CommandAction { Run, Help, Version, Status, UsageError };

struct CommandLine {
  CommandAction Action = CommandAction::Run;
  QString Error;  // for a usage error: what was wrong
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine ParseCommandLine(const QStringList& arguments);

QString HelpText();
QString VersionText();

// Answers --help, --version, --status or a usage error and gives the exit code; nullopt
// when the program is to run. Before the QApplication exists (`qtArgumentsTaken` false)
// a usage error is not final: the argument may be one that Qt itself takes, such as the
// session manager's -session.
std::optional<int> AnswerCommandLine(const QStringList& arguments, bool qtArgumentsTaken);

// argv as a list, decoded the way Qt decodes it.
QStringList ArgumentList(int argc, char** argv);

}  // namespace korvalen
