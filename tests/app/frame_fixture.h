/*
 * Builds a CMainFrame whose time, answers and feed are set by the test. Create writes a profile,
 * opens it through a fresh store, hands the frame its services and calls OnCreate; from then on
 * the test moves time and calls the timer handler itself through AdvanceAndTick. Downloads go to
 * the loopback server, which answers on its own thread with the reply last set, under a mutex
 * shared with the test's thread. The scripts and records stay in the fixture, so they can be read
 * after the frame is gone.
 */
#pragma once
// A main window over real parts: a temporary profile and output folder, a loopback
// feed server, a settable clock, a scripted notification area and scripted answers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

inline QByteArray ReadTestData(const QString& name) {
  QFile file(QStringLiteral(KORVALEN_APP_TEST_DATA "/") + name);
  // ADD_FAILURE does not return, so a missing file fails the test but still yields an empty array.
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing test data " << name.toStdString();
  return file.readAll();
}

// A boot clock that moves with the test's tick counter, on a boot of its own.
class ManualBootClock : public BootClock {
 public:
  BootTime Now() const override { return {BootId, now_}; }
  void Advance(int64_t ms) { now_ += ms; }

  QString BootId = QStringLiteral("test-boot");

 private:
  // Atomic, so that Now can be read on one thread while Advance runs on another.
  std::atomic<int64_t> now_{5'000'000};
};

struct ProfileValues {
  int32_t periodInMin = 10;
  bool run = true;
  QList<int32_t> cities{213, 2};
};

class FrameTest : public testing::Test {
 protected:
  FrameTest()
      : server_([this](const RequestHead&) { return CurrentReply(); }),
        feed_(ReadTestData(QStringLiteral("two_cities.xml")).toStdString()) {
    QDir().mkpath(Folder());
  }
  // InRunCycle is not a member of the fixture, so a value left true would carry over into the next
  // test.
  ~FrameTest() override { InRunCycle = false; }

  QString ConfigHome() const { return dir_.filePath(QStringLiteral("config")); }
  QString Folder() const { return dir_.filePath(QStringLiteral("out")); }
  QString StatusPath() const { return dir_.filePath(QStringLiteral("state/Korvalen/status.json")); }
  QString CityFile(int id, const char* ext = "txt") const {
    return Folder() + QStringLiteral("/city%1.%2").arg(id).arg(QLatin1String(ext));
  }

  void WriteProfile(const ProfileValues& values) {
    ProfileStore store(ConfigHome());
    const QString section = QStringLiteral("Settings");
    store.WriteProfileString(section, QStringLiteral("Request"), server_.Url("/feed.xml"));
    store.WriteProfileString(section, QStringLiteral("Folder"), Folder());
    store.WriteProfileInt(section, QStringLiteral("PeriodInMin"), values.periodInMin);
    store.WriteProfileInt(section, QStringLiteral("Run"), values.run ? 1 : 0);
    store.WriteProfileInt(section, QStringLiteral("CityCnt"), static_cast<int32_t>(values.cities.size()));
    // The keys count from zero up to CityCnt: {213, 2} gives CityCnt=2, City0=213 and City1=2.
    for (qsizetype i = 0; i < values.cities.size(); ++i) {
      store.WriteProfileInt(section, QStringLiteral("City%1").arg(i), values.cities[i]);
    }
  }

  // Creates the window as start-up does (OnCreate included).
  CMainFrame& Create(const ProfileValues& values = {}) {
    WriteProfile(values);
    // The frame keeps plain pointers to these two objects, and assigning here destroys the
    // previous ones. Call DestroyFrame before a second Create.
    profile_ = std::make_unique<ProfileStore>(ConfigHome());
    autostart_ = std::make_unique<AutostartList>(ConfigHome());
    FrameServices services;
    services.Clock = &clock;
    services.Boot = &boot;
    services.Area = std::make_unique<ScriptedArea>(area);
    services.Profile = profile_.get();
    services.Autostart = autostart_.get();
    services.ExePath = QStringLiteral("/usr/bin/korvalen");
    services.Questions = &prompts;
    services.Quit = [this](int code) { quits.push_back(code); };
    services.Quitting = &quitRequest;
    services.StatusPath = StatusPath();
    frame_ = std::make_unique<CMainFrame>(std::move(services));
    // ASSERT_EQ cannot be used in a function that returns a value, so a failure is recorded and
    // the frame is returned all the same.
    EXPECT_EQ(frame_->OnCreate(), 0);
    return *frame_;
  }

  CMainFrame& Frame() { return *frame_; }
  void DestroyFrame() { frame_.reset(); }
  void Tick() { frame_->OnTimer(frame_->TimerId); }
  void AdvanceAndTick(uint32_t ms) {
    // Both clocks move by the same amount before the tick, so the tick counter and the boot time
    // agree on how long has passed.
    clock.Advance(ms);
    boot.Advance(ms);
    Tick();
  }
  // Counts requests whatever the answer was, so failed downloads are included.
  size_t Downloads() const { return server_.Requests().size(); }

  // What the server answers from now on.
  void ServeFeed(const std::string& body) { SetReply(HttpReply(200, body)); }
  void ServeFeed() { ServeFeed(feed_); }
  void ServeStatus(int status) { SetReply(HttpReply(status, "unavailable")); }
  // Runs on the server's thread at each request, while the download is under way.
  void DuringEachDownload(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    during_ = std::move(action);
  }

  ManualClock clock{1'000'000};
  ManualBootClock boot;
  AreaScript area;
  ScriptedPrompts prompts;
  std::vector<int> quits;
  QuitRequest quitRequest;  // what a signal or Exit makes

 private:
  Reply CurrentReply() {
    std::lock_guard lock(mutex_);
    // The action runs with mutex_ held. It must not call ServeFeed, ServeStatus or
    // DuringEachDownload, which lock the same non-recursive mutex.
    if (during_) during_();
    return reply_;
  }
  void SetReply(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }

  QTemporaryDir dir_;
  std::mutex mutex_;
  Reply reply_ = HttpReply(404);
  std::function<void()> during_;
  // Declared after mutex_, reply_ and during_, which its callback uses: they exist before the
  // server does and are destroyed after it.
  LoopbackServer server_;
  std::string feed_;
  std::unique_ptr<ProfileStore> profile_;
  std::unique_ptr<AutostartList> autostart_;
  // Declared last so that it is destroyed first, while the profile, the autostart list and the
  // server still exist.
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace korvalen::test
