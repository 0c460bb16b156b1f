#include "settings/settings_store.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/debug_output.h"

namespace korvalen {
namespace {

const QString kSection = QStringLiteral("Settings");
const QString kAutostartName = QStringLiteral("Korvalen");

QString CityName(qsizetype index) { return QStringLiteral("City%1").arg(index); }

char16_t FoldAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }

// The index a "City%d" name was formatted with; nothing for any other name.
std::optional<int32_t> CityIndex(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^City(0|[1-9][0-9]*)$"));
  const QRegularExpressionMatch match = pattern.match(name);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const int32_t index = match.captured(1).toInt(&ok);
  return ok ? std::optional<int32_t>(index) : std::nullopt;
}

// Only the City%d values that exist, in the order of their number below the count: a
// damaged profile's huge CityCnt would otherwise mean billions of reads before start-up.
// A fresh list rather than clear(): Qt 6.4 compares an emptied list (which keeps its
// buffer) with a never-filled one through memcmp on a null pointer, undefined behaviour.
QList<int32_t> LoadCities(const ProfileStore& profile) {
  QList<int32_t> cities;
  const int32_t count = profile.GetProfileInt(kSection, QStringLiteral("CityCnt"), 0);
  if (count <= 0) return cities;
  std::vector<int32_t> indexes;
  for (const QString& name : profile.ValueNames(kSection)) {
    const std::optional<int32_t> index = CityIndex(name);
    if (index && *index < count) indexes.push_back(*index);
  }
  std::sort(indexes.begin(), indexes.end());
  for (const int32_t i : indexes) {
    const int32_t id = profile.GetProfileInt(kSection, CityName(i), 0);
    if (id > 0) cities.append(id);
  }
  return cities;
}

// What the settings dialog can save; anything else stops or starves the downloads.
int32_t LoadPeriod(const ProfileStore& profile, int32_t current) {
  const int32_t period = profile.GetProfileInt(kSection, QStringLiteral("PeriodInMin"), current);
  if (period >= kMinPeriodInMin && period <= kMaxPeriodInMin) return period;
  DebugOutput(QStringLiteral("Korvalen::LoadSettings - 'Settings/PeriodInMin' is not in %1..%2: '%3'\n")
                  .arg(kMinPeriodInMin)
                  .arg(kMaxPeriodInMin)
                  .arg(period));
  return current;
}

}  // namespace

bool SameExecutablePath(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldAsciiLetter(a[i].unicode()) != FoldAsciiLetter(b[i].unicode())) return false;
  }
  return true;
}

void LoadSettings(Settings& settings, const ProfileStore& profile, const AutostartList& autostart,
                  const QString& exePath) {
  settings.Cities = LoadCities(profile);
  settings.Folder = profile.GetProfileString(kSection, QStringLiteral("Folder"), settings.Folder);
  settings.Request = profile.GetProfileString(kSection, QStringLiteral("Request"), settings.Request);
  settings.PeriodInMin = LoadPeriod(profile, settings.PeriodInMin);
  settings.ProxyUse = profile.GetProfileInt(kSection, QStringLiteral("ProxyUse"), settings.ProxyUse ? 1 : 0) != 0;
  settings.ProxyIP = profile.GetProfileString(kSection, QStringLiteral("ProxyIP"), settings.ProxyIP);
  settings.ProxyPort = profile.GetProfileInt(kSection, QStringLiteral("ProxyPort"), settings.ProxyPort);
  settings.Run = profile.GetProfileInt(kSection, QStringLiteral("Run"), settings.Run ? 1 : 0) != 0;

  settings.StartWithSystem = false;
  if (exePath.isEmpty()) return;
  const std::optional<QString> registered = autostart.RegisteredCommand(kAutostartName);
  settings.StartWithSystem = registered && SameExecutablePath(*registered, exePath);
}

void SaveSettings(const Settings& settings, ProfileStore& profile, AutostartList& autostart, const QString& exePath) {
  profile.WriteProfileString(kSection, QStringLiteral("Folder"), settings.Folder);
  profile.WriteProfileString(kSection, QStringLiteral("Request"), settings.Request);
  profile.WriteProfileInt(kSection, QStringLiteral("PeriodInMin"), settings.PeriodInMin);
  profile.WriteProfileInt(kSection, QStringLiteral("ProxyUse"), settings.ProxyUse ? 1 : 0);
  profile.WriteProfileString(kSection, QStringLiteral("ProxyIP"), settings.ProxyIP);
  profile.WriteProfileInt(kSection, QStringLiteral("ProxyPort"), settings.ProxyPort);
  profile.WriteProfileInt(kSection, QStringLiteral("Run"), settings.Run ? 1 : 0);

  // City%d values at or beyond the new count stay behind; the count hides them.
  profile.WriteProfileInt(kSection, QStringLiteral("CityCnt"), static_cast<int32_t>(settings.Cities.size()));
  for (qsizetype i = 0; i < settings.Cities.size(); ++i)
    profile.WriteProfileInt(kSection, CityName(i), settings.Cities[i]);

  if (!settings.StartWithSystem) {
    autostart.Remove(kAutostartName);
  } else if (!exePath.isEmpty()) {
    // An unknown own path would register nothing runnable; the entry stays as it was.
    autostart.Register(kAutostartName, exePath);
  }
}

}  // namespace korvalen
