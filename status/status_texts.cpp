/*
 * Turns the status window's data into the texts of its labels and its file pane. The wording comes
 * from the string table, and the functions here fill in the values. A moment that is not valid
 * stands for "none", so each function tests for it before it formats the moment.
 */
#include "status/status_texts.h"

#include "res/resource_ids.h"
#include "res/string_table.h"

namespace korvalen {

QString LocalDateTimeText(const QDateTime& when) {
  if (!when.isValid()) return LoadText(IDS_STATUS_NEVER);
  return when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString LocalMinuteText(const QDateTime& when) {
  if (!when.isValid()) return LoadText(IDS_STATUS_NEVER);
  return when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString RunStateLine(const OnAirView& view) { return LoadText(IDS_STATUS_STATE_LINE).arg(view.StateText); }

QString LastAcquisitionLine(const OnAirView& view) {
  if (!view.LastAcquisition.isValid()) return LoadText(IDS_STATUS_NO_ACQUISITION);
  const QString outcome =
      view.LastFailed ? LoadText(IDS_STATUS_FAILURE) + view.LastError : LoadText(IDS_STATUS_SUCCESS);
  // One pass over the three, so that a "%1" inside the error's text stays as it is.
  return LoadText(IDS_STATUS_LAST_LINE)
      .arg(LocalDateTimeText(view.LastAcquisition), QString::number(view.LastSeconds), outcome);
}

QString NextAcquisitionLine(const OnAirView& view, const QDateTime& now) {
  if (!view.NextDue.isValid()) return LoadText(IDS_STATUS_NEXT_NONE);
  // A due time equal to now already counts as due; one a second later gives the line with its
  // time.
  if (view.NextDue <= now) return LoadText(IDS_STATUS_NEXT_NOW);
  return LoadText(IDS_STATUS_NEXT_LINE).arg(LocalDateTimeText(view.NextDue));
}

QString ShownFileText(const CityFileRead& read) {
  switch (read.Status) {
    case CityFileStatus::Read:
      // Works on a copy, so the text that was read stays as it was; a CR without its LF is kept.
      return QString(read.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    case CityFileStatus::Missing:
      return LoadText(IDS_STATUS_NO_FILE);
    case CityFileStatus::Unreadable:
      return LoadText(IDS_STATUS_FILE_UNREADABLE).arg(read.Error);
    case CityFileStatus::NotUtf16:
      return LoadText(IDS_STATUS_FILE_NOT_UTF16);
  }
  // Reached by a value outside the cases; with no default, a compiler can warn of a status left
  // out.
  return LoadText(IDS_STATUS_NO_FILE);
}

}  // namespace korvalen
