/*
 * Keeps keyed lists of text items in hand-editable files: parses them, holds them in memory beside
 * unsaved changes and writes them back whole. A Store compares the file's stat data with its last
 * stamp and parses again on a difference. disk_ is what the file held, pending_ the unsaved
 * changes, and view_ the two merged, which reads and saves use. Set and Save refresh before
 * merging, so that changes made on disk by others are kept. Methods ending in Locked expect the
 * caller to hold mutex_. The registry keeps one Store per id.
 */
#include "NUVKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace nuv_keyfile {

namespace {

// 4 << 20 is 4194304 bytes. ReadFile checks the size before it allocates the buffer.
constexpr size_t kMaxFileSize = 4u << 20;

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Length of the well-formed UTF-8 sequence starting at s[i], 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and F5 and above only code points past U+10FFFF, so
  // they count as malformed, like a stray continuation byte.
  size_t n = (c >= 0xC2 && c <= 0xDF)   ? 2
             : (c >= 0xE0 && c <= 0xEF) ? 3
             : (c >= 0xF0 && c <= 0xF4) ? 4
                                        : 0;
  // Also refuses a sequence cut off by the end of the text, before its missing bytes are read.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points above U+10FFFF.
  if (c == 0xE0 && b(i + 1) < 0xA0) return 0;
  // ED A0 80 would be U+D800, the first surrogate.
  if (c == 0xED && b(i + 1) > 0x9F) return 0;
  if (c == 0xF0 && b(i + 1) < 0x90) return 0;
  // F4 90 80 80 would be U+110000, one past the last code point.
  if (c == 0xF4 && b(i + 1) > 0x8F) return 0;
  return n;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the value part of a line (after '='); returns an error text or empty.
std::string ParseItems(std::string_view v, std::vector<std::string>& out) {
  size_t i = 0;
  auto skip = [&] {
    while (i < v.size() && IsBlank(v[i])) ++i;
  };
  skip();
  // Nothing after '=' is a valid empty list, not a list with one empty text.
  if (i == v.size()) return "";
  for (;;) {
    std::string item;
    if (v[i] == '"') {
      ++i;
      bool closed = false;
      while (i < v.size()) {
        char c = v[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          item += c;
          continue;
        }
        // A backslash at the very end leaves closed false, so the line is refused as an unclosed
        // text.
        if (i == v.size()) break;
        char e = v[i++];
        switch (e) {
          case '\\':
            item += '\\';
            break;
          case '"':
            item += '"';
            break;
          case 'n':
            item += '\n';
            break;
          case 't':
            item += '\t';
            break;
          case 'r':
            item += '\r';
            break;
          case 'x': {
            int h = i + 1 < v.size() ? HexValue(v[i]) : -1;
            int l = i + 1 < v.size() ? HexValue(v[i + 1]) : -1;
            if (h < 0 || l < 0) return "\\x needs two hexadecimal digits";
            // \x41 gives 4 * 16 + 1 = 65, the letter A. The result may be a byte that is not
            // UTF-8, since Parse checks only the raw line.
            item += static_cast<char>(h * 16 + l);
            i += 2;
            break;
          }
          default:
            return std::string("unknown escape \\") + e;
        }
      }
      if (!closed) return "text without closing quote";
    } else {
      size_t start = i;
      while (i < v.size() && !IsBlank(v[i]) && v[i] != ',' && v[i] != '"') ++i;
      // Reached when a comma stands where a value should start, as in "1,,2".
      if (i == start) return "value missing";
      item.assign(v.substr(start, i - start));
    }
    out.push_back(std::move(item));
    skip();
    if (i == v.size()) return "";
    if (v[i] != ',') return "unexpected text after a value (texts go in double quotes)";
    ++i;
    skip();
    // Refuses a trailing comma, and keeps the next pass from reading v[i] beyond the end.
    if (i == v.size()) return "value missing after ','";
  }
}

std::string LineError(size_t number, const std::string& why) {
  return "line " + std::to_string(number) + ": " + why;
}

// Process-wide state behind GetStore and ReportOnce; mutex guards both containers.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Store>> stores;
  std::set<std::string> reported;
};
Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: stores outlive static destructors
  return *r;
}

