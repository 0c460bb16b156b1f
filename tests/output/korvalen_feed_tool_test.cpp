// korvalen-feed run as a real process on real files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "file_helpers.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

using test::CityFileBytes;
using test::ReadBytes;

// ExitCode stays -1 when the tool crashes or does not finish in time, a value that no test here
// expects, so such a run fails its exit code check.
struct ToolRun {
  int ExitCode = -1;
  QString Stderr;
  QString Stdout;
};

// Starts the tool directly, without a shell, so arguments such as an empty string or " 213" reach
// it unchanged.
ToolRun RunTool(const QStringList& args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Fixes the local zone of the child process, so the expected times do not depend on the machine:
  // the sample's 14:30 at UTC+3 is written as 11:30.
  env.insert("TZ", "UTC");
  process.setProcessEnvironment(env);
  process.start(KORVALEN_FEED_TOOL, args);
  // Leaving here destroys the QProcess, which kills a tool that is still running, so a hang costs
  // a minute and not the whole test run.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
          QString::fromUtf8(process.readAllStandardOutput())};
}

const QString kSampleFeed = QStringLiteral(KORVALEN_SAMPLE_FEED);

// Every test gets a new temporary folder. Feeds and other props lie beside "out" and not in it, so
// a listing of Out() shows just what the tool left, plus whatever a test planted there itself.
class OutputFeedToolTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Out() const { return Path("out"); }
  void SetUp() override { ASSERT_TRUE(QDir(dir_.path()).mkdir("out")); }
  // The name is fixed, so a second call in the same test would overwrite the first feed.
  QString WriteFeed(const QByteArray& bytes) {
    const QString path = Path("feed.xml");
    EXPECT_TRUE(test::WriteBytes(path, bytes));
    return path;
  }
  // Removes the folder and its contents when the fixture is destroyed.
  QTemporaryDir dir_;
};

