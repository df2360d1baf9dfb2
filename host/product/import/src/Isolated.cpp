#include "Isolated.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tbb/parallel_for.h>
#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Progress.h"
#include "ShapeMesh.h"
#include "Transfer.h"
#include "nuv/import/OcctShape.h"

extern char** environ;

namespace nuv::import::detail {

namespace {

constexpr const char* kWorkerName = "nuv-import-worker";

LoadResult Fail(LoadStatus status, std::string message) {
  LoadResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

// Next to the library that holds this code (lib/ → ../bin/), next to the running program, or
// where $NUV_IMPORT_WORKER says.
std::string WorkerPath() {
  if (const char* env = std::getenv("NUV_IMPORT_WORKER"); env && *env) return env;
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadInReaderProcess), &info) && info.dli_fname) {
    const fs::path lib = fs::path(info.dli_fname).parent_path();
    candidates.push_back(lib / ".." / "bin" / kWorkerName);
    candidates.push_back(lib / kWorkerName);
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(exe.parent_path() / kWorkerName);
  for (const auto& c : candidates)
    if (::access(c.c_str(), X_OK) == 0) return c.lexically_normal().string();
  return {};
}

std::size_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? std::size_t(pages) * std::size_t(page) : std::size_t(8) << 30;
}

std::size_t ResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  std::size_t total = 0, resident = 0;
  in >> total >> resident;
  return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string Megabytes(std::size_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

std::string BudgetMessage(const std::string& path, std::size_t memoryLimit) {
  return "cannot read '" + path + "': reading needed more than " + Megabytes(memoryLimit) +
         " of memory (the setting \"ImportMemoryLimit\")";
}

// This process's private writable memory (heap, anonymous mappings, thread stacks), in bytes.
std::size_t DataBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 7, "VmData:") == 0) return std::size_t(std::atoll(line.c_str() + 7)) << 10;
  return 0;
}

// What the stacks of a reader's threads take.
std::size_t ThreadStacks(const LoadOptions& options) {
  rlimit stack{};
  const std::size_t each = ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                               ? std::size_t(stack.rlim_cur)
                               : std::size_t(8) << 20;
  const unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  return (std::size_t(threads) + 2) * each;
}

double DefaultTimeLimit(std::size_t fileBytes) {
  return 60.0 + 30.0 * double(fileBytes) / double(1u << 20);
}

std::size_t DefaultMemoryLimit() {
  return PhysicalMemory() / 4 * 3;
}

// Starts the reader program with the memory file as descriptor 3 and the progress pipe as 4;
// its standard output, where some readers print, goes nowhere.
pid_t SpawnWorker(const std::string& worker, const std::string& path, const LoadOptions& options,
                  std::size_t memoryLimit, int out, int progressFd, std::string& why) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 3);
  posix_spawn_file_actions_adddup2(&actions, progressFd, 4);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {kWorkerName,
                                   path,
                                   Num(options.linearDeflection),
                                   Num(options.relativeDeflection),
                                   Num(options.angularDeflection),
                                   std::to_string(options.threads),
                                   std::to_string(memoryLimit)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, worker.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why = "the reader program " + worker + " did not start (" + std::strerror(spawned) + ")";
    return -1;
  }
  return pid;
}

// The task scheduler sets up a thread's share of it the first time the thread runs parallel
// work, which reads this process's memory map. A load in this process does so in the mesher; a
// load apart would leave it to the first parallel work after the load (a cut), so the loading
// thread does it while the reader works.
void JoinTaskScheduler() {
  static thread_local bool joined = false;
  if (joined) return;
  joined = true;
  tbb::parallel_for(0, 1, [](int) {});
}

