#include "Isolated.h"

#include <dlfcn.h>
#include <fcntl.h>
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

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "Progress.h"
#include "Transfer.h"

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

// ---- The reader host -------------------------------------------------------------------------
//
// A process forked from this one at start-up, while it ran a single thread. For each load it
// gets the file, the options and two descriptors (the memory file and the progress pipe) over a
// socket and forks an intermediate that forks the reader and exits: the reader is then handed
// to this process (a child subreaper), which watches, kills and waits for it exactly as for a
// reader program it started itself. The host answers the reader's pid.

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

bool ReceiveRequest(int sock, std::vector<char>& name, std::string& path, LoadOptions& options,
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
  if (n <= 0) ::_exit(0);  // the loading process is gone
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
        c->cmsg_len == CMSG_LEN(2 * sizeof(int)))
      std::memcpy(fds, CMSG_DATA(c), 2 * sizeof(int));
  if (fds[0] < 0 || fds[1] < 0 || n < ssize_t(sizeof header) || header.pathBytes == 0 ||
      std::size_t(n) != sizeof header + header.pathBytes)
    return false;
  path.assign(name.data(), header.pathBytes);
  options.linearDeflection = header.linearDeflection;
  options.relativeDeflection = header.relativeDeflection;
  options.angularDeflection = header.angularDeflection;
  options.threads = unsigned(header.threads);
  options.memoryLimit = std::size_t(header.memoryLimit);
  return true;
}

