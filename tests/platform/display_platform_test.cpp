// The choice of Qt's platforms before the application exists: offscreen at once when
// there is no display of any kind, else the platforms Qt would try with offscreen last.

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "platform/display_platform.h"
#include "debug_capture.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// Every variable listed here is cleared for each case, so the session the tests run in cannot sway
// the result. XDG_SESSION_DESKTOP is cleared although no case sets it.
constexpr std::array<const char*, 6> kNames{"DISPLAY",          "WAYLAND_DISPLAY",     "QT_QPA_PLATFORM",
                                            "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"};

// Sets the variables for one case and puts the process's values back afterwards.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) {
      // qgetenv gives an empty array for both an unset and an empty variable, so the separate
      // check is what lets the destructor restore the difference.
      if (qEnvironmentVariableIsSet(kNames[i])) saved_[i] = qgetenv(kNames[i]);
      qunsetenv(kNames[i]);
    }
  }
  ~EnvironmentGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) Put(kNames[i], saved_[i]);
  }
  // No value removes the variable; an empty array sets it to the empty string.
  static void Put(const char* name, const std::optional<QByteArray>& value) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }

 private:
  std::array<std::optional<QByteArray>, kNames.size()> saved_;
};

// In the variable fields nullptr means unset and "" means set but empty. The last two default to
// unset, so most rows can omit them.
struct PlatformCase {
  const char* name;
  const char* display;
  const char* wayland;
  const char* platform;
  const char* platforms;  // QT_QPA_PLATFORM afterwards
  bool offscreenAtOnce;
  const char* sessionType = nullptr;
  const char* desktop = nullptr;
};
void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

class DisplayPlatformTest : public testing::TestWithParam<PlatformCase> {};

std::optional<QByteArray> Value(const char* text) { return text ? std::optional<QByteArray>(text) : std::nullopt; }

TEST_P(DisplayPlatformTest, OffscreenAtOnceWithoutAnyDisplayElseLast) {
  const PlatformCase& c = GetParam();
  // Has to come before the calls to Put, because its constructor clears the variables they set.
  EnvironmentGuard guard;
  EnvironmentGuard::Put("DISPLAY", Value(c.display));
  EnvironmentGuard::Put("WAYLAND_DISPLAY", Value(c.wayland));
  EnvironmentGuard::Put("QT_QPA_PLATFORM", Value(c.platform));
  EnvironmentGuard::Put("XDG_SESSION_TYPE", Value(c.sessionType));
  EnvironmentGuard::Put("XDG_CURRENT_DESKTOP", Value(c.desktop));
  DebugCapture debug;
  EXPECT_EQ(ChoosePlatformWithoutDisplay(), c.offscreenAtOnce);
  // The choice is handed on through the environment, so this must be read after the call above.
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platforms));
  if (c.offscreenAtOnce) {
    EXPECT_EQ(debug.Lines(), QStringList{QStringLiteral("Korvalen - no display, running without a tray icon\n")});
  } else {
    EXPECT_TRUE(debug.Lines().isEmpty());
  }
}

// A display alone gives "xcb;offscreen"; adding the session type "wayland" puts wayland in front,
// but a GNOME desktop takes it out again. A platform already chosen is kept and gets offscreen
// appended once: "xcb" becomes "xcb;offscreen", which itself stays unchanged. Choosing offscreen
// by hand returns false and prints no line, since no display was found missing.
const PlatformCase kPlatformCases[] = {
    {"NoDisplayAtAll", nullptr, nullptr, nullptr, "offscreen", true},
    {"EmptyValuesCountAsNone", "", "", "", "offscreen", true},
    {"X11Display", ":0", nullptr, nullptr, "xcb;offscreen", false},
    {"WaylandDisplay", nullptr, "wayland-0", nullptr, "wayland;xcb;offscreen", false},
    {"WaylandSessionWithX11Display", ":0", nullptr, nullptr, "wayland;xcb;offscreen", false, "wayland"},
    {"WaylandUnderGnomeAsQtPrefersX11", ":0", "wayland-0", nullptr, "xcb;offscreen", false, nullptr, "ubuntu:GNOME"},
    {"PlatformChosen", ":0", nullptr, "xcb", "xcb;offscreen", false},
    {"PlatformChosenWithoutADisplay", nullptr, nullptr, "xcb", "xcb;offscreen", false},
    {"OffscreenChosen", ":0", nullptr, "offscreen", "offscreen", false},
    {"FallbackAlreadyNamed", ":0", nullptr, "xcb;offscreen", "xcb;offscreen", false},
};

// The names become test names as they stand, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayPlatformTest, testing::ValuesIn(kPlatformCases),
                         [](const testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalen::test