// Readers killed once they had handed their result back: they free their memory while this
// process goes on, and are waited for at the next load. At exit those still freeing it are not
// waited for (tens of milliseconds for a large file): they are dying, and hold none of this
// process's output (they let go of its error stream before their result), so that whoever reads
// that output to its end does not wait for them either.
class Leftovers {
 public:
  void Add(pid_t pid) {
    std::lock_guard<std::mutex> hold(lock_);
    pids_.push_back(pid);
  }
  void Sweep() {
    std::lock_guard<std::mutex> hold(lock_);
    pids_.erase(std::remove_if(pids_.begin(), pids_.end(),
                               [](pid_t pid) {
                                 const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
                                 return done == pid || (done < 0 && errno == ECHILD);
                               }),
                pids_.end());
  }
  ~Leftovers() { Sweep(); }

 private:
  std::mutex lock_;
  std::vector<pid_t> pids_;
};

Leftovers& Killed() {
  static Leftovers leftovers;
  return leftovers;
}

// ---- Handing the result over ---------------------------------------------------------------
//
// The reader writes into the memory file and tells its parent what it wrote, one line each on
// the progress pipe: "FRACTION PHASE" for progress, "shape AT LENGTH" for each B-rep shape
// (written while the mesh is made from it), and last "result AT LENGTH" for the encoded result,
// whose shape representations refer to the shapes by their order. Every region starts on a
// page. The memory file is sealed against shrinking, so that a region the parent maps cannot be
// cut away under it.

std::uint64_t PageSize() {
  static const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
  return page;
}

std::uint64_t PageUp(std::uint64_t n) {
  const std::uint64_t page = PageSize();
  return (n + page - 1) / page * page;
}

// Writes through to the memory file from a given offset on, for Open CASCADE's streams (which
// may seek); positions are relative to that offset.
class FileWriter : public std::streambuf {
 public:
  FileWriter(int fd, std::uint64_t base) : fd_(fd), base_(base) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  bool Flush() {
    const char* p = pbase();
    std::size_t left = std::size_t(pptr() - pbase());
    while (ok_ && left > 0) {
      const ssize_t n = ::pwrite(fd_, p, left, off_t(base_ + at_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      p += n;
      left -= std::size_t(n);
      at_ += std::uint64_t(n);
    }
    end_ = std::max(end_, at_);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok_;
  }
  std::uint64_t Length() const { return end_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (!Flush()) return pos_type(off_type(-1));
    const off_type to = dir == std::ios_base::beg   ? off
                        : dir == std::ios_base::cur ? off_type(at_) + off
                                                    : off_type(end_) + off;
    if (to < 0) return pos_type(off_type(-1));
    at_ = std::uint64_t(to);
    return pos_type(to);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }

 private:
  int fd_;
  std::uint64_t base_, at_ = 0, end_ = 0;
  bool ok_ = true;
  std::array<char, std::size_t(1) << 16> buffer_;
};

class Handover {
 public:
  Handover(int out, int progressFd) : out_(out), progressFd_(progressFd) {}
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;
  ~Handover() { Wait(); }

  // Writes the meshed shape out on a thread of its own while the mesh is made from it; the
  // mesher of the next shape waits for it (shapes may share parts).
  void Meshed(const TopoDS_Shape& shape) {
    Wait();
    try {
      encoder_ = std::thread([this, shape] { Send(shape); });
    } catch (const std::system_error&) {
      Send(shape);
    }
  }
  void Wait() {
    if (encoder_.joinable()) encoder_.join();
  }

  bool Line(const std::string& text) {
    const std::string line = text + "\n";
    return ::write(progressFd_, line.data(), line.size()) == ssize_t(line.size());
  }

  void Send(const TopoDS_Shape& shape) {
    if (failed_ || shape.IsNull()) return;
    const std::uint64_t at = PageUp(end_);
    FileWriter writer(out_, at);
    std::ostream stream(&writer);
    try {
      EncodeShape(shape, stream);
    } catch (...) {
      failed_ = true;
      return;
    }
    if (!writer.Flush() || writer.Length() == 0) {
      failed_ = true;
      return;
    }
    end_ = at + writer.Length();
    sent_.push_back(shape);
    if (!Line("shape " + std::to_string(at) + " " + std::to_string(writer.Length())))
      failed_ = true;
  }

  // The number of each shape representation's shape, sending those that were not sent (they
  // come in the order of the representations, as MakeShapeData met them).
  std::vector<std::uint64_t> Numbers(const LoadResult& result) {
    Wait();
    std::vector<std::uint64_t> numbers(result.assembly.reps.size(), kNullShape);
    std::size_t next = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const ShapeData* data = result.assembly.reps[i].Shape();
      if (!data) continue;
      const TopoDS_Shape& shape = OcctShape(data->shape);
      if (shape.IsNull()) continue;
      std::size_t k = next < sent_.size() && sent_[next].IsEqual(shape) ? next : sent_.size();
      for (std::size_t j = 0; k == sent_.size() && j < sent_.size(); ++j)
        if (sent_[j].IsEqual(shape)) k = j;
      if (k == sent_.size()) Send(shape);
      numbers[i] = k;
      next = k + 1;
    }
    return numbers;
  }

  bool Failed() const { return failed_; }

  bool Finish(const LoadResult& result, const std::vector<std::uint64_t>& numbers) {
    const std::size_t size = EncodedSize(result, numbers);
    const std::uint64_t at = PageUp(end_);
    if (::ftruncate(out_, off_t(at + size)) != 0) return false;
    void* map =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, out_, off_t(at));
    if (map == MAP_FAILED) return false;
    Encode(result, numbers, static_cast<char*>(map));
    ::munmap(map, size);
    // The parent kills this process once it has read the line and does not wait for it at its
    // exit: from now on it holds nothing of the parent's output.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 2);
      ::close(null);
    }
    return Line("result " + std::to_string(at) + " " + std::to_string(size));
  }

 private:
  int out_, progressFd_;
  std::uint64_t end_ = 0;
  std::vector<TopoDS_Shape> sent_;
  bool failed_ = false;
  std::thread encoder_;
};

