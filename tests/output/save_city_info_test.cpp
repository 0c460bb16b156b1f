/*
 * Checks the step before publication: SaveCityInfo writes city<id>.tmp, logs a line and queues one
 * rename, or on failure reports the errno and queues nothing. The tests cover the bytes, the file
 * mode, the names, and what may already stand under the temporary name. Several change state of
 * the whole process, such as the umask and the time zone, so they restore it before an assertion
 * can leave the test. Where a write could block or needs a resource limit, a helper thread or a
 * child process keeps the rest of the run unharmed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <csignal>
#include <cstring>
#include <functional>

#include <QTemporaryDir>

#include "debug_capture.h"
#include "example_region.h"
#include "file_helpers.h"
#include "output/city_files.h"
#include "qt_printers.h"
#include "tz_guard.h"

namespace korvalen {
namespace {

using test::CityFileBytes;
using test::DebugCapture;
using test::ReadBytes;

// All helpers work below one temporary folder per test. The document is a member because it owns
// the nodes passed to SaveCityInfo, which have to live through the call.
class OutputSaveCityInfoTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Folder() const { return dir_.path(); }

  QTemporaryDir dir_;
  XmlDocument doc_;
  CityFiles files_;
  DebugCapture debug_;
};

struct ZoneCase {
  const char* Label;
  const char* Zone;
  // The example's time as it should read in the file. Both cases use the same region: 11:30 in UTC
  // is 18:30 in Novosibirsk, seven hours ahead.
  const char* Time;

  friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.Zone; }
};

// WithParamInterface adds the parameter to the shared fixture, which itself stays usable for plain
// TEST_F tests.
class ExampleFileTest : public OutputSaveCityInfoTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ExampleFileTest, WritesQueuesAndReports) {
  test::TzGuard zone(GetParam().Zone);
  // The umask belongs to the process and differs between environments; fixing it at 022 makes the
  // mode checked below certain. The result is kept in a variable so that the old mask is back
  // before ASSERT_TRUE can return.
  const mode_t oldMask = ::umask(022);
  const bool saved = files_.SaveCityInfo(test::AddExampleRegion(doc_), 7, QStringLiteral("Sampletown"), Folder());
  ::umask(oldMask);

  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadBytes(Path("city7.tmp")), CityFileBytes(test::ExampleLines(GetParam().Time)));
  // Saving alone must not touch the final name; that is left to PublishPending.
  EXPECT_FALSE(QFile::exists(Path("city7.txt")));
  EXPECT_EQ(files_.PendingRenames, (QList<PendingRename>{{Folder() + "/city7.tmp", Folder() + "/city7.txt"}}));
  EXPECT_EQ(debug_.Lines(), QStringList{"Korvalen::SaveCityInfo #7\n"});
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(Path("city7.tmp")).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

INSTANTIATE_TEST_SUITE_P(OutputZones, ExampleFileTest,
                         ::testing::Values(ZoneCase{"Novosibirsk", "Asia/Novosibirsk", "18:30"},
                                           ZoneCase{"Utc", "UTC", "11:30"}),
                         [](const auto& info) { return std::string(info.param.Label); });

struct NameCase {
  const char* Name;
  int32_t Id;
  const char* Stem;

  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Name; }
};

class FileNameTest : public OutputSaveCityInfoTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, NamedAfterTheId) {
  const NameCase& c = GetParam();
  // An index node without attributes or children adds nothing, so the file holds just the id and
  // name lines.
  XmlNode* index = doc_.AddChild("index");
  ASSERT_TRUE(files_.SaveCityInfo(index, c.Id, QStringLiteral("Город"), Folder()));
  const QString stem = Folder() + "/" + c.Stem;
  EXPECT_EQ(files_.PendingRenames, (QList<PendingRename>{{stem + ".tmp", stem + ".txt"}}));
  EXPECT_EQ(ReadBytes(stem + ".tmp"), CityFileBytes({"id:" + QString::number(c.Id), "name:Город"}));
}

// Lowest is the one 32-bit value whose negation does not fit the type, so a name built from a
// minus sign and the absolute value would go wrong there.
INSTANTIATE_TEST_SUITE_P(OutputIds, FileNameTest,
                         ::testing::Values(NameCase{"Positive", 213, "city213"}, NameCase{"Negative", -5, "city-5"},
                                           NameCase{"Zero", 0, "city0"},
                                           NameCase{"Lowest", INT32_MIN, "city-2147483648"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A second entry would find its file already moved and keep the queue busy for a whole
// period; the city is written again and queued once.
TEST_F(OutputSaveCityInfoTest, RewriteReplacesTheFileAndKeepsOneEntry) {
  XmlNode* index = doc_.AddChild("index");
  ASSERT_TRUE(files_.SaveCityInfo(index, 7, "A", Folder()));
  ASSERT_TRUE(files_.SaveCityInfo(index, 7, "B", Folder()));
  EXPECT_EQ(ReadBytes(Path("city7.tmp")), CityFileBytes({"id:7", "name:B"}));
  EXPECT_EQ(files_.PendingRenames, (QList<PendingRename>{{Folder() + "/city7.tmp", Folder() + "/city7.txt"}}));
  // Both saves are logged, though the queue holds one entry.
  EXPECT_EQ(debug_.Lines(), (QStringList{"Korvalen::SaveCityInfo #7\n", "Korvalen::SaveCityInfo #7\n"}));
  // One pass is enough to empty the queue; a second equal entry would have stayed behind, its
  // source already moved.
  files_.PublishPending();
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(ReadBytes(Path("city7.txt")), CityFileBytes({"id:7", "name:B"}));
}

// Readable by all, writable by the owner alone, less what the umask takes away: the
// folder may be shared with the titling system, and no one else may change what goes on air.
TEST_F(OutputSaveCityInfoTest, ModeIs0644LessTheUmask) {
  struct Case {
    mode_t Mask;
    mode_t Mode;
  };
  // With no mask the mode is still 0644, not 0666, so group and others get no write access even
  // then. With 027 the group keeps reading and others lose everything: 0644 without the bits of
  // 027 is 0640. The second round also finds the first round's file in place, and its wider mode
  // must not carry over.
  for (const Case& c : {Case{0, 0644}, Case{027, 0640}}) {
    const mode_t oldMask = ::umask(c.Mask);
    const bool saved = files_.SaveCityInfo(doc_.AddChild("index"), 5, "M", Folder());
    ::umask(oldMask);
    ASSERT_TRUE(saved);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("city5.tmp")).constData(), &info), 0);
    // 07777 takes in the set-id and sticky bits as well, so these must be clear too.
    EXPECT_EQ(info.st_mode & 07777, c.Mode) << "umask " << std::oct << c.Mask;
  }
}

TEST_F(OutputSaveCityInfoTest, WithoutIndexNodeWritesTheHeadOnly) {
  // A null node is allowed and gives the two head lines. The title contains "%1" to show that it
  // is not treated as a placeholder when the text is put together.
  ASSERT_TRUE(files_.SaveCityInfo(nullptr, 8, QStringLiteral("%1 Тверь"), Folder()));
  EXPECT_EQ(ReadBytes(Path("city8.tmp")), CityFileBytes({"id:8", "name:%1 Тверь"}));
}

struct OpenFailureCase {
  const char* Name;
  const char* Folder;   // below the test's folder
  const char* Blocker;  // a folder created where the temporary file goes, or null
  int Error;
  friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.Name; }
};

class OpenFailureTest : public OutputSaveCityInfoTest, public ::testing::WithParamInterface<OpenFailureCase> {};

// The exact line, with the path as it stands (a "%1" in it stays) and the errno.
TEST_P(OpenFailureTest, ReportsTheErrorAndQueuesNothing) {
  const OpenFailureCase& c = GetParam();
  const QString folder = Path(c.Folder);
  if (c.Blocker != nullptr) {
    // mkpath creates the folder and the blocker inside it in one go. Without a blocker the folder
    // is left missing, which is the failure those cases want.
    ASSERT_TRUE(QDir().mkpath(folder + "/" + c.Blocker));
  }
  EXPECT_FALSE(files_.SaveCityInfo(doc_.AddChild("index"), 12, "X", folder));
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  // The expected line is joined with +, since a chain of arg calls could replace the "%1%2" that
  // one folder name contains.
  EXPECT_EQ(debug_.Lines(), QStringList{"\nKorvalen::SaveCityInfo ERROR - Can't open file '" + folder +
                                        "/city12.tmp', ERROR=" + QString::number(c.Error) + ".\n\n"});
  if (c.Blocker != nullptr) {
    // A folder under the temporary name is the one occupant that is not replaced: the save fails
    // and the folder stays.
    EXPECT_TRUE(QFileInfo(folder + "/" + c.Blocker).isDir());
  }
}

INSTANTIATE_TEST_SUITE_P(OutputOpenFailures, OpenFailureTest,
                         ::testing::Values(OpenFailureCase{"MissingFolder", "absent", nullptr, ENOENT},
                                           OpenFailureCase{"PercentSignsInPath", "%1%2", nullptr, ENOENT},
                                           OpenFailureCase{"TemporaryNameTakenByFolder", "out", "city12.tmp", EISDIR}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever stands under the temporary name is replaced by a new regular file: a link
// is never followed, a FIFO or a device never opened (a FIFO would block for good).
struct OccupiedCase {
  const char* Name;
  // Puts something under the name tmp, in some cases tied to the file outside; false means that
  // the setup itself failed.
  std::function<bool(const QByteArray& tmp, const QByteArray& outside)> Occupy;
  friend void PrintTo(const OccupiedCase& c, std::ostream* os) { *os << c.Name; }
};

class OccupiedNameTest : public OutputSaveCityInfoTest, public ::testing::WithParamInterface<OccupiedCase> {};

TEST_P(OccupiedNameTest, ReplacesItWithAFreshFile) {
  // Stands for a file that a link could lead to. If the writer followed the link, its content
  // would change.
  const QString outside = Path("outside.txt");
  ASSERT_TRUE(test::WriteBytes(outside, "untouched"));
  const QString tmp = Path("city9.tmp");
  ASSERT_TRUE(GetParam().Occupy(QFile::encodeName(tmp), QFile::encodeName(outside))) << std::strerror(errno);

  // Should the writer open a FIFO and block, a reader comes after a while and frees it,
  // so that the test fails instead of hanging.
  std::promise<void> saved;
  // The thread gets its own copy of the path and owns the future, so it shares no variables with
  // the test. No assertion may come between here and the join: an early return would destroy a
  // running std::thread, which ends the program.
  std::thread release([done = saved.get_future(), path = QFile::encodeName(tmp)] {
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    // Opening a FIFO for reading with O_NONBLOCK returns at once, and lets a writer blocked in
    // open go on.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    // The descriptor is held until the save is over; closing it earlier would leave the FIFO
    // without a reader, and the write would raise SIGPIPE.
    done.wait();
    if (fd >= 0) ::close(fd);
  });
  const bool written = files_.SaveCityInfo(doc_.AddChild("index"), 9, "Nine", Folder());
  // The value has to be set before the join. Otherwise the thread would sit out its 20 seconds and
  // then wait forever in its second wait.
  saved.set_value();
  release.join();
  ASSERT_TRUE(written);
  struct stat info {};
  // lstat looks at the name itself. stat would follow a symbolic link and report a regular file
  // though the link was still there.
  ASSERT_EQ(::lstat(QFile::encodeName(tmp).constData(), &info), 0);
  ASSERT_TRUE(S_ISREG(info.st_mode));  // reading a FIFO would block
  // A hard link still shared with the outside file would count 2 here.
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_EQ(ReadBytes(tmp), CityFileBytes({"id:9", "name:Nine"}));
  EXPECT_EQ(ReadBytes(outside), "untouched");
  EXPECT_EQ(files_.PendingRenames.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    OutputOccupiedNames, OccupiedNameTest,
    ::testing::Values(OccupiedCase{"OldFile",
                                   [](const QByteArray& tmp, const QByteArray&) {
                                     // The old file is much longer than the new text, so writing
                                     // over it without cutting it off would leave a tail of x and
                                     // fail the byte comparison.
                                     return test::WriteBytes(tmp, QByteArray(10000, 'x'));
                                   }},
                      OccupiedCase{"SymbolicLink",
                                   [](const QByteArray& tmp, const QByteArray& outside) {
                                     return ::symlink(outside.constData(), tmp.constData()) == 0;
                                   }},
                      OccupiedCase{"DanglingLink",
                                   [](const QByteArray& tmp, const QByteArray& outside) {
                                     return ::symlink((outside + ".absent").constData(), tmp.constData()) == 0;
                                   }},
                      OccupiedCase{"HardLink",
                                   [](const QByteArray& tmp, const QByteArray& outside) {
                                     return ::link(outside.constData(), tmp.constData()) == 0;
                                   }},
                      OccupiedCase{"Fifo", [](const QByteArray& tmp,
                                              const QByteArray&) { return ::mkfifo(tmp.constData(), 0644) == 0; }},
                      OccupiedCase{"DeviceNode",
                                   [](const QByteArray& tmp, const QByteArray&) {
                                     // The null device's numbers; creating a node needs privilege, else a FIFO stands in.
                                     return ::mknod(tmp.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 ||
                                            ::mkfifo(tmp.constData(), 0644) == 0;
                                   }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A full disk must not leave a half-written file to be published over a good one. The
// write fails through a file-size limit, set in a child process so that nothing else
// of the test run is limited.
TEST_F(OutputSaveCityInfoTest, WriteFailureDeletesAndQueuesNothing) {
  const QByteArray good = CityFileBytes({"id:3", "name:good"});
  ASSERT_TRUE(test::WriteBytes(Path("city3.txt"), good));
  XmlNode* index = test::AddExampleRegion(doc_);

  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  // The child gets copies of the document, the queue and the capture, so what it changes there
  // never reaches the parent; its findings have to come back through the pipe.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to 100 bytes. The example region's text has to be longer
    // than that, or the write would succeed.
    limit.rlim_cur = 100;
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    const bool saved = files_.SaveCityInfo(index, 3, "bad", Folder());
    // If the failed save had queued its file after all, this would move it over the good one, and
    // the parent's last check would see it.
    files_.PublishPending();
    // Assertions in a child would not reach the parent's test result, so it sends plain text. The
    // first word tells a limit that could not be set from a save that behaved wrongly. It then
    // leaves through _exit, which skips destructors, so the temporary folder is not deleted while
    // the parent still needs it.
    const QByteArray report = QByteArray(limited ? "limited " : "unlimited ") + (saved ? "saved " : "failed ") +
                              QByteArray::number(files_.PendingRenames.size()) + "\n" + debug_.All().toUtf8();
    (void)!::write(channel[1], report.constData(), static_cast<size_t>(report.size()));
    ::_exit(0);
  }
  ::close(channel[1]);
  QByteArray report;
  char buffer[4096];
  // read returns 0 once all write ends are closed, which is why the parent closes its own first.
  // Reading to the end before waitpid keeps the child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    // A signal can interrupt the read without any data being lost, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    report.append(buffer, n);
  }
  ::close(channel[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that crashed or was killed, for instance by the file-size signal, fails here before
  // its report is judged.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // A failed write is reported with the same wording as a failed open; the errno, EFBIG here,
  // tells them apart. The 0 is the length of the queue after the failed save.
  EXPECT_EQ(QString::fromUtf8(report), "limited failed 0\n\nKorvalen::SaveCityInfo ERROR - Can't open file '" +
                                           Path("city3.tmp") + "', ERROR=" + QString::number(EFBIG) + ".\n\n");
  // The partly written city3.tmp must be gone, leaving the good file alone in the folder.
  EXPECT_EQ(test::FileNames(Folder()), QStringList{"city3.txt"});
  EXPECT_EQ(ReadBytes(Path("city3.txt")), good);
}

}  // namespace
}  // namespace korvalen
