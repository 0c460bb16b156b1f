#include "platform/profile_store.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <optional>

#include "platform/debug_output.h"
#include "platform/profile_settings.h"

namespace korvalen {
namespace {

QString Key(const QString& section, const QString& name) { return section + u'/' + name; }

// An unquoted comma makes QSettings read a hand-written INI value as a list; the
// operator meant one text, so the pieces are put back together.
QString AsText(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QStringList) return value.toStringList().join(u',');
  return value.toString();
}

std::optional<int32_t> AsInt32(const QVariant& value) {
  bool ok = false;
  qlonglong number = 0;
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      if (value.metaType().id() == QMetaType::ULongLong &&
          value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
      number = value.toLongLong(&ok);
      break;
    case QMetaType::QString:
      number = value.toString().trimmed().toLongLong(&ok, 10);
      break;
    default:
      return std::nullopt;
  }
  if (!ok || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(number);
}

}  // namespace

ProfileStore::ProfileStore(const QString& configHome) : settings_(OpenProfileSettings(configHome)) {}

ProfileStore::~ProfileStore() = default;

QString ProfileStore::UserConfigHome() { return UserProfileHome(); }

QString ProfileStore::Location() const { return settings_->fileName(); }

int32_t ProfileStore::GetProfileInt(const QString& section, const QString& name,
                                    int32_t defaultValue) const {
  const QVariant value = settings_->value(Key(section, name));
  if (!value.isValid()) return defaultValue;
  if (std::optional<int32_t> number = AsInt32(value)) return *number;
  DebugOutput(QStringLiteral("Korvalen::GetProfileInt - '%1' is not a number: '%2'\n")
                  .arg(Key(section, name), AsText(value)));
  return defaultValue;
}

QString ProfileStore::GetProfileString(const QString& section, const QString& name,
                                       const QString& defaultValue) const {
  const QVariant value = settings_->value(Key(section, name));
  if (!value.isValid()) return defaultValue;
  return AsText(value);
}

QStringList ProfileStore::ValueNames(const QString& section) const {
  settings_->beginGroup(section);
  const QStringList names = settings_->childKeys();
  settings_->endGroup();
  return names;
}

bool ProfileStore::WriteProfileInt(const QString& section, const QString& name, int32_t value) {
  settings_->setValue(Key(section, name), static_cast<int>(value));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

bool ProfileStore::WriteProfileString(const QString& section, const QString& name,
                                      const QString& value) {
  settings_->setValue(Key(section, name), value);
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace korvalen
