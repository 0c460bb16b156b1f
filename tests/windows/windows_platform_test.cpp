// What differs on Windows, against the real system (under Wine): replacing a file the
// titling system holds open, creating a file new, the tick counter, the instance
// semaphore and the Run key.

#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "output/city_files.h"
#include "platform/autostart.h"
#include "platform/file_ops.h"
#include "platform/instance_lock.h"
#include "platform/tick_clock.h"
#include "platform/whole_file_writer.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// An unopenable file yields this marker text instead of empty bytes, so a test comparing contents
// shows a failed open for what it is and cannot mistake it for an empty file.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The ASSERT macros return from this helper only, which is why it returns void; a failure marks
// the test as failed but the caller runs on. The QFile closes on return, so no handle of the
// test's own is left on the file to disturb a later rename.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Opened the way a titling system reads its file: reading allowed to others, no delete
// (rename) sharing.
class HeldFile {
 public:
  // A failed open is not reported here. Tests assert Held() first, because without a real hold the
  // replacement they expect to fail could succeed.
  explicit HeldFile(const QString& path)
      : handle_(CreateFileW(path.toStdWString().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() { Release(); }
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  // May be called more than once: the handle is reset after closing, so the destructor does
  // nothing after an explicit release and the handle is not closed twice.
  void Release() {
    if (Held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  // INVALID_HANDLE_VALUE, which CreateFileW returns on failure, stands both for a file that was
  // not opened and for one already released.
  HANDLE handle_;
};

TEST(WindowsPublication, AFileHeldOpenStaysQueuedAndIsReplacedOnceReleased) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Qt hands out paths with forward slashes; they are converted because the file names below are
  // joined on with backslashes.
  const QString folder = QDir::toNativeSeparators(dir.path());
  const QString final = folder + QStringLiteral("\\city7.txt");
  const QString temp = folder + QStringLiteral("\\city7.tmp");
  Write(final, "old");
  HeldFile reader(final);
  ASSERT_TRUE(reader.Held());

  CityFiles files;
  // City 7 is saved into city7.tmp, and PublishPending then has to move it over city7.txt, which
  // the reader still holds.
  ASSERT_TRUE(files.SaveCityInfo(nullptr, 7, QStringLiteral("Город"), folder));
  files.PublishPending();
  ASSERT_EQ(files.PendingRenames.size(), 1) << "the rename over a held file must fail and wait";
  EXPECT_EQ(Read(final), QByteArray("old"));
  EXPECT_TRUE(QFile::exists(temp));

  // A repeated failure must neither drop the waiting rename nor queue it a second time, so the
  // count stays at 1.
  files.PublishPending();  // a later tick, still held
  EXPECT_EQ(files.PendingRenames.size(), 1);

  reader.Release();
  files.PublishPending();
  EXPECT_TRUE(files.PendingRenames.isEmpty());
  EXPECT_FALSE(QFile::exists(temp));
  const QByteArray published = Read(final);
  ASSERT_GE(published.size(), 2);
  EXPECT_EQ(published.left(2), QByteArray("\xFF\xFE", 2)) << "UTF-16 LE with its byte-order mark";
  // The length 4 is given because the pattern contains NUL bytes: in UTF-16 LE, CR LF is 0D 00 0A
  // 00, and a plain C string would end after the first byte.
  EXPECT_TRUE(published.contains(QByteArray("\r\0\n\0", 4))) << "CR LF line ends";
}

// Only the target is held, so the refusal comes from the replacement and not from reading the
// source. The second call moves the same source again, which also shows that the failed attempt
// left it in place.
TEST(WindowsPublication, TheMoveReportsWhyItFailed) {
  QTemporaryDir dir;
  const QString from = QDir::toNativeSeparators(dir.filePath(QStringLiteral("a.tmp")));
  const QString to = QDir::toNativeSeparators(dir.filePath(QStringLiteral("a.txt")));
  Write(from, "new");
  Write(to, "old");
  HeldFile reader(to);
  ASSERT_TRUE(reader.Held());
  QString error;
  EXPECT_FALSE(MoveFileReplace(from, to, &error));
  EXPECT_FALSE(error.isEmpty());
  reader.Release();
  EXPECT_TRUE(MoveFileReplace(from, to, &error));
  EXPECT_EQ(Read(to), QByteArray("new"));
}

TEST(WindowsWholeFile, ReplacesWhatStandsThereWithANewFile) {
  QTemporaryDir dir;
  const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("city1.tmp")));
  EXPECT_EQ(WriteWholeFile(path, "first"), 0);
  EXPECT_EQ(Read(path), QByteArray("first"));
  // Zero means success, and the file left by the first call must not count as an obstacle to
  // creating it anew.
  EXPECT_EQ(WriteWholeFile(path, "second, longer"), 0);
  EXPECT_EQ(Read(path), QByteArray("second, longer"));
}

TEST(WindowsWholeFile, AFolderUnderTheNameIsAnErrorAndStays) {
  QTemporaryDir dir;
  const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("city2.tmp")));
  // The folder is given exactly the name the file should have; the write has to return a non-zero
  // error without removing the folder to make room.
  ASSERT_TRUE(QDir().mkpath(path));
  EXPECT_NE(WriteWholeFile(path, "data"), 0);
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(WindowsTickClock, IsTheSystemsThirtyTwoBitMillisecondCounter) {
  const SystemTickClock clock;
  const uint32_t before = GetTickCount();
  const uint32_t reading = clock.Now();
  const uint32_t after = GetTickCount();
  // Unsigned differences stay right when the counter wraps. With before 0xFFFFFFF0, reading 5 and
  // after 0x10 they are 21 and 32, so the check holds although reading is the smaller number. A
  // reading taken from another counter would most likely give a huge difference.
  EXPECT_LE(reading - before, after - before) << "between two readings of the counter";
  // The 64-bit count's low half: the same counter, wrapping at 2^32.
  EXPECT_LE(static_cast<uint32_t>(GetTickCount64()) - reading, 1000u);
}

