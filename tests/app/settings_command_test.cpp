// The settings command on a real main window: a loopback feed server, a temporary profile,
// the real settings dialog driven through its widgets while its modal loop runs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/korvalen_app.h"
#include "app/main_frame.h"
#include "app/settings_command.h"
#include "dialog_driver.h"
#include "event_loop_until.h"
#include "frame_fixture.h"
#include "loopback_server.h"
#include "qt_printers.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "scripted_area.h"
#include "settings/settings_dialog.h"

namespace korvalen::test {
namespace {

const std::string kFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<isolation-info>
  <index region-id="213" region-title="Москва" date="2020-05-12T14:30:00+03:00" level="2.7" description="Много людей"/>
  <index region-id="2" region-title="Санкт-Петербург" date="2020-05-12T14:30:00+03:00" level="3.1"/>
  <index region-id="54" region-title="Екатеринбург" date="2020-05-12T14:30:00+03:00" level="2.0"/>
</isolation-info>
)";

// What happened to the frame, in order: "ask:<text>", "warn:<text>", "restart", "quit:<code>".
using EventLog = QStringList;

// Runs `step` on the settings dialog once its modal loop is running.
class OnSettingsDialog {
 public:
  explicit OnSettingsDialog(std::function<void(CSettingsDlg&)> step)
      : driver_(QStringLiteral("314"), [step = std::move(step)](QDialog& modal) {
          auto* settings = qobject_cast<CSettingsDlg*>(&modal);
          ASSERT_NE(settings, nullptr);
          step(*settings);
        }) {}
  bool Ran() const { return driver_.Ran(); }

 private:
  ModalDriver driver_;
};

int OpenSettingsWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("314")) ++count;
  }
  return count;
}

// The timers the event loop runs for `frame` and the objects it owns.
int TimersOf(const QObject& frame) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  auto count = static_cast<int>(dispatcher->registeredTimers(const_cast<QObject*>(&frame)).size());
  for (QObject* child : frame.findChildren<QObject*>())
    count += static_cast<int>(dispatcher->registeredTimers(child).size());
  return count;
}

// How long the event loop may run until what a test waits for has come.
constexpr int kWaitBoundMs = 5000;

