#include "app/main_frame.h"

#include <QCoreApplication>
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
      downloader_(*services.Clock),
      statusWriter_(std::move(services.StatusPath)) {
  downloader_.WatchQuitRequests(services.QuitRequestFd);
  Status.Version = QLatin1String(kProgramVersion);
  Status.Pid = QCoreApplication::applicationPid();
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
  if (!IsCommandEnabled(id)) return;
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
  return korvalen::ProcessFeed(text, Settings.Cities, Settings.Folder, Files);
}

bool CMainFrame::SaveCityInfo(const XmlNode* index, int32_t id, QString title) {
  return Files.SaveCityInfo(index, id, std::move(title), Settings.Folder);
}

void CMainFrame::PublishPending() {
  if (Files.PendingRenames.isEmpty()) return;
  const QList<PendingRename> waiting = Files.PendingRenames;
  Files.PublishPending();
  Status.MarkPublished(waiting, Files.PendingRenames, QDateTime::currentDateTimeUtc());
  statusWriter_.Save(Status);
}

void CMainFrame::RecordStatus(RunState state) {
  Status.State = state;
  Status.PeriodInMin = Settings.PeriodInMin;
  Status.SetCities(Settings.Cities);
  if (!Active) {
    Status.ActiveSince = QDateTime();
  } else if (!Status.ActiveSince.isValid()) {
    Status.ActiveSince = QDateTime::currentDateTimeUtc();
  }
  statusWriter_.Save(Status);
}

void CMainFrame::RemoveFile() { Files.RemoveFile(); }

void CMainFrame::LoadSettings() { korvalen::LoadSettings(Settings, profile_, autostart_, exePath_); }

void CMainFrame::SaveSettings() { korvalen::SaveSettings(Settings, profile_, autostart_, exePath_); }

}  // namespace korvalen
