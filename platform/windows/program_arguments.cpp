/*
 * Builds the argument list from the wide command line, or from main()'s own arguments when that
 * cannot be parsed or its count differs from argc.
 */
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <QFile>

namespace korvalen {

QStringList ProgramArguments(int argc, char** argv) {
  QStringList arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr && count == argc) {
    for (int i = 0; i < count; ++i) arguments.append(QString::fromWCharArray(wide[i]));
  } else {
    for (int i = 0; i < argc; ++i) arguments.append(QFile::decodeName(argv[i]));
  }
  // LocalFree accepts null, so a failed parse needs no check.
  LocalFree(wide);
  return arguments;
}

}  // namespace korvalen