// "WORD AT LENGTH": the region of the memory file the line names.
bool RegionLine(const std::string& line, const std::string& word, std::uint64_t& at,
                std::uint64_t& length) {
  if (line.compare(0, word.size() + 1, word + " ") != 0) return false;
  const char* p = line.c_str() + word.size() + 1;
  char* end = nullptr;
  errno = 0;
  at = std::strtoull(p, &end, 10);
  if (end == p || *end != ' ') return false;
  p = end + 1;
  length = std::strtoull(p, &end, 10);
  return end != p && *end == '\0' && errno == 0;
}

// Maps a region the reader wrote; null when the line named one outside the file or not on a
// page.
struct Region {
  const char* data = nullptr;
  std::size_t size = 0;
  Region(int fd, std::uint64_t at, std::uint64_t length) {
    struct stat st {};
    if (length == 0 || at % PageSize() != 0 || ::fstat(fd, &st) != 0 ||
        at > std::uint64_t(st.st_size) || length > std::uint64_t(st.st_size) - at)
      return;
    void* map =
        ::mmap(nullptr, std::size_t(length), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, off_t(at));
    if (map == MAP_FAILED) return;
    data = static_cast<const char*>(map);
    size = std::size_t(length);
  }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region() {
    if (data) ::munmap(const_cast<char*>(data), size);
  }
};

// ---- The reader host -------------------------------------------------------------------------
//
// A process forked from this one at start-up, while it ran a single thread. It keeps a spare
// reader forked ahead, waiting on a socket of its own; for each load it gets the file, the
// options and two descriptors (the memory file and the progress pipe) over a socket, hands them
// to the spare and answers the spare's pid, then forks the next spare. Readers are forked
// through an intermediate that exits at once, so that each is handed to this process (a child
// subreaper), which watches, kills and waits for it exactly as for a reader program it started
// itself.

struct HostRequest {
  double linearDeflection, relativeDeflection, angularDeflection;
  std::uint64_t threads, memoryLimit;
  std::uint32_t pathBytes;
};

