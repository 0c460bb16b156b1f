#include "app/main_frame.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimerEvent>

#include "app/acquisition_schedule.h"
#include "app/program_version.h"
#include "output/process_feed.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "settings/settings_store.h"

namespace korvalen {

namespace {
constexpr int kTickIntervalMs = 1000;
}

CMainFrame::CMainFrame(FrameServices services)
    : Tray(std::move(services.Area), *this),
      clock_(*services.Clock),
      profile_(*services.Profile),
      autostart_(*services.Autostart),
      exePath_(std::move(services.ExePath)),
      prompts_(*services.Questions),
      quit_(std::move(services.Quit)),
      restartOnExit_(std::move(services.RestartOnExit)),
      quitting_(services.Quitting),
      boot_(services.Boot != nullptr ? *services.Boot : systemBoot_),
      downloader_(*services.Clock),
      statusWriter_(std::move(services.StatusPath), &boot_) {
  if (quitting_ != nullptr) downloader_.WatchQuitRequests(quitting_->WakeFd());
  Status.Version = QLatin1String(kProgramVersion);
  Status.Pid = QCoreApplication::applicationPid();
  Status.BootId = boot_.Now().BootId;
}

CMainFrame::~CMainFrame() { Shutdown(); }

int CMainFrame::OnCreate() {
  LoadSettings();
  AddTray();
  TimerId = startTimer(kTickIntervalMs);
  LastRequestTick = PeriodStartInThePast(clock_.Now());
  Active = Settings.Run;
  RecordStatus(DerivedState());
  return 0;
}

void CMainFrame::AddTray() {
  TrayPresent = Tray.AddToTray();
  if (!TrayPresent) return;
  Tray.ChooseDefaultItem(0, true);
  TrayPresent = true;
}

void CMainFrame::timerEvent(QTimerEvent* event) {
  OnTimer(event->timerId());
  QObject::timerEvent(event);
}

void CMainFrame::OnExit() {
  if (prompts_.AskYesNo(LoadText(IDS_CONFIRM_EXIT))) quit_(1);
}

void CMainFrame::Shutdown() {
  if (TimerId == 0) return;
  killTimer(TimerId);
  TimerId = 0;
  Tray.RemoveFromTray();
  Tray.ReleaseTray();
}

bool CMainFrame::IsCommandEnabled(uint32_t id) {
  switch (id) {
    case ID_START:
      return OnUpdateStart();
    case ID_STOP:
      return OnUpdateStop();
    case ID_SETTINGS:
      return OnUpdateSettings();
    case ID_EXIT:
      return OnUpdateExit();
    default:
      return false;
  }
}

void CMainFrame::OnCommand(uint32_t id) {
  // A click that was on its way when the program was asked to end opens no dialog.
  if (QuitRequested() || !IsCommandEnabled(id)) return;
  switch (id) {
    case ID_START:
      OnStart();
      break;
    case ID_STOP:
      OnStop();
      break;
    case ID_EXIT:
      OnExit();
      break;
    case ID_SETTINGS:
      OnSettings();
      break;
    default:
      break;
  }
}

bool CMainFrame::ObtainXML(const QString& url) {
  const ProxyConfig proxy{Settings.ProxyUse, Settings.ProxyIP, Settings.ProxyPort};
  const bool obtained = downloader_.ObtainXML(url, proxy, Feed);
  if (!Feed.ErrorText.isEmpty()) Status.LastError = Feed.ErrorText;
  return obtained;
}

bool CMainFrame::ProcessFeed(const Utf8Text& text) {
  return korvalen::ProcessFeed(text, Settings.Cities, Settings.Folder, Files, [this] { return QuitRequested(); });
}

bool CMainFrame::QuitRequested() const { return quitting_ != nullptr && quitting_->Pending(); }

bool CMainFrame::SaveCityInfo(const XmlNode* index, int32_t id, QString title) {
  return Files.SaveCityInfo(index, id, std::move(title), Settings.Folder);
}

void CMainFrame::PublishPending() {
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

// After the feed was processed the queue holds exactly the cities it wrote: every other
// configured city keeps its old file on air, for the reason given.
void CMainFrame::RecordUnwrittenCities(const QString& why) {
  QSet<int32_t> written;
  for (const PendingRename& entry : std::as_const(Files.PendingRenames)) {
    if (const std::optional<int32_t> id = CityIdOfPath(entry.FinalPath)) written.insert(*id);
  }
  QList<std::pair<int32_t, QString>> unwritten;
  for (int32_t id : std::as_const(Settings.Cities)) {
    if (!written.contains(id)) unwritten.append({id, why});
  }
  Status.MarkFailures(unwritten);
}

void CMainFrame::RecordStatus(RunState state) {
  // On the way out the record keeps what was last true while the program ran.
  if (QuitRequested()) return;
  Status.State = state;
  Status.PeriodInMin = Settings.PeriodInMin;
  Status.SetCities(Settings.Cities);
  if (!Active) {
    Status.ActiveSince = QDateTime();
    Status.ActiveSinceBootMs = -1;
  } else if (!Status.ActiveSince.isValid()) {
    Status.ActiveSince = QDateTime::currentDateTimeUtc();
    Status.ActiveSinceBootMs = boot_.Now().SinceBootMs;
  }
  statusWriter_.Save(Status);
}

void CMainFrame::RemoveFile() { Files.RemoveFile(); }

void CMainFrame::LoadSettings() { korvalen::LoadSettings(Settings, profile_, autostart_, exePath_); }

void CMainFrame::SaveSettings() { korvalen::SaveSettings(Settings, profile_, autostart_, exePath_); }

}  // namespace korvalen
