#pragma once
// The acquisition: the settings it runs on, the feed's download, the city files it writes
// and publishes, and the status record for monitoring. It shows nothing; the main window
// (app/main_frame.h) drives it once a second and shows its state in the tray.

#include <QString>
#include <cstdint>

#include "app/acquisition_services.h"
#include "app/on_air.h"
#include "app/on_air_view.h"
#include "app/run_state.h"
#include "app/status_record.h"
#include "net/feed_download.h"
#include "output/city_files.h"
#include "settings/settings.h"
#include "xml/utf8_text.h"

namespace korvalen {

class XmlNode;

class AcquisitionCycle {
 public:
  explicit AcquisitionCycle(const AcquisitionServices& services);
  AcquisitionCycle(const AcquisitionCycle&) = delete;
  AcquisitionCycle& operator=(const AcquisitionCycle&) = delete;

  // Downloads the feed, writes the configured cities and publishes what it can; the
  // period then counts from its end.
  void RunAcquisition();
  bool ObtainXML(const QString& url);
  bool ProcessFeed(const Utf8Text& text);
  bool SaveCityInfo(const XmlNode* index, int32_t id, QString title);
  void PublishPending();
  void RemoveFile();

  // After LoadSettings: the first period, due at once, and the saved run state.
  void Begin();
  void Start();
  void Stop();
  // Puts the period's start so far back that the next tick acquires.
  void ArmPeriod();
  bool AcquisitionDue() const;

  RunState DerivedState() const;
  // Takes the state and the settings into the record and writes it if it changed.
  void RecordStatus(RunState state);
  // Writes the record if it changed since it was last written.
  void SaveStatus();
  bool QuitRequested() const;

  // What the status window shows, made from what is held in memory.
  OnAirView OnAir() const;
  // The configured cities whose data on air is stale now, by the rule --status uses.
  const QList<CityPublication>& StaleCitiesNow();

  // The profile, and the autostart entry that goes with Settings.StartWithSystem.
  void LoadSettings();
  void SaveSettings();

  FeedState Feed;  // Failed, FeedText and LastRequestSeconds
  bool Active = false;
  uint32_t LastRequestTick = 0;
  CityFiles Files;  // the city file writer and its PendingRenames queue
  korvalen::Settings Settings;
  StatusRecord Status;  // what monitoring reads; written whenever it changes

 private:
  void RecordUnwrittenCities(const QString& why);

  const TickClock& clock_;
  ProfileStore& profile_;
  AutostartList& autostart_;
  QString exePath_;
  const QuitRequest* quitting_;
  SystemBootClock systemBoot_;
  const BootClock& boot_;
  FeedDownloader downloader_;
  StatusWriter statusWriter_;
  StaleWatch staleWatch_;
};

}  // namespace korvalen