constexpr std::size_t kMaxHostPath = std::size_t(1) << 16;

struct ReaderHost {
  std::mutex lock;
  int socket = -1;
  pid_t pid = -1;
};

ReaderHost& Host() {
  static ReaderHost host;
  return host;
}

// In a fork of the host: what nuv-import-worker does once it has its arguments.
[[noreturn]] void RunForkedReader(const std::string& path, const LoadOptions& options, int out,
                                  int progressFd) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, 1);
  if (const char* fault = std::getenv("NUV_INJECT_FAULT");
      fault && std::string(fault) == "reader-hang")
    for (;;) ::pause();
  ::_exit(RunReaderProcess(path, options, out, progressFd));
}

bool SendRequest(int sock, const std::string& path, const LoadOptions& options,
                 std::size_t memoryLimit, const int fds[2]) {
  HostRequest header{options.linearDeflection,
                     options.relativeDeflection,
                     options.angularDeflection,
                     options.threads,
                     memoryLimit,
                     std::uint32_t(path.size())};
  iovec iov[2] = {{&header, sizeof header}, {const_cast<char*>(path.data()), path.size()}};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = iov;
  msg.msg_iovlen = 2;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(2 * sizeof(int));
  std::memcpy(CMSG_DATA(c), fds, 2 * sizeof(int));
  ssize_t n;
  do {
    n = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == ssize_t(sizeof header + path.size());
}

enum class Received { Request, Bad, Gone };

Received ReceiveRequest(int sock, std::vector<char>& name, std::string& path, LoadOptions& options,
                        int fds[2]) {
  HostRequest header{};
  iovec iov[2] = {{&header, sizeof header}, {name.data(), name.size()}};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
  msghdr msg{};
  msg.msg_iov = iov;
  msg.msg_iovlen = 2;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return Received::Gone;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
        c->cmsg_len == CMSG_LEN(2 * sizeof(int)))
      std::memcpy(fds, CMSG_DATA(c), 2 * sizeof(int));
  if (fds[0] < 0 || fds[1] < 0 || n < ssize_t(sizeof header) || header.pathBytes == 0 ||
      std::size_t(n) != sizeof header + header.pathBytes)
    return Received::Bad;
  path.assign(name.data(), header.pathBytes);
  options.linearDeflection = header.linearDeflection;
  options.relativeDeflection = header.relativeDeflection;
  options.angularDeflection = header.angularDeflection;
  options.threads = unsigned(header.threads);
  options.memoryLimit = std::size_t(header.memoryLimit);
  return Received::Request;
}

// Forks child (which does not return) through an intermediate; the child's pid, or -1.
template <class Child>
pid_t ForkAdopted(Child child) {
  int link[2];
  if (::pipe2(link, O_CLOEXEC) != 0) return -1;
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::close(link[0]);
      ::close(link[1]);
      child();
    }
    (void)!::write(link[1], &reader, sizeof reader);
    ::_exit(0);
  }
  ::close(link[1]);
  pid_t reader = -1;
  if (middle > 0) {
    if (::read(link[0], &reader, sizeof reader) != ssize_t(sizeof reader)) reader = -1;
    // Once the intermediate has gone, the reader belongs to the loading process.
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(link[0]);
  return reader;
}

struct Spare {
  pid_t pid = -1;
  int socket = -1;
};

// A reader waiting for its request; hostSocket is the host's link to the loading process,
// which the reader must not hold.
Spare MakeSpare(int hostSocket) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return {};
  const pid_t pid = ForkAdopted([&]() {
    ::close(hostSocket);
    ::close(pair[0]);
    std::vector<char> name(kMaxHostPath);
    std::string path;
    LoadOptions options;
    int fds[2] = {-1, -1};
    if (ReceiveRequest(pair[1], name, path, options, fds) != Received::Request) ::_exit(0);
    ::close(pair[1]);
    RunForkedReader(path, options, fds[0], fds[1]);
  });
  ::close(pair[1]);
  if (pid <= 0) {
    ::close(pair[0]);
    return {};
  }
  return {pid, pair[0]};
}