// Forks the reader through an intermediate; the reader's pid, or -1.
pid_t ForkReader(int sock, const std::string& path, const LoadOptions& options, const int fds[2]) {
  int link[2];
  if (::pipe2(link, O_CLOEXEC) != 0) return -1;
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::close(sock);
      ::close(link[0]);
      ::close(link[1]);
      RunForkedReader(path, options, fds[0], fds[1]);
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

[[noreturn]] void HostLoop(int sock) {
  std::vector<char> name(kMaxHostPath);
  for (;;) {
    std::string path;
    LoadOptions options;
    int fds[2] = {-1, -1};
    const pid_t reader =
        ReceiveRequest(sock, name, path, options, fds) ? ForkReader(sock, path, options, fds) : -1;
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    ::send(sock, &reader, sizeof reader, MSG_NOSIGNAL);
  }
}

// Asks the host for a reader: its pid, or -1 when there is no host or it failed (the caller
// then starts the reader program).
pid_t ReaderFromHost(const std::string& path, const LoadOptions& options, std::size_t memoryLimit,
                     int out, int progressFd) {
  ReaderHost& host = Host();
  std::lock_guard<std::mutex> hold(host.lock);
  if (host.socket < 0 || path.empty() || path.size() > kMaxHostPath) return -1;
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
  const int fds[2] = {out, progressFd};
  std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  pid_t reader = -1;
  ssize_t n;
  do {
    n = ::sendmsg(host.socket, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n == ssize_t(sizeof header + path.size())) {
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
  if (host.socket >= 0) ::close(host.socket);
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

LoadResult LoadInReaderProcess(const std::string& path, const LoadOptions& options) {
  std::error_code ec;
  const std::size_t fileBytes = std::size_t(std::filesystem::file_size(path, ec));
  const double timeLimit =
      options.timeLimit > 0 ? options.timeLimit : DefaultTimeLimit(ec ? 0 : fileBytes);
  const std::size_t memoryLimit =
      options.memoryLimit > 0 ? options.memoryLimit : DefaultMemoryLimit();

  Fd out(::memfd_create("nuv-import", MFD_CLOEXEC));
  if (out.fd < 0)
    return Fail(LoadStatus::Unreadable,
                "cannot read '" + path + "': no memory file (" + std::strerror(errno) + ")");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return Fail(LoadStatus::Unreadable,
                "cannot read '" + path + "': no pipe (" + std::strerror(errno) + ")");
  Fd progressRead(pipeFds[0]), progressWrite(pipeFds[1]);

  pid_t pid = ReaderFromHost(path, options, memoryLimit, out.fd, progressWrite.fd);
  if (pid <= 0) {
    const std::string worker = WorkerPath();
    if (worker.empty())
      return Fail(LoadStatus::Unreadable, "cannot read '" + path + "': the reader program " +
                                              kWorkerName + " is not installed");
    std::string why;
    pid = SpawnWorker(worker, path, options, memoryLimit, out.fd, progressWrite.fd, why);
    if (pid <= 0) return Fail(LoadStatus::Unreadable, "cannot read '" + path + "': " + why);
  }
  ::close(progressWrite.fd);
  progressWrite.fd = -1;

  Progress progress(options.progress);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::string pending;
  enum class Stop { None, Time, Memory, Cancel } stop = Stop::None;
  int status = 0;
  bool exited = false;
  while (!exited) {
    // Once the pipe is closed the reader is exiting: wait for it in short steps.
    pollfd p{progressRead.fd, POLLIN, 0};
    const int ready = progressRead.fd >= 0 ? ::poll(&p, 1, 50) : (::usleep(1000), 0);
    if (ready > 0) {
      char buf[4096];
      const ssize_t n = ::read(progressRead.fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(progressRead.fd);
        progressRead.fd = -1;
      } else {
        pending.append(buf, std::size_t(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
          const std::string line = pending.substr(0, nl);
          pending.erase(0, nl + 1);
          char* end = nullptr;
          const double fraction = std::strtod(line.c_str(), &end);
          const std::string phase = end && *end == ' ' ? std::string(end + 1) : std::string();
          if (std::isfinite(fraction) && !progress.Report(fraction, phase)) stop = Stop::Cancel;
        }
      }
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      exited = true;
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

  switch (stop) {
    case Stop::Cancel:
      return Fail(LoadStatus::Cancelled, "loading cancelled");
    case Stop::Time:
      return Fail(LoadStatus::Malformed, "cannot read '" + path + "': reading took longer than " +
                                             Num(timeLimit) +
                                             " s (the setting \"ImportTimeLimit\")");
    case Stop::Memory:
      return Fail(LoadStatus::Malformed, "cannot read '" + path + "': reading needed more than " +
                                             Megabytes(memoryLimit) +
                                             " of memory (the setting \"ImportMemoryLimit\")");
    case Stop::None:
      break;
  }
  if (WIFSIGNALED(status))
    return Fail(LoadStatus::Malformed, "cannot read '" + path + "': the file is damaged (its " +
                                           "reader failed with signal " +
                                           std::to_string(WTERMSIG(status)) + ", " +
                                           strsignal(WTERMSIG(status)) + ")");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail(LoadStatus::Malformed,
                "cannot read '" + path + "': the file is damaged (its reader stopped with code " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");

  struct stat st {};
  if (::fstat(out.fd, &st) != 0 || st.st_size <= 0)
    return Fail(LoadStatus::Malformed,
                "cannot read '" + path + "': its reader handed back nothing");
  const std::size_t size = std::size_t(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, out.fd, 0);
  if (map == MAP_FAILED)
    return Fail(LoadStatus::Unreadable,
                "cannot read '" + path + "': " + std::strerror(errno) + " mapping its result");
  LoadResult result;
  std::string error;
  const bool ok = Decode(static_cast<const char*>(map), size, result, error);
  ::munmap(map, size);
  if (!ok) return Fail(LoadStatus::Malformed, "cannot read '" + path + "': " + error);
  return result;
}

bool StartHost() {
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
    HostLoop(pair[1]);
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

int RunReaderProcess(const std::string& path, const LoadOptions& options, int out, int progressFd) {
#if !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define NUV_IMPORT_LIMIT_ADDRESS_SPACE 1
#endif
#else
#define NUV_IMPORT_LIMIT_ADDRESS_SPACE 1
#endif
#endif
#ifdef NUV_IMPORT_LIMIT_ADDRESS_SPACE
  // A hard ceiling besides the parent's watch of the resident size, so that an allocation too
  // large to be touched fails here at once. The address sanitizer reserves its shadow as
  // address space and cannot run under one; there the parent's watch alone holds.
  if (options.memoryLimit > 0) {
    const rlim_t limit = rlim_t(options.memoryLimit) + (rlim_t(1) << 30);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_AS, &rl);
  }
#endif
  LoadOptions local = options;
  local.isolate = false;
  local.progress = [progressFd](double fraction, const std::string& phase) {
    const std::string line = Num(fraction) + " " + phase + "\n";
    // A parent that went away stops the reader.
    return ::write(progressFd, line.data(), line.size()) == ssize_t(line.size());
  };
  LoadResult result = Load(path, local);
  if (!result.Ok() && options.memoryLimit > 0 &&
      result.message.find("out of memory") != std::string::npos)
    result.message += " (the reader's budget is " + Megabytes(options.memoryLimit) +
                      ", the setting \"ImportMemoryLimit\")";
  std::vector<std::string> shapes;
  try {
    shapes = EncodeShapes(result);
  } catch (...) {
    result = Fail(LoadStatus::Malformed, "cannot read '" + path + "': its shapes cannot be kept");
    shapes.clear();
  }
  const std::size_t size = EncodedSize(result, shapes);
  if (::ftruncate(out, off_t(size)) != 0) return 3;
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, out, 0);
  if (map == MAP_FAILED) return 3;
  Encode(result, shapes, static_cast<char*>(map));
  ::munmap(map, size);
  return 0;
}

}  // namespace nuv::import::detail

namespace nuv::import {

bool StartReaderHost() {
  return detail::StartHost();
}

}  // namespace nuv::import
