#include "app/state_text.h"

#include "res/resource_ids.h"
#include "res/string_table.h"

namespace korvalen {

namespace {

// The tooltip texts count the seconds with one "%d"; replace that one only.
QString WithSeconds(QString text, int32_t seconds) {
  const qsizetype at = text.indexOf(QStringLiteral("%d"));
  if (at >= 0) text.replace(at, 2, QString::number(seconds));
  return text;
}

}  // namespace

QString StateText(RunState state, int32_t seconds) {
  switch (state) {
    case RunState::Stopped:
      return LoadText(IDS_STATE_STOPPED);
    case RunState::Running:
      return WithSeconds(LoadText(IDS_STATE_RUNNING), seconds);
    case RunState::Working:
      return WithSeconds(LoadText(IDS_STATE_WORKING), seconds);
    case RunState::Error:
      return LoadText(IDS_STATE_ERROR);
  }
  return LoadText(IDS_STATE_UNKNOWN);
}

}  // namespace korvalen
