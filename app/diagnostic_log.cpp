/*
 * Keeps the latest lines in a ring under one mutex, which Add, Lines and Generation each take.
 */
#include "app/diagnostic_log.h"

#include <QMutexLocker>
#include <QStringList>

namespace korvalen {

void DiagnosticLog::Add(const QString& text, const QDateTime& when) {
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QMutexLocker lock(&mutex_);
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) continue;
    if (ring_.size() < kCapacity) {
      ring_.append({when, trimmed});
    } else {
      // With 200 lines held and next_ at 0, the next line replaces entry 0 and next_ becomes 1.
      ring_[next_] = {when, trimmed};
      next_ = (next_ + 1) % kCapacity;
    }
    ++generation_;
  }
}

QList<DiagnosticLine> DiagnosticLog::Lines() const {
  QMutexLocker lock(&mutex_);
  QList<DiagnosticLine> newestFirst;
  newestFirst.reserve(ring_.size());
  // The newest is just before next_; once the ring is full, next_ is where the oldest sits.
  for (qsizetype i = 1; i <= ring_.size(); ++i) {
    // Adding the size keeps the index from going negative: with 3 lines and next_ 0, i = 1 gives
    // entry 2.
    newestFirst.append(ring_[(next_ - i + ring_.size()) % ring_.size()]);
  }
  return newestFirst;
}

uint64_t DiagnosticLog::Generation() const {
  QMutexLocker lock(&mutex_);
  return generation_;
}

}  // namespace korvalen
