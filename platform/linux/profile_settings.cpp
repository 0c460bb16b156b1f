/*
 * Keeps the profile's values in an INI file through one QSettings object, each under the key
 * "section/name". Reads fetch a QVariant and convert it to a number or a text; an invalid variant
 * means the value is absent.
 */
#include "platform/profile_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <limits>

#include "platform/debug_output.h"

namespace korvalen {
namespace {

QString Key(const QString& section, const QString& name) { return section + u'/' + name; }

// An unquoted comma makes QSettings read a hand-written INI value as a list; the
// operator meant one text, so the pieces are put back together.
QString AsText(const QVariant& value) {
  // For `name=a,b` QSettings returns the list "a" and "b", which becomes "a,b" again.
  if (value.metaType().id() == QMetaType::QStringList) return value.toStringList().join(u',');
  return value.toString();
}

// Text from the file and integers set through WriteInt both arrive here. Text must be one whole
// decimal number: " 42 " gives 42, while "0x2A", "4.5" and the list "1,2" give nothing.
std::optional<int32_t> AsInt32(const QVariant& value) {
  bool ok = false;
  qlonglong number = 0;
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      // Tested while still unsigned: the largest 64-bit value would turn into -1 in toLongLong()
      // and then pass the range check below.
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
  // Compared in 64 bits before the cast, so 2147483648 gives nothing and does not wrap to a
  // negative number.
  if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(number);
}

}  // namespace

struct ProfileSettings::Store {
  explicit Store(const QString& home)
      : Settings(home + QStringLiteral("/Tarnwick/Korvalen.conf"), QSettings::IniFormat) {}
  QSettings Settings;
};

QString UserProfileHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

ProfileSettings::ProfileSettings(const QString& home) : store_(std::make_unique<Store>(home)) {}

// Defaulted here because unique_ptr can only delete a Store where its definition is known.
ProfileSettings::~ProfileSettings() = default;

QString ProfileSettings::Location() const { return store_->Settings.fileName(); }

// In a text file every value is text: a number is whatever reads as one, and what does
// not is reported, so a hand-edited typo cannot become a silent default.
std::optional<int32_t> ProfileSettings::Int(const QString& section, const QString& name) const {
  const QVariant value = store_->Settings.value(Key(section, name));
  if (!value.isValid()) return std::nullopt;
  if (std::optional<int32_t> number = AsInt32(value)) return number;
  DebugOutput(
      QStringLiteral("Korvalen::GetProfileInt - '%1' is not a number: '%2'\n").arg(Key(section, name), AsText(value)));
  return std::nullopt;
}

std::optional<QString> ProfileSettings::Text(const QString& section, const QString& name) const {
  const QVariant value = store_->Settings.value(Key(section, name));
  if (!value.isValid()) return std::nullopt;
  return AsText(value);
}

QStringList ProfileSettings::ValueNames(const QString& section) const {
  // The group is state of the shared QSettings object, so endGroup() must follow, or later keys
  // would be looked up below this section.
  store_->Settings.beginGroup(section);
  const QStringList names = store_->Settings.childKeys();
  store_->Settings.endGroup();
  return names;
}

bool ProfileSettings::WriteInt(const QString& section, const QString& name, int32_t value) {
  store_->Settings.setValue(Key(section, name), static_cast<int>(value));
  // setValue() alone may only change memory; sync() writes the file, and status() can then show a
  // failure.
  store_->Settings.sync();
  return store_->Settings.status() == QSettings::NoError;
}

bool ProfileSettings::WriteText(const QString& section, const QString& name, const QString& value) {
  store_->Settings.setValue(Key(section, name), value);
  store_->Settings.sync();
  return store_->Settings.status() == QSettings::NoError;
}

}  // namespace korvalen
