/*
 * Feeds small hand-built and long generated texts to ProcessFeed and checks four results together:
 * the return value, the queue of pending renames, the debug lines and the files in a temporary
 * folder. A false return does not mean that nothing was written: regions read before a break can
 * still be saved and queued, and the tests tell these cases apart. A saved city stands as a .tmp
 * file until PublishPending moves it to .txt, which the tests of a cut-off feed call themselves.
 * The debug capture is a fixture member, so it also collects the lines of any preparatory run in
 * the same test.
 */
#include "output/process_feed.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "debug_capture.h"
#include "file_helpers.h"
#include "output/city_files.h"
#include "platform/file_ops.h"
#include "platform/whole_file_writer.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

// The three values go in with a single arg call, so a percent marker inside a title is not
// replaced in its turn. Nothing is escaped: a title must already be valid attribute text, and
// extra must start with its own space.
QString Region(const QString& id, const QString& title, const QString& extra = {}) {
  return QStringLiteral("<index region-id=\"%1\" region-title=\"%2\"%3/>").arg(id, title, extra);
}

QString Feed(const QString& regions) { return "<isolation-info>" + regions + "</isolation-info>"; }

struct FeedCase {
  const char* Name;
  QString Text;
  QList<int32_t> Cities;
  bool Result;
  // The list follows the feed, not Cities, and a repeated id stands for a repeated write: {1, 1}
  // expects two debug lines but one rename and one file.
  QList<int32_t> Written;  // ids written, in order; each queued once
  QString Why = {};        // what the line about an unused feed says, if there is one

  // GoogleTest finds this through the argument's type and prints the short name in place of the
  // whole feed text.
  friend void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.Name; }
};

class ProcessFeedTest : public ::testing::TestWithParam<FeedCase> {
 protected:
  QTemporaryDir dir_;
  CityFiles files_;
  test::DebugCapture debug_;
};

TEST_P(ProcessFeedTest, WritesTheConfiguredRegions) {
  const FeedCase& c = GetParam();
  EXPECT_EQ(ProcessFeed(c.Text, c.Cities, dir_.path(), files_), c.Result);
  QList<PendingRename> expected;
  QStringList lines;
  QStringList names;
  for (int32_t id : c.Written) {
    const QString stem = JoinPath(dir_.path(), QStringLiteral("city%1").arg(id));
    // Without this check a region written twice would be expected twice in the queue, though its
    // second write reuses the entry of the first.
    if (!expected.contains(PendingRename{stem + ".tmp", stem + ".txt"}))
      expected.append({stem + ".tmp", stem + ".txt"});
    lines.append(QStringLiteral("Korvalen::SaveCityInfo #%1\n").arg(id));
    names.append(QStringLiteral("city%1.tmp").arg(id));
  }
  EXPECT_EQ(files_.PendingRenames, expected);
  QStringList actual = debug_.Lines();
  // The line about the feed is expected ahead of the SaveCityInfo lines, even when regions before
  // the break were written. It is taken off here so that the rest can be compared with the written
  // ids one to one. With an empty Why it stays in the list, and an unexpected complaint fails the
  // comparison below.
  if (!c.Why.isEmpty()) {
    ASSERT_FALSE(actual.isEmpty());
    const QString why = actual.takeFirst();
    EXPECT_TRUE(why.startsWith("\nKorvalen::ProcessFeed ERROR - The feed ") && why.endsWith(".\n\n") &&
                why.contains(c.Why))
        << why.toStdString();
  }
  EXPECT_EQ(actual, lines);
  // Names were gathered once per write and in feed order, so repeats are dropped and the rest
  // sorted before the comparison with the folder's listing.
  names.removeDuplicates();
  names.sort();
  EXPECT_EQ(test::FileNames(dir_.path()), names);
}

const QString kTwo = Region("1", "Один") + Region("2", "Два");

