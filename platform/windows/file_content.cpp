/*
 * Reads an open descriptor to its end into one heap buffer, which grows as needed and is freed
 * with the object. The bytes are then lent out without a copy.
 */
#include "platform/file_content.h"

#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace korvalen {
namespace {
constexpr size_t kFirstChunk = size_t{1} << 16;
constexpr unsigned kMostPerRead = 1u << 30;  // _read takes an unsigned int count
}  // namespace

FileContent::~FileContent() { std::free(data_); }

bool FileContent::Grow(size_t capacity) {
  // When realloc fails the old block stays valid, and data_ still owns it.
  void* memory = std::realloc(data_, capacity);
  if (memory == nullptr) return false;
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

bool FileContent::ReadAll(int fd) {
  struct _stat64 status {};
  if (_fstat64(fd, &status) != 0) return false;
  // One byte more than a regular file holds, so that its end is seen without growing.
  size_t wanted = kFirstChunk;
  // For a 100-byte file 101 bytes are wanted: the first read can take all 100, and the next, with
  // one byte of room, returns 0.
  if ((status.st_mode & _S_IFREG) != 0 && status.st_size > 0) wanted = static_cast<size_t>(status.st_size) + 1;
  if (capacity_ - size_ < wanted && !Grow(size_ + wanted)) return false;
  for (;;) {
    if (size_ == capacity_ && !Grow(capacity_ * 2)) return false;
    const size_t room = capacity_ - size_;
    const int got = _read(fd, data_ + size_, room < kMostPerRead ? static_cast<unsigned>(room) : kMostPerRead);
    if (got == 0) return true;
    if (got < 0) return false;
    size_ += static_cast<size_t>(got);
  }
}

QByteArray FileContent::Bytes() const {
  if (size_ == 0) return {};
  // The array only points into data_, so it must not be used after this object is gone or its
  // buffer has grown.
  return QByteArray::fromRawData(data_, static_cast<qsizetype>(size_));
}

}  // namespace korvalen
