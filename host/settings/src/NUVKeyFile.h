// Private: the two text formats (TOML for settings, the line format of the message catalogs we
// ship), and a store that keeps one such file in memory, follows changes made to it on disk and
// rewrites it atomically.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nuv_keyfile {

// One value item as written: numbers bare, texts quoted.
struct Item {
  std::string text;
  bool quoted = false;
};

struct Line {
  std::string text;  // as found in the file (without the line end)
  std::string key;   // empty for comments, blank lines and lines in error; every line of a value
};

struct Parsed {
  std::vector<Line> lines;
  std::map<std::string, std::vector<std::string>> values;
  std::map<std::string, size_t> keyLine;        // where each key starts, 1-based
  std::map<std::string, std::string> unusable;  // keys whose value no setting can take: why
  std::vector<std::string> errors;              // "line N: reason"
};

enum class Syntax { kCatalog, kToml };

bool IsValidKey(std::string_view key);
// Parses a whole file. Lines in error are kept as lines without key and reported in errors.
Parsed Parse(std::string_view content);
// "Key = item, item" with texts quoted and escaped so that Parse gives them back byte for byte.
std::string FormatLine(const std::string& key, const std::vector<Item>& items);
// A TOML document of top-level keys whose values are numbers, texts or arrays of them. Tables are
// errors (a write could not place a key among them); other value types are unusable keys.
Parsed ParseToml(std::string_view content);
// "Key = value" or "Key = [value, value]" in TOML; FormatTomlLine then ParseToml is the identity.
std::string FormatTomlLine(const std::string& key, const std::vector<Item>& items);
bool IsUtf8(std::string_view text);
// A repository or catalog name usable as a file name.
bool IsValidName(std::string_view name);

// Writes content to path through a temporary file in the same folder (fsync, rename, fsync of the
// folder); creates missing folders. On failure nothing is left behind and error says why.
bool WriteAtomically(const std::string& path, const std::string& content, std::string& error);

// Messages of this library go to stderr, each distinct message once per process.
void ReportOnce(const std::string& message);
void Report(const std::string& message);

class Store {
 public:
  // kToml: a file with any error is damaged as a whole (settings); kCatalog: the lines in error are
  // skipped. path empty: a store that lives in memory only.
  Store(std::string path, std::string what, std::string header, Syntax syntax);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& Path() const { return path_; }
  // Reads the file again when it changed on disk since the last look (or always with force).
  void Refresh(bool force = false);
  bool FileExists();
  bool Damaged();
  void MarkCreated();
  bool Created();

  // Value items of key, after pending changes; nothing when absent or the file is damaged.
  std::optional<std::vector<std::string>> Find(const std::string& key);
  // items null removes the key. With save, the file is rewritten at once.
  bool Set(const std::string& key, const std::vector<Item>* items, bool save, std::string& error);
  bool Save(std::string& error);
  // "PATH, line N" for a key of the file, to name it in a message.
  std::string Where(const std::string& key);

 private:
  struct Stamp {
    bool exists = false;
    bool regular = false;
    unsigned long long dev = 0, ino = 0, size = 0;
    long long sec = 0, nsec = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Look() const;
  void LoadLocked(const Stamp& stamp);
  void ApplyPendingLocked();
  bool SaveLocked(std::string& error);
  std::string BackupLocked(std::string& error);

  const std::string path_, what_, header_;
  const Syntax syntax_;
  std::mutex mutex_;
  bool loaded_ = false;
  Stamp stamp_;
  bool damaged_ = false;
  bool created_ = false;
  Parsed disk_;  // the file as read
  Parsed view_;  // the file with the pending changes applied
  std::map<std::string, std::optional<std::vector<Item>>> pending_;
};

// Process-wide stores by id (the path, or a name for a store without file); they live until exit
// so that handles given out stay valid.
std::shared_ptr<Store> GetStore(const std::string& id, const std::string& path,
                                const std::string& what, const std::string& header, Syntax syntax);

}  // namespace nuv_keyfile
