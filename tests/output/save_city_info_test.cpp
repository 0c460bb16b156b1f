#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const char* Time;

  friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.Zone; }
};

class ExampleFileTest : public OutputSaveCityInfoTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ExampleFileTest, WritesQueuesAndReports) {
  test::TzGuard zone(GetParam().Zone);
  const mode_t oldMask = ::umask(022);
  const bool saved = files_.SaveCityInfo(test::AddExampleRegion(doc_), 7, QStringLiteral("Sampletown"), Folder());
  ::umask(oldMask);

  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadBytes(Path("city7.tmp")), CityFileBytes(test::ExampleLines(GetParam().Time)));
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
  XmlNode* index = doc_.AddChild("index");
  ASSERT_TRUE(files_.SaveCityInfo(index, c.Id, QStringLiteral("Город"), Folder()));
  const QString stem = Folder() + "/" + c.Stem;
  EXPECT_EQ(files_.PendingRenames, (QList<PendingRename>{{stem + ".tmp", stem + ".txt"}}));
  EXPECT_EQ(ReadBytes(stem + ".tmp"), CityFileBytes({"id:" + QString::number(c.Id), "name:Город"}));
}

INSTANTIATE_TEST_SUITE_P(OutputIds, FileNameTest,
                         ::testing::Values(NameCase{"Positive", 213, "city213"}, NameCase{"Negative", -5, "city-5"},
                                           NameCase{"Zero", 0, "city0"},
                                           NameCase{"Lowest", INT32_MIN, "city-2147483648"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OutputSaveCityInfoTest, RewriteTruncatesAndQueuesAgain) {
  ASSERT_TRUE(test::WriteBytes(Path("city7.tmp"), QByteArray(10000, 'x')));
  XmlNode* index = doc_.AddChild("index");
  ASSERT_TRUE(files_.SaveCityInfo(index, 7, "A", Folder()));
  ASSERT_TRUE(files_.SaveCityInfo(index, 7, "B", Folder()));
  EXPECT_EQ(ReadBytes(Path("city7.tmp")), CityFileBytes({"id:7", "name:B"}));
  ASSERT_EQ(files_.PendingRenames.size(), 2);
  EXPECT_EQ(files_.PendingRenames[0], files_.PendingRenames[1]);
}

TEST_F(OutputSaveCityInfoTest, WithoutIndexNodeWritesTheHeadOnly) {
  ASSERT_TRUE(files_.SaveCityInfo(nullptr, 8, QStringLiteral("%1 Тверь"), Folder()));
  EXPECT_EQ(ReadBytes(Path("city8.tmp")), CityFileBytes({"id:8", "name:%1 Тверь"}));
}

TEST_F(OutputSaveCityInfoTest, MissingFolderReportsErrorTwo) {
  const QString folder = Path("absent");
  EXPECT_FALSE(files_.SaveCityInfo(doc_.AddChild("index"), 12, "X", folder));
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(debug_.Lines(),
            QStringList{"\nKorvalen::SaveCityInfo ERROR - Can't open file '" + folder + "/city12.tmp', ERROR=2.\n\n"});
}

// A folder name holding "%1" must reach the line as it stands.
TEST_F(OutputSaveCityInfoTest, ErrorLineKeepsPercentSignsOfThePath) {
  const QString folder = Path("%1%2");
  EXPECT_FALSE(files_.SaveCityInfo(doc_.AddChild("index"), 3, "X", folder));
  EXPECT_EQ(debug_.All(), "\nKorvalen::SaveCityInfo ERROR - Can't open file '" + folder + "/city3.tmp', ERROR=2.\n\n");
}

// A full disk must not leave a half-written file to be published over a good one.
TEST_F(OutputSaveCityInfoTest, WriteFailureDeletesAndQueuesNothing) {
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const QByteArray good = CityFileBytes({"id:3", "name:good"});
  ASSERT_TRUE(test::WriteBytes(Path("city3.txt"), good));
  ASSERT_EQ(::symlink("/dev/full", QFile::encodeName(Path("city3.tmp")).constData()), 0);

  XmlNode* index = test::AddExampleRegion(doc_);
  EXPECT_FALSE(files_.SaveCityInfo(index, 3, "bad", Folder()));
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(debug_.Lines(), QStringList{"\nKorvalen::SaveCityInfo ERROR - Can't open file '" + Path("city3.tmp") +
                                        "', ERROR=28.\n\n"});
  EXPECT_EQ(test::FileNames(Folder()), QStringList{"city3.txt"});
  EXPECT_EQ(ReadBytes(Path("city3.txt")), good);
  files_.PublishPending();
  EXPECT_EQ(ReadBytes(Path("city3.txt")), good);
}

TEST_F(OutputSaveCityInfoTest, TemporaryNameTakenByFolderFails) {
  ASSERT_TRUE(QDir(Folder()).mkdir("city4.tmp"));
  EXPECT_FALSE(files_.SaveCityInfo(doc_.AddChild("index"), 4, "X", Folder()));
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(debug_.All(),
            "\nKorvalen::SaveCityInfo ERROR - Can't open file '" + Path("city4.tmp") + "', ERROR=21.\n\n");
  EXPECT_TRUE(QFileInfo(Path("city4.tmp")).isDir());
}

}  // namespace
}  // namespace korvalen