const FeedCase kFeedCases[] = {
    {"AllConfigured", Feed(kTwo), {1, 2}, true, {1, 2}},
    {"FeedOrderNotCitiesOrder", Feed(kTwo), {2, 1}, true, {1, 2}},
    {"OnlyConfigured", Feed(kTwo + Region("3", "Три")), {3, 1}, true, {1, 3}},
    {"EmptyCities", Feed(kTwo), {}, true, {}},
    {"NoneConfiguredPresent", Feed(kTwo), {5}, true, {}},
    {"NoIndexAtAll", Feed(""), {1}, true, {}},
    {"MissingTitleSkipped", Feed("<index region-id=\"1\"/>" + Region("2", "Два")), {1, 2}, true, {2}},
    {"MissingIdSkipped", Feed("<index region-title=\"Один\"/>"), {0}, true, {}},
    {"OtherChildrenSkipped",
     Feed("<region region-id=\"1\" region-title=\"x\"/>" + Region("2", "Два")),
     {1, 2},
     true,
     {2}},
    {"IdDigitsOnly", Feed(Region(" 007abc", "Семь")), {7}, true, {7}},
    {"IdWithoutDigitsIsZero", Feed(Region("abc", "Ноль")), {0}, true, {0}},
    {"NegativeId", Feed(Region("-5", "Минус")), {-5}, true, {-5}},
    {"DuplicateWrittenTwice", Feed(Region("1", "A") + Region("1", "B")), {1}, true, {1, 1}},
    {"SecondIsolationInfoNotRead", Feed(Region("1", "A")) + Feed(Region("2", "B")), {1, 2}, true, {1}},
    {"OtherFirstElement", "<other/>" + Feed(kTwo), {1, 2}, false, {}, "does not begin with 'isolation-info'"},
    {"RegionsInAnotherFirstElement",
     "<other>" + kTwo + "</other>",
     {1, 2},
     false,
     {},
     "does not begin with 'isolation-info'"},
    {"NoElement", "just text", {1}, false, {}, "does not begin with 'isolation-info'"},
    {"ParseFails",
     "<isolation-info>" + Region("1", "A") + "</wrong></isolation-info>",
     {1},
     false,
     {},
     "is cut off or not well-formed XML at line 1: "},
    {"BrokenOffKeepsEarlierRegions",
     "<isolation-info>" + kTwo + "<index region-id=\"3\" regi",
     {1, 2, 3},
     false,
     {1, 2},
     "is cut off or not well-formed XML at line 1: "},
    {"XmlDeclarationReadPast", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Feed(kTwo), {2}, true, {2}},
    {"XmlDeclarationNotFirst", "<a/>\n<?xml version=\"1.0\"?>" + Feed(kTwo), {2}, false, {}, "at line 2: "},
    {"CrowdedElement",
     Feed(Region("1", "A") + QString(4000, u' ') + "\n<index" + QString(" a=''").repeated(65) + "/>"),
     {1},
     false,
     {1},
     "has an element with more than 64 attributes at line 2"},
};

// The names become part of the test names, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(OutputFeeds, ProcessFeedTest, ::testing::ValuesIn(kFeedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Three regions of 100 daily entries, as a feed that a dropped connection cuts off.
QString LongRegion(int id) {
  // One arg call replaces every %1, so the id lands in the region-id, the title and the level:
  // region 2 gets the level 2.2. Different values per region keep a mix-up of two regions visible
  // in the files.
  QString region = QStringLiteral(
                       "  <index region-id=\"%1\" region-title=\"Регион %1\" level=\"2.%1\">\n"
                       "    <hourly-history>\n")
                       .arg(id);
  for (int h = 10; h < 13; ++h)
    region += QStringLiteral("      <hourly date=\"2020-05-12T%1:00:00+03:00\" level=\"1.%2\"/>\n").arg(h).arg(id);
  region += "    </hourly-history>\n    <daily-history>\n";
  // The remainder keeps the day between 01 and 28, valid in February: entry 1 is dated the 2nd,
  // entry 28 the 1st and entry 100 the 17th. Dates therefore repeat, while the last part of the
  // level, d itself, tells the entries apart.
  for (int d = 1; d <= 100; ++d)
    region += QStringLiteral("      <daily date=\"2020-02-%1T00:00:00+03:00\" level=\"%2.%3\" level-diff=\"0.1\"/>\n")
                  .arg(d % 28 + 1, 2, 10, QChar(u'0'))
                  .arg(id)
                  .arg(d);
  return region + "    </daily-history>\n  </index>\n";
}