// Adds the region labelled `label` through the city chooser.
void AddCity(CSettingsDlg& dialog, const QString& label) {
  ModalDriver chooser(QStringLiteral("315"), [label](QDialog& cities) {
    auto& list = Control<QListWidget>(cities, "1004");
    const QList<QListWidgetItem*> found = list.findItems(label, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << label.toStdString();
    list.setCurrentItem(found.first());
    Control<QPushButton>(cities, "1").click();
  });
  Control<QPushButton>(dialog, "1005").click();
  EXPECT_TRUE(chooser.Ran());
}

void ClickOk(CSettingsDlg& dialog) { Control<QPushButton>(dialog, "1").click(); }
void ClickCancel(CSettingsDlg& dialog) { Control<QPushButton>(dialog, "2").click(); }

// The profile these tests start from: acquisition off, one city, the folder as the
// dialog saves it and the proxy's keys written out.
struct CommandProfile {
  int32_t periodInMin = 10;
  bool run = false;
  QList<int32_t> cities{213};
};

class SettingsCommandTest : public FrameTest {
 protected:
  SettingsCommandTest() {
    // The user-interface thread sits in the download meanwhile, so its cursor holds still.
    DuringEachDownload([this] {
      std::lock_guard lock(cursorsMutex_);
      const QCursor* cursor = QGuiApplication::overrideCursor();
      cursors_.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    });
  }

  // The output folder as the dialog gives it back, ending in a separator.
  QString DialogFolder() const { return Folder() + QLatin1Char('/'); }

  void WriteProfile(const CommandProfile& values) { FrameTest::WriteProfile(AsProfile(values)); }
  CMainFrame& Create(const CommandProfile& values = {}) { return FrameTest::Create(AsProfile(values)); }

  // The settings command as the tray menu gives it, with `step` run on the open dialog.
  void RunSettings(const std::function<void(CSettingsDlg&)>& step) {
    OnSettingsDialog driver(step);
    Frame().OnCommand(ID_SETTINGS);
    ASSERT_TRUE(driver.Ran()) << "the settings dialog did not open";
  }

  // The override cursor at each request the feed server received.
  std::vector<Qt::CursorShape> CursorsAtRequests() {
    std::lock_guard lock(cursorsMutex_);
    return cursors_;
  }

 private:
  ProfileValues AsProfile(const CommandProfile& values) const {
    return {.periodInMin = values.periodInMin,
            .run = values.run,
            .cities = values.cities,
            .proxy = ProxyValues{.use = false, .ip = QStringLiteral("localhost"), .port = 8080},
            .folder = DialogFolder()};
  }

  std::mutex cursorsMutex_;
  std::vector<Qt::CursorShape> cursors_;
};

TEST_F(SettingsCommandTest, OkWithPeriodAndCityChangedSavesAndDownloadsAtTheNextTickWithoutRestart) {
  // Acquisition is on and its last download failed: the menu offers Settings in the Error state.
  ServeStatus(503);
  CMainFrame& frame = Create({.periodInMin = 10, .run = true, .cities = {213}});
  Tick();
  Tick();  // shows what the first one left
  ASSERT_EQ(Downloads(), 1u);
  ASSERT_EQ(frame.ShownState, RunState::Error);
  ASSERT_TRUE(frame.IsCommandEnabled(ID_SETTINGS));

  ServeFeed(kFeed);
  clock.Advance(1000);
  RunSettings([](CSettingsDlg& dialog) {
    Control<QSpinBox>(dialog, "1015").setValue(5);
    AddCity(dialog, QStringLiteral("Екатеринбург (54)"));
    ClickOk(dialog);
  });
  EXPECT_EQ(Downloads(), 2u) << "the empty feed was fetched for the dialog";
  EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(frame.Settings.PeriodInMin, 5);
  // In the dialog's order, which lists the cities alphabetically.
  EXPECT_EQ(frame.Settings.Cities, (QList<int32_t>{54, 213}));
  EXPECT_EQ(SavedInt("PeriodInMin"), 5);
  EXPECT_EQ(SavedInt("CityCnt"), 2);
  EXPECT_EQ(SavedInt("City0"), 54);
  EXPECT_EQ(SavedInt("City1"), 213);
  EXPECT_EQ(OpenSettingsDialog, nullptr);
  EXPECT_EQ(OpenSettingsWindows(), 0);

  // Only a minute after the failed download: the 5-minute period has not passed, yet
  // the confirmed settings bring the download forward.
  clock.Advance(60'000);
  Tick();
  EXPECT_EQ(Downloads(), 3u);
  EXPECT_FALSE(frame.Feed.Failed);
  EXPECT_TRUE(QFile::exists(DialogFolder() + QStringLiteral("city213.txt")));
  EXPECT_TRUE(QFile::exists(DialogFolder() + QStringLiteral("city54.txt")));
}

struct RestartCase {
  friend void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(CSettingsDlg&)> edit;
  bool proxyUse;
  QString proxyIP;
  int32_t proxyPort;
};

class SettingsCommandRestart : public SettingsCommandTest, public testing::WithParamInterface<RestartCase> {};

TEST_P(SettingsCommandRestart, WarnsThenAsksForARestartAndQuitsWithCodeOne) {
  const RestartCase& c = GetParam();
  ServeFeed(kFeed);
  CMainFrame& frame = Create();
  RunSettings([&c](CSettingsDlg& dialog) {
    c.edit(dialog);
    ClickOk(dialog);
  });
  EXPECT_EQ(events, (EventLog{QStringLiteral("warn:") + LoadText(IDS_RESTART_NEEDED), QStringLiteral("restart"),
                              QStringLiteral("quit:1")}));
  EXPECT_EQ(LoadText(IDS_RESTART_NEEDED),
            QStringLiteral("Нужно перезапустить приложение, чтобы применились новые настройки"));
  // Saved before the quit, so the new instance reads them.
  EXPECT_EQ(SavedInt("ProxyUse"), c.proxyUse ? 1 : 0);
  EXPECT_EQ(SavedString("ProxyIP"), c.proxyIP);
  EXPECT_EQ(SavedInt("ProxyPort"), c.proxyPort);
  EXPECT_EQ(frame.Settings.ProxyPort, c.proxyPort);
  EXPECT_NE(frame.TimerId, 0);
}

INSTANTIATE_TEST_SUITE_P(
    RestartFields, SettingsCommandRestart,
    testing::Values(RestartCase{"ProxySwitchedOn", [](CSettingsDlg& d) { Control<QCheckBox>(d, "1011").click(); }, true,
                                QStringLiteral("localhost"), 8080},
                    RestartCase{"AnotherPortWhileTheProxyStaysOff",
                                [](CSettingsDlg& d) {
                                  Control<QCheckBox>(d, "1011").click();  // the box takes text only when on
                                  Control<QLineEdit>(d, "1013").setText(QStringLiteral("3128"));
                                  Control<QCheckBox>(d, "1011").click();
                                },
                                false, QStringLiteral("localhost"), 3128},
                    RestartCase{
                        "AnotherHostWhileTheProxyStaysOff",
                        [](CSettingsDlg& d) { Control<QLineEdit>(d, "1012").setText(QStringLiteral("Localhost")); },
                        false, QStringLiteral("Localhost"), 8080}),
    [](const testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

// Each field of the dialog, changed there, must reach the frame, the saved profile and
// what the program does. The URL is shown read-only, so the dialog cannot change it.
class SettingsCommandRoundTrip;

struct FieldCase {
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(CSettingsDlg&, SettingsCommandRoundTrip&)> edit;
  std::function<void(Settings&, SettingsCommandRoundTrip&)> change;  // what the frame must hold after OK
  bool restart;
  std::function<void(SettingsCommandRoundTrip&, CMainFrame&)> inEffect;
};

class SettingsCommandRoundTrip : public SettingsCommandTest, public testing::WithParamInterface<FieldCase> {
 public:
  using SettingsCommandTest::Autostart;
  using SettingsCommandTest::clock;
  using SettingsCommandTest::DialogFolder;
  using SettingsCommandTest::Downloads;
  using SettingsCommandTest::ExePath;
  using SettingsCommandTest::FeedUrl;
  using SettingsCommandTest::Reloaded;
  QString OtherFolder() const { return other_.path() + QLatin1Char('/'); }
  int ProxyPort() const { return proxy_.Port(); }
  std::vector<std::string> ProxyRequests() const { return proxy_.Requests(); }
  bool Written(const QString& folder, int id) const {
    return QFile::exists(folder + QStringLiteral("city%1.txt").arg(id));
  }
  void StartAndTick(CMainFrame& frame) {
    frame.OnCommand(ID_START);
    frame.OnTimer(frame.TimerId);
  }

 private:
  QTemporaryDir other_;
  // Answers every request with the feed, as a forward proxy in front of the feed would.
  LoopbackServer proxy_{[](const RequestHead&) { return HttpReply(200, kFeed); }};
};

TEST_P(SettingsCommandRoundTrip, ReachesTheFrameTheProfileAndTheWork) {
  const FieldCase& c = GetParam();
  ServeFeed(kFeed);
  CMainFrame& frame = Create({.periodInMin = 10, .run = false, .cities = {213}});
  Settings expected = frame.Settings;
  c.change(expected, *this);
  ASSERT_NE(expected, frame.Settings) << "the case changes nothing";

  RunSettings([&](CSettingsDlg& dialog) {
    c.edit(dialog, *this);
    ClickOk(dialog);
  });
  EXPECT_EQ(frame.Settings, expected) << "in memory";
  EXPECT_EQ(Reloaded().Settings, expected) << "in the saved profile";
  const EventLog restart{QStringLiteral("warn:") + LoadText(IDS_RESTART_NEEDED), QStringLiteral("restart"),
                         QStringLiteral("quit:1")};
  EXPECT_EQ(events, c.restart ? restart : EventLog{}) << events.join(QLatin1Char('|')).toStdString();
  c.inEffect(*this, frame);
}

INSTANTIATE_TEST_SUITE_P(
    EveryField, SettingsCommandRoundTrip,
    testing::Values(FieldCase{"Run", [](CSettingsDlg& d, auto&) { Control<QCheckBox>(d, "1010").click(); },
                              [](Settings& s, auto&) { s.Run = true; }, false,
                              [](SettingsCommandRoundTrip& t, CMainFrame&) {
                                // The next start acquires from its first tick.
                                CMainFrame& next = t.Reloaded();
                                EXPECT_TRUE(next.Active);
                                next.OnTimer(next.TimerId);
                                EXPECT_TRUE(t.Written(t.DialogFolder(), 213));
                              }},
                    FieldCase{"StartWithSystem", [](CSettingsDlg& d, auto&) { Control<QCheckBox>(d, "1009").click(); },
                              [](Settings& s, auto&) { s.StartWithSystem = true; }, false,
                              [](SettingsCommandRoundTrip& t, CMainFrame&) {
                                EXPECT_EQ(t.Autostart().RegisteredCommand(QStringLiteral("Korvalen")),
                                          std::optional<QString>(SettingsCommandRoundTrip::ExePath()));
                              }},
                    FieldCase{"PeriodInMin", [](CSettingsDlg& d, auto&) { Control<QSpinBox>(d, "1015").setValue(3); },
                              [](Settings& s, auto&) { s.PeriodInMin = 3; }, false,
                              [](SettingsCommandRoundTrip& t, CMainFrame& frame) {
                                t.StartAndTick(frame);
                                const size_t after = t.Downloads();
                                t.clock.Advance(3 * 60'000 - 1000);
                                frame.OnTimer(frame.TimerId);
                                EXPECT_EQ(t.Downloads(), after) << "before the three minutes are over";
                                t.clock.Advance(2000);
                                frame.OnTimer(frame.TimerId);
                                EXPECT_EQ(t.Downloads(), after + 1) << "three minutes, not ten";
                              }},
                    FieldCase{"Folder",
                              [](CSettingsDlg& d, SettingsCommandRoundTrip& t) {
                                d.ChooseFile = [&t](QWidget*, const QString&) {
                                  return t.OtherFolder() + QStringLiteral("index.txt");
                                };
                                Control<QPushButton>(d, "1003").click();
                              },
                              [](Settings& s, SettingsCommandRoundTrip& t) { s.Folder = t.OtherFolder(); }, false,
                              [](SettingsCommandRoundTrip& t, CMainFrame& frame) {
                                t.StartAndTick(frame);
                                EXPECT_TRUE(t.Written(t.OtherFolder(), 213));
                                EXPECT_FALSE(t.Written(t.DialogFolder(), 213));
                              }},
                    FieldCase{"Cities", [](CSettingsDlg& d, auto&) { AddCity(d, QStringLiteral("Екатеринбург (54)")); },
                              [](Settings& s, auto&) {
                                s.Cities = {54, 213};
                              },
                              false,
                              [](SettingsCommandRoundTrip& t, CMainFrame& frame) {
                                t.StartAndTick(frame);
                                EXPECT_TRUE(t.Written(t.DialogFolder(), 54));
                                EXPECT_TRUE(t.Written(t.DialogFolder(), 213));
                              }},
                    FieldCase{"ProxyUseProxyIPProxyPort",
                              [](CSettingsDlg& d, SettingsCommandRoundTrip& t) {
                                Control<QCheckBox>(d, "1011").click();
                                Control<QLineEdit>(d, "1012").setText(QStringLiteral("127.0.0.1"));
                                Control<QLineEdit>(d, "1013").setText(QString::number(t.ProxyPort()));
                              },
                              [](Settings& s, SettingsCommandRoundTrip& t) {
                                s.ProxyUse = true;
                                s.ProxyIP = QStringLiteral("127.0.0.1");
                                s.ProxyPort = t.ProxyPort();
                              },
                              true,
                              [](SettingsCommandRoundTrip& t, CMainFrame&) {
                                // The instance the restart starts downloads through the proxy.
                                t.StartAndTick(t.Reloaded());
                                const std::vector<std::string> requests = t.ProxyRequests();
                                ASSERT_EQ(requests.size(), 1u);
                                EXPECT_EQ(ParseRequestHead(requests[0]).Path(), t.FeedUrl().toStdString());
                                EXPECT_TRUE(t.Written(t.DialogFolder(), 213));
                              }}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsCommandTest, CancelChangesNothingForcesNoDownloadAndTheTimerRunsAgain) {
  ServeFeed(kFeed);
  CMainFrame& frame = Create({.periodInMin = 10, .run = true, .cities = {213}});
  Tick();  // the first acquisition
  ASSERT_EQ(Downloads(), 1u);
  frame.OnCommand(ID_STOP);
  Tick();
  ASSERT_EQ(frame.ShownState, RunState::Stopped);
  frame.OnCommand(ID_START);
  Tick();  // downloads again at once, as Start does
  ASSERT_EQ(Downloads(), 2u);
  // While running, Settings is not offered; the command itself runs nonetheless.
  ASSERT_FALSE(frame.IsCommandEnabled(ID_SETTINGS));

  const Settings before = frame.Settings;
  const uint32_t lastRequest = frame.LastRequestTick;
  const QByteArray profile = ProfileBytes();
  OnSettingsDialog driver([](CSettingsDlg& dialog) {
    Control<QSpinBox>(dialog, "1015").setValue(3);
    Control<QCheckBox>(dialog, "1011").click();
    Control<QLineEdit>(dialog, "1002").setText(QStringLiteral("/elsewhere/"));
    ClickCancel(dialog);
  });
  frame.OnSettings();
  ASSERT_TRUE(driver.Ran());

  EXPECT_EQ(frame.Settings, before);
  EXPECT_EQ(frame.LastRequestTick, lastRequest);
  EXPECT_EQ(ProfileBytes(), profile);
  EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Downloads(), 2u) << "the feed was there; nothing was fetched for the dialog";
  clock.Advance(60'000);
  Tick();
  EXPECT_EQ(Downloads(), 2u) << "Cancel must not bring the download forward";

  // The real timer ticks again: a failure set now shows at the next tick.
  ASSERT_NE(frame.TimerId, 0);
  frame.Feed.Failed = true;
  EXPECT_TRUE(RunEventLoopUntil([&] { return frame.ShownState == RunState::Error; }, kWaitBoundMs));
}

TEST_F(SettingsCommandTest, EmptyFeedIsDownloadedBeforeTheDialogWhichListsItsCities) {
  ServeFeed(kFeed);
  CMainFrame& frame = Create({.cities = {2, 999}});
  ASSERT_TRUE(frame.Feed.FeedText.isEmpty());
  RunSettings([this](CSettingsDlg& dialog) {
    EXPECT_EQ(CursorsAtRequests(), std::vector<Qt::CursorShape>{Qt::WaitCursor})
        << "the download blocks the thread: the wait cursor shows meanwhile";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor ends before the dialog";
    ASSERT_EQ(dialog.Regions.size(), 3);
    // An id the feed does not name stays in the list by its number.
    EXPECT_EQ(Lines(Control<QListWidget>(dialog, "1004")),
              (QStringList{QStringLiteral("(999)"), QStringLiteral("Санкт-Петербург (2)")}));
    ClickOk(dialog);
  });
  EXPECT_FALSE(frame.Feed.FeedText.isEmpty());
  EXPECT_FALSE(frame.Feed.Failed);
  EXPECT_EQ(frame.Settings.Cities, (QList<int32_t>{999, 2}));
  EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char('|')).toStdString();
}

TEST_F(SettingsCommandTest, FailedDownloadStillOpensTheDialogAndShowsTheError) {
  ServeStatus(500);
  CMainFrame& frame = Create({.cities = {213}});
  RunSettings([](CSettingsDlg& dialog) {
    EXPECT_TRUE(dialog.Regions.isEmpty());
    EXPECT_EQ(Lines(Control<QListWidget>(dialog, "1004")), (QStringList{QStringLiteral("(213)")}));
    ClickCancel(dialog);
  });
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_TRUE(frame.Feed.Failed);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Tick();
  EXPECT_EQ(frame.ShownState, RunState::Error);
}

struct HeldFeedCase {
  friend void PrintTo(const HeldFeedCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QString feed;
};

class SettingsCommandHeldFeed : public SettingsCommandTest, public testing::WithParamInterface<HeldFeedCase> {};

// A feed is held, so none is fetched; since it names no region, the configured city is
// listed by its id and OK keeps it.
TEST_P(SettingsCommandHeldFeed, WithoutRegionsListsTheCitiesByIdAndKeepsThem) {
  ServeFeed(kFeed);  // a download would bring regions into the dialog
  CMainFrame& frame = Create({.cities = {213}});
  frame.Feed.FeedText = GetParam().feed;
  RunSettings([](CSettingsDlg& dialog) {
    EXPECT_TRUE(dialog.Regions.isEmpty());
    EXPECT_EQ(Lines(Control<QListWidget>(dialog, "1004")), (QStringList{QStringLiteral("(213)")}));
    ClickOk(dialog);
  });
  EXPECT_EQ(Downloads(), 0u);
  EXPECT_EQ(frame.Settings.Cities, (QList<int32_t>{213}));
  EXPECT_EQ(SavedInt("CityCnt"), 1);
  EXPECT_EQ(SavedInt("City0"), 213);
  EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, SettingsCommandHeldFeed,
    testing::Values(
        HeldFeedCase{"NotAnIsolationFeed",
                     QStringLiteral("<weather><index region-id=\"213\" region-title=\"Москва\"/></weather>")},
        HeldFeedCase{"NotWellFormed", QStringLiteral("<isolation-info><index region-id=\"213\" region-title=\"Москва\">"
                                                     "</isolation-info>")},
        HeldFeedCase{"NoRegions", QStringLiteral("<isolation-info/>")}),
    [](const testing::TestParamInfo<HeldFeedCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsCommandTest, SecondSettingsCommandRestoresTheOpenDialog) {
  ServeFeed(kFeed);
  CMainFrame& frame = Create();
  CSettingsDlg* restored = nullptr;
  bool minimizedBefore = false;
  RunSettings([&](CSettingsDlg& dialog) {
    EXPECT_EQ(OpenSettingsDialog, &dialog);
    dialog.showMinimized();
    minimizedBefore = dialog.isMinimized();
    frame.OnCommand(ID_SETTINGS);
    restored = OpenSettingsDialog;
    EXPECT_EQ(OpenSettingsWindows(), 1);
    EXPECT_FALSE(dialog.isMinimized());
    EXPECT_TRUE(dialog.isVisible());
    ClickCancel(dialog);
  });
  EXPECT_TRUE(minimizedBefore) << "the platform could not minimise; the restore went untested";
  EXPECT_NE(restored, nullptr);
  EXPECT_EQ(Downloads(), 1u) << "the second command fetched nothing";
  EXPECT_EQ(OpenSettingsDialog, nullptr);
  EXPECT_EQ(OpenSettingsWindows(), 0);
}

TEST_F(SettingsCommandTest, NoTickRunsWhileTheDialogIsOpen) {
  ServeFeed(kFeed);
  CMainFrame& frame = Create({.periodInMin = 1, .run = true, .cities = {213}});
  Tick();
  ASSERT_EQ(Downloads(), 1u);
  frame.OnCommand(ID_STOP);
  Tick();
  const int timerId = frame.TimerId;
  const int timers = TimersOf(frame);
  RunSettings([&](CSettingsDlg& dialog) {
    EXPECT_EQ(frame.TimerId, timerId) << "the id is kept while the timer is stopped";
    EXPECT_EQ(TimersOf(frame), timers - 1) << "the frame's timer runs while the dialog is open";
    // Once the timer runs again, its first tick downloads (acquisition on and due).
    frame.Active = true;
    clock.Advance(10 * 60'000);
    ClickCancel(dialog);
  });
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_NE(frame.TimerId, 0);
  EXPECT_EQ(TimersOf(frame), timers);
  EXPECT_TRUE(RunEventLoopUntil([&] { return Downloads() == 2u; }, kWaitBoundMs)) << "the timer did not resume";
}

// The application object around the frame: real quit requests and the real restart.
class SettingsCommandAppTest : public SettingsCommandTest {
 protected:
  // The program's event loop until the program ends it; a quit that never comes ends it
  // with -1 after a generous bound, so the test fails instead of hanging.
  static int RunEventLoop() {
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    bound.start(30'000);
    return QCoreApplication::exec();
  }

  AppEnvironment Environment() {
    AppEnvironment env;
    env.LockName = QStringLiteral("korvalen-settings-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    env.ConfigHome = ConfigHome();
    env.StateHome = ConfigHome() + QStringLiteral("/state");
    env.ExePath = StarterScript();
    env.Clock = &clock;
    env.Questions = &prompts;
    env.MakeArea = [this] { return std::make_unique<ScriptedArea>(area); };
    return env;
  }
  // Stands in for the executable a restart starts: writes one line into the starts pipe.
  QString StarterScript() {
    const QString path = DialogFolder() + QStringLiteral("started.sh");
    QFile script(path);
    if (script.open(QIODevice::WriteOnly)) {
      script.write(QStringLiteral("#!/bin/sh\necho started >> /dev/fd/%1\n").arg(startsWrite_).toUtf8());
      script.close();
    }
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  // What every program the application object started has written, read once all of
  // them have ended: each inherits the write end of the pipe, so its end of file comes
  // when this process has closed its own and the last of them has exited.
  QByteArray AllStarts() {
    ::close(startsWrite_);
    startsWrite_ = -1;
    QByteArray all;
    const QDeadlineTimer deadline(20'000);
    while (!deadline.hasExpired()) {
      pollfd ready{startsRead_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0) break;
      char buffer[256];
      const ssize_t got = ::read(startsRead_, buffer, sizeof buffer);
      if (got <= 0) return all;
      all.append(buffer, got);
    }
    ADD_FAILURE() << "a started program still runs";
    return all;
  }

  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    startsRead_ = fds[0];
    // Above the descriptors in use, and inherited by what the program starts.
    startsWrite_ = ::fcntl(fds[1], F_DUPFD, 100);
    ::close(fds[1]);
    ASSERT_GE(startsWrite_, 100);
  }
  void TearDown() override {
    if (startsWrite_ >= 0) ::close(startsWrite_);
    ::close(startsRead_);
  }

 private:
  int startsRead_ = -1;
  int startsWrite_ = -1;
};

TEST_F(SettingsCommandAppTest, ProxyChangeEndsTheLoopWithCodeOneAndStartsOneNewInstance) {
  ServeFeed(kFeed);
  WriteProfile({});
  CKorvalenApp app(Environment());
  ASSERT_TRUE(app.InitInstance());
  OnSettingsDialog driver([](CSettingsDlg& dialog) {
    Control<QLineEdit>(dialog, "1013").setText(QStringLiteral("3128"));
    ClickOk(dialog);
  });
  QTimer::singleShot(0, [&app] { app.MainFrame()->OnCommand(ID_SETTINGS); });
  EXPECT_EQ(RunEventLoop(), 1);
  ASSERT_TRUE(driver.Ran());
  EXPECT_EQ(events, (EventLog{QStringLiteral("warn:") + LoadText(IDS_RESTART_NEEDED)}));
  EXPECT_TRUE(app.RestartOnExit);
  EXPECT_EQ(SavedInt("ProxyPort"), 3128);
  EXPECT_EQ(app.ExitInstance(), 1);
  EXPECT_EQ(AllStarts(), QByteArray("started\n")) << "one start, after the way out";
}

TEST_F(SettingsCommandAppTest, ExitConfirmedWhileTheDialogIsOpenCancelsItAndQuits) {
  ServeFeed(kFeed);
  WriteProfile({});
  const QByteArray profile = ProfileBytes();
  prompts.answerYes = true;
  CKorvalenApp app(Environment());
  ASSERT_TRUE(app.InitInstance());
  bool dialogStillOpen = false;
  OnSettingsDialog driver([&](CSettingsDlg& dialog) {
    Control<QLineEdit>(dialog, "1013").setText(QStringLiteral("3128"));
    Control<QSpinBox>(dialog, "1015").setValue(7);
    app.MainFrame()->OnCommand(ID_EXIT);
    dialogStillOpen = dialog.isVisible();
  });
  QTimer::singleShot(0, [&app] { app.MainFrame()->OnCommand(ID_SETTINGS); });
  EXPECT_EQ(RunEventLoop(), 1);
  ASSERT_TRUE(driver.Ran());
  EXPECT_TRUE(dialogStillOpen) << "the quit request itself must end the dialog";
  EXPECT_EQ(events, (EventLog{QStringLiteral("ask:") + LoadText(IDS_CONFIRM_EXIT)}));
  EXPECT_FALSE(app.RestartOnExit);
  EXPECT_EQ(app.MainFrame()->Settings.PeriodInMin, 10);
  EXPECT_EQ(ProfileBytes(), profile);
  EXPECT_EQ(OpenSettingsDialog, nullptr);
  EXPECT_EQ(OpenSettingsWindows(), 0);
  EXPECT_NE(app.MainFrame()->TimerId, 0) << "the timer runs again until the way out";
  EXPECT_EQ(app.ExitInstance(), 1);
  EXPECT_EQ(AllStarts(), QByteArray());
}

}  // namespace
}  // namespace korvalen::test
