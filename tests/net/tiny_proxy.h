#pragma once
// A real tinyproxy on a loopback port, started for one test and stopped by its pid.

#include <QProcess>
#include <QString>

namespace korvalen::test {

class TinyProxy {
 public:
  // Writes its configuration into `dir`; throws when the proxy does not come up.
  explicit TinyProxy(const QString& dir);
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  int Port() const { return port_; }

 private:
  bool StartOn(const QString& dir, int port);

  QProcess process_;
  int port_ = 0;
};

}  // namespace korvalen::test
