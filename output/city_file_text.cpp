#include "output/city_file_text.h"

#include <QtEndian>

#include "output/date_lines.h"
#include "xml/xml_tree.h"

namespace korvalen {
namespace {

struct EntryContext {
  QStringView Prefix;      // "main_", "hourly_07_", ...
  QStringView IconPrefix;  // empty, "hourly_" or "daily_"
  int64_t UtcOffsetSeconds;
};

void AppendLine(QString& out, QStringView prefix, QStringView key, QStringView value) {
  out += prefix;
  out += key;
  out += u':';
  out += value;
  out += u'\n';
}

void AppendIconLine(QString& out, QStringView prefix, QStringView key, QStringView iconPrefix,
                    QStringView value) {
  out += prefix;
  out += key;
  out += u':';
  out += iconPrefix;
  out += u"level_";
  out += value;
  out += u".png\n";
}

// Date, level with icon, description: the part every entry shares.
void AppendCommonLines(QString& out, const XmlNode& node, const EntryContext& ctx) {
  if (const XmlAttribute* date = node.FindAttribute(u"date"))
    DateLines(out, date->Value, ctx.Prefix, ctx.UtcOffsetSeconds);
  if (const XmlAttribute* level = node.FindAttribute(u"level")) {
    AppendLine(out, ctx.Prefix, u"level", level->Value);
    AppendIconLine(out, ctx.Prefix, u"icon", ctx.IconPrefix, level->Value);
  }
  if (const XmlAttribute* description = node.FindAttribute(u"description"))
    AppendLine(out, ctx.Prefix, u"descr", description->Value);
}

void AppendDailyExtras(QString& out, const XmlNode& node, QStringView prefix) {
  if (const XmlAttribute* before = node.FindAttribute(u"level-before-isolation")) {
    AppendLine(out, prefix, u"level_before_isolation", before->Value);
    AppendIconLine(out, prefix, u"icon_before_isolation", QStringView(), before->Value);
  }
  if (const XmlAttribute* diff = node.FindAttribute(u"level-diff"))
    AppendLine(out, prefix, u"level_diff", diff->Value);
}

QString NumberedPrefix(QStringView kind, size_t position) {
  QString prefix = kind.toString();
  prefix += u'_';
  prefix += QStringLiteral("%1").arg(position, 2, 10, QChar(u'0'));
  prefix += u'_';
  return prefix;
}

// Entries are numbered by their place among all children, so a foreign child
// still uses up its number and the titling system's keys stay stable.
void AppendHistory(QString& out, const XmlNode& index, QStringView historyName, QStringView entryName,
                   int64_t utcOffsetSeconds) {
  const XmlNode* history = index.FindChild(historyName);
  if (!history) return;
  const bool daily = entryName == u"daily";
  const QString iconPrefix = entryName.toString() + u'_';
  const size_t count = history->Children.size();
  for (size_t k = 0; k < count; ++k) {
    const XmlNode& entry = *history->Children[k];
    if (entry.Name != entryName) continue;
    const QString prefix = NumberedPrefix(entryName, k + 1);
    AppendCommonLines(out, entry, {prefix, iconPrefix, utcOffsetSeconds});
    if (daily) AppendDailyExtras(out, entry, prefix);
  }
}

}  // namespace

QString CityFileText(const XmlNode& index, int32_t id, const QString& title, int64_t utcOffsetSeconds) {
  QString out;
  out += u"id:";
  out += QString::number(id);
  out += u"\nname:";
  out += title;
  out += u'\n';
  AppendCommonLines(out, index, {u"main_", QStringView(), utcOffsetSeconds});
  AppendHistory(out, index, u"hourly-history", u"hourly", utcOffsetSeconds);
  AppendHistory(out, index, u"daily-history", u"daily", utcOffsetSeconds);
  return out;
}

QByteArray EncodeCityFile(QStringView text) {
  const qsizetype breaks = text.count(u'\n');
  QByteArray bytes;
  bytes.resize(2 + 2 * (text.size() + breaks));
  char* p = bytes.data();
  *p++ = '\xFF';
  *p++ = '\xFE';
  for (QChar c : text) {
    if (c == u'\n') {
      qToLittleEndian<char16_t>(u'\r', p);
      p += 2;
    }
    qToLittleEndian<char16_t>(c.unicode(), p);
    p += 2;
  }
  return bytes;
}

}  // namespace korvalen
