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

// What the feed said of a city in the file written for it.
struct CityFacts {
  QString Title;
  QString Level;  // the index's level; empty when it had none

  bool operator==(const CityFacts&) const = default;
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

  // What the file under `finalPath` said when it was last written, and when it was last
  // published (what the titling system reads); null when it was not during this run.
  const CityFacts* WrittenFacts(const QString& finalPath) const;
  const CityFacts* PublishedFacts(const QString& finalPath) const;

 private:
  bool IsQueued(const QString& finalPath);
  void NoteRenameFailure(const PendingRename& entry, const QString& error);

  bool unsynced_ = false;  // files written since the last sync
  // The final paths in the queue, so that a city written again is found at once
  // however long the queue; rebuilt when the queue was changed from outside.
  QSet<QString> queued_;
  QHash<QString, QString> renameFailures_;  // by final path: each reason is reported once
  QHash<QString, CityFacts> written_;       // by final path
  QHash<QString, CityFacts> published_;     // by final path
};

}  // namespace korvalen
