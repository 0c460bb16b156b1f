#include "output/process_feed.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "debug_capture.h"
#include "file_helpers.h"
#include "output/city_files.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

QString Region(const QString& id, const QString& title, const QString& extra = {}) {
  return QStringLiteral("<index region-id=\"%1\" region-title=\"%2\"%3/>").arg(id, title, extra);
}

QString Feed(const QString& regions) { return "<isolation-info>" + regions + "</isolation-info>"; }

struct FeedCase {
  const char* Name;
  QString Text;
  QList<int32_t> Cities;
  bool Result;
  QList<int32_t> Written;  // queued ids, in order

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
    const QString stem = dir_.path() + QStringLiteral("/city%1").arg(id);
    expected.append({stem + ".tmp", stem + ".txt"});
    lines.append(QStringLiteral("Korvalen::SaveCityInfo #%1\n").arg(id));
    names.append(QStringLiteral("city%1.tmp").arg(id));
  }
  EXPECT_EQ(files_.PendingRenames, expected);
  EXPECT_EQ(debug_.Lines(), lines);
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
    {"OtherChildrenSkipped", Feed("<region region-id=\"1\" region-title=\"x\"/>" + Region("2", "Два")), {1, 2}, true, {2}},
    {"IdDigitsOnly", Feed(Region(" 007abc", "Семь")), {7}, true, {7}},
    {"IdWithoutDigitsIsZero", Feed(Region("abc", "Ноль")), {0}, true, {0}},
    {"NegativeId", Feed(Region("-5", "Минус")), {-5}, true, {-5}},
    {"DuplicateWrittenTwice", Feed(Region("1", "A") + Region("1", "B")), {1}, true, {1, 1}},
    {"SecondIsolationInfoNotRead", Feed(Region("1", "A")) + Feed(Region("2", "B")), {1, 2}, true, {1}},
    {"OtherFirstElement", "<other/>" + Feed(kTwo), {1, 2}, false, {}},
    {"NoElement", "just text", {1}, false, {}},
    {"ParseFails", "<isolation-info>" + Region("1", "A") + "</wrong></isolation-info>", {1}, false, {}},
    // The pull reader hands nodes over in chunks; what lies just before the break is lost with it.
    {"BrokenOffKeepsEarlierRegions", "<isolation-info>" + kTwo + QString(4000, u' ') + "<index region-id=\"3\" regi",
     {1, 2, 3}, true, {1, 2}},
    {"XmlDeclarationReadPast", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Feed(kTwo), {2}, true, {2}},
};

INSTANTIATE_TEST_SUITE_P(OutputFeeds, ProcessFeedTest, ::testing::ValuesIn(kFeedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class OutputProcessFeedFilesTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
  CityFiles files_;
  test::DebugCapture debug_;
};

TEST_F(OutputProcessFeedFilesTest, DuplicateRegionLeavesTheLastContent) {
  const QString text = Feed(Region("1", "Первый") + Region("1", "Второй", " level=\"2\""));
  ASSERT_TRUE(ProcessFeed(text, {1}, dir_.path(), files_));
  EXPECT_EQ(test::ReadBytes(Path("city1.tmp")),
            test::CityFileBytes({"id:1", "name:Второй", "main_level:2", "main_icon:level_2.png"}));
}

TEST_F(OutputProcessFeedFilesTest, TitleWithGreaterThanAndLineBreak) {
  const QString text = Feed(Region("4", "a&gt;b", " description=\"x&#10;y\""));
  ASSERT_TRUE(ProcessFeed(text, {4}, dir_.path(), files_));
  EXPECT_EQ(test::ReadBytes(Path("city4.tmp")), test::CityFileBytes({"id:4", "name:a&gt;b", "main_descr:x", "y"}));
}

// One city that cannot be written fails the feed, but the others are still written.
TEST_F(OutputProcessFeedFilesTest, FailedCityDoesNotStopTheOthers) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("city2.tmp"));
  const QString text = Feed(Region("1", "A") + Region("2", "B") + Region("3", "C"));
  EXPECT_FALSE(ProcessFeed(text, {1, 2, 3}, dir_.path(), files_));
  EXPECT_EQ(files_.PendingRenames.size(), 2);
  EXPECT_EQ(files_.PendingRenames.value(0).TempPath, Path("city1.tmp"));
  EXPECT_EQ(files_.PendingRenames.value(1).TempPath, Path("city3.tmp"));
  EXPECT_EQ(debug_.Lines(), (QStringList{"Korvalen::SaveCityInfo #1\n",
                                         "\nKorvalen::SaveCityInfo ERROR - Can't open file '" + Path("city2.tmp") +
                                             "', ERROR=21.\n\n",
                                         "Korvalen::SaveCityInfo #3\n"}));
}

}  // namespace
}  // namespace korvalen
