/*
 * Checks how CityFiles moves finished temporary files to their final names, and what happens to
 * the ones it cannot move. Each test fills PendingRenames by hand, bypassing SaveCityInfo, then
 * calls PublishPending once or several times like ticks of the program. An entry leaves the queue
 * when its rename succeeds and otherwise waits for the next pass, while RemoveFile empties the
 * queue and deletes the temporary files. A directory placed under the final name makes a rename
 * fail on demand.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "debug_capture.h"
#include "file_helpers.h"
#include "output/city_files.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

using test::ReadBytes;

class OutputPublicationTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Queues city<id> as SaveCityInfo would, with `content` in the temporary file.
  PendingRename Queue(int id, const QByteArray& content) {
    PendingRename entry{Path(QStringLiteral("city%1.tmp").arg(id)), Path(QStringLiteral("city%1.txt").arg(id))};
    // The helper returns a value, and GoogleTest's ASSERT macros work only in functions returning
    // void, hence EXPECT here.
    EXPECT_TRUE(test::WriteBytes(entry.TempPath, content));
    files_.PendingRenames.append(entry);
    return entry;
  }

  // A target rename(2) cannot replace: a directory that is not empty.
  void Block(int id) {
    const QString name = QStringLiteral("city%1.txt").arg(id);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(name + "/held"));
  }
  void Unblock(int id) { ASSERT_TRUE(QDir(Path(QStringLiteral("city%1.txt").arg(id))).removeRecursively()); }

  QTemporaryDir dir_;
  CityFiles files_;
  test::DebugCapture debug_;
};

TEST_F(OutputPublicationTest, RenamesOverOldFileOrCreatesIt) {
  ASSERT_TRUE(test::WriteBytes(Path("city1.txt"), "old"));
  Queue(1, "new one");
  Queue(2, "fresh");
  files_.PublishPending();
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(ReadBytes(Path("city1.txt")), "new one");
  EXPECT_EQ(ReadBytes(Path("city2.txt")), "fresh");
  EXPECT_EQ(test::FileNames(dir_.path()), (QStringList{"city1.txt", "city2.txt"}));
  // A successful rename is silent; only failures produce a line.
  EXPECT_TRUE(debug_.Lines().isEmpty());
}

TEST_F(OutputPublicationTest, BlockedTargetStaysQueuedUntilReleased) {
  Block(5);
  const PendingRename entry = Queue(5, "waiting");
  // Two passes show that a failed entry is neither dropped nor queued a second time, and that its
  // temporary file keeps its content.
  for (int attempt = 0; attempt < 2; ++attempt) {
    files_.PublishPending();
    EXPECT_EQ(files_.PendingRenames, QList<PendingRename>{entry});
    EXPECT_EQ(ReadBytes(entry.TempPath), "waiting");
  }
  Unblock(5);
  files_.PublishPending();
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(ReadBytes(entry.FinalPath), "waiting");
  EXPECT_FALSE(QFile::exists(entry.TempPath));
}

TEST_F(OutputPublicationTest, MiddleOfThreeBlocked) {
  Queue(1, "one");
  const PendingRename second = Queue(2, "two");
  Queue(3, "three");
  Block(2);
  files_.PublishPending();
  // A failure does not end the pass: city3 stands behind the blocked entry and is published all
  // the same.
  EXPECT_EQ(files_.PendingRenames, QList<PendingRename>{second});
  EXPECT_EQ(ReadBytes(Path("city1.txt")), "one");
  EXPECT_EQ(ReadBytes(Path("city3.txt")), "three");
  Unblock(2);
  files_.PublishPending();
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  EXPECT_EQ(ReadBytes(Path("city2.txt")), "two");
}

// The second of two equal entries finds its file already moved and waits for RemoveFile.
TEST_F(OutputPublicationTest, TwoIdenticalEntries) {
  const PendingRename entry = Queue(9, "twice");
  files_.PendingRenames.append(entry);
  files_.PublishPending();
  EXPECT_EQ(files_.PendingRenames, QList<PendingRename>{entry});
  EXPECT_EQ(ReadBytes(entry.FinalPath), "twice");
  // The source is gone for good, so another pass cannot clear the entry and must not lose it
  // either.
  files_.PublishPending();
  EXPECT_EQ(files_.PendingRenames.size(), 1);
}

TEST_F(OutputPublicationTest, RemoveFileDeletesAndForgetsEverything) {
  ASSERT_TRUE(test::WriteBytes(Path("city1.txt"), "published"));
  const PendingRename first = Queue(1, "unpublished");
  const PendingRename second = Queue(2, "also");
  // The queue now has three entries for two files. RemoveFile reports per entry, not per deleted
  // file, so three lines are expected, the last two alike.
  files_.PendingRenames.append(second);  // already gone when its turn comes
  files_.RemoveFile();
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  const auto line = [](const PendingRename& e) {
    return "\nKorvalen::RemoveFile '" + e.TempPath + "' - Was not renamed yet !!!\n\n";
  };
  EXPECT_EQ(debug_.Lines(), (QStringList{line(first), line(second), line(second)}));
  // Only temporary files are deleted; the city1.txt published earlier stays, although its entry
  // was in the queue.
  EXPECT_EQ(test::FileNames(dir_.path()), QStringList{"city1.txt"});
  EXPECT_EQ(ReadBytes(Path("city1.txt")), "published");
  // With an empty queue a second call adds no line.
  files_.RemoveFile();
  EXPECT_EQ(debug_.Lines().size(), 3);
}

// A rename that keeps failing is reported the first time and whenever its reason
// changes, not once a second; the reason stays readable for the status record.
TEST_F(OutputPublicationTest, RenameFailureIsReportedOncePerReason) {
  Block(4);
  const PendingRename entry = Queue(4, "held");
  const auto line = [&](const char* why) {
    return QStringLiteral("\nKorvalen::PublishPending ERROR - Can't rename '%1' to '%2': %3.\n\n")
        .arg(entry.TempPath, entry.FinalPath, QLatin1String(why));
  };
  for (int tick = 0; tick < 3; ++tick) files_.PublishPending();
  EXPECT_EQ(debug_.Lines(), QStringList{line("Is a directory")});
  // The reason is looked up by the final path, and is still there after passes that logged
  // nothing.
  EXPECT_EQ(files_.RenameFailure(entry.FinalPath), QStringLiteral("Is a directory"));

  // The target is still blocked, but the missing source now gives another error, so the same entry
  // earns a second line.
  ASSERT_TRUE(QFile::remove(entry.TempPath));  // now the source is gone instead
  for (int tick = 0; tick < 3; ++tick) files_.PublishPending();
  EXPECT_EQ(debug_.Lines(), (QStringList{line("Is a directory"), line("No such file or directory")}));

  ASSERT_TRUE(test::WriteBytes(entry.TempPath, "released"));
  Unblock(4);
  files_.PublishPending();
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
  // Success must clear the remembered reason. Otherwise the next failure, again "Is a directory",
  // would look unchanged and go unreported; the count of 3 below depends on this.
  EXPECT_EQ(files_.RenameFailure(entry.FinalPath), QString()) << "forgotten once it succeeded";
  ASSERT_TRUE(QFile::remove(entry.FinalPath));
  Block(4);
  Queue(4, "held again");
  files_.PublishPending();
  EXPECT_EQ(debug_.Lines().size(), 3) << "a new failure after a success is reported again";
}

// A program asked to end stops between files: what was not tried keeps waiting.
TEST_F(OutputPublicationTest, StopEndsThePassBetweenFiles) {
  const PendingRename first = Queue(1, "one");
  const PendingRename second = Queue(2, "two");
  const PendingRename third = Queue(3, "three");
  int asked = 0;
  // The callback is false before the first rename and true before the second, so the pass returns
  // city1 alone as renamed. The other two keep their order in the queue.
  const QList<PendingRename> renamed = files_.PublishPending([&] { return ++asked > 1; });
  EXPECT_EQ(renamed, QList<PendingRename>{first});
  EXPECT_EQ(files_.PendingRenames, (QList<PendingRename>{second, third}));
  EXPECT_EQ(ReadBytes(first.FinalPath), "one");
  EXPECT_FALSE(QFile::exists(second.FinalPath));
  // Without a callback nothing stops the pass, and the return value lists the renamed entries in
  // queue order.
  EXPECT_EQ(files_.PublishPending(), (QList<PendingRename>{second, third}));
  EXPECT_TRUE(files_.PendingRenames.isEmpty());
}

}  // namespace
}  // namespace korvalen
