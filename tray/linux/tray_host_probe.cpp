#include "tray/tray_host_probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

namespace korvalen {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// Asked on every tick while no tray is there: a watcher that hangs must not hold the tick.
constexpr int kReplyTimeoutMs = 500;

}  // namespace

bool DBusTrayHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  // Asking the bus first keeps a missing watcher from costing a failed call each tick.
  if (!bus.interface()->isServiceRegistered(kWatcherService).value()) return false;
  QDBusMessage get =
      QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, kReplyTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return false;
  return reply.arguments().at(0).value<QDBusVariant>().variant().toBool();
}

bool TrayHostUp() {
  if (DBusTrayHostRegistered()) return true;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return X11TrayPresent();
  return true;
}

}  // namespace korvalen