[[noreturn]] void HostLoop(int sock, bool spareAhead) {
  std::vector<char> name(kMaxHostPath);
  Spare spare = spareAhead ? MakeSpare(sock) : Spare{};
  for (;;) {
    std::string path;
    LoadOptions options;
    int fds[2] = {-1, -1};
    const Received got = ReceiveRequest(sock, name, path, options, fds);
    if (got == Received::Gone) {
      // The loading process stops: the spare goes too, and the loading process waits for it.
      if (spare.pid > 0) ::kill(spare.pid, SIGKILL);
      ::send(sock, &spare.pid, sizeof spare.pid, MSG_NOSIGNAL);
      ::_exit(0);
    }
    pid_t reader = -1;
    if (got == Received::Request) {
      if (spare.pid > 0 && SendRequest(spare.socket, path, options, options.memoryLimit, fds))
        reader = spare.pid;
      else if (spare.pid > 0)
        ::kill(spare.pid, SIGKILL);
      if (spare.socket >= 0) ::close(spare.socket);
      spare = {};
      if (reader <= 0)
        reader = ForkAdopted([&]() {
          ::close(sock);
          RunForkedReader(path, options, fds[0], fds[1]);
        });
    }
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    ::send(sock, &reader, sizeof reader, MSG_NOSIGNAL);
    if (spareAhead && spare.pid <= 0) spare = MakeSpare(sock);
  }
}

// Asks the host for a reader: its pid, or -1 when there is no host or it failed (the caller
// then starts the reader program).
pid_t ReaderFromHost(const std::string& path, const LoadOptions& options, std::size_t memoryLimit,
                     int out, int progressFd) {
  ReaderHost& host = Host();
  std::lock_guard<std::mutex> hold(host.lock);
  if (host.socket < 0 || path.empty() || path.size() > kMaxHostPath) return -1;
  const int fds[2] = {out, progressFd};
  pid_t reader = -1;
  if (SendRequest(host.socket, path, options, memoryLimit, fds)) {
    ssize_t n;
    do {
      n = ::recv(host.socket, &reader, sizeof reader, 0);
    } while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof reader)) reader = -1;
  }
  if (reader <= 0) {
    // A host that cannot serve is not asked again.
    ::close(host.socket);
    host.socket = -1;
    return -1;
  }
  return reader;
}

