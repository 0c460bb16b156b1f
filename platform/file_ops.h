#pragma once
// File moves and deletes as the publication step needs them.

#include <QString>

namespace korvalen {

// Renames `from` over `to`, replacing an existing `to` (rename(2): same file
// system only, atomic for readers of `to`). False when it did not happen.
bool MoveFileReplace(const QString& from, const QString& to);

// Deletes a file (unlink(2)). False when it did not happen.
bool DeleteFile(const QString& path);

// Joins a folder and a file name with this platform's separator.
QString JoinPath(const QString& folder, const QString& name);

}  // namespace korvalen
