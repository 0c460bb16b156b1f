// ProcessFeed keeps only the configured regions in its tree: their files must be
// byte for byte what the whole tree gives, whichever regions are configured.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "file_helpers.h"
#include "output/city_file_text.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/utc_offset.h"
#include "qt_printers.h"
#include "xml/feed_rules.h"
#include "xml/utf8_text.h"
#include "xml/xml_tree.h"

namespace korvalen {
namespace {

// A sample that cannot be opened comes back as an empty array; the ASSERT on the converted text
// then fails the test, so a missing feed cannot pass as one without regions.
QByteArray SampleBytes() {
  QFile file(QStringLiteral(KORVALEN_SAMPLE_FEED));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProcessFeedLean : public ::testing::TestWithParam<QList<int32_t>> {};

TEST_P(ProcessFeedLean, WritesWhatTheWholeTreeGives) {
  const std::optional<Utf8Text> text = Utf8Text::FromBytes(SampleBytes());
  ASSERT_TRUE(text.has_value() && !text->isEmpty());
  const QList<int32_t>& cities = GetParam();
  QTemporaryDir dir;
  CityFiles files;
  ASSERT_TRUE(ProcessFeed(*text, cities, dir.path(), files));

  // The reference side parses the same text in full and picks the regions by hand, with the same
  // two conditions: the node reads as a region and its id is configured.
  XmlDocument whole;
  ASSERT_TRUE(whole.Parse(text->ToString()));
  const XmlNode* info = GetIsolationInfo(whole);
  ASSERT_NE(info, nullptr);
  int expected = 0;
  for (const auto& node : info->Children) {
    Region region;
    if (!ReadRegion(*node, region) || !cities.contains(region.Id)) continue;
    ++expected;
    const QByteArray bytes = EncodeCityFile(CityFileText(*node, region.Id, region.Title, CurrentUtcOffsetSeconds()));
    EXPECT_EQ(test::ReadBytes(dir.filePath(QStringLiteral("city%1.tmp").arg(region.Id))), bytes) << region.Id;
  }
  // The queue keeps one entry per city while this count rises per node, so a configured region may
  // occur just once in the sample.
  EXPECT_EQ(files.PendingRenames.size(), expected);
  // Ids that the sample lacks would leave the loop comparing nothing; this makes such a parameter
  // fail.
  EXPECT_GT(expected, 0);
}

INSTANTIATE_TEST_SUITE_P(Cities, ProcessFeedLean,
                         ::testing::Values(QList<int32_t>{213, 2, 54}, QList<int32_t>{213}, QList<int32_t>{959, 1, 240},
                                           QList<int32_t>{54, 213}));

}  // namespace
}  // namespace korvalen