const QString kLongFeed = "<isolation-info>\n" + LongRegion(1) + LongRegion(2) + LongRegion(3) + "</isolation-info>\n";

// Where in kLongFeed the text breaks off (-1: the whole feed and then a cut-off element).
qsizetype DailyOfRegion(int id, int n) {
  // The search starts at the region's id attribute and steps through n daily entries. The space in
  // the search text keeps the daily-history tags from matching, and starting one past the last hit
  // makes each step move on. n must stay within the region's 100 entries, or the position falls
  // into the next region.
  qsizetype at = kLongFeed.indexOf(QStringLiteral("region-id=\"%1\"").arg(id));
  for (int i = 0; i < n; ++i) at = kLongFeed.indexOf("<daily ", at + 1);
  return at;
}

struct CutCase {
  const char* Name;
  qsizetype Cut;
  QList<int32_t> Published;  // regions whose new file goes on air; the others keep their old one
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.Name; }
};

class CutOffFeedTest : public ::testing::TestWithParam<CutCase> {
 protected:
  QTemporaryDir dir_;
  CityFiles files_;
  test::DebugCapture debug_;
};

TEST_P(CutOffFeedTest, PublishesOnlyRegionsClosedBeforeTheBreak) {
  const CutCase& c = GetParam();
  QTemporaryDir wholeDir;
  CityFiles whole;
  // This run over the unbroken feed supplies the reference bytes. It is not published, so its
  // files are read later under their .tmp names.
  ASSERT_TRUE(ProcessFeed(kLongFeed, {1, 2, 3}, wholeDir.path(), whole));
  // These bytes match no region of the feed, so a file that was wrongly replaced shows up at once.
  const QByteArray old = test::CityFileBytes({"id:0", "name:old"});
  for (int id = 1; id <= 3; ++id)
    ASSERT_TRUE(test::WriteBytes(dir_.filePath(QStringLiteral("city%1.txt").arg(id)), old));
  // The reference run has logged its own SaveCityInfo lines into the same capture; they must go
  // before the run under test.
  debug_.Clear();

  // For -1 the isolation-info element is complete and the break comes after it, in a new element.
  // The feed still counts as failed, yet all three regions are published.
  const QString text = c.Cut < 0 ? kLongFeed + "<trailer k=\"" : kLongFeed.left(c.Cut);
  EXPECT_FALSE(ProcessFeed(text, {1, 2, 3}, dir_.path(), files_));
  files_.PublishPending();

  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  QStringList lines = debug_.Lines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(
      lines.takeFirst().startsWith("\nKorvalen::ProcessFeed ERROR - The feed is cut off or not well-formed XML"));
  QStringList written;
  for (int32_t id : c.Published) written.append(QStringLiteral("Korvalen::SaveCityInfo #%1\n").arg(id));
  EXPECT_EQ(lines, written);
  for (int id = 1; id <= 3; ++id) {
    const QString name = QStringLiteral("city%1.txt").arg(id);
    const QByteArray expected =
        c.Published.contains(id) ? test::ReadBytes(wholeDir.filePath(QStringLiteral("city%1.tmp").arg(id))) : old;
    EXPECT_EQ(test::ReadBytes(dir_.filePath(name)), expected) << name.toStdString();
  }
  // No .tmp file may remain: a region caught by the break must leave neither a half-made file nor
  // a queued one.
  EXPECT_EQ(test::FileNames(dir_.path()), (QStringList{"city1.txt", "city2.txt", "city3.txt"}));
}

// Offsets count UTF-16 units. Three past the start of "Регион 2" cuts the title after "Рег"; 20
// past the start of region 2's 70th daily entry cuts its date after "2020-02". In both, region 1
// is closed and region 2 is not.
INSTANTIATE_TEST_SUITE_P(OutputFeeds, CutOffFeedTest,
                         ::testing::Values(CutCase{"BeforeTheFirstRegion", kLongFeed.indexOf("<index"), {}},
                                           CutCase{"InsideARegionsAttributes", kLongFeed.indexOf("Регион 2") + 3, {1}},
                                           CutCase{"InsideItsHistories", DailyOfRegion(2, 70) + 20, {1}},
                                           CutCase{
                                               "BetweenRegions", kLongFeed.indexOf("  <index region-id=\"3\""), {1, 2}},
                                           CutCase{"AfterIsolationInfoEnded", -1, {1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.Name); });

class OutputProcessFeedFilesTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return JoinPath(dir_.path(), name); }
  QTemporaryDir dir_;
  CityFiles files_;
  test::DebugCapture debug_;
};

