/*
 * Checks how a settings record is read from and written to two files, a conf file and an autostart
 * entry, both real files in a temporary directory. Tests prepare these files by hand or through
 * Save, then call Load and compare the record; some inspect the raw lines instead. Both helpers
 * open new stores on each call, so only the files and the record passed in carry state from one
 * step to the next. StartWithSystem is decided by the autostart entry, whose command is compared
 * with exe_, so exe_ has to be set before Load. The remaining fields come from the conf file, and
 * complaints about bad values are read from captured debug output.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <string>

#include "debug_capture.h"
#include "platform/desktop_entry.h"
#include "platform/executable_path.h"
#include "qt_printers.h"

namespace korvalen {

// A failed comparison of two records names the fields instead of dumping bytes.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{Request=" << s.Request.toStdString() << " PeriodInMin=" << s.PeriodInMin << " ProxyUse=" << s.ProxyUse
      << " ProxyIP=" << s.ProxyIP.toStdString() << " ProxyPort=" << s.ProxyPort << " Cities=[";
  // Writes a comma before each id but the first, giving for example [213,2].
  for (qsizetype i = 0; i < s.Cities.size(); ++i) *os << (i ? "," : "") << s.Cities[i];
  *os << "] Folder=" << s.Folder.toStdString() << " StartWithSystem=" << s.StartWithSystem << " Run=" << s.Run << "}";
}

namespace {

// GoogleTest builds a new fixture for each test and each parameter, so each one starts with an
// empty directory of its own.
class SettingsStoreTest : public ::testing::Test {
 protected:
  QString ConfPath() const { return home_.path() + QStringLiteral("/Tarnwick/Korvalen.conf"); }
  QString EntryPath() const { return home_.path() + QStringLiteral("/autostart/Korvalen.desktop"); }

  // Creates missing folders first, because a fresh temporary directory has neither Tarnwick nor
  // autostart in it. An existing file is replaced as a whole. The file is closed when the function
  // returns, so the bytes are on disk before a test calls Load.
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // A profile as another program version or an operator left it.
  void WriteConf(const QByteArray& text) { WriteFile(ConfPath(), text); }
  // The value goes into the entry as it is. Quoting and escaping are up to the caller, which lets
  // tests write commands that are wrongly quoted.
  void WriteAutostartExec(const QString& execValue) {
    WriteFile(EntryPath(), "[Desktop Entry]\nType=Application\nName=Korvalen\nExec=" + execValue.toUtf8() + "\n");
  }
  // A file that cannot be opened gives an empty list, not a failure, so a test that needs lines
  // should assert that there are some. A final newline adds an empty last element.
  QList<QByteArray> ConfLines() const {
    QFile file(ConfPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
  }

  // Takes the record by value: the caller's copy stays as it was and can be compared with the
  // result. Called without an argument it starts from a default record, as on a first start.
  Settings Load(Settings settings = {}) {
    ProfileStore profile(home_.path());
    AutostartList autostart(home_.path());
    LoadSettings(settings, profile, autostart, exe_);
    return settings;
  }
  // The executable path is a parameter and exe_ is not used, so a test can register one path and
  // load as another. Tests look at the files as soon as this returns, so the values must be on
  // disk by then.
  void Save(const Settings& settings, const QString& exe) {
    ProfileStore profile(home_.path());
    AutostartList autostart(home_.path());
    SaveSettings(settings, profile, autostart, exe);
  }

  // Deletes the directory and everything in it when the fixture is destroyed.
  QTemporaryDir home_;
  // The path Load takes as this program's own. It is the running test binary unless a test or a
  // derived fixture replaces it.
  QString exe_ = ExecutablePath();
};

TEST_F(SettingsStoreTest, CleanProfileGivesTheFirstStartDefaultsAndWritesNothing) {
  ASSERT_FALSE(exe_.isEmpty());
  test::DebugCapture debug;
  const Settings s = Load();
  EXPECT_TRUE(s.Request.startsWith(QStringLiteral("https://"))) << s.Request.toStdString();
  EXPECT_TRUE(s.Request.endsWith(QStringLiteral("/export/tv/covid"))) << s.Request.toStdString();
  EXPECT_EQ(s.Request, DefaultRequest());
  EXPECT_EQ(s.PeriodInMin, 10);
  EXPECT_FALSE(s.ProxyUse);
  EXPECT_EQ(s.ProxyIP, QStringLiteral("localhost"));
  EXPECT_EQ(s.ProxyPort, 8080);
  EXPECT_TRUE(s.Cities.isEmpty());
  EXPECT_TRUE(s.Folder.isEmpty());
  EXPECT_FALSE(s.Run);
  EXPECT_FALSE(s.StartWithSystem);
  // An absent value is normal on a first start and must not be reported, unlike a damaged one.
  EXPECT_TRUE(debug.Lines().isEmpty());
  // Loading must leave no file or folder behind; only saving may create them.
  EXPECT_TRUE(QDir(home_.path()).isEmpty());
}

// The fields start with values that differ from the defaults, so a default creeping in would show.
// Two fields do not keep what they held: without CityCnt the list becomes empty, and without an
// autostart entry StartWithSystem becomes false.
TEST_F(SettingsStoreTest, AbsentValuesKeepWhatTheRecordHeld) {
  WriteConf("[Settings]\nPeriodInMin=3\n");
  Settings current;
  current.Request = QStringLiteral("http://feed.example/x");
  current.ProxyUse = true;
  current.ProxyIP = QStringLiteral("proxy.example");
  current.ProxyPort = 3128;
  current.Folder = QStringLiteral("/srv/titles");
  current.Run = true;
  current.Cities = {99};
  current.StartWithSystem = true;

  Settings expected = current;
  expected.PeriodInMin = 3;
  expected.Cities = QList<int32_t>();  // not clear(): Qt 6.4 then compares via memcmp(nullptr)
  expected.StartWithSystem = false;
  EXPECT_EQ(Load(current), expected);
}

// Flags count as set for anything but zero, here 2 and -1. The port is not limited to 65535, so
// 70000 comes through unchanged.
TEST_F(SettingsStoreTest, EveryStoredValueIsTakenAsItIs) {
  WriteConf(
      "[Settings]\nFolder=/srv/эфир\nRequest=http://feed.example/export/tv/covid\nPeriodInMin=999\n"
      "ProxyUse=2\nProxyIP=10.0.0.1\nProxyPort=70000\nRun=-1\nCityCnt=1\nCity0=213\n");
  Settings expected;
  expected.Folder = QStringLiteral("/srv/эфир");
  expected.Request = QStringLiteral("http://feed.example/export/tv/covid");
  expected.PeriodInMin = 999;
  expected.ProxyUse = true;
  expected.ProxyIP = QStringLiteral("10.0.0.1");
  expected.ProxyPort = 70000;
  expected.Run = true;
  expected.Cities = {213};
  EXPECT_EQ(Load(), expected);
}

// The flags start as true, so false can only come from the stored zeros.
TEST_F(SettingsStoreTest, StoredZeroSwitchesFlagsOff) {
  WriteConf("[Settings]\nProxyUse=0\nRun=0\n");
  Settings current;
  current.ProxyUse = true;
  current.Run = true;
  const Settings s = Load(current);
  EXPECT_FALSE(s.ProxyUse);
  EXPECT_FALSE(s.Run);
}

struct CityCase {
  const char* what;
  QByteArray conf;
  QList<int32_t> cities;
};

void PrintTo(const CityCase& c, std::ostream* os) { *os << c.what; }

// GoogleTest allows only ASCII letters, digits and underscores in these names, so other characters
// become '_': "zero count" gives "zero_count". Descriptions must still differ after this change,
// because names within a suite have to be unique. The cast matters because isalnum is undefined
// for negative char values.
std::string CaseName(const char* what) {
  std::string name;
  for (const char* p = what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

class CityListTest : public SettingsStoreTest, public ::testing::WithParamInterface<CityCase> {};

// The list is built from CityCnt and the CityN values: only indexes below the count are read, and
// only ids above zero are taken.
TEST_P(CityListTest, CountAndPositiveIdsMakeTheList) {
  WriteConf("[Settings]\n" + GetParam().conf);
  Settings current;
  current.Cities = {7, 8};  // whatever was there before is replaced
  EXPECT_EQ(Load(current).Cities, GetParam().cities);
}

// Entries are ordered by the number in their name, so City10 follows City9 and not City1. The
// count is an upper bound, not a promise: with 2147483647 and entries 0, 7, 12 and 2000000000 the
// list is 1, 7, 12, 9, and it must not take one step per possible index to get there. With
// CityCnt=3 the indexes are 0 to 2, so City3 is ignored. Names such as City01 or City+2 are not
// what an index is written as and do not count.
INSTANTIATE_TEST_SUITE_P(
    Counts, CityListTest,
    ::testing::Values(
        CityCase{"gap is skipped", "CityCnt=3\nCity0=213\nCity2=2\n", {213, 2}},
        CityCase{"zero and negative ids are skipped", "CityCnt=2\nCity0=0\nCity1=-5\n", {}},
        CityCase{"duplicates are kept", "CityCnt=2\nCity0=213\nCity1=213\n", {213, 213}},
        CityCase{"order as stored", "CityCnt=3\nCity0=5\nCity1=1\nCity2=3\n", {5, 1, 3}},
        CityCase{"negative count", "CityCnt=-5\nCity0=213\n", {}}, CityCase{"zero count", "CityCnt=0\nCity0=213\n", {}},
        CityCase{"absent count", "City0=213\n", {}},
        CityCase{"values beyond the count are ignored", "CityCnt=1\nCity0=1\nCity1=2\n", {1}},
        CityCase{"non-number id is skipped", "CityCnt=2\nCity0=abc\nCity1=4\n", {4}},
        CityCase{"huge count with three entries", "CityCnt=2147483647\nCity0=213\nCity1=2\nCity2=54\n", {213, 2, 54}},
        CityCase{"huge count, gaps and numbers far out",
                 "CityCnt=2147483647\nCity2000000000=9\nCity7=7\nCity0=1\nCity12=12\n",
                 {1, 7, 12, 9}},
        CityCase{"numbering by value, not by text or line order",
                 "CityCnt=20\nCity10=10\nCity9=9\nCity1=1\nCity2=2\n",
                 {1, 2, 9, 10}},
        CityCase{"names that no index formats are no entries",
                 "CityCnt=10\nCity01=1\nCity+2=2\nCity-3=3\nCity 4=4\ncity5=5\nCity6x=6\nCity8=8\n",
                 {8}},
        CityCase{
            "an index too big for any number is no entry", "CityCnt=2147483647\nCity0=1\nCity99999999999=9\n", {1}},
        CityCase{"an index beyond a small count is ignored", "CityCnt=3\nCity3=3\nCity99=99\nCity2=2\n", {2}}),
    [](const auto& info) { return CaseName(info.param.what); });

// A key that is present with an empty value differs from an absent one: it replaces what the
// record held, so neither the old folder nor the default request may come back.
TEST_F(SettingsStoreTest, StoredEmptyStringsStayEmpty) {
  WriteConf("[Settings]\nFolder=\nRequest=\nProxyIP=\n");
  Settings current;
  current.Folder = QStringLiteral("/srv/titles");
  const Settings s = Load(current);
  EXPECT_EQ(s.Folder, QString());
  EXPECT_EQ(s.Request, QString());
  EXPECT_EQ(s.ProxyIP, QString());
}

// Only the damaged value falls back to its default. The port stored after it is still read, and
// the message names the key and the offending text once.
TEST_F(SettingsStoreTest, HandEditedNonNumberKeepsTheDefaultAndIsReportedOnce) {
  WriteConf("[Settings]\nPeriodInMin=abc\nProxyPort=3128\n");
  test::DebugCapture debug;
  const Settings s = Load();
  EXPECT_EQ(s.PeriodInMin, 10);
  EXPECT_EQ(s.ProxyPort, 3128);
  EXPECT_EQ(debug.Lines(),
            QStringList{QStringLiteral("Korvalen::GetProfileInt - 'Settings/PeriodInMin' is not a number: 'abc'\n")});
}

// The dialog saves 1 to 999; anything else was edited by hand or damaged, and would
// stop the downloads for weeks while the icon shows Running.
TEST_F(SettingsStoreTest, PeriodOutsideWhatTheDialogSavesReadsAsTheDefaultAndIsReported) {
  struct Case {
    const char* stored;
    int32_t period;
    bool reported;
  };
  // 1 and 999 are the last values accepted, 0 and 1000 the first ones refused, and the other two
  // are the limits of a 32-bit integer. A refused value becomes the default 10 and is not moved to
  // the nearest end of the range, as the dialog does.
  const Case cases[] = {
      {"1", 1, false},    {"999", 999, false},      {"0", 10, true},           {"-1", 10, true},
      {"1000", 10, true}, {"2147483647", 10, true}, {"-2147483648", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteConf(QByteArray("[Settings]\nPeriodInMin=") + c.stored + "\n");
    // Created anew in each round, so a message from the previous value cannot satisfy or spoil
    // this one.
    test::DebugCapture debug;
    EXPECT_EQ(Load().PeriodInMin, c.period);
    const QStringList expected =
        c.reported
            ? QStringList{QStringLiteral("Korvalen::LoadSettings - 'Settings/PeriodInMin' is not in 1..999: '%1'\n")
                              .arg(QString::fromLatin1(c.stored))}
            : QStringList{};
    EXPECT_EQ(debug.Lines(), expected);
  }
}

// The strings hold commas, a semicolon, a blank and Cyrillic letters, which a text format could
// split or garble. The repeated 213 has to survive as well: dropping repeats is left to the
// dialog.
Settings Configured() {
  Settings s;
  s.Request = QStringLiteral("https://feed.example/export/tv/covid?x=1,2;y");
  s.PeriodInMin = 25;
  s.ProxyUse = true;
  s.ProxyIP = QStringLiteral("proxy.local");
  s.ProxyPort = 3128;
  s.Cities = {213, 2, 213};
  s.Folder = QStringLiteral("/srv/Титры, эфир");
  s.Run = false;
  return s;
}

TEST_F(SettingsStoreTest, SaveThenLoadGivesTheSameRecord) {
  for (bool startWithSystem : {true, false}) {
    Settings saved = Configured();
    saved.StartWithSystem = startWithSystem;
    // Opposite to StartWithSystem, so the two flags cannot be mixed up unnoticed. The second round
    // saves over the files of the first and so also covers switching the autostart off again.
    saved.Run = !startWithSystem;
    Save(saved, exe_);
    EXPECT_EQ(Load(), saved);
  }
}

// Looks at the raw lines, because a round trip alone would also pass if numbers and flags were
// written in some other form that Load happens to understand.
TEST_F(SettingsStoreTest, SavedFileHoldsIntegersAsIntegersInTheSettingsGroup) {
  Save(Configured(), exe_);
  const QList<QByteArray> lines = ConfLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.front(), QByteArray("[Settings]"));
  for (const char* line : {"PeriodInMin=25", "ProxyUse=1", "ProxyPort=3128", "Run=0", "CityCnt=3", "City0=213",
                           "City1=2", "City2=213", "ProxyIP=proxy.local"})
    EXPECT_TRUE(lines.contains(line)) << line;
  // No second group may appear; [Settings] is the only header allowed.
  for (const QByteArray& line : lines) EXPECT_FALSE(line.startsWith('[') && line != "[Settings]") << line.constData();
  // This flag is false in the record and must not be written here, since the autostart entry alone
  // holds it.
  EXPECT_FALSE(lines.contains("StartWithSystem=0"));
}

// Saving two cities over five rewrites City0 and City1 and leaves City2 to City4 in the file.
// CityCnt=2 is what hides them, so anything reading the list has to respect the count.
TEST_F(SettingsStoreTest, SavingFewerCitiesLeavesTheOldTailUnread) {
  WriteConf("[Settings]\nCityCnt=5\nCity0=1\nCity1=2\nCity2=3\nCity3=4\nCity4=5\n");
  Settings s = Load();
  ASSERT_EQ(s.Cities, (QList<int32_t>{1, 2, 3, 4, 5}));
  s.Cities = {213, 54};
  Save(s, exe_);

  const QList<QByteArray> lines = ConfLines();
  for (const char* line : {"CityCnt=2", "City0=213", "City1=54", "City2=3", "City3=4", "City4=5"})
    EXPECT_TRUE(lines.contains(line)) << line;
  EXPECT_EQ(Load().Cities, (QList<int32_t>{213, 54}));
}

// registered is the StartWithSystem value that Load must give for this entry.
struct AutostartCase {
  const char* what;
  QString exec;  // the Exec value as written in the entry; empty: no entry
  bool registered;
};

void PrintTo(const AutostartCase& c, std::ostream* os) { *os << c.what; }

class AutostartLoadTest : public SettingsStoreTest, public ::testing::WithParamInterface<AutostartCase> {
 protected:
  // Entries are written for a made-up executable path so that letter case can vary.
  void SetUp() override { exe_ = QStringLiteral("/opt/Korvalen Корвален/Bin/korvalen"); }
};

// An empty exec means that no entry is written at all, which is not the same as an entry with an
// empty command.
TEST_P(AutostartLoadTest, StartWithSystemWhenTheEntryStartsThisExecutable) {
  if (!GetParam().exec.isEmpty()) WriteAutostartExec(GetParam().exec);
  EXPECT_EQ(Load().StartWithSystem, GetParam().registered);
}

// The command must consist of exactly one argument equal to the own path. "--run" or "%u" adds a
// second one, and without quotes the blank splits the path in two. Letter case is ignored for A to
// Z only, so /OPT/ matches /opt/, but КОРВАЛЕН does not match Корвален.
INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartLoadTest,
    ::testing::Values(
        AutostartCase{"no entry", QString(), false},
        AutostartCase{"this executable", QStringLiteral("\"/opt/Korvalen Корвален/Bin/korvalen\""), true},
        AutostartCase{"other A to Z letter case", QStringLiteral("\"/OPT/kORVALEN Корвален/bin/KORVALEN\""), true},
        AutostartCase{"other non-ASCII letter case", QStringLiteral("\"/opt/Korvalen КОРВАЛЕН/Bin/korvalen\""), false},
        AutostartCase{"another copy", QStringLiteral("\"/opt/Korvalen Корвален/Old/korvalen\""), false},
        AutostartCase{"longer path", QStringLiteral("\"/opt/Korvalen Корвален/Bin/korvalen2\""), false},
        AutostartCase{"with an argument", QStringLiteral("\"/opt/Korvalen Корвален/Bin/korvalen\" --run"), false},
        AutostartCase{"with a field code", QStringLiteral("\"/opt/Korvalen Корвален/Bin/korvalen\" %u"), false},
        AutostartCase{"unquoted blank", QStringLiteral("/opt/Korvalen Корвален/Bin/korvalen"), false}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(SettingsStoreTest, ThisTestProgramRegisteredByItsOwnPathCounts) {
  // The path is first quoted as a command argument and then escaped as a string value. The order
  // matters, because reading undoes the two steps in reverse.
  WriteAutostartExec(desktop_entry::EscapeString(desktop_entry::QuoteExecArgument(exe_)));
  EXPECT_TRUE(Load().StartWithSystem);
}

// Four entries that must not count, although the first three name the right command: one marked
// hidden, one switched off, one without its group header, and one with no command. Each replaces
// the file of the one before.
TEST_F(SettingsStoreTest, HiddenOrMalformedEntryDoesNotCount) {
  const QString exec = desktop_entry::EscapeString(desktop_entry::QuoteExecArgument(exe_));
  for (const QByteArray& text : {"[Desktop Entry]\nHidden=true\nExec=" + exec.toUtf8() + "\n",
                                 "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nExec=" + exec.toUtf8() + "\n",
                                 "Exec=" + exec.toUtf8() + "\n", QByteArray("[Desktop Entry]\nName=Korvalen\n")}) {
    WriteFile(EntryPath(), text);
    EXPECT_FALSE(Load().StartWithSystem) << text.constData();
  }
}

// An entry that starts another program is overwritten. The path holds a blank, so the test also
// shows that it is quoted on writing and comes back without the quotes.
TEST_F(SettingsStoreTest, SavingWithStartWithSystemRegistersThisExecutable) {
  WriteAutostartExec(QStringLiteral("/opt/other/korvalen"));
  Settings s = Configured();
  s.StartWithSystem = true;
  const QString spaced = QStringLiteral("/opt/My Apps/korvalen");
  Save(s, spaced);
  EXPECT_EQ(AutostartList(home_.path()).RegisteredCommand(QStringLiteral("Korvalen")), spaced);
  // Load compares with exe_, which would otherwise still be the test binary and give false.
  exe_ = spaced;
  EXPECT_TRUE(Load().StartWithSystem);
}

// The box shows unticked for an entry the desktop skips; ticking it must make one it starts.
TEST_F(SettingsStoreTest, TickingTheBoxOverASwitchedOffEntryRegistersThisExecutable) {
  const QByteArray exec = desktop_entry::EscapeString(desktop_entry::QuoteExecArgument(exe_)).toUtf8();
  for (const QByteArray& off : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
    SCOPED_TRACE(off.constData());
    WriteFile(EntryPath(), "[Desktop Entry]\nType=Application\n" + off + "\nExec=" + exec + "\n");
    Settings s = Load();
    // Makes sure the entry really counts as switched off; otherwise the check after saving would
    // prove nothing.
    ASSERT_FALSE(s.StartWithSystem);
    s.StartWithSystem = true;
    Save(s, exe_);
    EXPECT_TRUE(Load().StartWithSystem);
    QFile entry(EntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Cuts the line at '=', so "Hidden=true" gives "Hidden". The key itself has to be gone from
    // the file, not merely set to another value.
    EXPECT_FALSE(entry.readAll().contains(off.left(off.indexOf('='))));
  }
}

// The entry is removed even though it names another executable, so saving with the box unticked
// clears whatever is registered under this name.
TEST_F(SettingsStoreTest, SavingWithoutStartWithSystemRemovesAnyEntry) {
  WriteAutostartExec(QStringLiteral("/opt/other/korvalen"));
  Save(Configured(), exe_);
  EXPECT_FALSE(QFile::exists(EntryPath()));
  Save(Configured(), exe_);  // nothing left to remove: no harm
  EXPECT_FALSE(QFile::exists(EntryPath()));
  EXPECT_EQ(Load(), Configured());
}

// An empty path stands for an executable that could not be determined. Saving then leaves the
// existing entry untouched, although the record asks for autostart, and loading gives false even
// if the record held true.
TEST_F(SettingsStoreTest, UnknownOwnPathNeitherRegistersNorCounts) {
  WriteAutostartExec(QStringLiteral("/opt/other/korvalen"));
  Settings s = Configured();
  s.StartWithSystem = true;
  Save(s, QString());
  EXPECT_EQ(AutostartList(home_.path()).RegisteredCommand(QStringLiteral("Korvalen")),
            QStringLiteral("/opt/other/korvalen"));
  exe_.clear();
  EXPECT_FALSE(Load(s).StartWithSystem);  // what the record held is no answer either
}

// Only A to Z are folded. '@' and '`' stand directly before 'A' and 'a' in ASCII, '[' and '{'
// directly after 'Z' and 'z', so a range that is off by one at either end would fail here. A
// trailing blank makes paths differ, and two empty paths are equal.
TEST(SameExecutablePathTest, FoldsOnlyAsciiLetters) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/opt/Korvalen", "/OPT/korvalen", true},
      {"/opt/Korvalen", "/opt/Korvalen", true},
      {"/opt/AZ/bin", "/opt/az/BIN", true},  // both ends of the letters
      {"", "", true},
      {"/opt/Корвален", "/opt/корвален", false},
      {"/opt/Ärger", "/opt/ärger", false},
      {"/opt/k", "/opt/k ", false},
      {"/opt/[", "/opt/{", false},  // '[' and '{' differ by the case bit but are no letters
      {"/opt/@", "/opt/`", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameExecutablePath(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace korvalen
