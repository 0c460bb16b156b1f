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
  // Oldest first; may hold equal entries, each handled on its own.
  QList<PendingRename> PendingRenames;

  // Writes city<id>.tmp in `folder` from the region's "index" node and queues it.
  // False, with nothing queued and no partial file left, when it could not be
  // written whole.
  bool SaveCityInfo(const XmlNode* index, int32_t id, QString title, const QString& folder);

  // One rename attempt per entry, oldest first; failed entries stay queued.
  void PublishPending();

  // Drops the whole queue, deleting every temporary file still waiting.
  void RemoveFile();
};

}  // namespace korvalen
