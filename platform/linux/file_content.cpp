/*
 * Reads a descriptor to its end into one private memory mapping, which grows as needed and is
 * unmapped with the object.
 */
#include "platform/file_content.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvalen {
namespace {

constexpr size_t kFirstChunk = size_t{1} << 16;

}  // namespace

FileContent::~FileContent() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

// On failure the old block and its contents stay valid. On success the block may have moved, so
// views taken from Bytes() earlier must not be used.
bool FileContent::Grow(size_t capacity) {
  void* memory = data_ == nullptr
                     ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (memory == MAP_FAILED) return false;
  ::madvise(memory, capacity, MADV_HUGEPAGE);  // only a hint; refused where not supported
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

bool FileContent::ReadAll(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  // One byte more than a regular file holds, so that its end is seen without growing.
  size_t wanted = kFirstChunk;
  // A file of 100000 bytes asks for 100001. Pipes, and files that report size 0, start with 65536.
  if (S_ISREG(status.st_mode) && status.st_size > 0) wanted = static_cast<size_t>(status.st_size) + 1;
  if (capacity_ - size_ < wanted && !Grow(size_ + wanted)) return false;
  for (;;) {
    // A full buffer has to grow first: read() with no room returns 0, which would pass for the end
    // of the file.
    if (size_ == capacity_ && !Grow(capacity_ * 2)) return false;
    const ssize_t got = ::read(fd, data_ + size_, capacity_ - size_);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    size_ += static_cast<size_t>(got);
  }
}

// The result is a view, not a copy, and must not outlive this object.
QByteArray FileContent::Bytes() const {
  if (size_ == 0) return {};
  return QByteArray::fromRawData(data_, static_cast<qsizetype>(size_));
}

}  // namespace korvalen
