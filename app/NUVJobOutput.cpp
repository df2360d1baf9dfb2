#include "NUVJobOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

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
    if (::mkdir(it->c_str(), 0777) == 0) {
      made.push_back(*it);
    } else if (errno != EEXIST) {
      error = "cannot make the folder " + it->string() + ": " + Reason();
      return false;
    }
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

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// ---- The commit's journal -----------------------------------------------------------------
//
// Written and synced once everything new is made, before the first name is replaced:
// ".<name>.commit-<pid>" beside DIR (beside the first file without DIR). It names DIR, the folder
// holding DIR's new content until the swap, the files' temporaries and the folders the commit
// made for DIR and the summary, with their inodes. A run
// stopped before its end leaves it; the next commit of the same output, or a load from DIR,
// finishes the commit when a name was already replaced and undoes it otherwise.

struct Journal {
  fs::path dir;     // empty: no folder
  fs::path folder;  // DIR's new content before the swap, the old one after it
  bool existed = false;
  std::uint64_t folderInode = 0;
  struct File {
    fs::path target, temp;
    std::uint64_t inode = 0;
  };
  std::vector<File> files;
  struct Folder {
    fs::path path;
    std::uint64_t inode = 0;
  };
  std::vector<Folder> made;  // outermost first
};

// Version 1 had no made folders; a journal it left is still recovered.
constexpr const char* kJournalMagic = "nuv-commit 2";
constexpr const char* kJournalMagicV1 = "nuv-commit 1";

std::uint64_t Inode(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
}

fs::path JournalPrefix(const fs::path& dir, const std::vector<fs::path>& targets) {
  const fs::path& first = dir.empty() ? targets.front() : dir;
  return Parent(first) / ("." + first.filename().string() + ".commit-");
}

// Fields separated by NUL bytes (a path holds none), closed by an end mark so that a journal cut
// short by a kill is known as such.
std::string Serialise(const Journal& j) {
  std::string s = std::string(kJournalMagic) + '\0';
  auto put = [&s](const std::string& field) {
    s += field;
    s += '\0';
  };
  put(j.dir.string());
  put(j.folder.string());
  put(j.existed ? "1" : "0");
  put(std::to_string(j.folderInode));
  put(std::to_string(j.files.size()));
  for (const auto& f : j.files) {
    put(f.target.string());
    put(f.temp.string());
    put(std::to_string(f.inode));
  }
  put(std::to_string(j.made.size()));
  for (const auto& m : j.made) {
    put(m.path.string());
    put(std::to_string(m.inode));
  }
  put("end");
  return s;
}

bool Parse(const std::string& text, Journal& j) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nul = text.find('\0', at);
    if (nul == std::string::npos) return false;
    fields.push_back(text.substr(at, nul - at));
    at = nul + 1;
  }
  auto number = [](const std::string& s, std::uint64_t& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtoull(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0' && errno == 0;
  };
  const bool v1 = !fields.empty() && fields[0] == kJournalMagicV1;
  std::uint64_t count = 0;
  if (fields.size() < 7 || (fields[0] != kJournalMagic && !v1) || fields.back() != "end" ||
      !number(fields[4], j.folderInode) || !number(fields[5], count) || count > fields.size() / 3)
    return false;
  j.dir = fields[1];
  j.folder = fields[2];
  j.existed = fields[3] == "1";
  std::size_t at = 6;
  for (std::size_t k = 0; k < count; ++k, at += 3) {
    Journal::File f;
    if (at + 3 >= fields.size()) return false;
    f.target = fields[at];
    f.temp = fields[at + 1];
    if (!number(fields[at + 2], f.inode)) return false;
    j.files.push_back(f);
  }
  if (!v1) {
    std::uint64_t folders = 0;
    if (at + 1 >= fields.size() || !number(fields[at++], folders) || folders > fields.size() / 2)
      return false;
    for (std::size_t k = 0; k < folders; ++k, at += 2) {
      Journal::Folder m;
      if (at + 2 >= fields.size()) return false;
      m.path = fields[at];
      if (!number(fields[at + 1], m.inode)) return false;
      j.made.push_back(m);
    }
  }
  return at + 1 == fields.size();
}

