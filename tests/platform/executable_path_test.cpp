#include "platform/executable_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "qt_printers.h"

namespace korvalen {
namespace {

// The path is stored (the autostart entry) and used by other processes later, so it
// must name this program's file by its own full path, not through this process.
TEST(ExecutablePathTest, IsTheFullPathOfThisProgramsFile) {
  const QString path = ExecutablePath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
  EXPECT_FALSE(path.startsWith(QStringLiteral("/proc/"))) << path.toStdString();
  EXPECT_EQ(path, QFileInfo(path).canonicalFilePath());  // no link left to follow

  struct stat mine {
  }, named{};
  ASSERT_EQ(::stat("/proc/self/exe", &mine), 0);
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &named), 0);
  EXPECT_EQ(named.st_dev, mine.st_dev);
  EXPECT_EQ(named.st_ino, mine.st_ino);
}

}  // namespace
}  // namespace korvalen
