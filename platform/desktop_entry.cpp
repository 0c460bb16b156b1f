/*
 * Parses and produces the text of a desktop entry; input the parsers do not accept yields nullopt
 * instead of a guess. An Exec value carries two layers of escaping. Reading goes through
 * ParseMainGroup, UnescapeString and SplitExec in that order; writing runs the other way,
 * QuoteExecArgument first and EscapeString on its result. TakeQuoted and TakeUnquoted do
 * SplitExec's work on one shared index, which on success they leave at the blank after the
 * argument or at the end of the text.
 */
#include "platform/desktop_entry.h"

namespace korvalen::desktop_entry {
namespace {

const QString kMainGroup = QStringLiteral("Desktop Entry");
// Characters that an Exec argument may hold only inside double quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Characters that need a backslash inside a double-quoted Exec argument.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

bool IsKeyChar(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// "Key" or "Key[locale]".
bool IsValidKey(const QString& key) {
  qsizetype i = 0;
  while (i < key.size() && IsKeyChar(key[i])) ++i;
  if (i == 0) return false;
  if (i == key.size()) return true;
  // A locale needs at least one character between its brackets: for "Name[]" i is 4 and the size
  // 6, which is not above i + 2.
  return key[i] == u'[' && key.endsWith(u']') && key.size() > i + 2;
}

bool IsValidGroupName(const QString& name) {
  for (QChar c : name) {
    if (c == u'[' || c == u']' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  }
  return !name.isEmpty();
}

// Reads a "%%" or rejects a field code; `i` is at the '%'.
bool TakePercent(const QString& exec, qsizetype& i, QString& out) {
  if (i + 1 >= exec.size() || exec[i + 1] != u'%') return false;
  out += u'%';
  i += 2;
  return true;
}

std::optional<QString> TakeQuoted(const QString& exec, qsizetype& i) {
  QString arg;
  ++i;  // opening quote
  while (i < exec.size()) {
    const QChar c = exec[i];
    if (c == u'"') {
      ++i;
      // A closing quote has to end the argument, so "a"b is refused rather than joined into ab.
      if (i < exec.size() && exec[i] != u' ') return std::nullopt;
      return arg;
    }
    if (c == u'\\') {
      // The escaped character is consumed together with its backslash, so an escaped quote never
      // reaches the test that ends the argument.
      if (i + 1 >= exec.size() || !kEscapedInQuotes.contains(exec[i + 1])) return std::nullopt;
      arg += exec[i + 1];
      i += 2;
    } else if (c == u'%') {
      if (!TakePercent(exec, i, arg)) return std::nullopt;
    } else if (c == u'`' || c == u'$') {
      return std::nullopt;
    } else {
      arg += c;
      ++i;
    }
  }
  return std::nullopt;  // unterminated
}

std::optional<QString> TakeUnquoted(const QString& exec, qsizetype& i) {
  QString arg;
  while (i < exec.size() && exec[i] != u' ') {
    const QChar c = exec[i];
    if (kReserved.contains(c)) return std::nullopt;
    if (c == u'%') {
      if (!TakePercent(exec, i, arg)) return std::nullopt;
    } else {
      arg += c;
      ++i;
    }
  }
  return arg;
}

}  // namespace

std::optional<QMap<QString, QString>> ParseMainGroup(const QString& text) {
  QMap<QString, QString> keys;
  QStringList seenGroups;
  bool inMain = false;
  bool foundMain = false;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
    if (trimmed.startsWith(u'[')) {
      if (!trimmed.endsWith(u']')) return std::nullopt;
      const QString group = trimmed.mid(1, trimmed.size() - 2);
      if (!IsValidGroupName(group) || seenGroups.contains(group)) return std::nullopt;
      seenGroups.append(group);
      inMain = group == kMainGroup;
      foundMain = foundMain || inMain;
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || seenGroups.isEmpty()) return std::nullopt;
    const QString key = line.left(eq).trimmed();
    if (!IsValidKey(key)) return std::nullopt;
    // Lines of other groups still need an '=' and a valid key, or the whole text fails; only their
    // values and repeated keys are ignored.
    if (!inMain) continue;
    if (keys.contains(key)) return std::nullopt;
    // The first '=' splits the line, so a value may hold more of them. Blanks in front are
    // dropped, trailing ones stay.
    QString value = line.mid(eq + 1);
    qsizetype lead = 0;
    while (lead < value.size() && (value[lead] == u' ' || value[lead] == u'\t')) ++lead;
    keys.insert(key, value.mid(lead));
  }
  if (!foundMain) return std::nullopt;
  return keys;
}

std::optional<QString> UnescapeString(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'\\') {
      out += raw[i];
      continue;
    }
    if (++i >= raw.size()) return std::nullopt;
    switch (raw[i].unicode()) {
      case u's':
        out += u' ';
        break;
      case u'n':
        out += u'\n';
        break;
      case u't':
        out += u'\t';
        break;
      case u'r':
        out += u'\r';
        break;
      case u'\\':
        out += u'\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// A path with one backslash holds two after QuoteExecArgument and four after this; UnescapeString
// and then SplitExec take them back.
QString EscapeString(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\')
      out += QStringLiteral("\\\\");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else if (c == u' ' && i == 0)
      out += QStringLiteral("\\s");  // would be lost after '='
    else
      out += c;
  }
  return out;
}

std::optional<QStringList> SplitExec(const QString& exec) {
  QStringList args;
  qsizetype i = 0;
  while (true) {
    while (i < exec.size() && exec[i] == u' ') ++i;
    // An empty or all-blank Exec ends here with an empty list, not nullopt, so a caller has to
    // check for both.
    if (i >= exec.size()) return args;
    std::optional<QString> arg = exec[i] == u'"' ? TakeQuoted(exec, i) : TakeUnquoted(exec, i);
    if (!arg) return std::nullopt;
    args.append(*arg);
  }
}

QString QuoteExecArgument(const QString& argument) {
  // An empty argument needs its quotes, since bare it would vanish among the blanks when split.
  bool needsQuotes = argument.isEmpty();
  for (QChar c : argument) needsQuotes = needsQuotes || kReserved.contains(c);
  QString out;
  if (needsQuotes) out += u'"';
  for (QChar c : argument) {
    if (needsQuotes && kEscapedInQuotes.contains(c)) out += u'\\';
    // Doubled with or without quotes, as SplitExec rejects a single '%': 50% off becomes "50%%
    // off".
    if (c == u'%') out += u'%';
    out += c;
  }
  if (needsQuotes) out += u'"';
  return out;
}

}  // namespace korvalen::desktop_entry
