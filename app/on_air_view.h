#pragma once
// What the status window shows: the run state, the last acquisition, and for each
// configured city what is on air and whether it is fresh. Plain data, made by the core
// from what the program holds in memory (no disk is read to make it).

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

#include "app/run_state.h"

namespace korvalen {

enum class CityAirState {
  Waiting,     // configured, not yet published during this run, and no failure known
  OnAir,       // the last acquisition published its file
  NotUpdated,  // the last acquisition did not publish it; the old file stays on air
  Stale,       // not published for two periods while acquisition is on (as --status judges)
};

struct OnAirCity {
  int32_t Id = 0;
  QString Label;        // as the city chooser shows it, "Москва (213)"; "city213.txt" until the feed named it
  QString Level;        // the level as written in its file; empty when none is known
  QDateTime Published;  // local time of the last publication during this run; invalid: none
  CityAirState State = CityAirState::Waiting;
  QString StateText;  // "в эфире", "не обновлён: нет в ленте", "устарело: файл занят: ..."
  QString FilePath;  // the file the titling system reads, "<folder>/city<N>.txt"

  bool operator==(const OnAirCity&) const = default;
};

struct OnAirView {
  RunState State = RunState::Stopped;
  QString StateText;          // the run state in the tooltip's words, on one line
  QDateTime LastAcquisition;  // local end of the last acquisition; invalid: none yet
  int32_t LastSeconds = 0;    // how long its download took
  bool LastFailed = false;
  QString LastError;        // the failed acquisition's full error text
  QDateTime NextDue;        // local time the next acquisition is due; invalid: none while stopped
  QList<OnAirCity> Cities;  // the configured cities, in the settings' order

  bool operator==(const OnAirView&) const = default;
};

}  // namespace korvalen
