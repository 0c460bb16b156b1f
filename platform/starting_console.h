#pragma once
// The console a command was typed in, for the answers of --help, --version and --status.

#include <QString>

namespace korvalen {

// Prints `text` on the standard output, or on the standard error when `error`, and
// flushes it. On Linux they are the terminal's or the redirection's already. A Windows
// program of the GUI subsystem started from a console window gets no standard handles
// and would print into nothing: there, when the stream goes nowhere, the text goes to the
// console of the process that started it.
void PrintToStartingConsole(bool error, const QString& text);

}  // namespace korvalen
