/*
 * Offers two ways to read a regular file: whole, into a buffer filled by parallel block reads, or
 * piece by piece through a descriptor kept open. Both take the size once at opening and treat an
 * earlier end of file as a failure. Reads are positional, so threads can share one descriptor
 * without disturbing a common file offset.
 */
#include "FileBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Parallel.h"

namespace nuv::import::detail {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool FileBuffer::Read(const std::string& path, unsigned threads, std::string& error) {
  data_.reset();
  size_ = 0;
  Fd file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(file.fd, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  // An empty file is a success with no buffer, so Data() is null and Size() is 0.
  if (size == 0) return true;
  data_ = std::make_unique<ScratchArray<unsigned char>>(size);
  unsigned char* dst = data_->Data();

  // Pages come from the page cache; copying them from several threads is what makes a large
  // file cheap to read.
  constexpr std::size_t kBlock = std::size_t(8) << 20;
  // Rounds up so the tail gets a block: 20 MiB gives three, the last one 4 MiB long.
  const std::size_t blocks = (size + kBlock - 1) / kBlock;
  std::atomic<int> failure{0};
  std::atomic<bool> shortRead{false};
  ParallelFor(blocks, threads, [&](std::size_t b) {
    std::size_t offset = b * kBlock;
    const std::size_t end = std::min(size, offset + kBlock);
    // pread may return less than asked, so each block loops until full; a failure in one block
    // stops the others at their next turn.
    while (offset < end && failure == 0 && !shortRead) {
      const ssize_t got = ::pread(file.fd, dst + offset, end - offset, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        failure = errno;
      } else if (got == 0) {
        shortRead = true;
      } else {
        offset += static_cast<std::size_t>(got);
      }
    }
  });
  if (failure != 0) {
    error = std::strerror(failure);
    data_.reset();
    return false;
  }
  if (shortRead) {
    error = "the file shrank while it was being read";
    data_.reset();
    return false;
  }
  // Set only after every block is filled, so a failed read leaves the size at 0.
  size_ = size;
  return true;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileReader::Open(const std::string& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  size_ = static_cast<std::size_t>(st.st_size);
  return true;
}

bool FileReader::ReadAt(std::size_t offset, std::size_t n, unsigned char* dst) const {
  // Comparing n with the remainder avoids overflow in offset + n: with size 100 and offset 90, n =
  // 20 exceeds 10 and is refused.
  if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
  while (n > 0) {
    const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return false;
    dst += got;
    offset += static_cast<std::size_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace nuv::import::detail