void StopHost() {
  ReaderHost& host = Host();
  std::lock_guard<std::mutex> hold(host.lock);
  if (host.socket >= 0) {
    ::shutdown(host.socket, SHUT_WR);
    pid_t spare = -1;
    ssize_t n;
    do {
      n = ::recv(host.socket, &spare, sizeof spare, 0);
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(sizeof spare) && spare > 0)
      while (::waitpid(spare, nullptr, 0) < 0 && errno == EINTR) {
      }
    ::close(host.socket);
  }
  host.socket = -1;
  if (host.pid > 0)
    while (::waitpid(host.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  host.pid = -1;
}

int ThreadCount() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 8, "Threads:") == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// A reader at work on path: what a load needs to take its result.
struct Running {
  std::string path;
  LoadOptions options;  // those it was started with, without progress
  struct stat file {};
  Fd out, progress;
  pid_t pid = -1;
  Clock::time_point start;
  double timeLimit = 0;
  std::size_t memoryLimit = 0;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Whether a reader started with a reads what b asks for.
bool SameRead(const LoadOptions& a, const LoadOptions& b) {
  return a.linearDeflection == b.linearDeflection && a.relativeDeflection == b.relativeDeflection &&
         a.angularDeflection == b.angularDeflection && a.threads == b.threads &&
         a.timeLimit == b.timeLimit && a.memoryLimit == b.memoryLimit;
}

// Starts a reader on path (Ok) or says why it cannot.
LoadResult StartReader(const std::string& path, const LoadOptions& options, Running& r) {
  std::error_code ec;
  const std::size_t fileBytes = std::size_t(std::filesystem::file_size(path, ec));
  r.path = path;
  r.options = options;
  r.options.progress = nullptr;
  if (::stat(path.c_str(), &r.file) != 0) r.file = {};
  r.timeLimit = options.timeLimit > 0 ? options.timeLimit : DefaultTimeLimit(ec ? 0 : fileBytes);
  r.memoryLimit = options.memoryLimit > 0 ? options.memoryLimit : DefaultMemoryLimit();

  Killed().Sweep();
  r.out = Fd(::memfd_create("nuv-import", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (r.out.fd < 0 || ::fcntl(r.out.fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0)
    return Fail(LoadStatus::Unreadable,
                "cannot read '" + path + "': no memory file (" + std::strerror(errno) + ")");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return Fail(LoadStatus::Unreadable,
                "cannot read '" + path + "': no pipe (" + std::strerror(errno) + ")");
  r.progress = Fd(pipeFds[0]);
  const Fd progressWrite(pipeFds[1]);

  r.start = Clock::now();
  r.pid = ReaderFromHost(path, options, r.memoryLimit, r.out.fd, progressWrite.fd);
  if (r.pid <= 0) {
    const std::string worker = WorkerPath();
    if (worker.empty())
      return Fail(LoadStatus::Unreadable, "cannot read '" + path + "': the reader program " +
                                              kWorkerName + " is not installed");
    std::string why;
    r.pid = SpawnWorker(worker, path, options, r.memoryLimit, r.out.fd, progressWrite.fd, why);
    if (r.pid <= 0) return Fail(LoadStatus::Unreadable, "cannot read '" + path + "': " + why);
  }
  return {};
}

// Readers started ahead of their load (PrefetchInReaderProcess); those no load took are
// stopped at exit.
class Ahead {
 public:
  void Add(Running&& r) {
    std::lock_guard<std::mutex> hold(lock_);
    running_.push_back(std::move(r));
  }
  // The reader started on path with the same options, while the file is still the one it read.
  bool Take(const std::string& path, const LoadOptions& options, Running& r) {
    std::lock_guard<std::mutex> hold(lock_);
    struct stat now {};
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->path != path || !SameRead(it->options, options)) continue;
      const bool same = ::stat(path.c_str(), &now) == 0 && SameFile(now, it->file);
      if (!same) {
        Stop(*it);
        running_.erase(it);
        return false;
      }
      r = std::move(*it);
      running_.erase(it);
      return true;
    }
    return false;
  }
  ~Ahead() {
    for (auto& r : running_) Stop(r);
  }

 private:
  static void Stop(Running& r) {
    ::kill(r.pid, SIGKILL);
    while (::waitpid(r.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  std::mutex lock_;
  std::vector<Running> running_;
};

Ahead& StartedAhead() {
  static Ahead ahead;
  return ahead;
}

// Waits for the reader r and takes its result.
LoadResult AwaitReader(Running& r, const LoadOptions& options) {
  const std::string& path = r.path;
  const Fd& out = r.out;
  Fd& progressRead = r.progress;
  const pid_t pid = r.pid;
  const double timeLimit = r.timeLimit;
  const std::size_t memoryLimit = r.memoryLimit;
  Progress progress(options.progress);
  const auto start = r.start;
  std::string pending;
  enum class Stop { None, Time, Memory, Cancel } stop = Stop::None;
  int status = 0;
  bool exited = false, handedBack = false;
  std::uint64_t resultAt = 0, resultLength = 0;
  std::vector<ShapeHandle> shapes;
  auto takeLine = [&](const std::string& line) {
    std::uint64_t at = 0, length = 0;
    if (RegionLine(line, "shape", at, length)) {
      const Region region(out.fd, at, length);
      shapes.push_back(region.data ? EncodedShape(std::string(region.data, region.size))
                                   : ShapeHandle());
      return;
    }
    if (RegionLine(line, "result", resultAt, resultLength)) {
      handedBack = true;
      return;
    }
    char* end = nullptr;
    const double fraction = std::strtod(line.c_str(), &end);
    if (end == line.c_str() || !std::isfinite(fraction)) return;
    const std::string phase = *end == ' ' ? std::string(end + 1) : std::string();
    if (!progress.Report(fraction, phase)) stop = Stop::Cancel;
  };
  // Whether something was read within timeoutMs.
  auto readSome = [&](int timeoutMs) {
    pollfd p{progressRead.fd, POLLIN, 0};
    if (progressRead.fd < 0 || ::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(progressRead.fd, buf, sizeof buf);
    if (n <= 0) {
      ::close(progressRead.fd);
      progressRead.fd = -1;
      return false;
    }
    pending.append(buf, std::size_t(n));
    for (std::size_t nl; !handedBack && (nl = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      takeLine(line);
    }
    return true;
  };
  // Tests stand a loading thread that sees the reader's exit before its last lines.
  const char* fault = std::getenv("NUV_INJECT_FAULT");
  const bool reapedLate = fault && std::strcmp(fault, "reader-reaped-late") == 0;
  while (!exited && !handedBack) {
    // Once the pipe is closed the reader is exiting: wait for it in short steps.
    if (progressRead.fd < 0) ::usleep(1000);
    readSome(50);
    if (handedBack && stop == Stop::None) break;
    const pid_t done = ::waitpid(pid, &status, reapedLate ? 0 : WNOHANG);
    if (done == pid) {
      exited = true;
      // What it wrote before it exited is still in the pipe.
      while (!handedBack && readSome(0)) {
      }
      break;
    }
    if (stop == Stop::None) {
      if (std::chrono::duration<double>(Clock::now() - start).count() > timeLimit)
        stop = Stop::Time;
      else if (ResidentBytes(pid) > memoryLimit)
        stop = Stop::Memory;
    }
    if (stop != Stop::None) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      exited = true;
    }
  }
  if (!exited) {
    // All is handed back; what is left of the reader is freeing its memory.
    ::kill(pid, SIGKILL);
    Killed().Add(pid);
  }

  switch (stop) {
    case Stop::Cancel:
      return Fail(LoadStatus::Cancelled, "loading cancelled");
    case Stop::Time:
      return Fail(LoadStatus::Malformed, "cannot read '" + path + "': reading took longer than " +
                                             Num(timeLimit) +
                                             " s (the setting \"ImportTimeLimit\")");
    case Stop::Memory:
      return Fail(LoadStatus::Malformed, BudgetMessage(path, memoryLimit));
    case Stop::None:
      break;
  }
  if (!handedBack) {
    if (WIFSIGNALED(status))
      return Fail(LoadStatus::Malformed, "cannot read '" + path + "': the file is damaged (its " +
                                             "reader failed with signal " +
                                             std::to_string(WTERMSIG(status)) + ", " +
                                             strsignal(WTERMSIG(status)) + ")");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return Fail(LoadStatus::Malformed,
                  "cannot read '" + path + "': the file is damaged (its reader stopped with code " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    return Fail(LoadStatus::Malformed,
                "cannot read '" + path + "': its reader handed back nothing");
  }
  const Region region(out.fd, resultAt, resultLength);
  if (!region.data)
    return Fail(LoadStatus::Malformed,
                "cannot read '" + path + "': its reader handed back nothing");
  LoadResult result;
  std::string error;
  if (!Decode(region.data, region.size, shapes, result, error))
    return Fail(LoadStatus::Malformed, "cannot read '" + path + "': " + error);
  return result;
}

}  // namespace

LoadResult LoadInReaderProcess(const std::string& path, const LoadOptions& options) {
  Running r;
  if (!StartedAhead().Take(path, options, r)) {
    LoadResult failed = StartReader(path, options, r);
    if (!failed.Ok()) return failed;
  }
  JoinTaskScheduler();
  return AwaitReader(r, options);
}

void PrefetchInReaderProcess(const std::string& path, const LoadOptions& options) {
  Running r;
  if (StartReader(path, options, r).Ok()) StartedAhead().Add(std::move(r));
}

bool StartHost(bool spareAhead) {
  ReaderHost& host = Host();
  std::lock_guard<std::mutex> hold(host.lock);
  if (host.socket >= 0) return true;
  // A fork of a process running other threads may hold their locks forever.
  if (ThreadCount() != 1) return false;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
  // Readers forked by the host become this process's children once their intermediate exits.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pair[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
    }
    HostLoop(pair[1], spareAhead);
  }
  ::close(pair[1]);
  if (pid < 0) {
    ::close(pair[0]);
    return false;
  }
  host.socket = pair[0];
  host.pid = pid;
  // The host leaves with this process rather than after it (whoever waits for this process's
  // output would wait for it too).
  std::atexit(StopHost);
  return true;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanLimitData = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCanLimitData = false;
#else
constexpr bool kCanLimitData = true;
#endif
#else
constexpr bool kCanLimitData = true;
#endif

// Tests stand a reader that asks for three times its memory budget at once
// ("NUV_INJECT_FAULT=reader-burst"), too briefly for the watch of its resident size to see it;
// true when the allocation failed.
bool InjectedBurst(const std::string&, const LoadOptions& options) {
  const char* fault = std::getenv("NUV_INJECT_FAULT");
  if (!fault || std::string(fault) != "reader-burst" || options.memoryLimit == 0) return false;
  try {
    std::unique_ptr<char[]> burst(new char[3 * options.memoryLimit]);
    *static_cast<volatile char*>(burst.get()) = 1;
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

}  // namespace

int RunReaderProcess(const std::string& path, const LoadOptions& options, int out, int progressFd) {
  // A hard ceiling besides the parent's watch of the resident size: an allocation beyond the
  // budget fails here at once, however briefly it would have been held. Not counted: what the
  // reader holds as it starts and the stacks of its threads. The address sanitizer reserves its
  // shadow as private memory and cannot run under one; there the parent's watch alone holds.
  if (kCanLimitData && options.memoryLimit > 0) {
    const rlim_t limit = rlim_t(DataBytes() + options.memoryLimit + ThreadStacks(options));
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_DATA, &rl);
  }
  // A reader makes one load and is killed once it has handed it over: memory it frees is kept
  // for its next allocations rather than given back and faulted in again (large allocations
  // too), which saves a third of its page faults. Its resident size then only grows, so the watch
  // of it still holds the budget.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  Handover handover(out, progressFd);
  SetShapeSink({[&handover] { handover.Wait(); },
                [&handover](const TopoDS_Shape& shape) { handover.Meshed(shape); }});
  LoadOptions local = options;
  local.isolate = false;
  local.progress = [&handover](double fraction, const std::string& phase) {
    // A parent that went away stops the reader.
    return handover.Line(Num(fraction) + " " + phase);
  };
  LoadResult result =
      InjectedBurst(path, options)
          ? Fail(LoadStatus::Malformed, "out of memory while loading '" + path + "'")
          : Load(path, local);
  SetShapeSink({});
  if (!result.Ok() && options.memoryLimit > 0 &&
      result.message.find("out of memory") != std::string::npos)
    result.message = BudgetMessage(path, options.memoryLimit);
  std::vector<std::uint64_t> numbers = handover.Numbers(result);
  if (handover.Failed()) {
    result = Fail(LoadStatus::Malformed, "cannot read '" + path + "': its shapes cannot be kept");
    numbers.clear();
  }
  return handover.Finish(result, numbers) ? 0 : 3;
}

}  // namespace nuv::import::detail

namespace nuv::import {

bool StartReaderHost(bool spareAhead) {
  return detail::StartHost(spareAhead);
}

}  // namespace nuv::import
