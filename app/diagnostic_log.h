#pragma once
// The last diagnostic lines, as they went to the debug channel, each with its local time,
// for the status window's log.

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>

namespace korvalen {

struct DiagnosticLine {
  QDateTime Time;  // local
  QString Text;    // one line, without the blank lines around it

  bool operator==(const DiagnosticLine&) const = default;
};

// Lines may come from any thread; they are read on the user-interface thread.
class DiagnosticLog {
 public:
  static constexpr qsizetype kCapacity = 200;

  // Keeps each non-empty line of `text` (a debug line may carry blank lines around it and
  // several lines within); the oldest goes once kCapacity are held.
  void Add(const QString& text, const QDateTime& when);
  // Newest first.
  QList<DiagnosticLine> Lines() const;
  // Changes with every line added, so a reader can tell at once whether to look again.
  uint64_t Generation() const;

 private:
  mutable QMutex mutex_;
  QList<DiagnosticLine> ring_;  // oldest first once full, starting at next_
  qsizetype next_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace korvalen