// Must be called before any other call that could change errno.
std::string Errno() {
  return std::strerror(errno);
}

bool MakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) return true;
  std::string p;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t j = folder.find('/', i);
    if (j == std::string::npos) j = folder.size();
    // For "/a/b" this is "", then "/a", then "/a/b"; the empty prefix is the root and is skipped.
    p = folder.substr(0, j);
    i = j + 1;
    if (p.empty()) continue;
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create folder " + p + ": " + Errno();
      return false;
    }
  }
  // mkdir also gives EEXIST for a plain file, so the last level still has to be checked.
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

mode_t NewFileMode() {
  // The process umask, read without changing it; private when it cannot be read.
  std::ifstream in("/proc/self/status");
  std::string line;
  // A umask of 0022 gives 0666 & ~0022 = 0644.
  while (std::getline(in, line))
    if (line.rfind("Umask:", 0) == 0)
      return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 0600;
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
    // tried again; a result of 0 counts as failure, which rules out an endless loop.
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool ReadFile(const std::string& path, std::string& content, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read: " + Errno();
    return false;
  }
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  if (size < 0) {
    error = "cannot be read";
    return false;
  }
  if (size_t(size) > kMaxFileSize) {
    error = "is too large (" + std::to_string(size) + " bytes) to be a settings or catalog file";
    return false;
  }
  in.seekg(0);
  content.assign(size_t(size), '\0');
  // An empty file skips the read and succeeds. A file that shrank after its size was taken fails
  // here.
  if (size > 0 && !in.read(content.data(), size)) {
    error = "cannot be read";
    return false;
  }
  return true;
}

}  // namespace

bool IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  for (char c : key)
    if (!IsKeyChar(c)) return false;
  return true;
}

bool IsValidName(std::string_view name) {
  // Names become file names, hence the extra refusal of "." and ".."; IsValidKey already rules out
  // '/'.
  return IsValidKey(name) && name != "." && name != ".." && name.front() != '-';
}

// Does not stop at a bad line: the line adds an error and stays in p.lines without a key, so the
// other keys remain usable and no text is lost. Blank and comment lines are kept the same way,
// without an error.
Parsed Parse(std::string_view content) {
  Parsed p;
  std::map<std::string, size_t> firstLine;
  size_t number = 0;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    // A last line without a newline still counts; pos then passes the end and stops the loop.
    if (end == std::string_view::npos) end = content.size();
    std::string_view raw = content.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line{std::string(raw), ""};
    std::string why;
    for (size_t i = 0; i < raw.size() && why.empty();) {
      unsigned char c = static_cast<unsigned char>(raw[i]);
      if ((c < 0x20 && c != '\t') || c == 0x7F) why = "control character in the text";
      size_t n = Utf8Length(raw, i);
      if (n == 0 && why.empty()) why = "not UTF-8 text";
      i += n ? n : 1;
    }
    size_t i = 0;
    while (i < raw.size() && IsBlank(raw[i])) ++i;
    // '#' starts a comment only as the first non-blank character. In "a = 1 # x" it is unexpected
    // text after a value, and the line is refused.
    if (why.empty() && i < raw.size() && raw[i] != '#') {
      size_t k = i;
      while (k < raw.size() && !IsBlank(raw[k]) && raw[k] != '=') ++k;
      std::string key(raw.substr(i, k - i));
      while (k < raw.size() && IsBlank(raw[k])) ++k;
      std::vector<std::string> items;
      if (!IsValidKey(key))
        why = "invalid key \"" + key + "\" (letters, digits, '_', '.' and '-' only)";
      else if (k == raw.size() || raw[k] != '=')
        why = "expected '=' after the key " + key;
      else if (auto it = firstLine.find(key); it != firstLine.end())
        why = "key " + key + " given twice (first on line " + std::to_string(it->second) + ")";
      else
        why = ParseItems(raw.substr(k + 1), items);
      // Only a line without errors registers its key, so a refused line does not turn a later good
      // one into a duplicate. Among good lines the first wins.
      if (why.empty()) {
        firstLine[key] = number;
        line.key = key;
        p.values[key] = std::move(items);
      }
    }
    if (!why.empty()) p.errors.push_back(LineError(number, why));
    p.lines.push_back(std::move(line));
  }
  return p;
}

