/*
 * Checks that ProfileStore keeps integers and strings by section and name in one text file, and
 * falls back to the caller's default when a value is absent or no number. Tests either lay down
 * the file by hand with WriteConf before building a store, or write through one store and read
 * through a second, so that the answer has to come from disk. DebugCapture shows which reads are
 * reported and which stay silent. The last test covers how the user's configuration folder is
 * found from the environment.
 */
#include "platform/profile_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "debug_capture.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

const QString kSection = QStringLiteral("Settings");

class ProfileStoreTest : public ::testing::Test {
 protected:
  // Company folder and file name are written out here, so the tests notice if the store moves its
  // file.
  QString ConfPath() const { return home_.path() + QStringLiteral("/Tarnwick/Korvalen.conf"); }

  // Lays down a profile as an operator would edit it, before any store reads it.
  void WriteConf(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(home_.path() + QStringLiteral("/Tarnwick")));
    QFile file(ConfPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
  }

  // Reads the bytes directly, past any store, to show what another program would find.
  QByteArray ReadConf() const {
    QFile file(ConfPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir home_;
};

TEST_F(ProfileStoreTest, AbsentFileGivesTheDefaultsAndCreatesNothing) {
  ProfileStore store(home_.path());
  test::DebugCapture debug;  // an absent value is no typo: nothing to report
  EXPECT_EQ(store.Location(), ConfPath());
  EXPECT_EQ(store.GetProfileInt(kSection, QStringLiteral("PeriodInMin"), 10), 10);
  EXPECT_EQ(store.GetProfileInt(kSection, QStringLiteral("CityCnt"), -3), -3);
  EXPECT_EQ(store.GetProfileString(kSection, QStringLiteral("ProxyIP"), QStringLiteral("localhost")),
            QStringLiteral("localhost"));
  // Reading alone must not leave even the company folder behind.
  EXPECT_FALSE(QDir(home_.path() + QStringLiteral("/Tarnwick")).exists());
  EXPECT_TRUE(debug.Lines().isEmpty()) << debug.All().toStdString();
}

TEST_F(ProfileStoreTest, IntegersRoundTripAndAreStoredAsDecimalNumbers) {
  // Each row holds the value and the exact line it must become in the file; the two limits show
  // that the full 32-bit range survives.
  const struct {
    const char* name;
    int32_t value;
    const char* line;
  } cases[] = {
      {"PeriodInMin", 10, "PeriodInMin=10"},
      {"ProxyPort", 0, "ProxyPort=0"},
      {"City0", -5, "City0=-5"},
      {"City1", std::numeric_limits<int32_t>::max(), "City1=2147483647"},
      {"City2", std::numeric_limits<int32_t>::min(), "City2=-2147483648"},
  };
  ProfileStore store(home_.path());
  for (const auto& c : cases) EXPECT_TRUE(store.WriteProfileInt(kSection, c.name, c.value));

  // On disk already, with the writing store still alive: another process sees it.
  const QList<QByteArray> lines = ReadConf().split('\n');
  // value(0) gives an empty array if there is no such line, so a missing file fails the check
  // instead of crashing the test.
  EXPECT_EQ(lines.value(0), QByteArray("[Settings]"));
  for (const auto& c : cases) EXPECT_TRUE(lines.contains(QByteArray(c.line))) << c.line;

  ProfileStore reader(home_.path());
  // 77 is none of the stored values, so a key that was not found cannot pass for a match.
  for (const auto& c : cases) EXPECT_EQ(reader.GetProfileInt(kSection, c.name, 77), c.value) << c.name;
}

TEST_F(ProfileStoreTest, StringsRoundTripWhateverTheyHold) {
  // Mostly text that an INI reader could take for syntax or trim away: separators, quotes,
  // backslashes, comment signs, a section header, outer blanks and line breaks.
  const QString cases[] = {
      QString(),
      QStringLiteral("/srv/titles"),
      QStringLiteral("https://example.org/export/tv/covid?a=1&b=2;c,d"),
      QStringLiteral("@Variant(not really)"),
      QStringLiteral("  leading and trailing  "),
      QStringLiteral("quote \" backslash \\ hash # equals = [x]"),
      QStringLiteral("Москва, эфир"),
      QStringLiteral("line\nbreak\ttab"),
  };
  ProfileStore store(home_.path());
  for (int i = 0; i < int(std::size(cases)); ++i)
    store.WriteProfileString(kSection, QStringLiteral("S%1").arg(i), cases[i]);

  ProfileStore reader(home_.path());
  // The default "dflt" matters for S0, the empty string: a store that took empty for absent would
  // return it.
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(reader.GetProfileString(kSection, QStringLiteral("S%1").arg(i), QStringLiteral("dflt")), cases[i]);
}

// A key with nothing after the equals sign, or with empty quotes, holds an empty string and must
// not fall back to the default. Only the key missing from the file does.
TEST_F(ProfileStoreTest, StoredEmptyStringStaysEmpty) {
  WriteConf("[Settings]\nFolder=\nRequest=\"\"\n");
  ProfileStore store(home_.path());
  EXPECT_EQ(store.GetProfileString(kSection, QStringLiteral("Folder"), QStringLiteral("x")), QString());
  EXPECT_EQ(store.GetProfileString(kSection, QStringLiteral("Request"), QStringLiteral("x")), QString());
  EXPECT_EQ(store.GetProfileString(kSection, QStringLiteral("ProxyIP"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST_F(ProfileStoreTest, HandWrittenTextWithCommasReadsWhole) {
  // A comma must not turn the value into a list, which would lose everything but one part or the
  // whole text.
  WriteConf("[Settings]\nFolder=/srv/a,b\nProxyIP=Прокси\n");
  ProfileStore store(home_.path());
  EXPECT_EQ(store.GetProfileString(kSection, QStringLiteral("Folder"), QString()), QStringLiteral("/srv/a,b"));
  EXPECT_EQ(store.GetProfileString(kSection, QStringLiteral("ProxyIP"), QString()), QStringLiteral("Прокси"));
}

TEST_F(ProfileStoreTest, ValuesAreLookedUpInTheirOwnSection) {
  // PeriodInMin exists only in Other, so asking for it in Settings must give the default 10 and
  // not 3.
  WriteConf("[Other]\nPeriodInMin=3\n[Settings]\nRun=1\n");
  ProfileStore store(home_.path());
  EXPECT_EQ(store.GetProfileInt(kSection, QStringLiteral("PeriodInMin"), 10), 10);
  EXPECT_EQ(store.GetProfileInt(QStringLiteral("Other"), QStringLiteral("PeriodInMin"), 10), 3);
  EXPECT_EQ(store.GetProfileInt(kSection, QStringLiteral("Run"), 0), 1);
}

TEST_F(ProfileStoreTest, HandWrittenNumbersInRangeAreTaken) {
  // Blanks around a number and a leading plus sign are accepted. The default of 99 differs from
  // all expected values, so a rejected number would show.
  WriteConf("[Settings]\nA= 42 \nB=-7\nC=+5\nD=2147483647\nE=-2147483648\nF=0\n");
  const struct {
    const char* name;
    // The lowest value is written as a subtraction because the literal 2147483648 does not fit a
    // 32-bit int.
    int32_t expected;
  } cases[] = {{"A", 42}, {"B", -7}, {"C", 5}, {"D", 2147483647}, {"E", -2147483647 - 1}, {"F", 0}};
  ProfileStore store(home_.path());
  test::DebugCapture debug;
  for (const auto& c : cases) EXPECT_EQ(store.GetProfileInt(kSection, c.name, 99), c.expected) << c.name;
  EXPECT_TRUE(debug.Lines().isEmpty()) << debug.All().toStdString();
}

TEST_F(ProfileStoreTest, NonNumbersReadAsTheDefaultWithOneDebugLineEach) {
  // The numbers one past either limit must give the default rather than wrap or be clamped. An
  // empty value is reported too, unlike an absent key, which stays silent.
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"abc", "abc"},
      {"12x", "12x"},
      {"99999999999", "99999999999"},
      {"2147483648", "2147483648"},
      {"-2147483649", "-2147483649"},
      {"1.5", "1.5"},
      {"0x10", "0x10"},
      {"", ""},
      {"1,2", "1,2"},
  };
  QByteArray conf("[Settings]\n");
  // Row i is stored under the key V followed by i, so the first line is V0=abc.
  for (int i = 0; i < int(std::size(cases)); ++i) conf += "V" + QByteArray::number(i) + "=" + cases[i].stored + "\n";
  WriteConf(conf);
  ProfileStore store(home_.path());
  for (int i = 0; i < int(std::size(cases)); ++i) {
    // A new capture for each row, so that Lines holds just the message of this one read.
    test::DebugCapture debug;
    const QString name = QStringLiteral("V%1").arg(i);
    EXPECT_EQ(store.GetProfileInt(kSection, name, 10), 10) << cases[i].stored;
    EXPECT_EQ(debug.Lines(), QStringList{QStringLiteral("Korvalen::GetProfileInt - 'Settings/%1' is "
                                                        "not a number: '%2'\n")
                                             .arg(name, QString::fromUtf8(cases[i].shown))});
  }
}

TEST_F(ProfileStoreTest, FirstWriteCreatesTheCompanyFolder) {
  // Two levels above the company folder are missing as well, so the whole chain has to be created.
  ProfileStore store(home_.path() + QStringLiteral("/not/yet"));
  EXPECT_TRUE(store.WriteProfileString(kSection, QStringLiteral("Folder"), QStringLiteral("/srv")));
  EXPECT_TRUE(QFile::exists(home_.path() + QStringLiteral("/not/yet/Tarnwick/Korvalen.conf")));
}

// The result of a write has to reflect the disk, not merely that the value was accepted in memory.
TEST_F(ProfileStoreTest, WriteThatCannotReachTheDiskReportsFailure) {
  QFile blocker(home_.path() + QStringLiteral("/Tarnwick"));  // a file where the folder belongs
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ProfileStore store(home_.path());
  EXPECT_FALSE(store.WriteProfileInt(kSection, QStringLiteral("Run"), 1));
  EXPECT_FALSE(store.WriteProfileString(kSection, QStringLiteral("Folder"), QStringLiteral("/srv")));
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray* value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the string literals used below
  // do.
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(UserConfigHomeTest, FollowsXdgConfigHomeElseHomeDotConfig) {
  QTemporaryDir dir;
  const QByteArray xdg = QFile::encodeName(dir.path() + QStringLiteral("/xdg"));
  const QByteArray home = QFile::encodeName(dir.path() + QStringLiteral("/home"));
  // Set for both halves. In the first, HOME points elsewhere than XDG_CONFIG_HOME, so the result
  // shows which one wins.
  ScopedEnv keepHome("HOME", &home);
  {
    ScopedEnv setXdg("XDG_CONFIG_HOME", &xdg);
    // The variable is used as it stands, with no /.config added. Neither folder was created, so
    // the answer cannot depend on their existence.
    EXPECT_EQ(ProfileStore::UserConfigHome(), QFile::decodeName(xdg));
  }
  ScopedEnv unsetXdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(ProfileStore::UserConfigHome(), QFile::decodeName(home) + QStringLiteral("/.config"));
}

}  // namespace
}  // namespace korvalen
