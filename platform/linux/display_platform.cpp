/*
 * Lets the program start when no display can be opened, by steering Qt through QT_QPA_PLATFORM. A
 * DisplayFallback has to be built before the QGuiApplication, which reads that variable, and
 * Settle called after it, when platformName() is known. In between, a message handler holds back
 * Qt's platform messages; Settle drops them after a fallback to offscreen and passes them on
 * otherwise. The handler and the held messages are shared by the whole process, so two unsettled
 * objects must not overlap.
 */
#include "platform/display_platform.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "platform/debug_output.h"

namespace korvalen {
namespace {

constexpr char kOffscreen[] = "offscreen";

// Qt's own choice when nothing names one: Wayland in a Wayland session (except GNOME's,
// where Qt prefers X11), else X11.
QByteArray QtDefaultPlatforms() {
  const bool waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
  const bool gnome = qgetenv("XDG_CURRENT_DESKTOP").toLower().contains("gnome") ||
                     qgetenv("XDG_SESSION_DESKTOP").toLower().contains("gnome");
  return waylandSession && !gnome ? QByteArray("wayland;xcb") : QByteArray("xcb");
}

// An entry may carry options after a colon, so "offscreen:x" counts too. split() gives at least
// one piece even for an empty entry, which keeps front() valid.
bool IsOffscreen(const QByteArray& entry) { return entry.split(':').front().trimmed() == kOffscreen; }

bool NamesOffscreen(const QByteArray& platforms) {
  for (const QByteArray& entry : platforms.split(';')) {
    if (IsOffscreen(entry)) return true;
  }
  return false;
}

// The platforms Qt tries before it comes to offscreen.
QByteArray BeforeOffscreen(const QByteArray& platforms) {
  // For "wayland; xcb;offscreen" this gives "wayland;xcb". With offscreen first it gives nothing,
  // which Settle takes as a choice and not as a fallback.
  QByteArrayList tried;
  for (const QByteArray& entry : platforms.split(';')) {
    if (IsOffscreen(entry)) break;
    if (!entry.trimmed().isEmpty()) tried.append(entry.trimmed());
  }
  return tried.join(';');
}

// QMessageLogContext only points at its category, so a message that is kept for later needs its
// own copy.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void PassOn(const HeldMessage& m) {
  const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
  previousHandler(m.type, context, m.text);
}

void ReleaseHeld(bool pass) {
  if (pass) {
    for (const HeldMessage& m : heldMessages) PassOn(m);
  }
  heldMessages.clear();
}

// Qt names each platform it could not open; after a fallback those are the one line's job.
void HoldPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QByteArray category = context.category != nullptr ? QByteArray(context.category) : QByteArray();
  if (type != QtFatalMsg && category.startsWith("qt.qpa")) {
    heldMessages.push_back({type, category, text});
    return;
  }
  // The program ends after a fatal message, so the held ones go out first; they may hold the
  // reason.
  if (type == QtFatalMsg) ReleaseHeld(true);
  previousHandler(type, context, text);
}

}  // namespace

bool ChoosePlatformWithoutDisplay() {
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM").trimmed();
  if (chosen.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    DebugOutput(QStringLiteral("Korvalen - no display, running without a tray icon\n"));
    qputenv("QT_QPA_PLATFORM", kOffscreen);
    return true;
  }
  const QByteArray platforms = chosen.isEmpty() ? QtDefaultPlatforms() : chosen;
  // Qt tries the platforms in turn; offscreen always opens.
  if (!NamesOffscreen(platforms)) qputenv("QT_QPA_PLATFORM", platforms + ';' + kOffscreen);
  return false;
}

DisplayFallback::DisplayFallback() {
  if (ChoosePlatformWithoutDisplay()) {
    settled_ = true;
    return;
  }
  // Read back from the environment because ChoosePlatformWithoutDisplay may just have added
  // offscreen to the list.
  tried_ = BeforeOffscreen(qgetenv("QT_QPA_PLATFORM"));
  previousHandler = qInstallMessageHandler(HoldPlatformMessages);
}

DisplayFallback::~DisplayFallback() {
  // Reached unsettled when Settle was never called; the held messages are then passed on and not
  // lost.
  if (settled_) return;
  qInstallMessageHandler(previousHandler);
  ReleaseHeld(true);
}

bool DisplayFallback::Settle() {
  if (settled_) return false;
  settled_ = true;
  // The earlier handler is put back first, so messages from here on are no longer held.
  qInstallMessageHandler(previousHandler);
  const bool fellBack = QGuiApplication::platformName() == QLatin1String(kOffscreen) && !tried_.isEmpty();
  ReleaseHeld(!fellBack);
  if (fellBack) {
    DebugOutput(QStringLiteral("Korvalen - cannot open the display (platform '%1', DISPLAY '%2', "
                               "WAYLAND_DISPLAY '%3'), running without a tray icon\n")
                    .arg(QString::fromLocal8Bit(tried_), qEnvironmentVariable("DISPLAY"),
                         qEnvironmentVariable("WAYLAND_DISPLAY")));
  }
  return fellBack;
}

}  // namespace korvalen
