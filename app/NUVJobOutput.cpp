#include "NUVJobOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

namespace {

std::string Reason() {
  return std::strerror(errno);
}

// Tests stop the process at a named step, as a kill would ("NUV_INJECT_FAULT=swap").
void FaultPoint(const char* step) {
  const char* at = std::getenv("NUV_INJECT_FAULT");
  if (at && std::strcmp(at, step) == 0) ::raise(SIGKILL);
}

bool SyncPath(const fs::path& p, bool directory) {
  const int fd = ::open(p.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

fs::path Parent(const fs::path& p) {
  return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

// Temporaries are named "<name>.tmp-<pid>-XXXXXX" (with a leading dot for files); one whose
// process is no longer running is left over from a run that was stopped.
void RemoveStale(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (end != rest.c_str() + dash || pid <= 0) continue;
    if (pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignore;
    fs::remove_all(e.path(), ignore);
  }
}

// Makes the missing folders of path, remembering them to be removed again.
bool MakeFolders(const fs::path& path, std::vector<fs::path>& made, std::string& error) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = path; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + it->string() + ": " + Reason();
      return false;
    }
    made.push_back(*it);
  }
  return true;
}

void RemoveMade(std::vector<fs::path>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
  made.clear();
}

// Writes text to path and syncs it.
bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write " + path.string() + ": " + Reason();
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += std::size_t(n);
  }
  if (ok) ok = ::fsync(fd) == 0;
  const std::string why = ok ? std::string() : Reason();
  if (::close(fd) != 0 && ok) ok = false;
  if (!ok) error = "cannot write " + path.string() + ": " + (why.empty() ? Reason() : why);
  return ok;
}

std::string UniqueName(const fs::path& beside, const std::string& kind) {
  return (Parent(beside) / ("." + beside.filename().string() + "." + kind + "-" +
                            std::to_string(::getpid()) + "-XXXXXX"))
      .string();
}

// A file written beside its target under a unique name, synced, then renamed over it; the old
// target stays reachable under a second name until the commit is over, so that it can be put
// back.
struct PreparedFile {
  fs::path target, temp, old;

  bool Write(const NUVJobFile& file, std::string& error) {
    target = file.path;
    std::string pattern = UniqueName(target, "tmp");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      error = "cannot write " + target.string() + ": " + Reason();
      return false;
    }
    temp = pattern;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    if (!file.write(temp, error) || !SyncPath(temp, false)) {
      if (error.empty()) error = "cannot write " + target.string() + ": " + Reason();
      Discard();
      return false;
    }
    return true;
  }
  bool Commit(std::string& error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
      // A second name for the old target; the rename below still replaces it in one step.
      std::string name = UniqueName(target, "old");
      const int fd = ::mkstemp(name.data());
      if (fd >= 0) {
        ::close(fd);
        ::unlink(name.c_str());
        if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, name.c_str(), 0) == 0) old = name;
      }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      error = "cannot write " + target.string() + ": " + Reason();
      Restore();
      return false;
    }
    temp.clear();
    SyncPath(Parent(target), true);
    return true;
  }
  // After a later step failed: the target as it was.
  void Restore() {
    if (!old.empty()) {
      ::rename(old.c_str(), target.c_str());
      old.clear();
    } else if (temp.empty()) {
      ::unlink(target.c_str());
    }
    SyncPath(Parent(target), true);
  }
  void Finish() {
    if (!old.empty()) ::unlink(old.c_str());
    old.clear();
  }
  void Discard() {
    if (!temp.empty()) ::unlink(temp.c_str());
    temp.clear();
  }
  ~PreparedFile() { Discard(); }
};

bool Exchange(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool InsideFolder(const fs::path& file, const fs::path& dir) {
  std::error_code ec;
  const fs::path parent = fs::weakly_canonical(fs::absolute(Parent(file), ec), ec);
  const fs::path folder = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  return !ec && parent == folder;
}

}  // namespace

