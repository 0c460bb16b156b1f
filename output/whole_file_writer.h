#pragma once
// Writes a file in one go, so that a failure never leaves a partial file behind.

#include <QByteArray>
#include <QString>

namespace korvalen {

// Replaces whatever stands at `path` with a new regular file (mode 0644 before the
// umask) holding `bytes`. Returns 0, or the errno of the failed removal, open, write
// or close; after a failed write or close the file is removed.
int WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace korvalen
