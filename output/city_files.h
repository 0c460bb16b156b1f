#pragma once
// City files of the configured regions: written under a temporary name, then
// published by renaming them over their final names.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

namespace korvalen {

class XmlNode;

struct PendingRename {
  QString TempPath;   // "<folder>/city<N>.tmp", written and closed
  QString FinalPath;  // "<folder>/city<N>.txt", what the titling system reads

  bool operator==(const PendingRename&) const = default;
};

class CityFiles {
 public:
  // Oldest first. A city written again while its entry waits keeps that one entry:
  // a second would find its file already moved and wait for ever.
  QList<PendingRename> PendingRenames;

  // Writes city<id>.tmp in `folder` from the region's "index" node and queues it.
  // False, with nothing queued and no partial file left, when it could not be
  // written whole.
  bool SaveCityInfo(const XmlNode* index, int32_t id, QString title, const QString& folder);

  // One rename attempt per entry, oldest first; failed entries stay queued. Returns
  // the entries renamed. Newly written files reach the disk before the first rename,
  // and a folder in which something was renamed is synced after the last, so that a
  // power cut leaves every city file old or new, never empty. When the data cannot be
  // synced nothing is renamed and the next call tries again. `stop`, asked between
  // files, ends the pass early: the rest stay queued as they are.
  QList<PendingRename> PublishPending(const std::function<bool()>& stop = {});

  // Drops the whole queue, deleting every temporary file still waiting.
  void RemoveFile();

  // Why the rename over `finalPath` failed last; empty when it has not failed since it
  // last succeeded.
  QString RenameFailure(const QString& finalPath) const { return renameFailures_.value(finalPath); }

 private:
  bool IsQueued(const QString& finalPath);
  void NoteRenameFailure(const PendingRename& entry, const QString& error);

  bool unsynced_ = false;  // files written since the last sync
  // The final paths in the queue, so that a city written again is found at once
  // however long the queue; rebuilt when the queue was changed from outside.
  QSet<QString> queued_;
  QHash<QString, QString> renameFailures_;  // by final path: each reason is reported once
};

}  // namespace korvalen
