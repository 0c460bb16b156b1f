#include "platform/utc_offset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace korvalen {
namespace {

// Changes TZ without telling the C library, so only a lookup that makes the library read
// the zone again sees the change (as a zone changed while the program runs for weeks
// must be seen); puts the old value back at the end.
class ZoneSwitch {
 public:
  ZoneSwitch() {
    if (const char* old = std::getenv("TZ")) previous_ = old;
  }
  ~ZoneSwitch() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
  }
  void To(const char* zone) { ::setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> previous_;
};

TEST(UtcOffsetTest, FollowsEachChangeOfTheZone) {
  // POSIX zone rules written out, so no time zone database is needed.
  const struct {
    const char* zone;
    int64_t offset;
  } cases[] = {
      {"UTC0", 0}, {"MSK-3", 3 * 3600}, {"IST-5:30", 5 * 3600 + 1800}, {"EST5", -5 * 3600}, {"UTC0", 0},
  };
  ZoneSwitch zone;
  for (const auto& c : cases) {
    zone.To(c.zone);
    EXPECT_EQ(CurrentUtcOffsetSeconds(), c.offset) << c.zone;
  }
}

}  // namespace
}  // namespace korvalen
