/*
 * Keeps a program's login entry as a desktop file under <configHome>/autostart. Reading, writing
 * and removing all start with EntryPath, whose empty result means the name was refused. Register
 * applies QuoteExecArgument and then EscapeString to the path; RegisteredCommand undoes them in
 * the opposite order, UnescapeString and then SplitExec, so the two sides must change together.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/desktop_entry.h"

namespace korvalen {
namespace {

// An autostart entry is a few lines; anything far bigger is not one of ours.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

std::optional<QString> ReadUtf8File(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asks for one byte over the limit, so a file of exactly 65536 bytes passes while a larger one
  // is refused without being read whole.
  const QByteArray bytes = file.read(kMaxEntryBytes + 1);
  if (bytes.size() > kMaxEntryBytes) return std::nullopt;
  QStringDecoder decode(QStringDecoder::Utf8);
  QString text = decode(bytes);
  if (decode.hasError()) return std::nullopt;
  return text;
}

std::optional<QString> Value(const QMap<QString, QString>& keys, const QString& key) {
  auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  return desktop_entry::UnescapeString(*it);
}

}  // namespace

AutostartList::AutostartList(const QString& configHome) : folder_(configHome + QStringLiteral("/autostart")) {}

// The name has to stay a single path component: "a/b", ".." or a name holding a NUL gives an empty
// string, so no entry lands outside folder_.
QString AutostartList::EntryPath(const QString& name) const {
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
    return QString();
  return folder_ + u'/' + name + QStringLiteral(".desktop");
}

std::optional<QString> AutostartList::RegisteredCommand(const QString& name) const {
  const QString path = EntryPath(name);
  if (path.isEmpty()) return std::nullopt;
  const std::optional<QString> text = ReadUtf8File(path);
  if (!text) return std::nullopt;
  const auto keys = desktop_entry::ParseMainGroup(*text);
  if (!keys) return std::nullopt;

  // A Hidden key that is present must read "false" once trimmed; "true", "0" or an empty value all
  // make the entry count as not registered.
  if (keys->contains(QStringLiteral("Hidden"))) {
    const std::optional<QString> hidden = Value(*keys, QStringLiteral("Hidden"));
    if (!hidden || hidden->trimmed() != u"false") return std::nullopt;
  }
  // GNOME's own switch for an entry: the session skips it when it is false.
  const std::optional<QString> enabled = Value(*keys, QStringLiteral("X-GNOME-Autostart-enabled"));
  if (enabled && enabled->trimmed() == u"false") return std::nullopt;
  const std::optional<QString> exec = Value(*keys, QStringLiteral("Exec"));
  if (!exec) return std::nullopt;
  const std::optional<QStringList> args = desktop_entry::SplitExec(*exec);
  // Accepts just the shape Register writes, one non-empty argument: "/usr/bin/app --tray" splits
  // in two and gives nothing.
  if (!args || args->size() != 1 || args->front().isEmpty()) return std::nullopt;
  return args->front();
}

bool AutostartList::Register(const QString& name, const QString& exePath) {
  const QString path = EntryPath(name);
  if (path.isEmpty() || exePath.isEmpty()) return false;
  if (!QDir().mkpath(folder_)) return false;

  const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + desktop_entry::EscapeString(name) +
                       QStringLiteral("\nExec=") +
                       desktop_entry::EscapeString(desktop_entry::QuoteExecArgument(exePath)) + u'\n';
  // QSaveFile writes a temporary file that commit() renames into place, so a failed write leaves
  // an earlier entry as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool AutostartList::Remove(const QString& name) {
  const QString path = EntryPath(name);
  if (path.isEmpty()) return false;
  if (QFile::remove(path)) return true;
  // An entry that was never there counts as removed. exists() follows links, so isSymLink() is
  // needed to notice a dangling link that could not be deleted.
  const QFileInfo info(path);
  return !info.exists() && !info.isSymLink();
}

}  // namespace korvalen
