#pragma once
// Writes a file in one go, so that a failure never leaves a partial file behind.

#include <QByteArray>
#include <QString>

namespace korvalen {

// Replaces whatever stands at `path` with a new regular file (mode 0644 before the
// umask on Linux) holding `bytes`, its data on the disk on Windows before it returns.
// Returns 0, or the system's error code (errno, or Windows' own) of the failed
// removal, open, write, flush or close; after a failed write the file is removed.
int WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace korvalen
