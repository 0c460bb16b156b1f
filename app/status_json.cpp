/*
 * Turns a status record into JSON text and back by walking constant tables that pair a key with
 * the function writing its value and the one reading it. Writing appends to one buffer, which
 * travels with a cache of the last formatted time. Reading parses the text with QJsonDocument,
 * then walks the same tables and gives up at the first value a reader refuses. The city list is
 * one entry of the record's table and passes its cities to a table of their own.
 */
#include "app/status_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <iterator>
#include <type_traits>

namespace korvalen {

namespace {

// The record is written by hand rather than through QJsonDocument: with a hundred
// thousand cities that took a second, on the user-interface thread, at every change.
void AppendQuoted(QByteArray& out, const QString& text) {
  out += '"';
  for (const char byte : text.toUtf8()) {
    // Char may be signed: the bytes of a non-ASCII letter would then be negative, count as control
    // characters below 0x20 and be escaped one by one. As unsigned values they are 0x80 or more
    // and are copied unchanged.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += byte;
    } else if (code < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xf];
    } else {
      out += byte;
    }
  }
  out += '"';
}

// Without the temporary QByteArray::number makes for each of many thousand cities.
void AppendNumber(QByteArray& out, int64_t number) {
  // The longest int64_t takes 20 characters, sign included, so to_chars cannot run out of room. It
  // writes no closing zero, hence the length given to append.
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end - digits);
}

void AppendBootMs(QByteArray& out, int64_t ms) {
  if (ms < 0) {
    out += "null";
  } else {
    AppendNumber(out, ms);
  }
}

QByteArray TimeJson(const QDateTime& time) {
  if (!time.isValid()) return QByteArrayLiteral("null");
  return '"' + time.toUTC().toString(Qt::ISODate).toLatin1() + '"';
}

// The cities of one publication share its time: each distinct time is formatted once.
class TimeTexts {
 public:
  const QByteArray& Of(const QDateTime& time) {
    // Two invalid times compare equal, so without done_ an invalid first time would match the
    // fresh last_ and return an empty text, leaving a key without a value. The reference returned
    // keeps its text until a call with another time.
    if (!done_ || time != last_) {
      last_ = time;
      text_ = TimeJson(time);
      done_ = true;
    }
    return text_;
  }

 private:
  bool done_ = false;
  QDateTime last_;
  QByteArray text_;
};

struct JsonOut {
  QByteArray Bytes;
  TimeTexts Times;
};

