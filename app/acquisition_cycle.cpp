/*
 * Runs acquisitions and keeps the status record in step with them. RunAcquisition downloads into
 * Feed, has the city files written and queued in Files, notes the cities that got none, then
 * publishes the queue. DerivedState works out the run state from Feed.Failed, Active and that
 * queue, for the record and the tooltip alike. Begin, Start and Stop download nothing themselves;
 * a caller asks AcquisitionDue and then calls RunAcquisition.
 */
#include "app/acquisition_cycle.h"

#include <QCoreApplication>
#include <QSet>

#include "app/acquisition_schedule.h"
#include "app/program_version.h"
#include "app/state_text.h"
#include "output/process_feed.h"
#include "settings/settings_store.h"

namespace korvalen {

// Clock, Profile and Autostart are dereferenced unchecked and must not be null. systemBoot_ is
// declared before boot_, so it exists by the time boot_ may refer to it.
AcquisitionCycle::AcquisitionCycle(const AcquisitionServices& services)
    : clock_(*services.Clock),
      profile_(*services.Profile),
      autostart_(*services.Autostart),
      exePath_(services.ExePath),
      quitting_(services.Quitting),
      boot_(services.Boot != nullptr ? *services.Boot : systemBoot_),
      downloader_(*services.Clock),
      statusWriter_(services.StatusPath, &boot_) {
  if (quitting_ != nullptr) downloader_.WatchQuitRequests(quitting_->WakeFd());
  Status.Version = QLatin1String(kProgramVersion);
  Status.Pid = QCoreApplication::applicationPid();
  Status.BootId = boot_.Now().BootId;
}

void AcquisitionCycle::RunAcquisition() {
  Feed.Failed = false;
  RemoveFile();
  ObtainXML(Settings.Request);
  // Asked to end: the program is on its way out and what is on air stays as it was. The
  // rest of the cycle, a record of every city among it, would only hold the end up; the
  // status check tells an ended program by its process anyway.
  if (QuitRequested()) return;
  // The text decides, not the result of ObtainXML, which has already copied a download error into
  // LastError. The general message is for an empty feed that came without one.
  if (Feed.FeedText.isEmpty()) {
    Feed.Failed = true;
    if (Feed.ErrorText.isEmpty()) Status.LastError = QStringLiteral("The feed was empty");
  } else if (!ProcessFeed(Feed.FeedText)) {
    // ProcessFeed is given the quit check and may have stopped because of it, which must not be
    // recorded as a bad feed.
    if (QuitRequested()) return;
    Feed.Failed = true;
    Status.LastError = QStringLiteral("The feed could not be read, or a city file could not be written");
  }
  // Comes before PublishPending: a published entry leaves the queue, and its city would then be
  // taken for unwritten.
  RecordUnwrittenCities(Feed.Failed ? Status.LastError : QStringLiteral("not in the feed"));
  PublishPending();
  // The next period counts from the end of this acquisition, not from its start.
  LastRequestTick = clock_.Now();
  Status.LastAcquisition = QDateTime::currentDateTimeUtc();
  // A failed pass moves LastAcquisition but not LastSuccess. Renames still waiting do not make a
  // pass failed.
  if (!Feed.Failed) {
    Status.LastSuccess = Status.LastAcquisition;
    Status.LastSuccessBootMs = boot_.Now().SinceBootMs;
  }
  RecordStatus(DerivedState());
}

bool AcquisitionCycle::ObtainXML(const QString& url) {
  const ProxyConfig proxy{Settings.ProxyUse, Settings.ProxyIP, Settings.ProxyPort};
  const bool obtained = downloader_.ObtainXML(url, proxy, Feed);
  if (!Feed.ErrorText.isEmpty()) Status.LastError = Feed.ErrorText;
  return obtained;
}

bool AcquisitionCycle::ProcessFeed(const Utf8Text& text) {
  return korvalen::ProcessFeed(text, Settings.Cities, Settings.Folder, Files, [this] { return QuitRequested(); });
}

bool AcquisitionCycle::SaveCityInfo(const XmlNode* index, int32_t id, QString title) {
  return Files.SaveCityInfo(index, id, std::move(title), Settings.Folder);
}

// The entries Files returns are published; the rest stay queued for a later call, and only those
// with a rename error are marked as failing. This changes Status in memory alone, so RecordStatus
// or SaveStatus must follow before monitoring sees it.
void AcquisitionCycle::PublishPending() {
  if (Files.PendingRenames.isEmpty()) return;
  QList<int32_t> published;
  for (const PendingRename& entry : Files.PublishPending([this] { return QuitRequested(); })) {
    if (const std::optional<int32_t> id = CityIdOfPath(entry.FinalPath)) published.append(*id);
  }
  Status.MarkPublished(published, QDateTime::currentDateTimeUtc(), boot_.Now().SinceBootMs);
  QList<std::pair<int32_t, QString>> failing;
  for (const PendingRename& entry : std::as_const(Files.PendingRenames)) {
    const QString error = Files.RenameFailure(entry.FinalPath);
    const std::optional<int32_t> id = CityIdOfPath(entry.FinalPath);
    if (id && !error.isEmpty()) failing.append({*id, QStringLiteral("rename failing: ") + error});
  }
  Status.MarkFailures(failing);
}

void AcquisitionCycle::RemoveFile() { Files.RemoveFile(); }

// After the feed was processed the queue holds exactly the cities it wrote: every other
// configured city keeps its old file on air, for the reason given.
void AcquisitionCycle::RecordUnwrittenCities(const QString& why) {
  QSet<int32_t> written;
  for (const PendingRename& entry : std::as_const(Files.PendingRenames)) {
    if (const std::optional<int32_t> id = CityIdOfPath(entry.FinalPath)) written.insert(*id);
  }
  QList<std::pair<int32_t, QString>> unwritten;
  for (int32_t id : std::as_const(Settings.Cities)) {
    // With cities 1, 2 and 3 configured and only 2 queued, 1 and 3 are marked with the reason.
    if (!written.contains(id)) unwritten.append({id, why});
  }
  Status.MarkFailures(unwritten);
}

void AcquisitionCycle::Begin() {
  ArmPeriod();
  Active = Settings.Run;
  RecordStatus(DerivedState());
}

// Clears the last failure because DerivedState tests it first and would go on giving Error until
// the next acquisition. Settings.Run is not changed here or in Stop.
void AcquisitionCycle::Start() {
  ArmPeriod();
  Feed.Failed = false;
  Active = true;
  RecordStatus(DerivedState());
}

void AcquisitionCycle::Stop() {
  Active = false;
  Feed.Failed = false;
  RecordStatus(DerivedState());
}

// The subtraction may wrap: at tick 1 000 000 the start becomes 4 288 767 296, yet the unsigned
// difference is still 7 200 000, more than the 3 600 000 of a 60-minute period.
void AcquisitionCycle::ArmPeriod() { LastRequestTick = PeriodStartInThePast(clock_.Now()); }

bool AcquisitionCycle::AcquisitionDue() const {
  return IsAcquisitionDue(clock_.Now(), LastRequestTick, Settings.PeriodInMin);
}

// The order of the tests is the priority: a failure hides everything else, and a stopped cycle
// with files still queued gives Stopped, not Working.
RunState AcquisitionCycle::DerivedState() const {
  if (Feed.Failed) return RunState::Error;
  if (!Active) return RunState::Stopped;
  if (!Files.PendingRenames.isEmpty()) return RunState::Working;
  return RunState::Running;
}

void AcquisitionCycle::RecordStatus(RunState state) {
  // On the way out the record keeps what was last true while the program ran.
  if (QuitRequested()) return;
  Status.State = state;
  Status.PeriodInMin = Settings.PeriodInMin;
  Status.SetCities(Settings.Cities);
  // ActiveSince is set only while it is invalid, so repeated calls do not move the start of a run;
  // stopping clears it for the next one.
  if (!Active) {
    Status.ActiveSince = QDateTime();
    Status.ActiveSinceBootMs = -1;
  } else if (!Status.ActiveSince.isValid()) {
    Status.ActiveSince = QDateTime::currentDateTimeUtc();
    Status.ActiveSinceBootMs = boot_.Now().SinceBootMs;
  }
  statusWriter_.Save(Status);
}

void AcquisitionCycle::SaveStatus() { statusWriter_.Save(Status); }

bool AcquisitionCycle::QuitRequested() const { return quitting_ != nullptr && quitting_->Pending(); }

OnAirView AcquisitionCycle::OnAir() const {
  OnAirSources sources;
  sources.Record = &Status;
  sources.Files = &Files;
  sources.Folder = Settings.Folder;
  sources.Active = Active;
  sources.TooltipText = StateText(DerivedState(), Feed.LastRequestSeconds);
  sources.LastSeconds = Feed.LastRequestSeconds;
  sources.LastFailed = Feed.Failed;
  if (Active) sources.MsUntilDue = MillisecondsUntilDue(clock_.Now(), LastRequestTick, Settings.PeriodInMin);
  sources.Now = QDateTime::currentDateTimeUtc();
  sources.StatusClock = StatusNowFor(Status, sources.Now, boot_.Now());
  return MakeOnAirView(sources);
}

const QList<CityPublication>& AcquisitionCycle::StaleCitiesNow() {
  return staleWatch_.Stale(Status, StatusNowFor(Status, QDateTime::currentDateTimeUtc(), boot_.Now()));
}

void AcquisitionCycle::LoadSettings() { korvalen::LoadSettings(Settings, profile_, autostart_, exePath_); }

void AcquisitionCycle::SaveSettings() { korvalen::SaveSettings(Settings, profile_, autostart_, exePath_); }

}  // namespace korvalen
