/*
 * Prints text to stdout or stderr in the local encoding and flushes at once.
 */
#include "platform/starting_console.h"

#include <cstdio>

namespace korvalen {

void PrintToStartingConsole(bool error, const QString& text) {
  std::FILE* stream = error ? stderr : stdout;
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace korvalen
