#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ScratchArray.h"

namespace nuv::import::detail {

// A whole file read into memory. Read into a buffer rather than mapped, so that a file truncated
// by another process while we parse it cannot fault.
class FileBuffer {
 public:
  // Returns false and sets `error` (with the system's reason) when the file cannot be read.
  bool Read(const std::string& path, unsigned threads, std::string& error);

  const unsigned char* Data() const { return data_ ? data_->Data() : nullptr; }
  std::size_t Size() const { return size_; }

 private:
  std::unique_ptr<ScratchArray<unsigned char>> data_;
  std::size_t size_ = 0;
};

// An open file read piece by piece, by positional reads: a file truncated by another process
// while it is read gives a failed read, never a fault.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Returns false and sets `error` (with the system's reason) when the file cannot be opened.
  bool Open(const std::string& path, std::string& error);
  std::size_t Size() const { return size_; }
  // Reads exactly n bytes at offset into dst; false on an error or a short read. Thread-safe.
  bool ReadAt(std::size_t offset, std::size_t n, unsigned char* dst) const;

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace nuv::import::detail
