/*
 * Checks that FileContent reads a descriptor to its end, whatever kind it is, and reports a failed
 * read through its result and errno. The same sizes run against a regular file and a pipe, with
 * Pattern supplying bytes in which a lost or repeated piece shows. The tests open and close the
 * descriptors themselves; ReadAll is only handed them.
 */
#include "platform/file_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <thread>

namespace korvalen {
namespace {

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // The letters repeat every 26 bytes, so the i / 4096 term shifts them by one per block to expose
  // a lost or doubled block. Index 0 gives 'a', 1 gives 'h', and 4096 gives 'v' where it would
  // otherwise be 'u'.
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return bytes;
}

struct SizeCase {
  const char* Name;
  qsizetype Size;
};

class FileContentTest : public ::testing::TestWithParam<SizeCase> {};

// Sizes around the first chunk and the growth steps, where an off-by-one loses or repeats bytes.
TEST_P(FileContentTest, ReadsARegularFileWhole) {
  QTemporaryDir dir;
  const QByteArray path = (dir.path() + "/feed.xml").toLocal8Bit();
  const QByteArray expected = Pattern(GetParam().Size);
  const int out = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  ASSERT_EQ(::write(out, expected.constData(), expected.size()), expected.size());
  ::close(out);

  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileContent content;
  EXPECT_TRUE(content.ReadAll(fd));
  ::close(fd);
  EXPECT_EQ(content.Bytes(), expected);
}

TEST_P(FileContentTest, ReadsAPipeToItsEnd) {
  ::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const QByteArray expected = Pattern(GetParam().Size);
  // The writer needs its own thread: once the pipe is full, write blocks until someone reads.
  std::thread writer([&] {
    qsizetype sent = 0;
    while (sent < expected.size()) {
      const ssize_t n = ::write(ends[1], expected.constData() + sent, expected.size() - sent);
      if (n <= 0) break;
      sent += n;
    }
    ::close(ends[1]);
  });
  FileContent content;
  EXPECT_TRUE(content.ReadAll(ends[0]));
  // A reader that stops early must not leave the writer blocked: it then sees EPIPE.
  ::close(ends[0]);
  writer.join();
  EXPECT_EQ(content.Bytes(), expected);
}

// In bytes: 0, 1, 65536, 65537 and 3158073.
INSTANTIATE_TEST_SUITE_P(Sizes, FileContentTest,
                         ::testing::Values(SizeCase{"Empty", 0}, SizeCase{"OneByte", 1},
                                           SizeCase{"FirstChunk", 1 << 16}, SizeCase{"FirstChunkAndOne", (1 << 16) + 1},
                                           SizeCase{"SeveralMegabytes", (3 << 20) + 12345}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileContentErrorTest, AFailedReadIsReportedWithItsReason) {
  FileContent content;
  // Cleared first so that the value checked below must come from this call.
  errno = 0;
  EXPECT_FALSE(content.ReadAll(-1));
  EXPECT_EQ(errno, EBADF);

  QTemporaryDir dir;
  // Opening a folder for reading succeeds; it is the read that fails.
  const int folder = ::open(dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  errno = 0;
  EXPECT_FALSE(content.ReadAll(folder));
  EXPECT_EQ(errno, EISDIR);
  ::close(folder);
  EXPECT_TRUE(content.Bytes().isEmpty());
}

}  // namespace
}  // namespace korvalen