// The reverse of ParseItems: an unquoted 1 and a quoted a"b under key K give K = 1, "a\"b". With
// no items the line is "K =", which reads back as an empty list.
std::string FormatLine(const std::string& key, const std::vector<Item>& items) {
  std::string s = key + " =";
  const char* sep = " ";
  for (const Item& it : items) {
    s += sep;
    sep = ", ";
    if (!it.quoted) {
      s += it.text;
      continue;
    }
    s += '"';
    const std::string& t = it.text;
    for (size_t i = 0; i < t.size();) {
      char c = t[i];
      size_t n = Utf8Length(t, i);
      unsigned char u = static_cast<unsigned char>(c);
      if (c == '\\')
        s += "\\\\";
      else if (c == '"')
        s += "\\\"";
      else if (c == '\n')
        s += "\\n";
      else if (c == '\t')
        s += "\\t";
      else if (c == '\r')
        s += "\\r";
      else if (n == 0 || u < 0x20 || u == 0x7F) {
        // Backslash, x, two digits and the terminator fill the five bytes; byte 7 becomes \x07. A
        // malformed byte has n = 0, so n is set to 1 to move past it.
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02X", u);
        s += buf;
        n = 1;
      } else {
        s.append(t, i, n);
      }
      i += n ? n : 1;
    }
    s += '"';
  }
  return s;
}

bool WriteAtomically(const std::string& path, const std::string& content, std::string& error) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!MakeFolders(folder, error)) return false;
  // In the target's own folder, because rename replaces a file atomically only within one file
  // system.
  std::string tmp = folder + "/." + base + ".tmp.XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    error = "cannot create a temporary file in " + folder + ": " + Errno();
    return false;
  }
  struct stat st;
  // mkstemp creates the file as private, so the mode of the file being replaced, or that of a new
  // file, has to be set explicitly.
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on incomplete contents.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) error = "cannot write " + tmp + ": " + Errno();
  // close can still report a write error. After an earlier failure its first message is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + tmp + ": " + Errno();
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + path + ": " + Errno();
  }
  // Up to here the old file is untouched, so a failure only has to remove the temporary one.
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Makes the rename itself durable. A failure here is ignored, as the new file is already in
  // place.
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void Report(const std::string& message) {
  std::fprintf(stderr, "nuvreview: %s\n", message.c_str());
}

