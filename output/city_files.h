#pragma once
// City files of the configured regions: written under a temporary name, then
// published by renaming them over their final names.

#include <QList>
#include <QString>
#include <cstdint>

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

  // One rename attempt per entry, oldest first; failed entries stay queued.
  // Newly written files reach the disk before the first rename, and a folder in
  // which something was renamed is synced after the last, so that a power cut
  // leaves every city file old or new, never empty. When the data cannot be synced
  // nothing is renamed and the next call tries again.
  void PublishPending();

  // Drops the whole queue, deleting every temporary file still waiting.
  void RemoveFile();

 private:
  bool unsynced_ = false;  // files written since the last sync
};

}  // namespace korvalen
