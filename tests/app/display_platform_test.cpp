// The choice of Qt's platform before the application exists: offscreen only when
// there is no display of any kind and no platform was chosen already.

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "app/display_platform.h"
#include "debug_capture.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// Calls ChoosePlatformWithoutDisplay under five combinations of the three variables and checks its
// answer together with what it leaves in QT_QPA_PLATFORM. A guard saves the process's values first
// and restores them at the end of the case, so the cases can run in any order. Debug output is
// captured as well, because one line is expected exactly when offscreen was chosen.
constexpr std::array<const char*, 3> kNames{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Sets the three variables for one case and puts the process's values back afterwards.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) {
      // The slot stays nullopt for an unset variable, so that the destructor unsets it again
      // instead of leaving it set to an empty value.
      if (qEnvironmentVariableIsSet(kNames[i])) saved_[i] = qgetenv(kNames[i]);
    }
  }
  ~EnvironmentGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) Put(kNames[i], saved_[i]);
  }
  static void Put(const char* name, const std::optional<QByteArray>& value) {
    if (value) qputenv(name, *value);
    else qunsetenv(name);
  }

 private:
  std::array<std::optional<QByteArray>, 3> saved_;
};

struct PlatformCase {
  const char* name;
  const char* display;
  const char* wayland;
  const char* platform;
  bool chosen;
};
void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

class DisplayPlatformTest : public testing::TestWithParam<PlatformCase> {};

// Null stands for an unset variable and "" for one set to nothing, which keeps the first two cases
// of the table apart.
std::optional<QByteArray> Value(const char* text) {
  return text ? std::optional<QByteArray>(text) : std::nullopt;
}

TEST_P(DisplayPlatformTest, ChoosesOffscreenOnlyWithoutAnyDisplay) {
  const PlatformCase& c = GetParam();
  EnvironmentGuard guard;
  EnvironmentGuard::Put("DISPLAY", Value(c.display));
  EnvironmentGuard::Put("WAYLAND_DISPLAY", Value(c.wayland));
  EnvironmentGuard::Put("QT_QPA_PLATFORM", Value(c.platform));
  DebugCapture debug;
  EXPECT_EQ(ChoosePlatformWithoutDisplay(), c.chosen);
  // If nothing was chosen, the case's own value must survive: "xcb" stays "xcb", and an unset
  // variable reads back as empty.
  const QByteArray expected = c.chosen ? QByteArray("offscreen") : QByteArray(c.platform ? c.platform : "");
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), expected);
  if (c.chosen) {
    EXPECT_EQ(debug.Lines(), QStringList{QStringLiteral("Korvalen - no display, running without a tray icon\n")});
  } else {
    EXPECT_TRUE(debug.Lines().isEmpty());
  }
}

const PlatformCase kPlatformCases[] = {
    {"NoDisplayAtAll", nullptr, nullptr, nullptr, true},
    {"EmptyValuesCountAsNone", "", "", "", true},
    {"X11Display", ":0", nullptr, nullptr, false},
    {"WaylandDisplay", nullptr, "wayland-0", nullptr, false},
    {"PlatformAlreadyChosen", nullptr, nullptr, "xcb", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisplayPlatformTest, testing::ValuesIn(kPlatformCases),
                         [](const testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalen::test