void ReportOnce(const std::string& message) {
  {
    std::lock_guard lock(registry().mutex);
    // The whole message is what is remembered, so the same problem on another line is reported
    // again.
    if (!registry().reported.insert(message).second) return;
  }
  Report(message);
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

Store::Store(std::string path, std::string what, std::string header, Syntax syntax)
    : path_(std::move(path)), what_(std::move(what)), header_(std::move(header)), syntax_(syntax) {}

Store::Stamp Store::Look() const {
  Stamp s;
  struct stat st;
  // A stat that fails for whatever reason counts as no file.
  if (path_.empty() || ::stat(path_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.regular = S_ISREG(st.st_mode);
  s.dev = st.st_dev;
  // A file replaced by rename normally has another inode, which shows the change even when size
  // and time agree.
  s.ino = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.sec = st.st_mtim.tv_sec;
  s.nsec = st.st_mtim.tv_nsec;
  return s;
}

void Store::LoadLocked(const Stamp& stamp) {
  loaded_ = true;
  // Taken before the file is read: if the file changes during the read, the next Look differs and
  // it is loaded again.
  stamp_ = stamp;
  damaged_ = false;
  disk_ = Parsed();
  if (stamp.exists) {
    std::string content, error;
    if (!stamp.regular) {
      damaged_ = true;
      ReportOnce(what_ + " " + path_ + " is not a regular file; it is ignored");
    } else if (!ReadFile(path_, content, error)) {
      damaged_ = true;
      ReportOnce(what_ + " " + path_ + " " + error + "; its values are ignored");
    } else {
      disk_ = syntax_ == Syntax::kToml ? ParseToml(content) : Parse(content);
      // One error makes a whole TOML file damaged, while a catalog loses just the bad line.
      if (syntax_ == Syntax::kToml && !disk_.errors.empty()) {
        damaged_ = true;
        ReportOnce(what_ + " " + path_ + " is damaged (" + disk_.errors.front() +
                   "); its values are ignored until it is repaired");
        // Drops the values and lines already parsed, so neither reads nor the next save use them.
        disk_ = Parsed();
      } else {
        for (const std::string& e : disk_.errors)
          ReportOnce(what_ + " " + path_ + ", " + e + "; the line is ignored");
      }
    }
  }
  ApplyPendingLocked();
}

void Store::ApplyPendingLocked() {
  // Starts from disk_ each time, so pending changes can be applied again after every load or Set
  // with the same result.
  view_ = disk_;
  for (const auto& [key, items] : pending_) {
    // clang 14 cannot capture a structured binding: the lambda takes a reference of its own.
    const auto& name = key;
    // Without this, Find would go on refusing the key for the value that is being replaced.
    view_.unusable.erase(key);
    auto line = std::find_if(view_.lines.begin(), view_.lines.end(),
                             [&](const Line& l) { return l.key == name; });
    // A value may span several lines: its first line takes the new text, the others go.
    if (line != view_.lines.end())
      view_.lines.erase(std::remove_if(std::next(line), view_.lines.end(),
                                       [&](const Line& l) { return l.key == name; }),
                        view_.lines.end());
    // Null marks a removal. An empty list is something else: it keeps the key, with no items.
    if (!items) {
      if (line != view_.lines.end()) view_.lines.erase(line);
      view_.values.erase(key);
      continue;
    }
    std::string text =
        syntax_ == Syntax::kToml ? FormatTomlLine(key, *items) : FormatLine(key, *items);
    if (line != view_.lines.end())
      line->text = text;
    else
      view_.lines.push_back(Line{text, key});
    // Holds the plain item texts, as parsing does, so an unsaved change reads back like a saved
    // one.
    std::vector<std::string>& v = view_.values[key];
    v.clear();
    for (const Item& it : *items) v.push_back(it.text);
  }
}

void Store::Refresh(bool force) {
  std::lock_guard lock(mutex_);
  Stamp now = Look();
  if (force || !loaded_ || !(now == stamp_)) LoadLocked(now);
}

bool Store::FileExists() {
  // Refresh takes mutex_ itself, so it runs before the lock here.
  Refresh();
  std::lock_guard lock(mutex_);
  return stamp_.exists;
}

bool Store::Damaged() {
  Refresh();
  std::lock_guard lock(mutex_);
  return damaged_;
}

void Store::MarkCreated() {
  std::lock_guard lock(mutex_);
  created_ = true;
}

bool Store::Created() {
  std::lock_guard lock(mutex_);
  return created_;
}

std::string Store::Where(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = disk_.keyLine.find(key);
  // The line number comes from the file as loaded, so it is left out while the key has an unsaved
  // change.
  if (it == disk_.keyLine.end() || pending_.count(key)) return what_ + " " + path_;
  return what_ + " " + path_ + ", line " + std::to_string(it->second);
}

std::optional<std::vector<std::string>> Store::Find(const std::string& key) {
  Refresh();
  std::unique_lock lock(mutex_);
  if (auto bad = view_.unusable.find(key); bad != view_.unusable.end()) {
    // Copied because the entry lives in view_, which another thread may rebuild after the unlock.
    // The unlock is needed because Where takes the mutex itself.
    std::string why = bad->second;
    lock.unlock();
    ReportOnce(Where(key) + ": " + key + " " + why + "; the value is ignored");
    return std::nullopt;
  }
  auto it = view_.values.find(key);
  if (it == view_.values.end()) return std::nullopt;
  return it->second;
}

// Null items removes the key. When saving fails the change stays in pending_: it is still read
// back, and the next save tries it again.
bool Store::Set(const std::string& key, const std::vector<Item>* items, bool save,
                std::string& error) {
  Refresh();
  std::lock_guard lock(mutex_);
  if (items)
    pending_[key] = *items;
  else
    pending_[key] = std::nullopt;
  ApplyPendingLocked();
  return save ? SaveLocked(error) : true;
}

bool Store::Save(std::string& error) {
  Refresh();
  std::lock_guard lock(mutex_);
  return SaveLocked(error);
}

// Returns the path of the kept copy, or an empty string with error set.
std::string Store::BackupLocked(std::string& error) {
  if (!stamp_.regular) {
    error = path_ + " is not a regular file";
    return "";
  }
  for (int n = 1; n <= 100; ++n) {
    // For Clash.toml the names tried are Clash.toml.bad, Clash.toml.bad.2 and so on up to
    // .bad.100.
    std::string bad = path_ + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    // link never overwrites an existing name, so older copies survive. The later rename replaces
    // path_ alone, and the damaged bytes live on under the new name.
    if (::link(path_.c_str(), bad.c_str()) == 0) return bad;
    if (errno == EEXIST) continue;
    // No hard links here: copy the bytes.
    std::string bytes, why;
    if (!ReadFile(path_, bytes, why)) {
      error = "cannot keep a copy of the damaged " + path_ + ": it " + why;
      return "";
    }
    // O_EXCL refuses a name that has come into being since the link attempt; the next number is
    // then tried.
    int fd = ::open(bad.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    bool ok = fd >= 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (ok) return bad;
    // Removes a partly written copy, so that it cannot pass for a complete one.
    if (fd >= 0) ::unlink(bad.c_str());
    error = "cannot keep a copy of the damaged " + path_ + ": " + Errno();
    return "";
  }
  error = "too many damaged copies of " + path_ + " (.bad to .bad.100) already kept";
  return "";
}

bool Store::SaveLocked(std::string& error) {
  // With nothing pending the file is neither rewritten nor created.
  if (pending_.empty()) return true;
  if (path_.empty()) {
    error = "no settings folder (set NUV_SETTINGS_DIR, XDG_CONFIG_HOME or HOME)";
    return false;
  }
  std::string backup;
  if (damaged_ && stamp_.exists) {
    backup = BackupLocked(error);
    if (backup.empty()) return false;  // never overwrite a damaged file that is not kept
  }
  std::string content;
  // An intact file already has its opening lines in view_. After damage view_ holds just the
  // pending lines, so the header has to be put back.
  if (!stamp_.exists || damaged_) content = header_;
  for (const Line& l : view_.lines) content += l.text + "\n";
  if (!WriteAtomically(path_, content, error)) return false;
  if (!backup.empty())
    Report(what_ + " " + path_ + " was damaged: kept as " + backup +
           " and written again with the new values only");
  // Cleared only after a successful write. The reload then takes the new file's stamp and
  // contents, so later changes on disk are no longer hidden by old pending values.
  pending_.clear();
  LoadLocked(Look());
  return true;
}

std::shared_ptr<Store> GetStore(const std::string& id, const std::string& path,
                                const std::string& what, const std::string& header, Syntax syntax) {
  std::lock_guard lock(registry().mutex);
  auto& s = registry().stores[id];
  // The first call for an id fixes path, what, header and syntax; later calls get that Store and
  // their other arguments have no effect.
  if (!s) s = std::make_shared<Store>(path, what, header, syntax);
  return s;
}

}  // namespace nuv_keyfile
