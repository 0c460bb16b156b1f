#pragma once
// A machine-wide single-instance lock by name. It lives in an abstract Unix socket
// address that the process binds: the kernel frees it when the process ends in any
// way, kill -9 included, so no stale lock file can keep the program from starting.

#include <QString>

namespace korvalen {

class InstanceLock {
 public:
  explicit InstanceLock(const QString& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False only when another holder has the name: this process is not the single
  // instance. Any other failure to set the lock up is reported on the debug
  // channel and returns true with Held() false, so a machine without the
  // facility still runs the program rather than running nothing.
  bool Acquire();
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  QString name_;
  int fd_ = -1;
};

}  // namespace korvalen
