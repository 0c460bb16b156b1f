#pragma once
// The program's command-line arguments as text, before any QCoreApplication exists.

#include <QStringList>

namespace korvalen {

// The arguments main() was given, the program's own name first. On Windows they are
// read from the wide command line instead, so that a path outside the ANSI code page
// (a Cyrillic folder on a non-Russian system) arrives whole.
QStringList ProgramArguments(int argc, char** argv);

}  // namespace korvalen