TEST(WindowsInstanceLock, TheNamedSemaphoreAdmitsOneHolder) {
  // The process id keeps test processes running at the same time from competing for one
  // system-wide name.
  const QString name = QStringLiteral("KorvalenTest-%1").arg(GetCurrentProcessId());
  InstanceLock first(name);
  InstanceLock second(name);
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Held());
  // Both locks live in the same process, so the refusal has to come from the semaphore's count and
  // not from a check per process.
  EXPECT_FALSE(second.Acquire());
  // Opening the semaphore does not take its count. The handle is closed again before the second
  // lock tries, so it plays no part in that result.
  HANDLE seen = OpenSemaphoreW(SYNCHRONIZE, FALSE, (L"Global\\" + name.toStdWString()).c_str());
  EXPECT_NE(seen, nullptr) << "the lock is the semaphore Global\\<name>";
  if (seen != nullptr) CloseHandle(seen);
  first.Release();
  EXPECT_TRUE(second.Acquire());
}

// The Run key's value as raw bytes of a type, the way another program may have left it.
struct RunValue {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  DWORD type;
  std::wstring data;  // written with its terminating NUL unless cut
  int cutBytes;       // bytes taken off the end of data + NUL
  // nullopt means the value counts as not registered, while an empty QString means it is there and
  // empty; the optional keeps the two apart.
  std::optional<QString> registered;
};
// googletest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's raw bytes.
void PrintTo(const RunValue& v, std::ostream* os) { *os << v.name; }

class WindowsRunKey : public testing::TestWithParam<RunValue> {
 protected:
  // Runs after a failed assertion too, so a test value does not stay behind in the user's real Run
  // key.
  void TearDown() override { AutostartList(QString()).Remove(kName); }
  const QString kName = QStringLiteral("KorvalenTest");
};

TEST_P(WindowsRunKey, ReadsOnlyWholeStringValues) {
  const RunValue& v = GetParam();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // For "C:\k.exe", 8 characters, this is (8 + 1) x 2 = 18 bytes, and a cut of 1 leaves 17, half a
  // character too few. Empty data with a cut of 2 stores zero bytes.
  const DWORD bytes = static_cast<DWORD>((v.data.size() + 1) * sizeof(wchar_t)) - v.cutBytes;
  ASSERT_EQ(RegSetValueExW(key, kName.toStdWString().c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.c_str()),
                           bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(AutostartList(QString()).RegisteredCommand(kName), v.registered);
}

// A string stored without its terminating NUL does not count either; Wine's registry
// hands such a value back with a NUL added, so that case cannot be seen here.
const RunValue kRunValues[] = {
    {"string", REG_SZ, L"C:\\Programs\\korvalen.exe", 0, QStringLiteral("C:\\Programs\\korvalen.exe")},
    {"expandable_as_stored", REG_EXPAND_SZ, L"%LOCALAPPDATA%\\korvalen.exe", 0,
     QStringLiteral("%LOCALAPPDATA%\\korvalen.exe")},
    {"odd_byte_count", REG_SZ, L"C:\\k.exe", 1, std::nullopt},
    {"empty_data", REG_SZ, L"", 2, QString()},
    {"binary", REG_BINARY, L"C:\\k.exe", 0, std::nullopt},
    {"multi_string", REG_MULTI_SZ, L"C:\\k.exe", 0, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Cases, WindowsRunKey, testing::ValuesIn(kRunValues),
                         [](const testing::TestParamInfo<RunValue>& info) { return info.param.name; });

TEST(WindowsRunKeyWrite, RegistersTheFullPathAsAStringAndRemovesIt) {
  AutostartList list{QString()};
  const QString name = QStringLiteral("KorvalenTestWrite");
  const QString path = QStringLiteral("C:\\Users\\Оператор\\Korvalen\\korvalen.exe");
  ASSERT_TRUE(list.Register(name, path));
  DWORD type = 0;
  DWORD bytes = 0;
  // With no data buffer the call only reports type and size. RRF_NOEXPAND keeps an expandable
  // string from being expanded on the way.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         name.toStdWString().c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The path has 39 UTF-16 units, Cyrillic letters counting one each, so 80 bytes are expected.
  EXPECT_EQ(bytes, static_cast<DWORD>((path.size() + 1) * 2)) << "(characters + 1) x 2 bytes";
  EXPECT_EQ(list.RegisteredCommand(name), path);
  EXPECT_TRUE(list.Remove(name));
  EXPECT_EQ(list.RegisteredCommand(name), std::nullopt);
  EXPECT_TRUE(list.Remove(name)) << "an absent value is no error";
}

}  // namespace
}  // namespace korvalen::test
