#pragma once
// Appends the short pieces of a city file's lines straight into its text. A file of all
// the histories has a million such pieces; one call into QString for each cost more
// than building the whole tree of the feed.

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace korvalen {

class LineAppender {
 public:
  // `room` is the expected number of units to add; more is allowed and costs a resize.
  LineAppender(QString& out, qsizetype room) : out_(out) { Open(out.size(), room); }
  // Hands back the room that was not used.
  ~LineAppender() { out_.resize(at_ - begin_); }
  LineAppender(const LineAppender&) = delete;
  LineAppender& operator=(const LineAppender&) = delete;

  void Add(QStringView text) {
    MakeRoom(text.size());
    at_ = std::copy_n(text.utf16(), text.size(), at_);
  }
  void Add(char16_t unit) {
    MakeRoom(1);
    *at_++ = unit;
  }
  // A line break inside a value ends its line as CR LF too.
  void AddValue(QStringView value) {
    MakeRoom(2 * value.size());
    for (const char16_t unit : std::u16string_view(value.utf16(), static_cast<size_t>(value.size()))) {
      if (unit == u'\n') *at_++ = u'\r';
      *at_++ = unit;
    }
  }
  // `value` in decimal with at least `digits` digits, zeros in front.
  void AddNumber(int64_t value, int digits);

 private:
  void Open(qsizetype used, qsizetype room) {
    out_.resize(used + room);
    begin_ = reinterpret_cast<char16_t*>(out_.data());
    at_ = begin_ + used;
    end_ = begin_ + out_.size();
  }
  void MakeRoom(qsizetype units) {
    if (end_ - at_ < units) Open(at_ - begin_, std::max<qsizetype>(units, end_ - begin_));
  }

  QString& out_;
  char16_t* begin_ = nullptr;
  char16_t* at_ = nullptr;
  char16_t* end_ = nullptr;
};

}  // namespace korvalen