// Region 999999 yields neither a file nor a log line, and the run still counts as a success.
TEST_F(OutputFeedToolTest, SampleFeedWritesAndPublishesTheGivenRegions) {
  const ToolRun run = RunTool({kSampleFeed, Out(), "213", "2", "999999"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
  EXPECT_EQ(run.Stderr, "Korvalen::SaveCityInfo #213\nKorvalen::SaveCityInfo #2\n");
  EXPECT_EQ(test::FileNames(Out()), (QStringList{"city2.txt", "city213.txt"}));

  const QByteArray bytes = ReadBytes(Out() + "/city213.txt");
  // Must stop the test on failure: the conversion below skips two bytes and would get a length of
  // -1 from an empty file.
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  // Halving the byte count gives UTF-16 units, and one is taken off for the byte order mark: 10
  // bytes hold 4 characters. The cast relies on a little-endian host, as the file is stored that
  // way.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), bytes.size() / 2 - 1);
  EXPECT_TRUE(
      text.startsWith("id:213\r\nname:Москва\r\nmain_data1:12.05.2020\r\nmain_data2:12.05\r\nmain_time:11:30\r\n"));
  const QStringList lines = text.split("\r\n");
  // split() returns an empty piece after a final separator, so a non-empty last element would mean
  // an unfinished line.
  EXPECT_EQ(lines.last(), QString());  // the last line ends with CR LF too
  // The pattern wants exactly two digits, so entry numbers below ten must carry a leading zero to
  // be counted.
  EXPECT_EQ(lines.filter(QRegularExpression("^hourly_\\d\\d_level:")).size(), 24);
  EXPECT_EQ(lines.filter(QRegularExpression("^daily_\\d\\d_level_diff:")).size(), 60);
  EXPECT_TRUE(lines.contains("hourly_24_time:11:00"));
  EXPECT_TRUE(lines.contains("daily_60_data1:11.05.2020"));
  EXPECT_FALSE(text.contains(u'\n' + QString(u'\n')));
}

// Pins several rules at once. The id may be negative, "&gt;" stays as written, and "&#10;" becomes
// a line break stored as CR LF. The daily entry is numbered 02 because the skipped element before
// it counts, and it has no date lines because it has no date. The main date, 01:30 at UTC+3, falls
// on the previous day and year in UTC.
TEST_F(OutputFeedToolTest, FileContentMatchesByteForByte) {
  const QString feed = WriteFeed(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<isolation-info>\n"
      "  <index region-id=\"-5\" region-title=\"Тестовый &gt; город\" date=\"2020-01-01T01:30:00+03:00\" "
      "level=\"4.2\">\n"
      "    <hourly-history><hourly date=\"2020-05-12T14:00:00+03:00\" level=\"1.0\"/></hourly-history>\n"
      "    <daily-history><skipped/><daily level=\"3.5\" description=\"Почти&#10;все дома\"/></daily-history>\n"
      "  </index>\n</isolation-info>\n");
  const ToolRun run = RunTool({feed, Out(), "-5"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
  EXPECT_EQ(ReadBytes(Out() + "/city-5.txt"),
            CityFileBytes({"id:-5", "name:Тестовый &gt; город", "main_data1:31.12.2019", "main_data2:31.12",
                           "main_time:22:30", "main_level:4.2", "main_icon:level_4.2.png", "hourly_01_data1:12.05.2020",
                           "hourly_01_data2:12.05", "hourly_01_time:11:00", "hourly_01_level:1.0",
                           "hourly_01_icon:hourly_level_1.0.png", "daily_02_level:3.5",
                           "daily_02_icon:daily_level_3.5.png", "daily_02_descr:Почти", "все дома"}));
}

// MissingFile and Empty both have an empty Feed; only the Missing flag tells an absent file from
// one of zero bytes.
struct FailureCase {
  const char* Name;
  QByteArray Feed;     // written to feed.xml unless Missing
  bool Missing;        // no feed file at all
  const char* Stderr;  // expected to appear on stderr
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }
};

// WithParamInterface adds the parameter to the existing fixture, so these tests share its folder
// and helpers.
class FeedToolFailureTest : public OutputFeedToolTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FeedToolFailureTest, ExitsWithOne) {
  const FailureCase& c = GetParam();
  const QString feed = c.Missing ? Path("absent.xml") : WriteFeed(c.Feed);
  const ToolRun run = RunTool({feed, Out(), "213"});
  EXPECT_EQ(run.ExitCode, 1);
  // A substring is enough here, because messages may carry details such as a path or the parser's
  // own words.
  EXPECT_TRUE(run.Stderr.contains(QString::fromUtf8(c.Stderr))) << run.Stderr.toStdString();
  // Also holds for the feed cut off inside region 213: a region that was begun but not completed
  // leaves no file, not even a temporary one.
  EXPECT_TRUE(test::FileNames(Out()).isEmpty());
}

// The bytes C0 AF can never occur in valid UTF-8. OtherFirstElement does contain isolation-info,
// but second, which is not enough.
INSTANTIATE_TEST_SUITE_P(
    OutputFeeds, FeedToolFailureTest,
    ::testing::Values(
        FailureCase{"MissingFile", {}, true, "cannot read"},
        FailureCase{"InvalidUtf8",
                    "<isolation-info><index region-id=\"213\" region-title=\"\xC0\xAF\"/>"
                    "</isolation-info>",
                    false, "not valid UTF-8"},
        FailureCase{"Empty", {}, false, "is empty"},
        FailureCase{"OtherFirstElement", "<feed/><isolation-info/>", false,
                    "\nKorvalen::ProcessFeed ERROR - The feed does not begin with 'isolation-info'.\n\n"},
        FailureCase{"CutOffInsideTheRegion",
                    "<isolation-info><index region-id=\"213\" region-title=\"Москва\"><daily-history>"
                    "<daily level=\"1\"/><daily lev",
                    false, "\nKorvalen::ProcessFeed ERROR - The feed is cut off or not well-formed XML at line 1: "}),
    [](const auto& info) { return std::string(info.param.Name); });

// Written twice, published once: nothing stays queued, so the run is a success.
TEST_F(OutputFeedToolTest, RegionTwiceInTheFeedExitsWithZero) {
  // The two titles differ so that the file shows which write won: the later one.
  const QString feed = WriteFeed(
      "<isolation-info><index region-id=\"213\" region-title=\"A\"/>"
      "<index region-id=\"213\" region-title=\"B\"/></isolation-info>");
  const ToolRun run = RunTool({feed, Out(), "213"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
  EXPECT_EQ(run.Stderr, "Korvalen::SaveCityInfo #213\nKorvalen::SaveCityInfo #213\n");
  EXPECT_EQ(test::FileNames(Out()), QStringList{"city213.txt"});
  EXPECT_EQ(ReadBytes(Out() + "/city213.txt"), CityFileBytes({"id:213", "name:B"}));
}

// A FIFO under the temporary name once held the tool for good; a link had its target overwritten.
TEST_F(OutputFeedToolTest, FifoAndLinkUnderTheTemporaryNamesAreReplaced) {
  // Opening a FIFO for writing waits for a reader, and none ever comes here; a tool that opened it
  // would run into the time limit of RunTool.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Out() + "/city213.tmp").constData(), 0644), 0);
  // Kept outside "out", so that it stays clear of the listing below.
  const QString target = Path("target.txt");
  ASSERT_TRUE(test::WriteBytes(target, "keep"));
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(Out() + "/city2.tmp").constData()), 0);
  const ToolRun run = RunTool({kSampleFeed, Out(), "213", "2"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
  EXPECT_EQ(test::FileNames(Out()), (QStringList{"city2.txt", "city213.txt"}));
  EXPECT_TRUE(QFileInfo(Out() + "/city213.txt").isFile());
  // A rename moves a link itself and not its target, so a link left under the temporary name would
  // end up as the city file.
  EXPECT_FALSE(QFileInfo(Out() + "/city2.txt").isSymLink());
  EXPECT_EQ(ReadBytes(target), "keep");
}

TEST_F(OutputFeedToolTest, MissingOutputFolderExitsWithOne) {
  const QString folder = Path("nowhere");
  const ToolRun run = RunTool({kSampleFeed, folder, "213"});
  EXPECT_EQ(run.ExitCode, 1);
  // Error 2 is ENOENT. The whole text is compared, so the usual "#213" line must not appear for a
  // file that could not be opened.
  EXPECT_EQ(run.Stderr, "\nKorvalen::SaveCityInfo ERROR - Can't open file '" + folder + "/city213.tmp', ERROR=2.\n\n");
}

TEST_F(OutputFeedToolTest, PendingRenameExitsWithOne) {
  // A file cannot be renamed over a folder, and the inner folder keeps city2.txt from being
  // removed as an empty one. The data for region 2 therefore waits in city2.tmp, while region 213
  // is published all the same.
  ASSERT_TRUE(QDir(Out()).mkpath("city2.txt/held"));
  const ToolRun run = RunTool({kSampleFeed, Out(), "213", "2"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(test::FileNames(Out()), (QStringList{"city2.tmp", "city2.txt", "city213.txt"}));
}

// "FEED" and "OUT" in Args are placeholders, since the temporary folder is not known until the
// test runs.
struct UsageCase {
  const char* Name;
  QStringList Args;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }
};

class FeedToolUsageTest : public OutputFeedToolTest, public ::testing::WithParamInterface<UsageCase> {};

// The Letters row puts a valid id before the bad one and still expects no file, so all ids have to
// be checked before anything is written.
TEST_P(FeedToolUsageTest, ExitsWithTwoAndWritesNothing) {
  QStringList args;
  for (const QString& arg : GetParam().Args) args.append(arg == "FEED" ? kSampleFeed : arg == "OUT" ? Out() : arg);
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Stderr, "usage: korvalen-feed FEED_FILE OUTPUT_FOLDER REGION_ID...\n");
  EXPECT_TRUE(test::FileNames(Out()).isEmpty());
}

// The two size rows are one past either end of a 32-bit int. "--help" after other arguments is
// taken as a bad region id, not as a request for help.
INSTANTIATE_TEST_SUITE_P(OutputArguments, FeedToolUsageTest,
                         ::testing::Values(UsageCase{"None", {}}, UsageCase{"NoRegion", {"FEED", "OUT"}},
                                           UsageCase{"HelpAmongOthers", {"FEED", "OUT", "--help"}},
                                           UsageCase{"Letters", {"FEED", "OUT", "213", "12x"}},
                                           UsageCase{"EmptyId", {"FEED", "OUT", ""}},
                                           UsageCase{"Hex", {"FEED", "OUT", "0x10"}},
                                           UsageCase{"TooLarge", {"FEED", "OUT", "2147483648"}},
                                           UsageCase{"TooSmall", {"FEED", "OUT", "-2147483649"}},
                                           UsageCase{"Blank", {"FEED", "OUT", " 213"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OutputFeedToolTest, HelpAndVersionGoToStdoutWithSuccess) {
  for (const char* help : {"--help", "-h"}) {
    const ToolRun run = RunTool({help});
    EXPECT_EQ(run.ExitCode, 0) << help;
    EXPECT_TRUE(run.Stdout.startsWith("usage: korvalen-feed FEED_FILE OUTPUT_FOLDER REGION_ID...\n")) << help;
    // The help text has to list the exit codes, including the one that the usage tests expect.
    EXPECT_TRUE(run.Stdout.contains("2 usage error")) << run.Stdout.toStdString();
    EXPECT_EQ(run.Stderr, QString()) << help;
  }
  const ToolRun version = RunTool({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  // Adjacent literals are joined at compile time, so KORVALEN_VERSION must be defined as a quoted
  // string.
  EXPECT_EQ(version.Stdout, "korvalen-feed " KORVALEN_VERSION "\n");
  EXPECT_TRUE(test::FileNames(Out()).isEmpty());
}

}  // namespace
}  // namespace korvalen
