#pragma once
// A file's whole content in memory of its own, read in one pass.

#include <QByteArray>
#include <cstddef>

namespace korvalen {

// The memory comes from huge pages where the system allows them: on some machines
// faulting in fresh memory page by page costs as much as parsing what is read into it,
// and mapping the file itself instead would end the program (SIGBUS) if another
// program cut the file short while it is read.
class FileContent {
 public:
  FileContent() = default;
  ~FileContent();
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;

  // Reads everything from the open descriptor `fd`, from its position to its end; a
  // pipe or a file that grows meanwhile is read to its end all the same. False, with
  // errno set, when reading failed; what was read before stays.
  bool ReadAll(int fd);
  // The bytes read, without a copy: good while this object lives and reads nothing more.
  QByteArray Bytes() const;

 private:
  bool Grow(size_t capacity);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace korvalen
