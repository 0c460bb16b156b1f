#include "output/city_files.h"

#include <QFileInfo>
#include <QStringList>
#include <utility>

#include "output/city_file_text.h"
#include "platform/whole_file_writer.h"
#include "platform/debug_output.h"
#include "platform/file_ops.h"
#include "platform/utc_offset.h"
#include "xml/xml_tree.h"

namespace korvalen {

bool CityFiles::SaveCityInfo(const XmlNode* index, int32_t id, QString title, const QString& folder) {
  const QString stem = QStringLiteral("city%1").arg(id);
  PendingRename entry{JoinPath(folder, stem + QStringLiteral(".tmp")), JoinPath(folder, stem + QStringLiteral(".txt"))};

  const XmlNode noData;  // a missing node writes the head only
  const QString text = CityFileText(index ? *index : noData, id, title, CurrentUtcOffsetSeconds());
  const int error = WriteWholeFile(entry.TempPath, EncodeCityFile(text));
  if (error != 0) {
    DebugOutput(QStringLiteral("\nKorvalen::SaveCityInfo ERROR - Can't open file '%1', ERROR=%2.\n\n")
                    .arg(entry.TempPath, QString::number(error)));
    return false;
  }
  unsynced_ = true;
  const XmlAttribute* level = index ? index->FindAttribute(u"level") : nullptr;
  written_.insert(entry.FinalPath, CityFacts{title, level ? level->Value : QString()});
  if (!IsQueued(entry.FinalPath)) {
    queued_.insert(entry.FinalPath);
    PendingRenames.append(std::move(entry));
  }
  DebugOutput(QStringLiteral("Korvalen::SaveCityInfo #%1\n").arg(id));
  return true;
}

namespace {
QString FolderOf(const QString& path) { return QFileInfo(path).path(); }
}  // namespace

bool CityFiles::IsQueued(const QString& finalPath) {
  if (queued_.size() != PendingRenames.size()) {
    queued_.clear();
    for (const PendingRename& entry : std::as_const(PendingRenames)) queued_.insert(entry.FinalPath);
  }
  return queued_.contains(finalPath);
}

// A rename that keeps failing would otherwise fill the debug channel once a second.
void CityFiles::NoteRenameFailure(const PendingRename& entry, const QString& error) {
  const auto known = renameFailures_.constFind(entry.FinalPath);
  if (known != renameFailures_.cend() && *known == error) return;
  renameFailures_.insert(entry.FinalPath, error);
  DebugOutput(QStringLiteral("\nKorvalen::PublishPending ERROR - Can't rename '%1' to '%2': %3.\n\n")
                  .arg(entry.TempPath, entry.FinalPath, error));
}

// One syncfs over the batch costs far less than an fsync of every file: the disk's
// journal is committed once instead of once per file. The queue is rebuilt rather than
// thinned in place, so that a pass costs the same for each entry however many wait.
QList<PendingRename> CityFiles::PublishPending(const std::function<bool()>& stop) {
  QList<PendingRename> renamed;
  if (PendingRenames.isEmpty()) return renamed;
  QStringList synced;    // folders whose new data is on the disk
  QStringList unsynced;  // folders whose data could not be synced: their entries wait
  QStringList renamedIn;
  QList<PendingRename> waiting;
  qsizetype i = 0;
  for (; i < PendingRenames.size() && !(stop && stop()); ++i) {
    const PendingRename& entry = PendingRenames.at(i);
    const QString folder = FolderOf(entry.TempPath);
    if (unsynced_ && !synced.contains(folder)) {
      if (unsynced.contains(folder) || !SyncFileSystemOf(folder)) {
        if (!unsynced.contains(folder)) unsynced.append(folder);
        waiting.append(entry);
        continue;
      }
      synced.append(folder);
    }
    QString error;
    if (!MoveFileReplace(entry.TempPath, entry.FinalPath, &error)) {
      NoteRenameFailure(entry, error);
      waiting.append(entry);
      continue;
    }
    renameFailures_.remove(entry.FinalPath);
    if (const auto facts = written_.constFind(entry.FinalPath); facts != written_.cend()) {
      published_.insert(entry.FinalPath, *facts);
    }
    if (!renamedIn.contains(folder)) renamedIn.append(folder);
    renamed.append(entry);
  }
  // Stopped early: what was not tried waits, and its data may still be unsynced.
  const bool stoppedEarly = i < PendingRenames.size();
  for (; i < PendingRenames.size(); ++i) waiting.append(PendingRenames.at(i));
  PendingRenames = std::move(waiting);
  queued_.clear();
  unsynced_ = !unsynced.isEmpty() || (stoppedEarly && unsynced_);
  for (const QString& folder : std::as_const(renamedIn)) SyncFolder(folder);
  return renamed;
}

const CityFacts* CityFiles::WrittenFacts(const QString& finalPath) const {
  const auto facts = written_.constFind(finalPath);
  return facts == written_.cend() ? nullptr : &*facts;
}

const CityFacts* CityFiles::PublishedFacts(const QString& finalPath) const {
  const auto facts = published_.constFind(finalPath);
  return facts == published_.cend() ? nullptr : &*facts;
}

void CityFiles::RemoveFile() {
  queued_.clear();
  for (const PendingRename& entry : std::exchange(PendingRenames, {})) {
    DebugOutput(QStringLiteral("\nKorvalen::RemoveFile '%1' - Was not renamed yet !!!\n\n").arg(entry.TempPath));
    DeleteFile(entry.TempPath);
  }
}

}  // namespace korvalen