// Finishes or undoes the commit a stopped run left in journal.
void Recover(const fs::path& journal) {
  Journal j;
  bool undone = false;
  // A journal cut short was being written: nothing was replaced yet, and the next commit's
  // clean-up removes the temporaries.
  if (Parse(Slurp(journal), j)) {
    bool started = false;
    if (!j.dir.empty()) {
      started = j.folderInode != 0 && Inode(j.dir) == j.folderInode;
    } else {
      for (const auto& f : j.files)
        started = started || (f.inode != 0 && Inode(f.target) == f.inode);
    }
    if (started) {
      for (const auto& f : j.files)
        if (f.inode != 0 && Inode(f.temp) == f.inode) ::rename(f.temp.c_str(), f.target.c_str());
      std::error_code ignore;
      if (!j.dir.empty() && j.existed && Inode(j.folder) != j.folderInode)
        fs::remove_all(j.folder, ignore);
    } else {
      undone = true;
      std::error_code ignore;
      if (!j.dir.empty() && j.folderInode != 0 && Inode(j.folder) == j.folderInode)
        fs::remove_all(j.folder, ignore);
      for (const auto& f : j.files)
        if (f.inode != 0 && Inode(f.temp) == f.inode) ::unlink(f.temp.c_str());
    }
    for (const auto& f : j.files) {
      SyncPath(Parent(f.target), true);
      RemoveStale(Parent(f.target), "." + f.target.filename().string() + ".old-");
    }
    if (!j.dir.empty()) SyncPath(Parent(j.dir), true);
  }
  ::unlink(journal.c_str());
  SyncPath(Parent(journal), true);
  // The journal may lie in one of them. rmdir keeps a folder someone has put something in since.
  if (undone) {
    for (auto it = j.made.rbegin(); it != j.made.rend(); ++it)
      if (it->inode != 0 && Inode(it->path) == it->inode && ::rmdir(it->path.c_str()) == 0)
        SyncPath(Parent(it->path), true);
  }
}

// The journals of runs that are gone, for the output whose journal names start with prefix.
void RecoverStale(const fs::path& prefix) {
  const fs::path folder = Parent(prefix);
  const std::string start = prefix.filename().string();
  std::error_code ec;
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + start.size(), &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    if (pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    found.push_back(e.path());
  }
  for (const auto& j : found) Recover(j);
}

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

  std::vector<fs::path> targets;
  for (const auto& f : outside) targets.push_back(f.path);
  // Several names to replace, one at a time: a journal makes them one step.
  const bool journalled = (output.dir.empty() ? 0 : 1) + targets.size() >= 2;
  const fs::path journalPrefix =
      output.dir.empty() && targets.empty() ? fs::path() : JournalPrefix(output.dir, targets);
  if (!journalPrefix.empty()) RecoverStale(journalPrefix);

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
  const fs::path journal = journalPrefix.string() + std::to_string(::getpid());
  auto writeJournal = [&](const fs::path& folder, bool existed, std::string& why) {
    if (!journalled) return true;
    Journal j;
    j.dir = output.dir;
    j.folder = folder;
    j.existed = existed;
    j.folderInode = folder.empty() ? 0 : Inode(folder);
    for (const auto& p : prepared) j.files.push_back({p->target, p->temp, Inode(p->temp)});
    std::error_code ignore;
    for (const auto& m : made) j.made.push_back({fs::absolute(m, ignore), Inode(m)});
    if (!WriteText(journal, Serialise(j), why)) return false;
    SyncPath(Parent(journal), true);
    return true;
  };
  auto dropJournal = [&] {
    if (journalled && ::unlink(journal.c_str()) == 0) SyncPath(Parent(journal), true);
  };
  std::error_code ec;

  if (output.dir.empty()) {
    if (!prepare(error) || !writeJournal({}, false, error) || !commitFiles(error))
      return dropJournal(), prepared.clear(), RemoveMade(made), false;
    dropJournal();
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
    dropJournal();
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
  if (!prepare(why) || !writeJournal(tmp, existed, why)) return fail(why);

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

  dropJournal();
  FaultPoint("cleanup");
  std::error_code ignore;
  fs::remove_all(tmp, ignore);
  return true;
}

void NUVRecoverJobOutput(const fs::path& dir) {
  std::error_code ec;
  const fs::path folder = fs::absolute(dir, ec).lexically_normal();
  if (!ec && folder.has_filename()) RecoverStale(JournalPrefix(folder, {}));
}
