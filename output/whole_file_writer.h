#pragma once
// Writes a file in one go, so that a failure never leaves a partial file behind.

#include <QByteArray>
#include <QString>

namespace korvalen {

// Creates or truncates `path` (mode 0644 before the umask) and writes `bytes`.
// Returns 0, or the errno of the failed open, write or close; after a failed
// write or close the file is removed.
int WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace korvalen
