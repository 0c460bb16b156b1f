#include "output/city_files.h"

#include <QFileInfo>
#include <QStringList>
#include <utility>

#include "output/city_file_text.h"
#include "output/whole_file_writer.h"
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
  if (!PendingRenames.contains(entry)) PendingRenames.append(std::move(entry));
  DebugOutput(QStringLiteral("Korvalen::SaveCityInfo #%1\n").arg(id));
  return true;
}

namespace {
QString FolderOf(const QString& path) { return QFileInfo(path).path(); }
}  // namespace

// One syncfs over the batch costs far less than an fsync of every file: the disk's
// journal is committed once instead of once per file.
void CityFiles::PublishPending() {
  if (PendingRenames.isEmpty()) return;
  QStringList synced;    // folders whose new data is on the disk
  QStringList unsynced;  // folders whose data could not be synced: their entries wait
  QStringList renamedIn;
  qsizetype i = 0;
  while (i < PendingRenames.size()) {
    const PendingRename& entry = PendingRenames.at(i);
    const QString folder = FolderOf(entry.TempPath);
    if (unsynced_ && !synced.contains(folder)) {
      if (unsynced.contains(folder) || !SyncFileSystemOf(folder)) {
        if (!unsynced.contains(folder)) unsynced.append(folder);
        ++i;
        continue;
      }
      synced.append(folder);
    }
    if (!MoveFileReplace(entry.TempPath, entry.FinalPath)) {
      ++i;
      continue;
    }
    if (!renamedIn.contains(folder)) renamedIn.append(folder);
    PendingRenames.removeAt(i);
  }
  unsynced_ = !unsynced.isEmpty();
  for (const QString& folder : std::as_const(renamedIn)) SyncFolder(folder);
}

void CityFiles::RemoveFile() {
  while (!PendingRenames.isEmpty()) {
    const PendingRename entry = PendingRenames.takeFirst();
    DebugOutput(QStringLiteral("\nKorvalen::RemoveFile '%1' - Was not renamed yet !!!\n\n").arg(entry.TempPath));
    DeleteFile(entry.TempPath);
  }
}

}  // namespace korvalen
