#pragma once
// A machine-wide single-instance lock by name, which the system frees when the process
// ends in any way, a kill included, so nothing stale can keep the program from starting:
// on Linux an abstract Unix socket address the process binds, on Windows the named
// semaphore "Global\<name>".

#include <QString>
#include <cstdint>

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
  bool Held() const { return held_; }

 private:
  QString name_;
  bool held_ = false;
  std::intptr_t native_ = 0;  // the descriptor or handle that holds the lock
};

}  // namespace korvalen
