/*
 * Turns a city file's bytes into text, refusing malformed UTF-16, and separately turns such text
 * into chart points. Parsing files each line under its entry number in one of two lists, then
 * converts the collected entries, dropping those without a usable level or moment. The lists hold
 * views into the caller's text, which must therefore stay alive and unchanged during the parse;
 * the resulting points own their strings.
 */
#include "output/city_file_reader.h"

#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cmath>

namespace korvalen {
namespace {

bool HasUnpairedSurrogate(QStringView text) {
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      // Reached by a low surrogate with no high one before it, and by a high one that ends the
      // text or lacks its low half.
      return true;
    }
  }
  return false;
}

// One entry of a history: the values of its lines, pointing into the text.
struct EntryLines {
  QStringView Date;
  QStringView Time;
  QStringView Level;
};

// The entries of one kind ("hourly_" or "daily_") in the order their first line came.
struct EntryList {
  QHash<QStringView, qsizetype> ByNumber;
  QList<EntryLines> Entries;

  // Numbers are matched as text, so "7" and "07" are two entries. The reference lasts only until
  // the next call, because the append may move the list; FileLine assigns through it at once.
  EntryLines& Entry(QStringView number) {
    auto it = ByNumber.constFind(number);
    if (it == ByNumber.constEnd()) {
      it = ByNumber.insert(number, Entries.size());
      Entries.append(EntryLines{});
    }
    return Entries[*it];
  }
};

// "12" of at most `maxDigits` digits and at least `minDigits`; -1 otherwise.
int Number(QStringView digits, qsizetype minDigits, qsizetype maxDigits) {
  // The callers allow at most five digits, so the value stays within 99999 and cannot overflow.
  if (digits.size() < minDigits || digits.size() > maxDigits) return -1;
  int value = 0;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

// "dd.MM.yyyy" and "HH:mm" as the writer makes them (a year past 9999 has five digits).
QDateTime LocalMoment(QStringView date, QStringView time) {
  const QList<QStringView> day = date.split(u'.');
  const QList<QStringView> clock = time.split(u':');
  if (day.size() != 3 || clock.size() != 2) return {};
  const QDate calendarDay(Number(day[2], 4, 5), Number(day[1], 2, 2), Number(day[0], 2, 2));
  const QTime timeOfDay(Number(clock[0], 2, 2), Number(clock[1], 2, 2));
  if (!calendarDay.isValid() || !timeOfDay.isValid()) return {};
  return QDateTime(calendarDay, timeOfDay);
}

// Files the line "<kind><NN>_<field>:<value>" under its entry; other lines are not history.
void FileLine(QStringView line, QStringView kind, EntryList& list) {
  if (!line.startsWith(kind)) return;
  // The first colon ends the key, so a time such as "14:30" stays whole in the value. The kinds
  // contain no colon, so it lies at or after the end of the kind and the slice below stays in
  // range.
  const qsizetype colon = line.indexOf(u':');
  if (colon < 0) return;
  // For "hourly_07_level:3" the key is "07_level", which splits into number "07" and field
  // "level"; the value is "3".
  const QStringView key = line.first(colon).sliced(kind.size());
  const qsizetype underscore = key.indexOf(u'_');
  // Refuses both a key with no underscore (-1) and one with an empty number (0).
  if (underscore <= 0) return;
  const QStringView number = key.first(underscore);
  for (const QChar c : number) {
    if (c < u'0' || c > u'9') return;
  }
  const QStringView field = key.sliced(underscore + 1);
  const QStringView value = line.sliced(colon + 1);
  // A repeated field overwrites the earlier value. Other fields, such as the icon, create no
  // entry.
  if (field == u"data1") {
    list.Entry(number).Date = value;
  } else if (field == u"time") {
    list.Entry(number).Time = value;
  } else if (field == u"level") {
    list.Entry(number).Level = value;
  }
}

QList<LevelPoint> Points(const EntryList& list) {
  QList<LevelPoint> points;
  points.reserve(list.Entries.size());
  for (const EntryLines& entry : list.Entries) {
    bool isNumber = false;
    const double level = entry.Level.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(level)) continue;
    const QDateTime when = LocalMoment(entry.Date, entry.Time);
    if (!when.isValid()) continue;
    points.append({when, level, entry.Level.toString()});
  }
  return points;
}

}  // namespace

CityFileRead ReadCityFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Asked only after the open has failed, to tell an absent file from one that is there but
    // refused.
    if (!QFile::exists(path)) return {CityFileStatus::Missing, {}, {}};
    return {CityFileStatus::Unreadable, {}, file.errorString()};
  }
  const QByteArray bytes = file.readAll();
  // readAll can return part of the data on an error, so the error is checked before the bytes are
  // decoded.
  if (file.error() != QFileDevice::NoError) return {CityFileStatus::Unreadable, {}, file.errorString()};
  std::optional<QString> text = DecodeCityFile(bytes);
  if (!text) return {CityFileStatus::NotUtf16, {}, {}};
  return {CityFileStatus::Read, *std::move(text), {}};
}

std::optional<QString> DecodeCityFile(QByteArrayView bytes) {
  // A file of just the mark passes and gives an empty string, which differs from nullopt.
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return std::nullopt;
  QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
  qFromLittleEndian<char16_t>(bytes.data() + 2, text.size(), text.data());
  if (HasUnpairedSurrogate(text)) return std::nullopt;
  return text;
}

CityHistory ParseCityHistory(QStringView text) {
  EntryList hourly;
  EntryList daily;
  for (QStringView line : text.tokenize(u'\n')) {
    // Left in place, the CR would make the minutes "30\r" three characters long, and the entry
    // would lose its time.
    if (line.endsWith(u'\r')) line.chop(1);
    FileLine(line, u"hourly_", hourly);
    FileLine(line, u"daily_", daily);
  }
  return {Points(hourly), Points(daily)};
}

}  // namespace korvalen
