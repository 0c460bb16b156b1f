#include "tiny_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <stdexcept>

#include "loopback_server.h"

namespace korvalen::test {
namespace {
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}
}  // namespace

TinyProxy::TinyProxy(const QString& dir) {
  // The free port is only free until someone else takes it; try a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (StartOn(dir, UnusedPort())) return;
  }
  throw std::runtime_error("tinyproxy did not start");
}

TinyProxy::~TinyProxy() {
  process_.terminate();  // SIGTERM to the pid we started
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

bool TinyProxy::StartOn(const QString& dir, int port) {
  const QString config = dir + "/tinyproxy.conf";
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QStringLiteral("Listen 127.0.0.1\nPort %1\nAllow 127.0.0.1\nTimeout 10\n").arg(port).toUtf8());
  file.close();
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setStandardErrorFile(dir + "/tinyproxy.log");  // read it when a test fails
  process_.start(QStringLiteral("tinyproxy"), {"-d", "-c", config});
  if (!process_.waitForStarted(5000)) return false;
  for (int i = 0; i < 250; ++i) {
    if (Accepts(port)) {
      port_ = port;
      return true;
    }
    if (process_.waitForFinished(20)) return false;  // it gave up, e.g. the port was taken
  }
  process_.kill();
  process_.waitForFinished(3000);
  return false;
}

}  // namespace korvalen::test
