#include "output/city_files.h"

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
  PendingRenames.append(std::move(entry));
  DebugOutput(QStringLiteral("Korvalen::SaveCityInfo #%1\n").arg(id));
  return true;
}

void CityFiles::PublishPending() {
  qsizetype i = 0;
  while (i < PendingRenames.size()) {
    const PendingRename& entry = PendingRenames.at(i);
    if (MoveFileReplace(entry.TempPath, entry.FinalPath))
      PendingRenames.removeAt(i);
    else
      ++i;
  }
}

void CityFiles::RemoveFile() {
  while (!PendingRenames.isEmpty()) {
    const PendingRename entry = PendingRenames.takeFirst();
    DebugOutput(QStringLiteral("\nKorvalen::RemoveFile '%1' - Was not renamed yet !!!\n\n").arg(entry.TempPath));
    DeleteFile(entry.TempPath);
  }
}

}  // namespace korvalen
