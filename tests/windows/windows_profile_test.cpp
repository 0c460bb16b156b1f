// The settings profile in the real registry (under Wine): values laid down with their
// types the way an administrator or another program may have left them, read back
// through the program's load, and the program's own writes checked for their types.

#include <gtest/gtest.h>
#include <windows.h>

#include <QList>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/profile_store.h"
#include "qt_printers.h"
#include "settings/settings_store.h"

namespace korvalen::test {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The space and the capital letters matter: the Run key cases below vary quoting and letter case
// against this path.
const QString kExe = QStringLiteral("C:\\Program Files\\Korvalen\\korvalen.exe");

// One value as raw bytes of a registry type.
struct RawValue {
  std::wstring name;
  DWORD type;
  // The stored size is this vector's size, so a value can be given an odd length, no terminator or
  // no data.
  std::vector<BYTE> bytes;
};

// The number is copied in memory order, which on Windows is the little-endian layout of REG_DWORD:
// 213 becomes D5 00 00 00.
RawValue Dword(const wchar_t* name, DWORD number) {
  std::vector<BYTE> bytes(sizeof number);
  memcpy(bytes.data(), &number, sizeof number);
  return {name, REG_DWORD, bytes};
}

// A string as the API stores it: its units and the terminating NUL.
RawValue String(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  // One unit more than the text for the NUL, which c_str() guarantees is there to copy. "D:" takes
  // 6 bytes, and an empty text still takes 2.
  std::vector<BYTE> bytes((text.size() + 1) * sizeof(wchar_t));
  memcpy(bytes.data(), text.c_str(), bytes.size());
  return {name, type, bytes};
}

// RegCreateKeyExW also creates missing parent keys, so a test can write into a profile that does
// not exist yet. A failed assertion leaves only this helper, not the calling test.
void Put(const std::wstring& keyPath, const RawValue& v) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, v.name.c_str(), 0, v.type, v.bytes.data(), static_cast<DWORD>(v.bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A missing key, a missing value and a failed read all give nullopt. RegGetValueW terminates
// strings itself, so a value stored without its NUL cannot be recognised by what this returns.
std::optional<RawValue> Get(const std::wstring& keyPath, const std::wstring& name) {
  DWORD type = 0;
  DWORD size = 0;
  // The first call asks for the size alone, the second fetches the data. RRF_NOEXPAND returns an
  // expandable string as it is stored.
  if (RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<BYTE> bytes(size);
  if (RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(),
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The second call sets size to the bytes it delivered, so spare room does not end up in a
  // byte-for-byte comparison.
  bytes.resize(size);
  return RawValue{name, type, bytes};
}

}  // namespace
}  // namespace korvalen::test

namespace korvalen {
// Has to stand in the namespace of Settings, where argument-dependent lookup searches; inside the
// test namespace googletest would not find it and a failed comparison would print raw bytes.
void PrintTo(const Settings& s, std::ostream* os) {
  QStringList cities;
  for (const int32_t id : s.Cities) cities.append(QString::number(id));
  *os << QStringLiteral(
             "{Request '%1', PeriodInMin %2, ProxyUse %3, ProxyIP '%4', ProxyPort %5, Cities [%6], "
             "Folder '%7', StartWithSystem %8, Run %9}")
             .arg(s.Request)
             .arg(s.PeriodInMin)
             .arg(s.ProxyUse)
             .arg(s.ProxyIP)
             .arg(s.ProxyPort)
             .arg(cities.join(u','), s.Folder)
             .arg(s.StartWithSystem)
             .arg(s.Run)
             .toStdString();
}
}  // namespace korvalen

namespace korvalen::test {
namespace {

// Each test has a profile root of its own under HKEY_CURRENT_USER, removed afterwards,
// and leaves the Run key's value of the program as it found it: absent.
class WindowsProfile : public testing::Test {
 protected:
  void SetUp() override {
    // A parameterized test's name contains slashes, which become underscores. The case all_values
    // gets the root
    // Software\KorvalenTests\Cases_WindowsProfileLoad.TakesOnlyValuesOfTheirOwnType_all_values.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    home_ = QStringLiteral("Software\\KorvalenTests\\%1.%2")
                .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()))
                .replace(u'/', u'_');
    // Clears what an aborted earlier run may have left. When there is nothing to delete, the error
    // is ignored.
    RegDeleteTreeW(HKEY_CURRENT_USER, home_.toStdWString().c_str());
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, home_.toStdWString().c_str());
    // Only the one value is deleted here, not the key: other programs keep their entries in the
    // same Run key.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Korvalen");
  }
  // Spelled out here instead of being asked of ProfileStore, so the tests fail if the program's
  // place in the registry moves.
  std::wstring SettingsKey() const { return (home_ + QStringLiteral("\\Tarnwick\\Korvalen\\Settings")).toStdWString(); }
  void PutAll(const std::vector<RawValue>& values) {
    for (const RawValue& v : values) Put(SettingsKey(), v);
  }
  // Starts from a default record each time, so a value that load treats as absent shows up as its
  // default.
  Settings Load() {
    Settings settings;
    LoadSettings(settings, ProfileStore(home_), AutostartList(QString()), kExe);
    return settings;
  }

  QString home_;
};

TEST_F(WindowsProfile, LivesUnderTheCompanyKeyOfTheUsersSoftware) {
  // Uses the user's real profile root instead of home_, and asks only for its location.
  EXPECT_EQ(ProfileStore(ProfileStore::UserConfigHome()).Location(),
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Tarnwick\\Korvalen"));
}

TEST_F(WindowsProfile, NothingStoredGivesTheDefaultsAndCreatesNoKey) {
  EXPECT_EQ(Load(), Settings());
  HKEY key = nullptr;
  // SetUp removed this root, so if it exists now, loading created it.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, home_.toStdWString().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

// What a profile holds, and the record it loads as; a value of another type than the
// program writes counts as absent.
struct ProfileCase {
  const char* name;
  std::vector<RawValue> values;
  // The complete record, not just the fields the case is about, so a change to an unrelated field
  // fails the case too.
  Settings expected;
};
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

// Lets a case state only what differs from the defaults. The lambdas passed in capture nothing,
// which is what allows them to convert to a plain function pointer.
Settings With(void (*change)(Settings&)) {
  Settings s;
  change(s);
  return s;
}

// WindowsProfile is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WindowsProfileLoad : public WindowsProfile, public testing::WithParamInterface<ProfileCase> {};

TEST_P(WindowsProfileLoad, TakesOnlyValuesOfTheirOwnType) {
  PutAll(GetParam().values);
  EXPECT_EQ(Load(), GetParam().expected);
}

// In the cases on types the type alone decides, not whether the bytes would fit: a 4-byte
// REG_BINARY is no number, and a REG_BINARY holding "ab" with its NUL is no string. Cases that
// expect a bare Settings() have every stored value ignored.
const ProfileCase kProfiles[] = {
    {"all_values",
     {String(L"Folder", L"D:\\Титры\\"), String(L"Request", L"http://127.0.0.1:8000/export/tv/covid"),
      Dword(L"PeriodInMin", 5), Dword(L"ProxyUse", 1), String(L"ProxyIP", L"proxy.local"), Dword(L"ProxyPort", 3128),
      Dword(L"Run", 1), Dword(L"CityCnt", 2), Dword(L"City0", 213), Dword(L"City1", 2)},
     With([](Settings& s) {
       s.Folder = QStringLiteral("D:\\Титры\\");
       s.Request = QStringLiteral("http://127.0.0.1:8000/export/tv/covid");
       s.PeriodInMin = 5;
       s.ProxyUse = true;
       s.ProxyIP = QStringLiteral("proxy.local");
       s.ProxyPort = 3128;
       s.Run = true;
       s.Cities = {213, 2};
     })},
    {"numbers_stored_as_strings",
     {String(L"PeriodInMin", L"5"), String(L"ProxyUse", L"1"), String(L"ProxyPort", L"3128"), String(L"Run", L"1"),
      Dword(L"CityCnt", 1), String(L"City0", L"213")},
     Settings()},
    {"strings_stored_as_numbers_or_expandable",
     {Dword(L"Folder", 7), String(L"Request", L"%TEMP%\\feed.xml", REG_EXPAND_SZ),
      RawValue{L"ProxyIP", REG_BINARY, {'a', 0, 'b', 0, 0, 0}}},
     Settings()},
    {"qword_and_short_binary_numbers",
     {RawValue{L"PeriodInMin", REG_QWORD, {5, 0, 0, 0, 0, 0, 0, 0}}, RawValue{L"ProxyPort", REG_BINARY, {1, 2, 0, 0}}},
     Settings()},
    {"empty_strings_stay_empty",
     {String(L"Folder", L""), String(L"Request", L""), String(L"ProxyIP", L"")},
     With([](Settings& s) {
       // A stored empty string is a value of its own and replaces the default, unlike a missing
       // one.
       s.Folder.clear();
       s.Request = QString();
       s.ProxyIP = QString();
     })},
    {"city_gaps_and_non_positive_ids",
     {Dword(L"CityCnt", 5), Dword(L"City0", 213), Dword(L"City2", 2), Dword(L"City3", 0),
      Dword(L"City4", static_cast<DWORD>(-5))},
     With([](Settings& s) {
       // A count of 5 covers City0 to City4: 213, missing, 2, 0 and -5. The gap does not end the
       // list, and zero and negative ids are left out, which gives 213 and 2.
       s.Cities = {213, 2};
     })},
    {"cities_beyond_the_count_and_of_another_type",
     {Dword(L"CityCnt", 2), Dword(L"City0", 213), String(L"City1", L"54"), Dword(L"City2", 66)},
     With([](Settings& s) { s.Cities = {213}; })},
    {"the_same_city_twice", {Dword(L"CityCnt", 2), Dword(L"City0", 213), Dword(L"City1", 213)}, With([](Settings& s) {
       // Duplicates are kept, in their stored order.
       s.Cities = {213, 213};
     })},
    {"count_of_another_type", {String(L"CityCnt", L"2"), Dword(L"City0", 213), Dword(L"City1", 2)}, Settings()},
    {"negative_count", {Dword(L"CityCnt", static_cast<DWORD>(-1)), Dword(L"City0", 213)}, Settings()},
    {"proxy_use_any_non_zero", {Dword(L"ProxyUse", 0x80000000u), Dword(L"Run", 2)}, With([](Settings& s) {
       // 0x80000000 is negative as a signed number and 2 is not 1, so a test for "greater than
       // zero" or "equal to one" would get one of these wrong.
       s.ProxyUse = true;
       s.Run = true;
     })},
};
INSTANTIATE_TEST_SUITE_P(Cases, WindowsProfileLoad, testing::ValuesIn(kProfiles),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

TEST_F(WindowsProfile, AStringWithoutItsTerminatorOrWithATrailingOddByteReadsAsItsWholeUnits) {
  // Folder is 4 bytes, two units with no NUL, and reads as "D:". ProxyIP is 7 bytes: "ho", its NUL
  // and half a unit, which is dropped. The Run key is stricter, as its odd_byte_count case below
  // shows.
  PutAll({RawValue{L"Folder", REG_SZ, {'D', 0, ':', 0}}, RawValue{L"ProxyIP", REG_SZ, {'h', 0, 'o', 0, 0, 0, 'x'}}});
  const Settings loaded = Load();
  EXPECT_EQ(loaded.Folder, QStringLiteral("D:"));
  EXPECT_EQ(loaded.ProxyIP, QStringLiteral("ho"));
}

TEST_F(WindowsProfile, SavedValuesHaveTheirRegistryTypes) {
  Settings settings;
  settings.Folder = QStringLiteral("C:\\Эфир\\");
  settings.Request = QStringLiteral("https://feed.example/export/tv/covid");
  settings.PeriodInMin = 999;
  settings.ProxyUse = true;
  settings.ProxyIP = QStringLiteral("10.0.0.1");
  // A negative port is stored with its bit pattern unchanged, so -1 is expected as 0xFFFFFFFF and
  // has to load back as -1.
  settings.ProxyPort = -1;
  settings.Run = true;
  settings.Cities = {213, 2};
  ProfileStore profile(home_);
  AutostartList autostart{QString()};
  SaveSettings(settings, profile, autostart, kExe);

  const std::vector<RawValue> expected = {String(L"Folder", L"C:\\Эфир\\"),
                                          String(L"Request", L"https://feed.example/export/tv/covid"),
                                          Dword(L"PeriodInMin", 999),
                                          Dword(L"ProxyUse", 1),
                                          String(L"ProxyIP", L"10.0.0.1"),
                                          Dword(L"ProxyPort", 0xFFFFFFFFu),
                                          Dword(L"Run", 1),
                                          Dword(L"CityCnt", 2),
                                          Dword(L"City0", 213),
                                          Dword(L"City1", 2)};
  for (const RawValue& want : expected) {
    const std::optional<RawValue> got = Get(SettingsKey(), want.name);
    ASSERT_TRUE(got.has_value()) << QString::fromStdWString(want.name).toStdString();
    // The type is checked along with the bytes because load ignores a value of the wrong type,
    // however right its bytes are.
    EXPECT_EQ(got->type, want.type) << QString::fromStdWString(want.name).toStdString();
    EXPECT_EQ(got->bytes, want.bytes) << QString::fromStdWString(want.name).toStdString();
  }
  EXPECT_EQ(Load(), settings) << "what was written loads back";
}

TEST_F(WindowsProfile, SavingFewerCitiesLeavesTheRestBehindUnread) {
  PutAll({Dword(L"CityCnt", 5), Dword(L"City0", 1), Dword(L"City1", 2), Dword(L"City2", 3), Dword(L"City3", 4),
          Dword(L"City4", 5)});
  Settings settings = Load();
  ASSERT_EQ(settings.Cities, (QList<int32_t>{1, 2, 3, 4, 5}));
  settings.Cities = {7, 8};
  ProfileStore profile(home_);
  AutostartList autostart{QString()};
  SaveSettings(settings, profile, autostart, kExe);
  // Only the bytes of the helper's result are used, so the name passed to it does not matter.
  EXPECT_EQ(Get(SettingsKey(), L"CityCnt")->bytes, Dword(L"", 2).bytes);
  // Saving two cities rewrites City0, City1 and the count. City4 keeps its old 5, and the count of
  // 2 is what keeps the next load from reading it.
  EXPECT_EQ(Get(SettingsKey(), L"City4")->bytes, Dword(L"", 5).bytes);
  EXPECT_EQ(Load().Cities, (QList<int32_t>{7, 8}));
}

// The Run key's value of the program decides StartWithSystem at load; saving brings it
// in line.
struct RunCase {
  const char* name;
  RawValue value;
  // Whether load should take the entry for kExe and set StartWithSystem.
  bool registered;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class WindowsProfileRunKey : public WindowsProfile, public testing::WithParamInterface<RunCase> {};

TEST_P(WindowsProfileRunKey, RegistersOnlyThisExecutable) {
  // Nothing is stored in the profile itself, so the result depends on the Run key's value alone.
  Put(kRunKey, GetParam().value);
  EXPECT_EQ(Load().StartWithSystem, GetParam().registered);
}

// The whole stored text is compared with the path, so quotes or an argument make it a different
// entry. REG_EXPAND_SZ is accepted as a type, but its text is not expanded: a variable does not
// match even where it would lead to the same file.
const RunCase kRunCases[] = {
    {"same_path", String(L"Korvalen", L"C:\\Program Files\\Korvalen\\korvalen.exe"), true},
    {"other_letter_case", String(L"Korvalen", L"c:\\PROGRAM FILES\\korvalen\\KORVALEN.EXE"), true},
    {"expandable_same_path", String(L"Korvalen", L"C:\\Program Files\\Korvalen\\korvalen.exe", REG_EXPAND_SZ), true},
    {"another_copy", String(L"Korvalen", L"D:\\Korvalen\\korvalen.exe"), false},
    {"quoted", String(L"Korvalen", L"\"C:\\Program Files\\Korvalen\\korvalen.exe\""), false},
    {"with_an_argument", String(L"Korvalen", L"C:\\Program Files\\Korvalen\\korvalen.exe /min"), false},
    {"unexpanded_variable", String(L"Korvalen", L"%ProgramFiles%\\Korvalen\\korvalen.exe", REG_EXPAND_SZ), false},
    {"multi_string", String(L"Korvalen", L"C:\\Program Files\\Korvalen\\korvalen.exe", REG_MULTI_SZ), false},
    {"dword", Dword(L"Korvalen", 1), false},
    {"odd_byte_count",
     [] {
       RawValue v = String(L"Korvalen", L"C:\\Program Files\\Korvalen\\korvalen.exe");
       // The well-formed string takes (38 + 1) x 2 = 78 bytes; one more makes 79, so the entry is
       // refused although its text matches.
       v.bytes.push_back(0);
       return v;
     }(),
     false},
    {"empty", RawValue{L"Korvalen", REG_SZ, {}}, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, WindowsProfileRunKey, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// Letters outside A to Z are compared exactly: a Cyrillic letter in another case is
// another path.
TEST_F(WindowsProfile, OnlyLatinLettersAreComparedWithoutCase) {
  const QString exe = QStringLiteral("C:\\Эфир\\korvalen.exe");
  // Differs from exe in Latin letters and in the first Cyrillic one; the entry written further
  // down differs in Latin letters only, so the Cyrillic letter alone accounts for the different
  // results.
  Put(kRunKey, String(L"Korvalen", L"C:\\эфир\\KORVALEN.EXE"));
  Settings settings;
  LoadSettings(settings, ProfileStore(home_), AutostartList(QString()), exe);
  EXPECT_FALSE(settings.StartWithSystem);
  Put(kRunKey, String(L"Korvalen", L"c:\\Эфир\\KORVALEN.EXE"));
  // The same record is loaded again, so load has to replace the false left by the first call.
  LoadSettings(settings, ProfileStore(home_), AutostartList(QString()), exe);
  EXPECT_TRUE(settings.StartWithSystem);
}

TEST_F(WindowsProfile, SavingReplacesOrDeletesAnotherCopysEntry) {
  Put(kRunKey, String(L"Korvalen", L"D:\\Old\\korvalen.exe"));
  Settings settings = Load();
  ASSERT_FALSE(settings.StartWithSystem);
  ProfileStore profile(home_);
  AutostartList autostart{QString()};
  settings.StartWithSystem = true;
  // The value is found by its name, so the other copy's path is overwritten and no second entry
  // appears beside it.
  SaveSettings(settings, profile, autostart, kExe);
  const std::optional<RawValue> entry = Get(kRunKey, L"Korvalen");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->type, static_cast<DWORD>(REG_SZ));
  // The path is stored bare, without quotes, the form that the same_path case recognises at load.
  EXPECT_EQ(entry->bytes, String(L"", kExe.toStdWString()).bytes);
  EXPECT_TRUE(Load().StartWithSystem);

  Put(kRunKey, String(L"Korvalen", L"D:\\Old\\korvalen.exe"));
  settings.StartWithSystem = false;
  // Switching the option off deletes the entry even though it names another executable; load would
  // have reported it as not registered.
  SaveSettings(settings, profile, autostart, kExe);
  EXPECT_FALSE(Get(kRunKey, L"Korvalen").has_value());
}

}  // namespace
}  // namespace korvalen::test
