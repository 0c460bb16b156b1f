/*
 * Builds a city file's text by appending to one string: the head, the region's own lines, then
 * both histories, whose entries go through the same routine as the region under a numbered prefix.
 * An attribute that is absent leaves out its lines, and a missing history adds nothing. Encoding
 * to bytes is a separate last step that takes the finished text.
 */
#include "output/city_file_text.h"

#include <QtEndian>

#include "output/date_lines.h"
#include "output/line_appender.h"
#include "xml/xml_tree.h"

namespace korvalen {
namespace {

// Holds views only, so the strings behind them must outlive the call that receives it;
// AppendHistory keeps both in locals.
struct EntryContext {
  QStringView Prefix;      // "main_", "hourly_07_", ...
  QStringView IconPrefix;  // empty, "hourly_" or "daily_"
  int64_t UtcOffsetSeconds;
};

// A value is written unchanged, except that its line breaks end lines as CR LF too.
void AppendValue(QString& out, QStringView value) {
  // Twice the length, because a value made up of bare line breaks doubles when each becomes CR LF.
  LineAppender line(out, 2 * value.size());
  line.AddValue(value);
}

void AppendLine(QString& out, QStringView prefix, QStringView key, QStringView value) {
  // The 3 is the colon and the CR LF. The sum is the most the calls below can write, so it must
  // grow with them.
  LineAppender line(out, prefix.size() + key.size() + 2 * value.size() + 3);
  line.Add(prefix);
  line.Add(key);
  line.Add(u':');
  line.AddValue(value);
  line.Add(u"\r\n");
}

void AppendIconLine(QString& out, QStringView prefix, QStringView key, QStringView iconPrefix, QStringView value) {
  // The 13 is the colon, the six characters of "level_" and the six of ".png" with CR LF. Level 3
  // in hourly entry 7 gives "hourly_07_icon:hourly_level_3.png"; the main data has an empty icon
  // prefix and gives "main_icon:level_3.png".
  LineAppender line(out, prefix.size() + key.size() + iconPrefix.size() + 2 * value.size() + 13);
  line.Add(prefix);
  line.Add(key);
  line.Add(u':');
  line.Add(iconPrefix);
  line.Add(u"level_");
  line.AddValue(value);
  line.Add(u".png\r\n");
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
    // The empty icon prefix is deliberate: daily entry 2 with the value 4 gives "level_4.png"
    // here, while its ordinary icon line names a "daily_level_" picture.
    AppendIconLine(out, prefix, u"icon_before_isolation", QStringView(), before->Value);
  }
  if (const XmlAttribute* diff = node.FindAttribute(u"level-diff")) AppendLine(out, prefix, u"level_diff", diff->Value);
}

// "hourly_07_": at least two digits, more from 100 on.
void SetNumberedPrefix(QString& prefix, QStringView kind, size_t position) {
  // Empties the string but keeps its buffer, which AppendHistory reuses for each entry.
  prefix.resize(0);
  // 24 covers the two underscores and the 20 characters a 64-bit number can take.
  LineAppender line(prefix, kind.size() + 24);
  line.Add(kind);
  line.Add(u'_');
  line.AddNumber(static_cast<int64_t>(position), 2);
  line.Add(u'_');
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
  QString prefix;
  for (size_t k = 0; k < count; ++k) {
    const XmlNode& entry = *history->Children[k];
    if (entry.Name != entryName) continue;
    // The place counts from 1: with children hourly, foreign, hourly the prefixes are "hourly_01_"
    // and "hourly_03_".
    SetNumberedPrefix(prefix, entryName, k + 1);
    AppendCommonLines(out, entry, {prefix, iconPrefix, utcOffsetSeconds});
    if (daily) AppendDailyExtras(out, entry, prefix);
  }
}

// Counts children of every name, so foreign ones only make the estimate larger.
size_t HistorySize(const XmlNode& index, QStringView name) {
  const XmlNode* history = index.FindChild(name);
  return history ? history->Children.size() : 0;
}

// Room for a typical file, so that the text is not moved while it grows.
qsizetype EstimatedSize(const XmlNode& index) {
  constexpr qsizetype kPerHourly = 160;
  constexpr qsizetype kPerDaily = 320;
  // In characters, not bytes: 24 hourly and 10 daily entries reserve 512 + 3840 + 3200 = 7552. A
  // longer text still fits, at the price of a reallocation.
  return 512 + kPerHourly * static_cast<qsizetype>(HistorySize(index, u"hourly-history")) +
         kPerDaily * static_cast<qsizetype>(HistorySize(index, u"daily-history"));
}

}  // namespace

QString CityFileText(const XmlNode& index, int32_t id, const QString& title, int64_t utcOffsetSeconds) {
  QString out;
  out.reserve(EstimatedSize(index));
  out += u"id:";
  out += QString::number(id);
  out += u"\r\nname:";
  // The title may contain line breaks, so it goes through the same conversion as the attribute
  // values instead of a plain append.
  AppendValue(out, title);
  out += u"\r\n";
  AppendCommonLines(out, index, {u"main_", QStringView(), utcOffsetSeconds});
  AppendHistory(out, index, u"hourly-history", u"hourly", utcOffsetSeconds);
  AppendHistory(out, index, u"daily-history", u"daily", utcOffsetSeconds);
  return out;
}

QByteArray EncodeCityFile(QStringView text) {
  // Two bytes for the mark and two for each UTF-16 unit: "A" becomes FF FE 41 00, and an empty
  // text just the mark. The buffer starts uninitialized, so the writes below must fill all of it.
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  bytes[0] = '\xFF';
  bytes[1] = '\xFE';
  qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
  return bytes;
}

}  // namespace korvalen
