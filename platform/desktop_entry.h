#pragma once
// Reading and writing the few parts of the freedesktop.org Desktop Entry format
// that an autostart entry needs: the [Desktop Entry] group's keys, the string
// escapes of values, and the quoting of the Exec command line.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvalen::desktop_entry {

// Keys of the [Desktop Entry] group with their raw (still escaped) values.
// nullopt when the text is malformed or has no such group.
std::optional<QMap<QString, QString>> ParseMainGroup(const QString& text);

// Undoes the string escapes (\s \n \t \r \\); nullopt for any other escape.
std::optional<QString> UnescapeString(const QString& raw);
QString EscapeString(const QString& text);

// Splits an (unescaped) Exec value into its arguments. nullopt for bad quoting,
// an unquoted reserved character, or a field code; "%%" stands for "%".
std::optional<QStringList> SplitExec(const QString& exec);

// One argument as Exec needs it: quoted when it holds blanks or reserved characters.
QString QuoteExecArgument(const QString& argument);

}  // namespace korvalen::desktop_entry
