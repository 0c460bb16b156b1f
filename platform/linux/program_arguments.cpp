/*
 * Decodes argv the way Qt decodes file names, so paths among the arguments still open.
 */
#include "platform/program_arguments.h"

#include <QFile>

namespace korvalen {

QStringList ProgramArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QFile::decodeName(argv[i]));
  return arguments;
}

}  // namespace korvalen
