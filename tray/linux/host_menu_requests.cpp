#include "tray/host_menu_requests.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QThread>
#include <deque>

// Qt's StatusNotifierItem adaptor drops the coordinates of ContextMenu(x, y); this hook,
// exported by Qt's D-Bus library though declared in no public header, is the only way to
// see them. Qt runs it for each method call from the bus, on the main thread, before the
// call is delivered to its object.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace korvalen {
namespace {

// More requests than this without activations means they are no longer being delivered;
// keep the newest.
constexpr size_t kMaxPending = 8;

std::deque<QPoint>& Pending() {
  static std::deque<QPoint> pending;
  return pending;
}

}  // namespace

void WatchHostMenuRequests() {
  static const bool installed = [] {
    qDBusAddSpyHook(&NoteHostMenuRequest);
    return true;
  }();
  (void)installed;
}

std::optional<QPoint> TakeHostMenuPosition() {
  if (Pending().empty()) return std::nullopt;
  const QPoint at = Pending().front();
  Pending().pop_front();
  return at;
}

void ForgetHostMenuRequests() { Pending().clear(); }

void NoteHostMenuRequest(const QDBusMessage& message) {
  // Calls sent from inside this process reach the hook on the sender's thread; none of
  // them is a host's request.
  if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
    return;
  }
  // Only a call Qt hands to the item's handler becomes an activation: its path, its
  // interface named, and the two ints the handler takes.
  if (message.type() != QDBusMessage::MethodCallMessage || message.path() != QLatin1String("/StatusNotifierItem") ||
      message.interface() != QLatin1String("org.kde.StatusNotifierItem") ||
      message.member() != QLatin1String("ContextMenu")) {
    return;
  }
  const QList<QVariant> args = message.arguments();
  if (args.size() != 2 || args.at(0).typeId() != QMetaType::Int || args.at(1).typeId() != QMetaType::Int) return;
  if (Pending().size() == kMaxPending) Pending().pop_front();
  Pending().emplace_back(args.at(0).toInt(), args.at(1).toInt());
}

}  // namespace korvalen
