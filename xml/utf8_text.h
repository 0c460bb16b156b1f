#pragma once
// A text kept as UTF-8 bytes that are known to be valid: the downloaded feed, held as
// it came so that the parser reads it without a conversion to UTF-16 and back.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace korvalen {

class Utf8Text {
 public:
  Utf8Text() = default;
  // From UTF-16, where a text is at hand as such; a lone surrogate becomes U+FFFD.
  Utf8Text(QStringView text);  // NOLINT: implicit, a UTF-16 text stands for the same text
  Utf8Text(const QString& text) : Utf8Text(QStringView(text)) {}   // NOLINT
  Utf8Text(const char16_t* text) : Utf8Text(QStringView(text)) {}  // NOLINT

  // The bytes as they are when they are strict UTF-8; nullopt when they hold an overlong
  // form, an encoded surrogate, a value above U+10FFFF, a stray or missing continuation
  // byte, or a cut-off end. A byte-order mark is kept as a character, as anywhere else.
  static std::optional<Utf8Text> FromBytes(QByteArray bytes);

  const QByteArray& Bytes() const { return bytes_; }
  QString ToString() const;  // every character, a leading U+FEFF included
  bool isEmpty() const { return bytes_.isEmpty(); }
  qsizetype size() const { return bytes_.size(); }  // in bytes
  void clear() { bytes_.clear(); }
  bool contains(QStringView text) const;

  friend bool operator==(const Utf8Text&, const Utf8Text&) = default;

 private:
  QByteArray bytes_;
};

// True when `bytes` is strict UTF-8 by the rules of Utf8Text::FromBytes.
bool IsStrictUtf8(QByteArrayView bytes);

// The characters of valid UTF-8 `bytes`. A leading U+FEFF is content here and is kept,
// where QString::fromUtf8 would drop it as a byte-order mark.
QString Utf8ToString(QByteArrayView bytes);

}  // namespace korvalen
