#pragma once
// Lets the event loop run, as the program's does, until a condition holds or a bound
// has passed, so that a broken build fails instead of hanging.

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace korvalen::test {

// True when `done` held before `boundMs` had passed.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int boundMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(5);
  QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace korvalen::test
