/*
 * Builds a main window over a profile written to a temporary folder and answers its feed requests
 * with a reply the test can change. A test calls Create first: it saves the profile, opens the
 * stores and hands them to the window through Services. Reloaded then makes a second window over
 * the same stores. The server's thread reads the reply and the download action while the test
 * thread may set them, so mutex_ guards both.
 */
#include "frame_fixture.h"

#include <QDir>
#include <QFile>
#include <QLatin1String>
#include <utility>

#include "app/settings_command.h"

namespace korvalen::test {

namespace {
const QString kSection = QStringLiteral("Settings");
}  // namespace

QByteArray ReadTestData(const QString& name) {
  QFile file(QStringLiteral(KORVALEN_APP_TEST_DATA "/") + name);
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing test data " << name.toStdString();
  return file.readAll();
}

// server_ is declared after mutex_, reply_ and during_, so what CurrentReply uses exists before a
// request can come in and outlives the server.
FrameTest::FrameTest()
    : server_([this](const RequestHead&) { return CurrentReply(); }),
      feed_(ReadTestData(QStringLiteral("two_cities.xml")).toStdString()) {
  QDir().mkpath(Folder());
}

// The program's globals outlive a window; the next test must not find this one's.
FrameTest::~FrameTest() {
  InRunCycle = false;
  OpenSettingsDialog = nullptr;
}

QString FrameTest::CityFile(int id, const char* ext) const {
  return Folder() + QStringLiteral("/city%1.%2").arg(id).arg(QLatin1String(ext));
}

QString FrameTest::ProfilePath() const { return ProfileStore(ConfigHome()).Location(); }

QByteArray FrameTest::ProfileBytes() const {
  QFile file(ProfilePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int32_t FrameTest::SavedInt(const char* name) const {
  return ProfileStore(ConfigHome()).GetProfileInt(kSection, QLatin1String(name), -12345);
}

QString FrameTest::SavedString(const char* name) const {
  return ProfileStore(ConfigHome()).GetProfileString(kSection, QLatin1String(name), QString());
}

void FrameTest::WriteProfile(const ProfileValues& values) {
  ProfileStore store(ConfigHome());
  store.WriteProfileString(kSection, QStringLiteral("Request"), FeedUrl());
  store.WriteProfileString(kSection, QStringLiteral("Folder"), values.folder.isEmpty() ? Folder() : values.folder);
  store.WriteProfileInt(kSection, QStringLiteral("PeriodInMin"), values.periodInMin);
  store.WriteProfileInt(kSection, QStringLiteral("Run"), values.run ? 1 : 0);
  if (values.proxy) {
    store.WriteProfileInt(kSection, QStringLiteral("ProxyUse"), values.proxy->use ? 1 : 0);
    store.WriteProfileString(kSection, QStringLiteral("ProxyIP"), values.proxy->ip);
    store.WriteProfileInt(kSection, QStringLiteral("ProxyPort"), values.proxy->port);
  }
  // The default cities {213, 2} give CityCnt=2, City0=213 and City1=2; an empty list gives
  // CityCnt=0 and no City keys.
  store.WriteProfileInt(kSection, QStringLiteral("CityCnt"), static_cast<int32_t>(values.cities.size()));
  for (qsizetype i = 0; i < values.cities.size(); ++i) {
    store.WriteProfileInt(kSection, QStringLiteral("City%1").arg(i), values.cities[i]);
  }
}

CMainFrame& FrameTest::Create(const ProfileValues& values) {
  WriteProfile(values);
  // The window gets raw pointers to both stores, so they are made first; declared before frame_,
  // they are also destroyed after it.
  profile_ = std::make_unique<ProfileStore>(ConfigHome());
  autostart_ = std::make_unique<AutostartList>(ConfigHome());
  frame_ = std::make_unique<CMainFrame>(Services(area));
  EXPECT_EQ(frame_->OnCreate(), 0);
  return *frame_;
}

// Made whole before the last one goes, as a new instance comes up beside the old.
CMainFrame& FrameTest::Reloaded() {
  auto frame = std::make_unique<CMainFrame>(Services(reloadedArea));
  EXPECT_EQ(frame->OnCreate(), 0);
  // Assigning destroys the window of an earlier call, so a reference returned by that call ends
  // here.
  reloaded_ = std::move(frame);
  return *reloaded_;
}

void FrameTest::DuringEachDownload(std::function<void()> action) {
  // The action later runs with mutex_ held, so it must not call ServeFeed, ServeStatus or
  // DuringEachDownload: the mutex is not recursive and the thread would wait for itself.
  std::lock_guard lock(mutex_);
  during_ = std::move(action);
}

FrameServices FrameTest::Services(AreaScript& script) {
  FrameServices services;
  services.Clock = &clock;
  services.Boot = &boot;
  services.Area = std::make_unique<ScriptedArea>(script);
  services.Profile = profile_.get();
  services.Autostart = autostart_.get();
  services.ExePath = ExePath();
  services.Questions = &prompts;
  services.Quit = [this](int code) {
    quits.push_back(code);
    events.append(QStringLiteral("quit:%1").arg(code));
  };
  services.RestartOnExit = [this] { events.append(QStringLiteral("restart")); };
  services.Quitting = &quitRequest;
  services.StatusPath = StatusPath();
  services.Log = &log;
  return services;
}

Reply FrameTest::CurrentReply() {
  // Held until the reply is copied, so a change made during the action waits and applies to the
  // next request.
  std::lock_guard lock(mutex_);
  if (during_) during_();
  return reply_;
}

void FrameTest::SetReply(Reply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

}  // namespace korvalen::test
