// Whether a D-Bus tray host is up, asked over a private session bus (a real dbus-daemon)
// of the test's own. The watcher there stands for a desktop's StatusNotifierWatcher; it
// runs on a thread of its own, as another process would, so that the probe's blocking
// call gets its answer.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

#include "tray/tray_host_probe.h"

namespace korvalen {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)

 public:
  bool HostRegistered() const { return hostRegistered; }
  std::atomic<bool> hostRegistered = false;
};

class TrayHostProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address"), QStringLiteral("--address=") + address_});
    daemon_.start();
    // It prints its address once it listens.
    ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << "dbus-daemon did not come up";
    // Before anything in this process opens the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    thread_.start();
    watcher_.moveToThread(&thread_);
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    thread_.quit();
    thread_.wait();
    daemon_.kill();
    daemon_.waitForFinished();
  }

  // Puts the watcher on the bus, as a desktop's panel or session daemon does.
  void StartWatcher() {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("watcher"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService(kWatcherService));
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService).value());
  }

  Watcher watcher_;

 private:
  QTemporaryDir dir_;
  QString address_;
  QProcess daemon_;
  QThread thread_;
};

TEST_F(TrayHostProbeTest, NoWatcherOnTheBusIsNoHost) { EXPECT_FALSE(DBusTrayHostRegistered()); }

// A session daemon may own the watcher long before the panel registers as its host; Qt
// asked then would settle on the X11 tray, so this is no host yet.
TEST_F(TrayHostProbeTest, AWatcherWithoutAHostIsNoHost) {
  StartWatcher();
  EXPECT_FALSE(DBusTrayHostRegistered());
  watcher_.hostRegistered = true;
  EXPECT_TRUE(DBusTrayHostRegistered()) << "the host registered later";
}

TEST_F(TrayHostProbeTest, AWatcherWithAHostIsAHost) {
  watcher_.hostRegistered = true;
  StartWatcher();
  EXPECT_TRUE(DBusTrayHostRegistered());
}

// Off X11 (here Qt's offscreen platform) there is no X11 tray to look for, and Qt's own
// answer is the one that counts.
TEST(TrayHostProbe, OffX11QtDecides) {
  ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
  EXPECT_FALSE(X11TrayPresent());
  EXPECT_TRUE(TrayHostUp());
}

}  // namespace
}  // namespace korvalen

#include "tray_host_probe_test.moc"
