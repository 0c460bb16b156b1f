#pragma once
// File moves and deletes as the publication step needs them.

#include <QString>

namespace korvalen {

// Renames `from` over `to`, replacing an existing `to` (rename(2): same file
// system only, atomic for readers of `to`). False when it did not happen, with the
// system's reason in `error` when one is given.
bool MoveFileReplace(const QString& from, const QString& to, QString* error = nullptr);

// Deletes a file (unlink(2)). False when it did not happen.
bool DeleteFile(const QString& path);

// Writes every file's data held in memory for the file system of `folder` to the
// disk (syncfs(2)): one call for a whole batch of written files. False when it failed.
bool SyncFileSystemOf(const QString& folder);

// Writes the folder's own entries to the disk (fsync(2) on the folder), so that the
// renames done in it survive a power cut. False when it failed.
bool SyncFolder(const QString& folder);

// Joins a folder and a file name with this platform's separator.
QString JoinPath(const QString& folder, const QString& name);

}  // namespace korvalen