TEST_F(OutputProcessFeedFilesTest, DuplicateRegionLeavesTheLastContent) {
  // Both regions write the same city1.tmp. Only the second has a level, so the level lines prove
  // that its content replaced the first one's.
  const QString text = Feed(Region("1", "Первый") + Region("1", "Второй", " level=\"2\""));
  ASSERT_TRUE(ProcessFeed(text, {1}, dir_.path(), files_));
  EXPECT_EQ(test::ReadBytes(Path("city1.tmp")),
            test::CityFileBytes({"id:1", "name:Второй", "main_level:2", "main_icon:level_2.png"}));
}

TEST_F(OutputProcessFeedFilesTest, TitleWithGreaterThanAndLineBreak) {
  // The title's &gt; stands as &gt; in the file too, while the character reference &#10; becomes a
  // real line break, so one description fills two lines.
  const QString text = Feed(Region("4", "a&gt;b", " description=\"x&#10;y\""));
  ASSERT_TRUE(ProcessFeed(text, {4}, dir_.path(), files_));
  EXPECT_EQ(test::ReadBytes(Path("city4.tmp")), test::CityFileBytes({"id:4", "name:a&gt;b", "main_descr:x", "y"}));
}

// One city that cannot be written fails the feed, but the others are still written.
TEST_F(OutputProcessFeedFilesTest, FailedCityDoesNotStopTheOthers) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("city2.tmp"));
  // The system's own code for a folder that stands under the name (EISDIR, or Windows' access denied).
  const int folderThere = WriteWholeFile(Path("city2.tmp"), "x");
  // Zero would mean that the write went through and the folder blocks nothing, which would make
  // the rest of the test pointless.
  ASSERT_NE(folderThere, 0);
  const QString text = Feed(Region("1", "A") + Region("2", "B") + Region("3", "C"));
  EXPECT_FALSE(ProcessFeed(text, {1, 2, 3}, dir_.path(), files_));
  EXPECT_EQ(files_.PendingRenames.size(), 2);
  // value() gives an empty entry when the index is out of range, so a short queue fails the
  // comparison instead of ending the program.
  EXPECT_EQ(files_.PendingRenames.value(0).TempPath, Path("city1.tmp"));
  EXPECT_EQ(files_.PendingRenames.value(1).TempPath, Path("city3.tmp"));
  EXPECT_EQ(debug_.Lines(), (QStringList{"Korvalen::SaveCityInfo #1\n",
                                         "\nKorvalen::SaveCityInfo ERROR - Can't open file '" + Path("city2.tmp") +
                                             "', ERROR=" + QString::number(folderThere) + ".\n\n",
                                         "Korvalen::SaveCityInfo #3\n"}));
}

// A quit request between files: what was written stays queued, nothing after it is
// written, and the feed is not read on to its end (a broken rest says nothing).
TEST_F(OutputProcessFeedFilesTest, StopEndsThePassBetweenFiles) {
  const QString text = Feed(Region("1", "A") + Region("2", "B") + Region("3", "C")) + "<broken";
  int asked = 0;
  // The callback answers false to its first call and true to its second. So it is asked before
  // each file: city1 is written, the question before city2 ends the pass, and the count stays at
  // 2.
  EXPECT_FALSE(ProcessFeed(text, {1, 2, 3}, dir_.path(), files_, [&] { return ++asked > 1; }));
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(files_.PendingRenames.size(), 1);
  EXPECT_EQ(files_.PendingRenames.value(0).TempPath, Path("city1.tmp"));
  EXPECT_FALSE(QFileInfo::exists(Path("city2.tmp")));
  EXPECT_EQ(debug_.Lines(), QStringList{"Korvalen::SaveCityInfo #1\n"});
}

}  // namespace
}  // namespace korvalen