bool NUVSameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool NUVCommitJobOutput(const NUVJobOutput& output, std::string& error) {
  std::vector<NUVJobFile> files;
  if (!output.summary.empty()) {
    const std::string text = output.summaryText;
    files.push_back(
        {output.summary,
         [text](const fs::path& temp, std::string& why) { return WriteText(temp, text, why); },
         true});
  }
  files.insert(files.end(), output.files.begin(), output.files.end());
  std::vector<NUVJobFile> inside, outside;
  for (const auto& f : files)
    (!output.dir.empty() && InsideFolder(f.path, output.dir) ? inside : outside).push_back(f);

  std::vector<fs::path> made;
  std::vector<std::unique_ptr<PreparedFile>> prepared;
  // Written once DIR's content is made (the exchange file reads the document that fill saved).
  auto prepare = [&](std::string& why) {
    for (const auto& f : outside) {
      const fs::path parent = Parent(f.path);
      if (f.makeFolders && !MakeFolders(parent, made, why)) return false;
      for (const char* kind : {".tmp-", ".old-"})
        RemoveStale(parent, "." + f.path.filename().string() + kind);
      prepared.push_back(std::make_unique<PreparedFile>());
      if (!prepared.back()->Write(f, why)) return false;
    }
    return true;
  };
  // Renames every prepared file over its target; on a failure the ones done are put back.
  auto commitFiles = [&](std::string& why) {
    FaultPoint("summary");
    for (std::size_t k = 0; k < prepared.size(); ++k) {
      if (k > 0) FaultPoint("files");
      if (!prepared[k]->Commit(why)) {
        while (k-- > 0) prepared[k]->Restore();
        return false;
      }
    }
    for (auto& p : prepared) p->Finish();
    return true;
  };
  std::error_code ec;

  if (output.dir.empty()) {
    if (!prepare(error) || !commitFiles(error)) return prepared.clear(), RemoveMade(made), false;
    return true;
  }

  const fs::path dir = output.dir;
  const fs::path parent = Parent(dir);
  const fs::file_status status = fs::symlink_status(dir, ec);
  const bool existed = fs::exists(status);
  if (existed) {
    if (!fs::is_directory(status)) {
      error = "cannot save into " + dir.string() + ": it is not a folder";
      return RemoveMade(made), false;
    }
    std::vector<std::string> allowed = output.names;
    for (const auto& f : inside) allowed.push_back(f.path.filename().string());
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        error = "cannot save into " + dir.string() + ": it holds '" + name +
                "', which a section job does not write (choose an empty or new folder)";
        return RemoveMade(made), false;
      }
    }
    if (ec) {
      error = "cannot save into " + dir.string() + ": " + ec.message();
      return RemoveMade(made), false;
    }
  } else if (!MakeFolders(parent, made, error)) {
    return RemoveMade(made), false;
  }
  const std::string prefix = dir.filename().string() + ".tmp-";
  RemoveStale(parent, prefix);

  const std::string pattern = (parent / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    error = "cannot make a folder beside " + dir.string() + ": " + Reason();
    return RemoveMade(made), false;
  }
  const fs::path tmp(buf.data());
  // mkdtemp makes the folder private; the saved folder gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(tmp.c_str(), 0777 & ~mask);
  auto fail = [&](const std::string& why) {
    error = why;
    prepared.clear();
    std::error_code ignore;
    fs::remove_all(tmp, ignore);
    RemoveMade(made);
    return false;
  };

  std::string why;
  if (output.fill && !output.fill(tmp, why)) return fail(why);
  for (const auto& f : inside)
    if (!f.write(tmp / f.path.filename(), why)) return fail(why);
  for (const auto& e : fs::directory_iterator(tmp, ec))
    if (e.is_regular_file() && !SyncPath(e.path(), false))
      return fail("cannot save " + (dir / e.path().filename()).string() + ": " + Reason());
  if (ec || !SyncPath(tmp, true))
    return fail("cannot save into " + dir.string() + ": " + (ec ? ec.message() : Reason()));
  if (!prepare(why)) return fail(why);

  FaultPoint("swap");
  if (existed ? !Exchange(tmp, dir) : ::rename(tmp.c_str(), dir.c_str()) != 0)
    return fail("cannot move the new files into " + dir.string() + ": " + Reason());
  SyncPath(parent, true);

  if (!commitFiles(why)) {
    // Put the old folder back, so that a failure leaves neither.
    if (existed) {
      Exchange(tmp, dir);
    } else {
      ::rename(dir.c_str(), tmp.c_str());
    }
    SyncPath(parent, true);
    return fail(why);
  }

  FaultPoint("cleanup");
  std::error_code ignore;
  fs::remove_all(tmp, ignore);
  return true;
}