bool IsWholeNumber(const QJsonValue& value) {
  // For a fraction or a number outside the int64_t range toInteger gives 0, so 1.5 is compared
  // with 0 and refused, while a real 0 equals itself.
  return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

// Null stands for "never"; any other value must be a UTC time.
bool ReadTime(const QJsonValue& value, QDateTime& time) {
  if (value.isNull()) {
    time = QDateTime();
    return true;
  }
  if (!value.isString()) return false;
  time = QDateTime::fromString(value.toString(), Qt::ISODate).toUTC();
  return time.isValid();
}

// A key of the record with how its value is written and read back; a read returns
// false for a value this program does not write.
template <typename T>
struct Field {
  const char* Key;
  void (*Write)(JsonOut& out, const T& from);
  bool (*Read)(const QJsonValue& value, T& into);
};

// The kinds of value the record holds, each kept in a member of T.
template <typename T>
struct Kinds {
  // Anything but a string reads as empty.
  template <auto Member>
  static constexpr Field<T> Text(const char* key) {
    return {key, [](JsonOut& out, const T& from) { AppendQuoted(out.Bytes, from.*Member); },
            [](const QJsonValue& value, T& into) {
              into.*Member = value.toString();
              return true;
            }};
  }
  template <auto Member>
  static constexpr Field<T> StrictText(const char* key) {
    return {key, Text<Member>(key).Write, [](const QJsonValue& value, T& into) {
              into.*Member = value.toString();
              return value.isString();
            }};
  }
  template <auto Member>
  static constexpr Field<T> Whole(const char* key) {
    return {key, [](JsonOut& out, const T& from) { AppendNumber(out.Bytes, from.*Member); },
            [](const QJsonValue& value, T& into) {
              into.*Member = static_cast<std::remove_reference_t<decltype(into.*Member)>>(value.toInteger());
              return IsWholeNumber(value);
            }};
  }
  template <auto Member>
  static constexpr Field<T> Time(const char* key) {
    return {key, [](JsonOut& out, const T& from) { out.Bytes += out.Times.Of(from.*Member); },
            [](const QJsonValue& value, T& into) { return ReadTime(value, into.*Member); }};
  }
  // Absent in a record of an older version: never.
  template <auto Member>
  static constexpr Field<T> LaterTime(const char* key) {
    return {key, Time<Member>(key).Write, [](const QJsonValue& value, T& into) {
              // Undefined has to be caught before ReadTime, which would refuse it; a null still
              // goes through ReadTime and reads as an invalid time.
              if (!value.isUndefined()) return ReadTime(value, into.*Member);
              into.*Member = QDateTime();
              return true;
            }};
  }
  // Null, or absent in a record of an older version: not known (-1).
  template <auto Member>
  static constexpr Field<T> BootMs(const char* key) {
    return {key, [](JsonOut& out, const T& from) { AppendBootMs(out.Bytes, from.*Member); },
            [](const QJsonValue& value, T& into) {
              const bool known = !value.isUndefined() && !value.isNull();
              into.*Member = known ? value.toInteger() : -1;
              // A present value that is not a whole number, a string for instance, counts as known
              // and makes the read fail instead of passing for -1.
              return !known || IsWholeNumber(value);
            }};
  }
};

template <typename T, size_t N>
bool ReadFields(const QJsonObject& object, const Field<T> (&fields)[N], T& into) {
  for (const Field<T>& field : fields) {
    if (!field.Read(object.value(QLatin1String(field.Key)), into)) return false;
  }
  return true;
}

using CityKinds = Kinds<CityPublication>;
constexpr Field<CityPublication> kCityFields[] = {
    CityKinds::Whole<&CityPublication::Id>("id"),
    CityKinds::Time<&CityPublication::Published>("published"),
    CityKinds::BootMs<&CityPublication::PublishedBootMs>("published_boot_ms"),
    CityKinds::Text<&CityPublication::Failure>("failure"),
};

void WriteCities(JsonOut& out, const StatusRecord& from) {
  // What precedes each value of a city, made once for all the cities.
  QByteArray leads[std::size(kCityFields)];
  for (size_t i = 0; i < std::size(kCityFields); ++i) {
    // The first lead comes out as {"id": and the second as , "published": so a lead also opens the
    // object or separates two values, and the loop below needs no test for the first field.
    leads[i] = (i == 0 ? "{\"" : ", \"") + QByteArray(kCityFields[i].Key) + "\": ";
  }
  out.Bytes += '[';
  for (qsizetype at = 0; at < from.Cities.size(); ++at) {
    out.Bytes += at == 0 ? "\n        " : ",\n        ";
    for (size_t i = 0; i < std::size(kCityFields); ++i) {
      out.Bytes += leads[i];
      kCityFields[i].Write(out, from.Cities.at(at));
    }
    out.Bytes += '}';
  }
  out.Bytes += from.Cities.isEmpty() ? "]" : "\n    ]";
}

bool ReadCities(const QJsonValue& value, StatusRecord& into) {
  if (!value.isArray()) return false;
  const QJsonArray array = value.toArray();
  into.Cities.clear();
  into.Cities.reserve(array.size());
  for (const QJsonValue& entry : array) {
    CityPublication city;
    // An entry that is not an object turns into an empty one, whose id is undefined and refused by
    // Whole, so one bad city rejects the whole record.
    if (!ReadFields(entry.toObject(), kCityFields, city)) return false;
    into.Cities.append(std::move(city));
  }
  return true;
}

constexpr char kProgram[] = "korvalen";

void WriteProgram(JsonOut& out, const StatusRecord&) { AppendQuoted(out.Bytes, QLatin1String(kProgram)); }

bool ReadProgram(const QJsonValue& value, StatusRecord&) { return value.toString() == QLatin1String(kProgram); }

void WriteState(JsonOut& out, const StatusRecord& from) { AppendQuoted(out.Bytes, StateName(from.State)); }

bool ReadState(const QJsonValue& value, StatusRecord& into) {
  // Trying the names StateName gives avoids a second list of texts. A state added to RunState has
  // to be added here too, or a record holding it could be written but not read back. The text
  // "unknown" matches none of these and is refused.
  for (RunState state : {RunState::Stopped, RunState::Running, RunState::Working, RunState::Error}) {
    if (value.toString() == StateName(state)) {
      into.State = state;
      return true;
    }
  }
  return false;
}

// In the order written.
using RecordKinds = Kinds<StatusRecord>;
// Reading looks keys up by name, so the order shapes the text alone. The kind chosen decides what
// a missing key does: Text, LaterTime and BootMs accept it, while Whole, Time and StrictText
// refuse the record, so a key added with one of those makes records written before it unreadable.
constexpr Field<StatusRecord> kRecordFields[] = {
    {"program", WriteProgram, ReadProgram},
    RecordKinds::Text<&StatusRecord::Version>("version"),
    RecordKinds::Whole<&StatusRecord::Pid>("pid"),
    {"state", WriteState, ReadState},
    RecordKinds::Time<&StatusRecord::ActiveSince>("active_since"),
    RecordKinds::Whole<&StatusRecord::PeriodInMin>("period_min"),
    RecordKinds::Time<&StatusRecord::LastAcquisition>("last_acquisition"),
    RecordKinds::Time<&StatusRecord::LastSuccess>("last_success"),
    RecordKinds::StrictText<&StatusRecord::LastError>("last_error"),
    {"cities", WriteCities, ReadCities},
    RecordKinds::Text<&StatusRecord::BootId>("boot_id"),
    RecordKinds::BootMs<&StatusRecord::ActiveSinceBootMs>("active_since_boot_ms"),
    RecordKinds::BootMs<&StatusRecord::LastSuccessBootMs>("last_success_boot_ms"),
    RecordKinds::LaterTime<&StatusRecord::Written>("written"),
    RecordKinds::BootMs<&StatusRecord::WrittenBootMs>("written_boot_ms"),
};

}  // namespace

QByteArray StatusToJson(const StatusRecord& record) {
  JsonOut out;
  out.Bytes.reserve(1024 + record.Cities.size() * 96);
  const char* separator = "{\n    \"";
  for (const Field<StatusRecord>& field : kRecordFields) {
    out.Bytes += separator;
    // Each separator also opens the quote of the key after it: the first starts the object, later
    // ones end the previous line with a comma, so no comma trails the last value.
    separator = ",\n    \"";
    out.Bytes += field.Key;
    out.Bytes += "\": ";
    field.Write(out, record);
  }
  out.Bytes += "\n}\n";
  return out.Bytes;
}

std::optional<StatusRecord> StatusFromJson(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  StatusRecord record;
  if (!ReadFields(document.object(), kRecordFields, record)) return std::nullopt;
  return record;
}

}  // namespace korvalen
