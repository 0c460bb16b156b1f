#pragma once
// The per-user autostart list: on Linux one XDG autostart entry per name,
// <configHome>/autostart/<name>.desktop, whose Exec names the program to start; on
// Windows the value of that name under the key
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run (configHome is not
// used there).

#include <QString>
#include <optional>

namespace korvalen {

class AutostartList {
 public:
  explicit AutostartList(const QString& configHome);

  // The program path the entry of `name` starts, when the session would start it:
  // nullopt when the entry is absent, unreadable, malformed, hidden, or its Exec is
  // anything but one program path (arguments, field codes, shell syntax).
  std::optional<QString> RegisteredCommand(const QString& name) const;

  // Replaces the entry of `name` with one that starts `exePath` with no arguments.
  // The entry appears whole or not at all. False when it could not be written.
  bool Register(const QString& name, const QString& exePath);

  // Deletes the entry of `name`; an absent entry is no error.
  bool Remove(const QString& name);

  // Where the entry lives (a file path, or the registry value's full name); empty when
  // `name` cannot name an entry.
  QString EntryPath(const QString& name) const;

 private:
  QString folder_;  // the entries' folder, or the registry key
};

}  // namespace korvalen
