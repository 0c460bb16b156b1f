#pragma once
// Sets the process's time zone for one test and puts the old one back afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace korvalen::test {

class TzGuard {
 public:
  explicit TzGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TzGuard() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TzGuard(const TzGuard&) = delete;
  TzGuard& operator=(const TzGuard&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace korvalen::test
