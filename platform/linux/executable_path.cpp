/*
 * Finds the running program's file by resolving the kernel's /proc/self/exe link.
 */
#include "platform/executable_path.h"

#include <QFile>
#include <QFileInfo>

namespace korvalen {

QString ExecutablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

}  // namespace korvalen
