#pragma once
// A main window over real parts: a temporary profile and output folder, a loopback
// feed server, a settable clock and boot clock, a scripted notification area and
// scripted answers. Its quits and restarts are logged instead of done.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/main_frame.h"
#include "loopback_server.h"
#include "manual_clock.h"
#include "platform/autostart.h"
#include "platform/boot_clock.h"
#include "platform/profile_store.h"
#include "platform/quit_request.h"
#include "qt_printers.h"
#include "scripted_area.h"
#include "scripted_prompts.h"

namespace korvalen::test {

// A file of the main window's test data (tests/app/data).
QByteArray ReadTestData(const QString& name);

struct ProxyValues {
  bool use = false;
  QString ip = QStringLiteral("localhost");
  int32_t port = 8080;
};

struct ProfileValues {
  int32_t periodInMin = 10;
  bool run = true;
  QList<int32_t> cities{213, 2};
  std::optional<ProxyValues> proxy = std::nullopt;  // none: no proxy keys, the program's defaults hold
  QString folder = QString();                       // empty: the fixture's Folder()
};

class FrameTest : public testing::Test {
 protected:
  FrameTest();
  ~FrameTest() override;

  QString ConfigHome() const { return dir_.filePath(QStringLiteral("config")); }
  QString Folder() const { return dir_.filePath(QStringLiteral("out")); }
  QString StatusPath() const { return dir_.filePath(QStringLiteral("state/Korvalen/status.json")); }
  QString CityFile(int id, const char* ext = "txt") const;
  QString FeedUrl() const { return server_.Url("/feed.xml"); }
  static QString ExePath() { return QStringLiteral("/usr/bin/korvalen"); }

  // The profile as saved.
  QString ProfilePath() const;
  QByteArray ProfileBytes() const;
  int32_t SavedInt(const char* name) const;  // -12345 when absent
  QString SavedString(const char* name) const;

  void WriteProfile(const ProfileValues& values);

  // Creates the window as start-up does (OnCreate included).
  CMainFrame& Create(const ProfileValues& values = {});
  // A second window over the saved profile, as the next start of the program would make
  // it, showing its icon in reloadedArea.
  CMainFrame& Reloaded();

  CMainFrame& Frame() { return *frame_; }
  void DestroyFrame() { frame_.reset(); }
  AutostartList& Autostart() { return *autostart_; }
  void Tick() { frame_->OnTimer(frame_->TimerId); }
  void AdvanceAndTick(uint32_t ms) {
    clock.Advance(ms);
    boot.Advance(ms);
    Tick();
  }
  size_t Downloads() const { return server_.Requests().size(); }

  // What the server answers from now on; the feed of two cities when none is named.
  void ServeFeed(const std::string& body) { SetReply(HttpReply(200, body)); }
  void ServeFeed() { ServeFeed(feed_); }
  void ServeStatus(int status) { SetReply(HttpReply(status, "unavailable")); }
  // Runs on the server's thread at each request, while the download is under way.
  void DuringEachDownload(std::function<void()> action);

  ManualClock clock{1'000'000};
  ManualBootClock boot;
  AreaScript area;
  AreaScript reloadedArea;
  // What happened to the windows, in order: "ask:<text>", "warn:<text>", "restart",
  // "quit:<code>".
  QStringList events;
  ScriptedPrompts prompts{events};
  std::vector<int> quits;
  QuitRequest quitRequest;  // what a signal or Exit makes
  DiagnosticLog log;        // what the status window shows as the debug lines

 private:
  FrameServices Services(AreaScript& script);
  Reply CurrentReply();
  void SetReply(Reply reply);

  QTemporaryDir dir_;
  std::mutex mutex_;
  Reply reply_ = HttpReply(404);
  std::function<void()> during_;
  LoopbackServer server_;
  std::string feed_;
  std::unique_ptr<ProfileStore> profile_;
  std::unique_ptr<AutostartList> autostart_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CMainFrame> reloaded_;
};

}  // namespace korvalen::test
