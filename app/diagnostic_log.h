#pragma once
// The last diagnostic lines, as they went to the debug channel, each with its local time,
// for the status window's log.

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace korvalen {

struct DiagnosticLine {
  QDateTime Time;  // local
  QString Text;    // one line, without the blank lines around it

  bool operator==(const DiagnosticLine&) const = default;
};

class DiagnosticLog {
 public:
  static constexpr qsizetype kCapacity = 200;

  // Keeps the line; the oldest goes once kCapacity are held.
  void Add(const QString& text, const QDateTime& when);
  // Newest first.
  QList<DiagnosticLine> Lines() const;
  // Changes with every line added, so a reader can tell at once whether to look again.
  uint64_t Generation() const { return generation_; }

 private:
  QList<DiagnosticLine> ring_;  // oldest first once full, starting at next_
  qsizetype next_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace korvalen
